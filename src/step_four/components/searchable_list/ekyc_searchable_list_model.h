#pragma once

#include <QString>

#include "utils/vietnamese_text.h"

// One pickable item of the pick list: the catalogue code, the name as the catalogue spells it
// and that name folded for search (computed once, when the item is built).
class EKycSearchableListModel {
 public:
  EKycSearchableListModel() = default;
  EKycSearchableListModel(QString code, QString name)
      : code_(std::move(code)), name_(std::move(name)), searchName_(VietnameseText::foldAccents(name_)) {}

  const QString& code() const { return code_; }
  const QString& name() const { return name_; }
  const QString& searchName() const { return searchName_; }

  bool operator==(const EKycSearchableListModel&) const = default;

 private:
  QString code_;
  QString name_;
  QString searchName_;
};
