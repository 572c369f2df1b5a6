#pragma once

#include <QRgb>
#include <QString>
#include <memory>
#include <optional>

#include "platform/base/camera_types.h"
#include "platform/base/result.h"

class CameraController;

// Process-wide holder of the host configuration. Every field may be unset; each
// configuration message replaces all twenty, setConfigDravik only its three.
class AppConfig {
 public:
  using Text = std::optional<QString>;

  // The twenty values of one configuration message, in field order.
  struct Values {
    Text logo, color, deviceType, partnerCode, referralCode, campaignId;
    std::optional<double> logoRatio;
    Text env, dravikUrl, dravikTokenKey, dravikXCsrfToken, faceIdType, liveness_type, language;
    Text adjustAdid, adjustNetworkName, adjustCampaignName, adjustTrackerName, adjustAdgroupName, adjustCreativeName;
  };

  static constexpr QRgb kGreen = 0xFF4CAF50;

  static AppConfig& instance();

  void setConfig(const Values& values);
  void setConfigDravik(const Text& dravikUrl, const Text& dravikTokenKey, const Text& dravikXCsrfToken);

  // Brand colour: green when unset or malformed; never fails.
  QRgb getColor() const;
  // The colour the hexadecimal digits describe ("#" removed, "FF" put before six digits,
  // any length other than eight gives green); fails on characters that are not hex digits.
  static Result<QRgb> _getColorFromHex(const QString& hex);

  // New unopened camera controllers for the card screens and the face screens.
  std::unique_ptr<CameraController> getCameraController(const CameraDescription& camera) const;
  std::unique_ptr<CameraController> getCameraControllerLiveness(const CameraDescription& camera) const;
  static ResolutionPreset cameraPreset();
  static ResolutionPreset cameraPresetLiveness();

  const Text& logo() const { return _logo; }
  const Text& color() const { return _color; }
  const Text& deviceType() const { return _deviceType; }
  const Text& partnerCode() const { return _partnerCode; }
  const Text& referralCode() const { return _referralCode; }
  const Text& campaignId() const { return _campaignId; }
  const std::optional<double>& logoRatio() const { return _logoRatio; }
  const Text& env() const { return _env; }
  const Text& dravikUrl() const { return _dravikUrl; }
  const Text& dravikTokenKey() const { return _dravikTokenKey; }
  const Text& dravikXCsrfToken() const { return _dravikXCsrfToken; }
  const Text& faceIdType() const { return _faceIdType; }
  const Text& livenessType() const { return _liveness_type; }
  const Text& language() const { return _language; }
  const Text& adjustAdid() const { return _adjustAdid; }
  const Text& adjustNetworkName() const { return _adjustNetworkName; }
  const Text& adjustCampaignName() const { return _adjustCampaignName; }
  const Text& adjustTrackerName() const { return _adjustTrackerName; }
  const Text& adjustAdgroupName() const { return _adjustAdgroupName; }
  const Text& adjustCreativeName() const { return _adjustCreativeName; }

  // Back to the state at process start (every field unset). Tests only.
  void resetForTests();

 private:
  AppConfig() = default;

  Text _logo, _color, _deviceType, _partnerCode, _referralCode, _campaignId;
  std::optional<double> _logoRatio;
  Text _env, _dravikUrl, _dravikTokenKey, _dravikXCsrfToken, _faceIdType, _liveness_type, _language;
  Text _adjustAdid, _adjustNetworkName, _adjustCampaignName, _adjustTrackerName, _adjustAdgroupName, _adjustCreativeName;
};
