/*
 * Holds the host's configuration in one shared object, logs each change to it, and derives the
 * brand colour and new camera controllers. Both setters write their fields first and then print
 * them back through the small formatting helpers, so the log shows what was stored, not what
 * arrived. The colour is parsed from the stored text on each call and so follows the latest
 * configuration. The camera factories read no field; they pair a preset with the current camera
 * service.
 */
#include "helpers/app_config.h"

#include <QLocale>
#include <QStringList>
#include <cmath>

#include "platform/base/log.h"
#include "platform/base/settings.h"
#include "platform/base/target_platform.h"
#include "platform/camera_service.h"

namespace {

QString shown(const AppConfig::Text& value) { return value ? *value : QStringLiteral("null"); }

// A real number as the log shows it: the shortest text that reads back the same value, with
// ".0" for whole numbers ("3.0", "2.5", "3.9").
QString shown(const std::optional<double>& value) {
  if (!value) return QStringLiteral("null");
  const double v = *value;
  if (std::isnan(v)) return QStringLiteral("NaN");
  if (std::isinf(v)) return v > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
  const double magnitude = std::fabs(v);
  // Fixed notation would turn such values into long runs of zeros, so they take the exponent form.
  // Zero is excluded by name because it is also below 1e-6; it goes on to print as "0.0".
  if (magnitude != 0 && (magnitude < 1e-6 || magnitude >= 1e21))
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
  QString s = QString::number(v, 'f', QLocale::FloatingPointShortest);
  if (!s.contains(QLatin1Char('.'))) s += QStringLiteral(".0");
  return s;
}

QString line(const char* name, const QString& value) {
  return QStringLiteral("    ") + QLatin1String(name) + QStringLiteral(" = ") + value + QLatin1Char(';');
}

}  // namespace

AppConfig& AppConfig::instance() {
  static AppConfig config;
  return config;
}

// Unset values are copied too, so a field absent from this message loses its earlier value,
// including the three that setConfigDravik may have stored.
void AppConfig::setConfig(const Values& v) {
  // The prefix test is case-sensitive: a logo that is unset, or does not start with lower-case
  // "http", is replaced by the module's default address.
  const bool usableLogo = v.logo && v.logo->startsWith(QLatin1String("http"));
  _logo = usableLogo ? *v.logo : ModuleSettings::current().defaultLogoUrl;
  _color = v.color;
  _deviceType = v.deviceType;
  _partnerCode = v.partnerCode;
  _referralCode = v.referralCode;
  _campaignId = v.campaignId;
  _logoRatio = v.logoRatio;
  _env = v.env;
  _dravikUrl = v.dravikUrl;
  _dravikTokenKey = v.dravikTokenKey;
  _dravikXCsrfToken = v.dravikXCsrfToken;
  _faceIdType = v.faceIdType;
  _liveness_type = v.liveness_type;
  _language = v.language;
  _adjustAdid = v.adjustAdid;
  _adjustNetworkName = v.adjustNetworkName;
  _adjustCampaignName = v.adjustCampaignName;
  _adjustTrackerName = v.adjustTrackerName;
  _adjustAdgroupName = v.adjustAdgroupName;
  _adjustCreativeName = v.adjustCreativeName;

  // The two Dravik credentials never reach the log.
  QStringList block{QStringLiteral("SET-CONFIG"),
                    line("_logo", shown(_logo)),
                    line("_color", shown(_color)),
                    line("_deviceType", shown(_deviceType)),
                    line("_partnerCode", shown(_partnerCode)),
                    line("_referralCode", shown(_referralCode)),
                    line("_campaignId", shown(_campaignId)),
                    line("_logoRatio", shown(_logoRatio)),
                    line("_dravikUrl", shown(_dravikUrl)),
                    line("_faceIdType", shown(_faceIdType)),
                    line("_liveness_type", shown(_liveness_type)),
                    line("_language", shown(_language)),
                    line("_env", shown(_env)),
                    line("_adjustAdid", shown(_adjustAdid)),
                    line("_adjustNetworkName", shown(_adjustNetworkName)),
                    line("_adjustCampaignName", shown(_adjustCampaignName)),
                    line("_adjustTrackerName", shown(_adjustTrackerName)),
                    line("_adjustAdgroupName", shown(_adjustAdgroupName)),
                    line("_adjustCreativeName", shown(_adjustCreativeName)),
                    QStringLiteral("    ")};
  Log::writeLines(block);
}

void AppConfig::setConfigDravik(const Text& dravikUrl, const Text& dravikTokenKey, const Text& dravikXCsrfToken) {
  _dravikUrl = dravikUrl;
  _dravikTokenKey = dravikTokenKey;
  _dravikXCsrfToken = dravikXCsrfToken;
  Log::writeLines({QStringLiteral("SET-CONFIG"), line("_dravikUrl", shown(_dravikUrl)), QStringLiteral("    ")});
}

// Text of the wrong length comes back from the parser as a successful green, so only text with
// non-hexadecimal characters leaves a log line here.
QRgb AppConfig::getColor() const {
  if (!_color) return kGreen;
  const Result<QRgb> colour = _getColorFromHex(*_color);
  if (!colour.ok()) {
    Log::write(colour.error());
    return kGreen;
  }
  return colour.value();
}

Result<QRgb> AppConfig::_getColorFromHex(const QString& hex) {
  QString digits = hex;
  digits.remove(QLatin1Char('#'));
  // Six digits carry no alpha, so the colour is made opaque: "#4CAF50" becomes "FF4CAF50" and then
  // 0xFF4CAF50. Eight digits are read with alpha first.
  if (digits.size() == 6) digits.prepend(QStringLiteral("FF"));
  // Length is tested before the characters, so "xyz" gives green while "GGGGGG" reaches the
  // failure below.
  if (digits.size() != 8) return kGreen;
  bool ok = false;
  const uint value = digits.toUInt(&ok, 16);
  // toUInt accepts a leading sign or "0x"; only plain hexadecimal digits are a colour.
  bool plain = true;
  // "0x4CAF50" shows the need: it has eight characters and toUInt reads it, but the alpha would be
  // zero; the "x" rejects it.
  for (const QChar c : digits)
    if (!c.isDigit() && !(c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'))) plain = false;
  if (!ok || !plain) return Result<QRgb>::failure(QStringLiteral("FormatException: Invalid radix-16 number: ") + digits);
  return static_cast<QRgb>(value);
}

ResolutionPreset AppConfig::cameraPreset() {
  return PlatformQuery::isIOS() ? ResolutionPreset::VeryHigh : ResolutionPreset::High;
}

ResolutionPreset AppConfig::cameraPresetLiveness() { return ResolutionPreset::High; }

// The caller owns the new controller and must handle nullptr, the result when there is no camera
// service.
std::unique_ptr<CameraController> AppConfig::getCameraController(const CameraDescription& camera) const {
  CameraService* service = CameraService::instance();
  return service ? service->createController(camera, cameraPreset(), false) : nullptr;
}

std::unique_ptr<CameraController> AppConfig::getCameraControllerLiveness(const CameraDescription& camera) const {
  CameraService* service = CameraService::instance();
  return service ? service->createController(camera, cameraPresetLiveness(), false) : nullptr;
}

// Assigning over the object keeps its address, so references handed out by instance() stay valid.
void AppConfig::resetForTests() { *this = AppConfig(); }
