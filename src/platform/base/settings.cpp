/*
 * Builds the module's settings in layers and keeps the set in force for the whole process.
 * Defaults come first, then strings from the JSON file, then environment variables, each layer
 * overwriting the one before. One table ties keys to members, so both outer layers walk the same
 * list. The result sits in a single slot behind a mutex, which current() fills on first use and
 * setCurrent replaces.
 */
#include "platform/base/settings.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtGlobal>
#include <mutex>
#include <optional>

namespace {

struct Field {
  const char* key;
  QString ModuleSettings::*member;
};

// Loading goes through this table alone: a member without a row keeps its default whatever the
// file or the environment says.
const Field kFields[] = {
    {"dev_base_url", &ModuleSettings::devBaseUrl},
    {"pilot_base_url", &ModuleSettings::pilotBaseUrl},
    {"prod_base_url", &ModuleSettings::prodBaseUrl},
    {"default_logo_url", &ModuleSettings::defaultLogoUrl},
    {"hotline_number", &ModuleSettings::hotlineNumber},
    {"registration_link", &ModuleSettings::registrationLink},
    {"general_terms_url", &ModuleSettings::generalTermsUrl},
    {"payment_account_terms_url", &ModuleSettings::paymentAccountTermsUrl},
    {"debit_card_terms_url", &ModuleSettings::debitCardTermsUrl},
    {"digital_banking_terms_url", &ModuleSettings::digitalBankingTermsUrl},
    {"premium_fee_schedule_url", &ModuleSettings::premiumFeeScheduleUrl},
    {"premium_conditions_url", &ModuleSettings::premiumConditionsUrl},
    {"document_viewer_prefix", &ModuleSettings::documentViewerPrefix},
};

std::mutex& settingsMutex() {
  static std::mutex m;
  return m;
}
std::optional<ModuleSettings>& settingsSlot() {
  static std::optional<ModuleSettings> slot;
  return slot;
}

}  // namespace

ModuleSettings ModuleSettings::defaults() {
  // PLACEHOLDERS: the production values are not known here; replace them through the
  // settings file or the environment before shipping.
  ModuleSettings s;
  s.devBaseUrl = QStringLiteral("https://onboarding-dev.placeholder.invalid/");
  s.pilotBaseUrl = QStringLiteral("https://onboarding-pilot.placeholder.invalid/");
  s.prodBaseUrl = QStringLiteral("https://onboarding.placeholder.invalid/");
  s.defaultLogoUrl = QStringLiteral("https://onboarding.placeholder.invalid/static/logo.png");
  s.hotlineNumber = QStringLiteral("1900 0000 (placeholder)");
  s.registrationLink = QStringLiteral("https://vexa.placeholder.invalid/dang-ky");
  s.generalTermsUrl = QStringLiteral("https://saldrin.placeholder.invalid/dieu-kien-giao-dich-chung.pdf");
  s.paymentAccountTermsUrl = QStringLiteral("https://saldrin.placeholder.invalid/dieu-kien-tai-khoan-thanh-toan.pdf");
  s.debitCardTermsUrl = QStringLiteral("https://saldrin.placeholder.invalid/dieu-kien-the-ghi-no.pdf");
  s.digitalBankingTermsUrl = QStringLiteral("https://saldrin.placeholder.invalid/dieu-kien-ngan-hang-dien-tu");
  s.premiumFeeScheduleUrl = QStringLiteral("https://corvane.placeholder.invalid/bieu-phi-corvane.pdf");
  s.premiumConditionsUrl = QStringLiteral("https://corvane.placeholder.invalid/gioi-thieu/#gioi-thieu-dieu-kien");
  s.documentViewerPrefix = QStringLiteral("https://docs-viewer.placeholder.invalid/viewer?embedded=true&url=");
  return s;
}

ModuleSettings ModuleSettings::fromFileAndEnvironment() {
  ModuleSettings s = defaults();
  const QString path = qEnvironmentVariable("EKYC_SETTINGS_FILE");
  if (!path.isEmpty()) {
    QFile file(path);
    // A file that cannot be opened is passed over, and text that does not parse gives an empty
    // object; both leave the defaults in place.
    if (file.open(QIODevice::ReadOnly)) {
      const QJsonObject obj = QJsonDocument::fromJson(file.readAll()).object();
      for (const Field& f : kFields) {
        const QJsonValue v = obj.value(QLatin1String(f.key));
        // Numbers, null and missing keys are skipped; an empty string is still a string and does
        // replace the default.
        if (v.isString()) s.*(f.member) = v.toString();
      }
    }
  }
  for (const Field& f : kFields) {
    const QByteArray env = "EKYC_" + QByteArray(f.key).toUpper();
    // The test is for being set, not for having content: a variable set to nothing blanks the
    // field.
    if (qEnvironmentVariableIsSet(env.constData())) s.*(f.member) = qEnvironmentVariable(env.constData());
  }
  return s;
}

// The reference points into the static slot, which setCurrent assigns in place, so one taken
// earlier shows the new values afterwards.
const ModuleSettings& ModuleSettings::current() {
  std::lock_guard lock(settingsMutex());
  // Loaded at most once, and not at all when setCurrent came first.
  if (!settingsSlot()) settingsSlot() = fromFileAndEnvironment();
  return *settingsSlot();
}

void ModuleSettings::setCurrent(const ModuleSettings& settings) {
  std::lock_guard lock(settingsMutex());
  settingsSlot() = settings;
}
