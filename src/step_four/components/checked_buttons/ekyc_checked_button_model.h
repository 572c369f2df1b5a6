#pragma once

#include <QString>

#include "apis/models/json_reader.h"

// One option of a single-choice row: its position in the list, the text shown and the value
// the screen stores when it is chosen.
struct EKycCheckedButtonModel {
  int index = 0;
  QString name;
  QString tag;

  // JSON form with the members "index", "name", "tag".
  Json toJson() const { return Json{{"index", index}, {"name", name.toStdString()}, {"tag", tag.toStdString()}}; }
  static EKycCheckedButtonModel fromJson(const Json& object) {
    EKycCheckedButtonModel m;
    if (auto it = object.find("index"); it != object.end() && it->is_number_integer()) m.index = it->get<int>();
    if (auto it = object.find("name"); it != object.end() && it->is_string())
      m.name = QString::fromStdString(it->get<std::string>());
    if (auto it = object.find("tag"); it != object.end() && it->is_string())
      m.tag = QString::fromStdString(it->get<std::string>());
    return m;
  }
  bool operator==(const EKycCheckedButtonModel&) const = default;
};
