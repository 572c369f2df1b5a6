/*
 * Prepares bodies and server texts for the log. A body is parsed, masked member by member in
 * maskedText and written out compactly; logBodyOf then shortens the result through logHead.
 * Masking comes before cutting because a cut text would no longer parse.
 */
#include "apis/models/log_body.h"

#include <vector>

#include "platform/base/log_mask.h"

namespace {

// A number is masked by its digits and becomes a text: 12345678 gives "***678". Any other kind but
// text, null included, is hidden whole.
Json maskedButLastThree(const Json& value) {
  if (!value.is_string() && !value.is_number()) return kLogMask;
  return LogMask::keepLastThree(value.is_string() ? value.get<std::string>() : value.dump());
}

QString maskedText(const QByteArray& jsonText, Result<Json> parsed) {
  if (jsonText.isEmpty()) return QString();
  if (!parsed.ok()) return QStringLiteral("<non-JSON body, %1 bytes>").arg(jsonText.size());
  Json& root = parsed.value();
  // Values are replaced in place and no member is added or removed, so the pointers waiting here
  // stay valid. A masked value is never queued.
  std::vector<Json*> pending{&root};
  while (!pending.empty()) {
    Json* node = pending.back();
    pending.pop_back();
    if (node->is_object()) {
      for (auto it = node->begin(); it != node->end(); ++it) {
        const LogMask::Kind kind = LogMask::forKey(it.key());
        if (kind == LogMask::Kind::Hidden) *it = kLogMask;
        else if (kind == LogMask::Kind::LastThree) *it = maskedButLastThree(*it);
        else if (it->is_structured()) pending.push_back(&*it);
      }
    } else if (node->is_array()) {
      for (Json& element : *node)
        if (element.is_structured()) pending.push_back(&element);
    }
  }
  return QString::fromStdString(json_reader::dumpCompact(root));
}

}  // namespace

QString maskSecretsForLog(const QByteArray& jsonText) {
  if (jsonText.isEmpty()) return QString();
  return maskedText(jsonText, decodeJsonValue(jsonText));
}

QString logBodyOf(const QByteArray& body) {
  if (body.isEmpty()) return QString();
  return logBodyOf(body, decodeJsonValue(body));
}

QString logBodyOf(const QByteArray& body, Result<Json> parsed) {
  // Not one object: perhaps JSON of another kind, which the log shows too.
  if (!parsed.ok() && !body.isEmpty()) parsed = decodeJsonValue(body);
  const QString text = maskedText(body, std::move(parsed));
  if (text.size() <= kLogBodyChars) return text;
  // The size is that of the body as received, not of the masked text.
  return logHead(text) + QStringLiteral(" (%1 bytes in all)").arg(body.size());
}

QString logHead(const QString& text) {
  if (text.size() <= kLogBodyChars) return text;
  qsizetype cut = kLogBodyChars;
  // A pair split at the limit is dropped whole, leaving 1999 units before the ellipsis.
  if (text.at(cut - 1).isHighSurrogate()) --cut;
  return text.left(cut) + QStringLiteral("…");
}
