#include "splash/splash_screen.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QPointer>

#include "helpers/navigator_helper.h"
#include "platform/app_lifecycle.h"
#include "platform/base/log.h"
#include "platform/navigator.h"
#include "platform/state_registry.h"
#include "step_one/ekyc_step_one_notifier.h"

namespace {

QString jsonTypeName(const QJsonValue& v) {
  switch (v.type()) {
    case QJsonValue::Bool: return QStringLiteral("bool");
    case QJsonValue::Double: return QStringLiteral("number");
    case QJsonValue::Array: return QStringLiteral("list");
    case QJsonValue::Object: return QStringLiteral("map");
    default: return QStringLiteral("value");
  }
}

// Absent and null give no value; a text its value; anything else refuses the message.
Result<AppConfig::Text> readText(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (v.isUndefined() || v.isNull()) return AppConfig::Text{};
  if (v.isString()) return AppConfig::Text{v.toString()};
  return Result<AppConfig::Text>::failure(QStringLiteral("\"") + QLatin1String(key) +
                                          QStringLiteral("\" holds a ") + jsonTypeName(v) +
                                          QStringLiteral(", not a text"));
}

std::optional<double> readLogoRatio(const QJsonObject& o) {
  const QJsonValue v = o.value(QLatin1String("logo_ratio"));
  if (v.isUndefined() || v.isNull()) return std::nullopt;
  if (v.isDouble()) return v.toDouble();
  return 1.0;
}

}  // namespace

Result<ConfigMessage> parseConfigMessage(const QVariant& argument) {
  QString text;
  if (argument.isValid() && !argument.isNull()) {
    if (argument.typeId() != QMetaType::QString)
      return Result<ConfigMessage>::failure(QStringLiteral("The configuration is not a text"));
    text = argument.toString();
  }
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError)
    return Result<ConfigMessage>::failure(QStringLiteral("The configuration is not JSON: ") + error.errorString());
  if (!doc.isObject()) return Result<ConfigMessage>::failure(QStringLiteral("The configuration is not a JSON object"));
  const QJsonObject o = doc.object();

  ConfigMessage m;
  AppConfig::Values& v = m.values;
  struct Key {
    const char* name;
    AppConfig::Text* field;
  };
  AppConfig::Text screenId;
  // The order in which the message is read; "logo_ratio" follows its own rule.
  const Key before[] = {{"partner_code", &v.partnerCode}, {"color", &v.color},
                        {"device_type", &v.deviceType},   {"logo", &v.logo},
                        {"referral_code", &v.referralCode}, {"campaign_id", &v.campaignId}};
  const Key after[] = {{"env", &v.env},
                       {"screen_id", &screenId},
                       {"dravik_url", &v.dravikUrl},
                       {"dravik_token_key", &v.dravikTokenKey},
                       {"dravik_xcsrf_token", &v.dravikXCsrfToken},
                       {"faceIdType", &v.faceIdType},
                       {"liveness_type", &v.liveness_type},
                       {"language", &v.language},
                       {"adjustAdid", &v.adjustAdid},
                       {"adjustNetworkName", &v.adjustNetworkName},
                       {"adjustCampaignName", &v.adjustCampaignName},
                       {"adjustTrackerName", &v.adjustTrackerName},
                       {"adjustAdgroupName", &v.adjustAdgroupName},
                       {"adjustCreativeName", &v.adjustCreativeName}};
  for (const Key& k : before) {
    auto r = readText(o, k.name);
    if (!r.ok()) return Result<ConfigMessage>::failure(r.error());
    *k.field = r.value();
  }
  v.logoRatio = readLogoRatio(o);
  for (const Key& k : after) {
    auto r = readText(o, k.name);
    if (!r.ok()) return Result<ConfigMessage>::failure(r.error());
    *k.field = r.value();
  }
  m.screenId = screenId && !screenId->isEmpty() ? *screenId : QStringLiteral("/step_one");
  return m;
}

SplashScreen::SplashScreen(const std::vector<CameraDescription>& cameras, QWidget* parent)
    : QWidget(parent), cameras_(cameras) {
  setObjectName(QStringLiteral("splash_screen"));
  setAttribute(Qt::WA_TranslucentBackground);
  lookupState<EKycStepOneNotifier>().setCameras(cameras_);
  getConfig2();
  connect(&AppLifecycle::instance(), &AppLifecycle::stateChanged, this, [this](AppLifecycleState s) {
    // A replaced splash waits for its deletion; it no longer follows the app.
    if (!Navigator::isLive(this)) return;
    Log::write(QStringLiteral("AppLifecycleState.") + AppLifecycle::name(s));
  });
}

void SplashScreen::getConfig2() {
  QPointer<SplashScreen> self(this);
  // Replaces the handler of an earlier splash; this one answers only while this splash lives.
  MethodChannel(QStringLiteral("config"))
      .setMethodCallHandler([self](const QString& method, const QVariant& argument) -> ChannelReply {
        if (method != QLatin1String("set_config")) return ChannelReply::success();
        const Result<ConfigMessage> message = parseConfigMessage(argument);
        if (!message.ok()) return ChannelReply::error(QStringLiteral("config"), message.error());
        Navigator* nav = self ? Navigator::of(self) : nullptr;
        if (!self || !nav || !nav->hasRoute(self))
          return ChannelReply::error(QStringLiteral("config"), QStringLiteral("The splash screen is gone"));
        lookupState<EKycStepOneNotifier>().setPartnerCode(message->values.partnerCode.value_or(QString()));
        AppConfig::instance().setConfig(message->values);
        NavigatorHelper::pushReplacementNamed(self, message->screenId);
        return ChannelReply::success();
      });
}
