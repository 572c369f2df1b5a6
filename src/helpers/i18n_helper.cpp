#include "helpers/i18n_helper.h"

#include <QStringList>

#include "helpers/app_config.h"
#include "helpers/i18n_table.h"
#include "platform/base/log.h"

namespace {

// The host's language as the table knows it: "en" in any letter case is English; unset, empty
// or any other language falls back to Vietnamese, so no capture screen is left without texts.
bool isEnglish() {
  const AppConfig::Text& configured = AppConfig::instance().language();
  return configured && configured->compare(QLatin1String("en"), Qt::CaseInsensitive) == 0;
}

}  // namespace

QStringList I18NHelper::keys() {
  QStringList out;
  for (const I18NEntry& e : kI18NTable) out.append(QString::fromUtf8(e.key));
  return out;
}

QString I18NHelper::getString(const QString& key) {
  for (const I18NEntry& e : kI18NTable) {
    if (key == QLatin1String(e.key)) return QString::fromUtf8(isEnglish() ? e.en : e.vi);
  }
  Log::write(QStringLiteral("No text for key: ") + key);
  return QString();
}
