#pragma once

#include <QString>

// Built-in settings of the module. Values come from a JSON settings file (EKYC_SETTINGS_FILE)
// and environment variables, which win over the file; the shipped defaults are placeholders
// for addresses not known here.
struct ModuleSettings {
  QString devBaseUrl;       // "dev": test endpoint of the onboarding back end, ends with "/"
  QString pilotBaseUrl;     // "pilot"
  QString prodBaseUrl;      // any other environment
  QString defaultLogoUrl;   // banner logo when the host gives none usable
  QString hotlineNumber;    // quoted in the "LEAD-04" dialog
  QString registrationLink; // digital-banking registration page ("/dang-ky"), "LEAD-05"

  // Published documents and pages that the screens link to.
  QString generalTermsUrl;         // general transaction terms
  QString paymentAccountTermsUrl;  // terms of the payment account (a ".pdf")
  QString debitCardTermsUrl;       // terms of debit cards (a ".pdf")
  QString digitalBankingTermsUrl;  // terms of the digital-banking service (a page)
  QString premiumFeeScheduleUrl;   // fee schedule of the premium segment (a ".pdf")
  QString premiumConditionsUrl;    // conditions of the premium segment (".../gioi-thieu/#gioi-thieu-dieu-kien")
  // Online document viewer in embedding mode, its query ending in "url=": on Android a ".pdf"
  // address is appended to it unchanged.
  QString documentViewerPrefix;

  // Keys of the settings file; the environment variable is "EKYC_" + upper-case key.
  // devBaseUrl -> "dev_base_url" / EKYC_DEV_BASE_URL, and so on.
  static ModuleSettings defaults();
  static ModuleSettings fromFileAndEnvironment();

  // The settings in force: loaded from file and environment on first use.
  static const ModuleSettings& current();
  static void setCurrent(const ModuleSettings& settings);
};
