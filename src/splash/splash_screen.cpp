#include "splash/splash_screen.h"

#include <QPointer>
#include <cmath>

#include "apis/api_network.h"
#include "apis/models/json_reader.h"
#include "flow/onboarding_session.h"
#include "helpers/navigator_helper.h"
#include "platform/app_lifecycle.h"
#include "platform/base/log.h"
#include "platform/navigator.h"

namespace {

// A banner between twice as tall as wide and twenty times as wide as tall; other ratios
// would give a page of banner or a banner of no height.
constexpr double kMinLogoRatio = 0.5;
constexpr double kMaxLogoRatio = 20.0;

QString jsonTypeName(const Json& v) {
  if (v.is_boolean()) return QStringLiteral("bool");
  if (v.is_number()) return QStringLiteral("number");
  if (v.is_array()) return QStringLiteral("list");
  if (v.is_object()) return QStringLiteral("map");
  return QStringLiteral("value");
}

QString keyName(const char* key) { return QStringLiteral("\"") + QLatin1String(key) + QStringLiteral("\""); }

// Absent and null give no value; a text its value; anything else refuses the message.
Result<AppConfig::Text> readText(const Json& o, const char* key) {
  const auto it = o.find(key);
  if (it == o.end() || it->is_null()) return AppConfig::Text{};
  if (it->is_string()) return AppConfig::Text{QString::fromStdString(it->get_ref<const std::string&>())};
  return Result<AppConfig::Text>::failure(keyName(key) + QStringLiteral(" holds a ") + jsonTypeName(*it) +
                                          QStringLiteral(", not a text"));
}

// Values that the back-end clients send as header values: a line break or another control
// character would end the header early and let the value write headers or requests of its own.
Result<AppConfig::Text> readHeaderText(const Json& o, const char* key) {
  Result<AppConfig::Text> text = readText(o, key);
  if (text.ok() && text.value() && !ApiNetwork::isSafeHeaderValue(text.value()->toUtf8()))
    return Result<AppConfig::Text>::failure(keyName(key) +
                                            QStringLiteral(" holds a control character, which no header may carry"));
  return text;
}

std::optional<double> readLogoRatio(const Json& o) {
  const auto it = o.find("logo_ratio");
  if (it == o.end() || it->is_null()) return std::nullopt;
  if (!it->is_number()) return 1.0;
  const double ratio = it->get<double>();
  if (!std::isfinite(ratio) || ratio < kMinLogoRatio || ratio > kMaxLogoRatio) return std::nullopt;
  return ratio;
}

}  // namespace

Result<ConfigMessage> parseConfigMessage(const QVariant& argument) {
  QString text;
  if (argument.isValid() && !argument.isNull()) {
    if (argument.typeId() != QMetaType::QString)
      return Result<ConfigMessage>::failure(QStringLiteral("The configuration is not a text"));
    text = argument.toString();
  }
  // The same strict reading as the back end's answers: both refuse the same texts.
  const Result<Json> doc = decodeJsonObject(text.toUtf8(), QStringLiteral("The configuration"));
  if (!doc.ok()) return Result<ConfigMessage>::failure(doc.error());
  const Json& o = doc.value();

  ConfigMessage m;
  AppConfig::Values& v = m.values;
  using Reader = Result<AppConfig::Text> (*)(const Json&, const char*);
  struct Key {
    const char* name;
    AppConfig::Text* field;
    Reader read = readText;
  };
  AppConfig::Text screenId;
  // The order in which the message is read; "logo_ratio" follows its own rule.
  const Key before[] = {{"partner_code", &v.partnerCode, readHeaderText},
                        {"color", &v.color},
                        {"device_type", &v.deviceType, readHeaderText},
                        {"logo", &v.logo},
                        {"referral_code", &v.referralCode},
                        {"campaign_id", &v.campaignId, readHeaderText}};
  const Key after[] = {{"env", &v.env},
                       {"screen_id", &screenId},
                       {"dravik_url", &v.dravikUrl},
                       {"dravik_token_key", &v.dravikTokenKey, readHeaderText},
                       {"dravik_xcsrf_token", &v.dravikXCsrfToken, readHeaderText},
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
    auto r = k.read(o, k.name);
    if (!r.ok()) return Result<ConfigMessage>::failure(r.error());
    *k.field = r.value();
  }
  v.logoRatio = readLogoRatio(o);
  for (const Key& k : after) {
    auto r = k.read(o, k.name);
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
  OnboardingSession::instance().setCameras(cameras_);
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
        OnboardingSession::instance().setPartnerCode(message->values.partnerCode.value_or(QString()));
        AppConfig::instance().setConfig(message->values);
        NavigatorHelper::pushReplacementNamed(self, message->screenId);
        return ChannelReply::success();
      });
}
