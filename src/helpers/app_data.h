#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <optional>

// Process-wide in-memory key/value store; "JWT" holds the onboarding back end's access token.
class AppData {
 public:
  static AppData& instance();

  void setValue(const QString& key, const QVariant& value) { values_.insert(key, value); }

  // The value under `key` as T, or nothing when the key was never stored.
  template <typename T>
  std::optional<T> getValue(const QString& key) const {
    const auto it = values_.constFind(key);
    if (it == values_.constEnd()) return std::nullopt;
    return it->template value<T>();
  }

  void clearForTests() { values_.clear(); }

 private:
  AppData() = default;
  QHash<QString, QVariant> values_;
};
