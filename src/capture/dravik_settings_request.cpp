#include "capture/dravik_settings_request.h"

#include "apis/models/json_decoding.h"
#include "apis/models/log_body.h"
#include "platform/base/log.h"

namespace DravikSettingsRequest {

namespace {

Result<AppConfig::Text> member(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return AppConfig::Text();
  if (!it->is_string()) {
    return Result<AppConfig::Text>::failure(QStringLiteral("\"%1\" holds %2, not a text")
                                                .arg(QLatin1String(key), QLatin1String(json_reader::kindName(*it))));
  }
  return AppConfig::Text(QString::fromStdString(it->get<std::string>()));
}

}  // namespace

Result<Settings> read(const QVariant& reply) {
  using R = Result<Settings>;
  if (reply.typeId() != QMetaType::QString) return R::failure(QStringLiteral("The Dravik settings answer is no text"));
  const QByteArray bytes = reply.toString().toUtf8();
  // The parser's own message quotes the text it read, credentials included: not passed on.
  Result<Json> parsed = decodeJsonValue(bytes);
  if (!parsed.ok()) return R::failure(QStringLiteral("The Dravik settings answer is not JSON (%1 bytes)").arg(bytes.size()));
  const Json& object = parsed.value();
  if (!object.is_object())
    return R::failure(QStringLiteral("The Dravik settings answer is %1, not an object")
                          .arg(QLatin1String(json_reader::kindName(object))));
  Settings settings;
  const std::pair<const char*, AppConfig::Text*> members[] = {{"dravik_url", &settings.dravikUrl},
                                                               {"dravik_token_key", &settings.dravikTokenKey},
                                                               {"dravik_xcsrf_token", &settings.dravikXCsrfToken}};
  for (const auto& [key, field] : members) {
    Result<AppConfig::Text> value = member(object, key);
    if (!value.ok()) return R::failure(value.error());
    *field = value.value();
  }
  return settings;
}

QString logText(const ChannelReply& reply) {
  switch (reply.kind) {
    case ChannelReply::Kind::NotImplemented: return QStringLiteral("<no handler>");
    case ChannelReply::Kind::Error: return QStringLiteral("<error answer ") + reply.errorCode + QLatin1Char('>');
    case ChannelReply::Kind::Value: break;
  }
  if (!reply.value.isValid()) return QStringLiteral("null");
  if (reply.value.typeId() != QMetaType::QString) return QStringLiteral("<") + QLatin1String(reply.value.typeName()) + QLatin1Char('>');
  const QByteArray bytes = reply.value.toString().toUtf8();
  // Only an object says which of its values are the credentials; anything else is not shown.
  const Result<Json> parsed = decodeJsonValue(bytes);
  if (!parsed.ok() || !parsed->is_object())
    return QStringLiteral("<not a JSON object, %1 bytes>").arg(bytes.size());
  return maskSecretsForLog(bytes);
}

void getConfig() {
  Log::write(QStringLiteral("EKYC SET-CONFIG start version 1.0.4"));
  MethodChannel(QStringLiteral("init_channel"))
      .invokeMethod(QStringLiteral("set_config"), {}, [](const ChannelReply& reply) {
        Log::write(QStringLiteral("SET-CONFIG result ") + logText(reply));
        // Without a handler or with an error answer the earlier settings stay.
        if (!reply.isValue()) return;
        const Result<Settings> settings = read(reply.value);
        if (!settings.ok()) {
          Log::write(settings.error());
          return;
        }
        AppConfig::instance().setConfigDravik(settings->dravikUrl, settings->dravikTokenKey, settings->dravikXCsrfToken);
      });
}

}  // namespace DravikSettingsRequest
