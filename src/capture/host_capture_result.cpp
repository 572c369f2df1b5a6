#include "capture/host_capture_result.h"

#include "capture/capture_close_request.h"

namespace HostCaptureResult {

namespace {

Json text(const QString& value) { return value.toStdString(); }

Json cardResult(const QString& screenId, const QString& frontPath, const QString& backPath, const Json& frontAnswer,
                const Json& backAnswer) {
  Json result = Json::object();
  result["capture"] = {{"front", text(frontPath)}, {"back", text(backPath)}};
  result["liveness"] = {{"video", ""}, {"image", ""}};
  result["screen_id"] = text(screenId);
  result["data"] = {{"front", frontAnswer}, {"back", backAnswer}, {"liveness", nullptr}};
  return result;
}

}  // namespace

Json front(const QString& frontPath, const Json& frontAnswer) {
  return cardResult(kFrontScreenId, frontPath, QString(), frontAnswer, nullptr);
}

Json back(const QString& frontPath, const Json& frontAnswer, const QString& backPath, const Json& backAnswer) {
  return cardResult(kBackScreenId, frontPath, backPath, frontAnswer, backAnswer);
}

Json liveness(const QString& videoPath, const QString& imagePath, const Json& livenessAnswer) {
  Json result = Json::object();
  result["capture"] = {{"front", ""}, {"back", ""}};
  result["screen_id"] = text(kLivenessScreenId);
  result["liveness"] = {{"video", text(videoPath)}, {"image", text(imagePath)}};
  result["data"] = {{"front", nullptr}, {"back", nullptr}, {"liveness", livenessAnswer}};
  return result;
}

QString encode(const Json& result) { return QString::fromStdString(json_reader::dumpCompact(result)); }

void send(const Json& result, std::function<void(const ChannelReply&)> onReply) {
  CaptureCloseRequest::takeFocusFromFields();
  MethodChannel(QStringLiteral("close"))
      .invokeMethod(QStringLiteral("close_capture"), encode(result), [onReply = std::move(onReply)](const ChannelReply& reply) {
        if (onReply) onReply(reply);
      });
}

}  // namespace HostCaptureResult
