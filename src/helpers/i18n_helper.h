#pragma once

#include <QString>
#include <QStringList>

// Texts of the host capture screens in "vi" and "en", chosen by AppConfig's language: "en" in
// any letter case gives English, anything else (unset, empty, another language) Vietnamese.
// A key outside the table gives the empty text and a log line.
class I18NHelper {
 public:
  I18NHelper() = delete;

  static QString getString(const QString& key);
  // The table's keys in order (24).
  static QStringList keys();
};
