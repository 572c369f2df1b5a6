#include "capture/host_capture_result.h"

#include "apis/models/json_reader.h"
#include "shell/close_request.h"

namespace HostCaptureResult {

namespace {

Json text(const QString& value) { return value.toStdString(); }

// "data" comes last in every document: the answers are put in as the texts they are, where a
// parsed value would round large numbers.
QString withData(const Json& head, const Answer& front, const Answer& back, const Answer& liveness) {
  auto value = [](const Answer& answer) { return answer.empty() ? kNoAnswer : answer; };
  std::string document = json_reader::dumpCompact(head);
  document.pop_back();  // the closing brace
  document += R"(,"data":{"front":)" + value(front) + R"(,"back":)" + value(back) + R"(,"liveness":)" +
              value(liveness) + "}}";
  return QString::fromStdString(document);
}

QString cardResult(const QString& screenId, const QString& frontPath, const QString& backPath, const Answer& frontAnswer,
                   const Answer& backAnswer) {
  Json head = Json::object();
  head["capture"] = {{"front", text(frontPath)}, {"back", text(backPath)}};
  head["liveness"] = {{"video", ""}, {"image", ""}};
  head["screen_id"] = text(screenId);
  return withData(head, frontAnswer, backAnswer, kNoAnswer);
}

}  // namespace

QString front(const QString& frontPath, const Answer& frontAnswer) {
  return cardResult(kFrontScreenId, frontPath, QString(), frontAnswer, kNoAnswer);
}

QString back(const QString& frontPath, const Answer& frontAnswer, const QString& backPath, const Answer& backAnswer) {
  return cardResult(kBackScreenId, frontPath, backPath, frontAnswer, backAnswer);
}

QString liveness(const QString& videoPath, const QString& imagePath, const Answer& livenessAnswer) {
  Json head = Json::object();
  head["capture"] = {{"front", ""}, {"back", ""}};
  head["screen_id"] = text(kLivenessScreenId);
  head["liveness"] = {{"video", text(videoPath)}, {"image", text(imagePath)}};
  return withData(head, kNoAnswer, kNoAnswer, livenessAnswer);
}

void send(const QString& document, std::function<void(const ChannelReply&)> onReply) {
  CloseRequest::takeFocusFromFields();
  MethodChannel(QStringLiteral("close"))
      .invokeMethod(QStringLiteral("close_capture"), document, [onReply = std::move(onReply)](const ChannelReply& reply) {
        if (onReply) onReply(reply);
      });
}

}  // namespace HostCaptureResult
