#include "desktop_host.h"

#include <QCoreApplication>
#include <QTimer>

#include "json_lines.h"
#include "platform/navigator.h"

using JsonLines::Json;
using JsonLines::utf8;

namespace {
constexpr int kConfigRetryMs = 20;
constexpr int kConfigAttempts = 250;  // about 5 s for the splash to appear
}  // namespace

DesktopHost::Reply DesktopHost::Reply::fromName(const QString& name) {
  if (name == QLatin1String("error")) return {Kind::Error, {}};
  if (name == QLatin1String("none")) return {Kind::None, {}};
  return {Kind::Text, name};
}

ChannelReply DesktopHost::Reply::toChannelReply() const {
  switch (kind) {
    case Kind::Text: return ChannelReply::success(text);
    case Kind::Error: return ChannelReply::error(QStringLiteral("HOST_ERROR"), QStringLiteral("The host refused the call"));
    case Kind::None: break;
  }
  return ChannelReply::success();
}

DesktopHost::DesktopHost() {
  replies_.insert(QStringLiteral("close"), Reply::fromName(QStringLiteral("true")));
  HostChannels::setHost(this);
}

DesktopHost::~DesktopHost() {
  if (HostChannels::host() == this) HostChannels::setHost(nullptr);
}

void DesktopHost::setReply(const QString& channel, const QString& method, const Reply& reply) {
  replies_.insert(method.isEmpty() ? channel : channel + QLatin1Char('/') + method, reply);
}

QString DesktopHost::configFromFileText(const QString& fileText) const {
  if (dravikUrlOverride_.isEmpty()) return fileText;
  try {
    Json config = Json::parse(fileText.toStdString());
    if (!config.is_object()) return fileText;
    config["dravik_url"] = utf8(dravikUrlOverride_);
    return QString::fromStdString(config.dump());
  } catch (const Json::exception&) {
    return fileText;  // sent as it is: the module's answer tells what is wrong
  }
}

void DesktopHost::sendConfig(const QString& jsonText, std::function<void(bool ok)> done) {
  rememberDravikSettings(jsonText);
  offerConfig(jsonText, kConfigAttempts, std::move(done));
}

void DesktopHost::offerConfig(const QString& jsonText, int attemptsLeft, std::function<void(bool ok)> done) {
  const ChannelReply reply = HostChannels::callFromHost(QStringLiteral("config"), QStringLiteral("set_config"), jsonText);
  if (reply.kind == ChannelReply::Kind::NotImplemented && attemptsLeft > 1) {
    QTimer::singleShot(kConfigRetryMs, this, [this, jsonText, attemptsLeft, done = std::move(done)]() mutable {
      offerConfig(jsonText, attemptsLeft - 1, std::move(done));
    });
    return;
  }
  Json line;
  line["type"] = "config_answer";
  const bool ok = reply.kind == ChannelReply::Kind::Value;
  line["ok"] = ok;
  if (ok) {
    if (reply.value.isValid()) line["value"] = JsonLines::fromVariant(reply.value);
  } else if (reply.kind == ChannelReply::Kind::Error) {
    line["error"] = utf8(reply.errorMessage.isEmpty() ? reply.errorCode : reply.errorMessage);
  } else {
    line["error"] = "no handler on channel config";
  }
  JsonLines::print(line);
  if (done) done(ok);
}

void DesktopHost::watchRoutes(Navigator* navigator) {
  if (!navigator) return;
  connect(navigator, &Navigator::routeChanged, this, [](const QString& action, const QString& name) {
    Json line;
    line["type"] = "route";
    line["action"] = utf8(action);
    line["name"] = utf8(name);
    JsonLines::print(line);
  });
}

void DesktopHost::onModuleCall(const QString& channel, const QString& method, const QVariant& argument,
                               std::function<void(const ChannelReply&)> reply) {
  Json line;
  line["type"] = "module_call";
  line["channel"] = utf8(channel);
  line["method"] = utf8(method);
  line["argument"] = JsonLines::fromVariant(argument);
  JsonLines::print(line);

  ChannelReply answer = ChannelReply::success();  // events, results: acknowledged
  if (channel == QLatin1String("init_channel") && method == QLatin1String("set_config")) {
    answer = ChannelReply::success(dravikSettingsText());
  } else if (auto it = replies_.constFind(channel + QLatin1Char('/') + method); it != replies_.constEnd()) {
    answer = it->toChannelReply();
  } else if (auto all = replies_.constFind(channel); all != replies_.constEnd()) {
    answer = all->toChannelReply();
  }
  if (reply) reply(answer);
}

void DesktopHost::rememberDravikSettings(const QString& jsonText) {
  Json config;
  try {
    config = Json::parse(jsonText.toStdString());
  } catch (const Json::exception&) {
    return;
  }
  if (!config.is_object()) return;
  auto take = [&config](const char* key, QString& value, bool& present) {
    const auto it = config.find(key);
    present = it != config.end() && it->is_string();
    value = present ? QString::fromStdString(it->get<std::string>()) : QString();
  };
  take("dravik_url", dravikUrl_, haveDravikUrl_);
  take("dravik_token_key", dravikTokenKey_, haveDravikTokenKey_);
  take("dravik_xcsrf_token", dravikXCsrfToken_, haveDravikXCsrfToken_);
}

QString DesktopHost::dravikSettingsText() const {
  auto value = [](bool present, const QString& text) -> Json { return present ? Json(utf8(text)) : Json(nullptr); };
  Json settings;
  settings["dravik_url"] = dravikUrlOverride_.isEmpty() ? value(haveDravikUrl_, dravikUrl_) : Json(utf8(dravikUrlOverride_));
  settings["dravik_token_key"] = value(haveDravikTokenKey_, dravikTokenKey_);
  settings["dravik_xcsrf_token"] = value(haveDravikXCsrfToken_, dravikXCsrfToken_);
  return QString::fromStdString(settings.dump());
}
