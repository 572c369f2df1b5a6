/*
 * Plays the host application for the module: it answers the module's calls from a table of
 * prepared replies and offers it the configuration. Calls, configuration answers, route changes
 * and capture results each become a JSON line that a script can follow. Replies belong in the
 * table before the module calls, since each lookup sees only what is there at that moment.
 */
#include "desktop_host.h"

#include <QCoreApplication>
#include <QTimer>

#include "apis/models/json_reader.h"
#include "json_lines.h"
#include "platform/navigator.h"

using JsonLines::Json;
using JsonLines::utf8;

namespace {
constexpr int kConfigRetryMs = 20;
constexpr int kConfigAttempts = 250;  // about 5 s for the splash to appear
}  // namespace

// "error" and "none" are reserved words, matched with case; other text, such as "true", is sent
// back as it stands.
DesktopHost::Reply DesktopHost::Reply::fromName(const QString& name) {
  if (name == QLatin1String("error")) return {Kind::Error, {}};
  if (name == QLatin1String("none")) return {Kind::None, {}};
  return {Kind::Text, name};
}

ChannelReply DesktopHost::Reply::toChannelReply() const {
  switch (kind) {
    case Kind::Text: return ChannelReply::success(text);
    case Kind::Error: return ChannelReply::error(QStringLiteral("HOST_ERROR"), QStringLiteral("The host refused the call"));
    // None still succeeds, but the success carries no value.
    case Kind::None: break;
  }
  return ChannelReply::success();
}

DesktopHost::DesktopHost() {
  // Stored for the whole channel, so a reply set for "close/close_capture" takes precedence over
  // it.
  replies_.insert(QStringLiteral("close"), Reply::fromName(QStringLiteral("true")));
  HostChannels::setHost(this);
}

DesktopHost::~DesktopHost() {
  // Another host may have registered since; only this one's own registration is removed.
  if (HostChannels::host() == this) HostChannels::setHost(nullptr);
}

// An empty method sets the reply for the whole channel: the key is then "close" rather than
// "close/close_capture". Setting the same key again replaces the reply.
void DesktopHost::setReply(const QString& channel, const QString& method, const Reply& reply) {
  replies_.insert(method.isEmpty() ? channel : channel + QLatin1Char('/') + method, reply);
}

QString DesktopHost::configFromFileText(const QString& fileText) const {
  if (dravikUrlOverride_.isEmpty()) return fileText;
  try {
    Json config = Json::parse(fileText.toStdString());
    // Without this check the text "null" would turn into an object at the assignment below.
    if (!config.is_object()) return fileText;
    config["dravik_url"] = utf8(dravikUrlOverride_);
    return QString::fromStdString(config.dump());
  } catch (const Json::exception&) {
    return fileText;  // sent as it is: the module's answer tells what is wrong
  }
}

void DesktopHost::sendConfig(const QString& jsonText, std::function<void(bool ok)> done) {
  offerConfig(jsonText, kConfigAttempts, std::move(done));
}

// The first attempt runs at once, so done may be called before sendConfig returns. Only
// NotImplemented is retried; a value or an error ends the attempts. With 250 attempts there are at
// most 249 waits of 20 ms, 4.98 s in all, and the last attempt reports whatever it gets.
void DesktopHost::offerConfig(const QString& jsonText, int attemptsLeft, std::function<void(bool ok)> done) {
  const ChannelReply reply = HostChannels::callFromHost(QStringLiteral("config"), QStringLiteral("set_config"), jsonText);
  if (reply.kind == ChannelReply::Kind::NotImplemented && attemptsLeft > 1) {
    // With this as context, the retry is dropped if the host is destroyed first, and done is then
    // not called. The lambda is mutable so that done can be moved onward.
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
    // A success without a value prints "ok" true and no "value".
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
  // Each call adds a connection, so watching the same navigator twice prints every route twice.
  connect(navigator, &Navigator::routeChanged, this, [](const QString& action, const QString& name) {
    Json line;
    line["type"] = "route";
    line["action"] = utf8(action);
    line["name"] = utf8(name);
    JsonLines::print(line);
  });
}

// The answer is chosen and handed to reply before this returns; only the printing is posted.
void DesktopHost::onModuleCall(const QString& channel, const QString& method, const QVariant& argument,
                               std::function<void(const ChannelReply&)> reply) {
  // The argument may be megabytes: its line is made on the writing thread.
  JsonLines::post([channel, method, argument] {
    Json line;
    line["type"] = "module_call";
    line["channel"] = utf8(channel);
    line["method"] = utf8(method);
    line["argument"] = JsonLines::fromVariant(argument);
    JsonLines::print(line);
  });

  ChannelReply answer = ChannelReply::success();  // events, results: acknowledged
  // A prepared reply wins over the built-in settings answer, so a test can make init_channel fail
  // as well.
  if (const std::optional<Reply> chosen = replyFor(channel, method)) {
    answer = chosen->toChannelReply();
  } else if (channel == QLatin1String("init_channel") && method == QLatin1String("set_config")) {
    answer = ChannelReply::success(dravikSettingsText());
  }
  // A close_capture call gives a capture_result line besides its module_call line. Argument and
  // answer are captured by value because the task may run after this call has returned.
  if (channel == QLatin1String("close") && method == QLatin1String("close_capture"))
    JsonLines::post([argument, answer] { printCaptureResult(argument, answer); });
  if (reply) reply(answer);
}

// The exact "channel/method" key is tried before the channel's own; nullopt leaves the choice to
// the caller.
std::optional<DesktopHost::Reply> DesktopHost::replyFor(const QString& channel, const QString& method) const {
  if (auto it = replies_.constFind(channel + QLatin1Char('/') + method); it != replies_.constEnd()) return *it;
  if (auto all = replies_.constFind(channel); all != replies_.constEnd()) return *all;
  return std::nullopt;
}

// One line per capture result, the document decoded, so that a script can read its paths.
void DesktopHost::printCaptureResult(const QVariant& argument, const ChannelReply& reply) {
  Json line;
  line["type"] = "capture_result";
  const Result<std::string> text =
      argument.typeId() == QMetaType::QString ? compactJsonText(argument.toString().toUtf8()) : Result<std::string>::failure({});
  // With exceptions off, malformed text gives a discarded value, which is not an object and so
  // counts as unreadable.
  const Json document = text.ok() ? Json::parse(text.value(), nullptr, false) : Json(nullptr);
  const bool readable = document.is_object();
  line["screen_id"] = readable && document.contains("screen_id") ? document["screen_id"] : Json(nullptr);
  // Kept apart from line because the two ways of printing below take it differently: one as an
  // argument of its own, the other merged in.
  Json answer = Json::object();
  switch (reply.kind) {
    case ChannelReply::Kind::Value:
      answer["reply_kind"] = reply.value.isValid() ? "text" : "none";
      if (reply.value.isValid()) answer["reply"] = utf8(reply.value.toString());
      break;
    case ChannelReply::Kind::Error: answer["reply_kind"] = "error"; break;
    case ChannelReply::Kind::NotImplemented: answer["reply_kind"] = "no_handler"; break;
  }
  // The document as sent, numbers to the digit (a parsed copy would round a large one).
  if (readable) return JsonLines::printWithRaw(line, "result", text.value(), answer);
  // An argument that is not a string holding a JSON object is still printed, with "screen_id"
  // null.
  line["result"] = JsonLines::fromVariant(argument);
  line.update(answer);
  JsonLines::print(line);
}

// All three keys are present every time: an unset setting becomes null, while one set to empty
// text stays "".
QString DesktopHost::dravikSettingsText() const {
  auto value = [](const std::optional<QString>& text) -> Json { return text ? Json(utf8(*text)) : Json(nullptr); };
  Json settings;
  settings["dravik_url"] = value(dravikSettings_.dravikUrl);
  settings["dravik_token_key"] = value(dravikSettings_.dravikTokenKey);
  settings["dravik_xcsrf_token"] = value(dravikSettings_.dravikXCsrfToken);
  return QString::fromStdString(settings.dump());
}
