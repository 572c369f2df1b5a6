#include <gtest/gtest.h>

#include <QVariantMap>

#include "capture/capture_back_id_model.h"
#include "capture/capture_front_id_model.h"
#include "capture/dravik_settings_request.h"
#include "capture/host_capture_result.h"

namespace {

// An answer as the client reads it off the wire.
HostCaptureResult::Answer answer(const char* body) {
  const Result<std::string> text = compactJsonText(QByteArray(body));
  EXPECT_TRUE(text.ok()) << body;
  return text.ok() ? text.value() : HostCaptureResult::kNoAnswer;
}

// The three documents as the host receives them, to the byte: member order, null members,
// answers embedded as JSON values with every member as received.
TEST(HostCaptureResult, DocumentsToTheByte) {
  const auto front = answer(R"({"statusCode":0,"statusMessage":"Thành công","data":{"score":0.982,"n":1.0,"list":[1,null]}})");
  EXPECT_EQ(HostCaptureResult::front("/d/front.jpg", front),
            R"({"capture":{"front":"/d/front.jpg","back":""},"liveness":{"video":"","image":""},"screen_id":"/capture_front_id",)"
            R"("data":{"front":{"statusCode":0,"statusMessage":"Thành công","data":{"score":0.982,"n":1.0,"list":[1,null]}},)"
            R"("back":null,"liveness":null}})");

  const auto back = answer(R"({"statusCode":5,"errorType":"V"})");
  EXPECT_EQ(HostCaptureResult::back("/d/front.jpg", front, "/d/back.jpg", back),
            R"({"capture":{"front":"/d/front.jpg","back":"/d/back.jpg"},"liveness":{"video":"","image":""},)"
            R"("screen_id":"/capture_back_id","data":{"front":{"statusCode":0,"statusMessage":"Thành công",)"
            R"("data":{"score":0.982,"n":1.0,"list":[1,null]}},"back":{"statusCode":5,"errorType":"V"},"liveness":null}})");
  // A back result without a readable front answer still has the member, as null.
  EXPECT_TRUE(HostCaptureResult::back("", HostCaptureResult::kNoAnswer, "/d/back.jpg", back)
                  .contains(R"("data":{"front":null,"back":{"statusCode":5,"errorType":"V"},"liveness":null})"));

  EXPECT_EQ(HostCaptureResult::liveness("/d/REC_1.mp4", "/d/liveness_baked.jpg",
                                        answer(R"({"statusCode":-1,"statusMessage":"Timed out"})")),
            R"({"capture":{"front":"","back":""},"screen_id":"/capture_liveness",)"
            R"("liveness":{"video":"/d/REC_1.mp4","image":"/d/liveness_baked.jpg"},)"
            R"("data":{"front":null,"back":null,"liveness":{"statusCode":-1,"statusMessage":"Timed out"}}})");
  // Any JSON value is handed on as it is, also one that is no object.
  EXPECT_TRUE(HostCaptureResult::liveness("v", "i", answer(R"(["a",2])")).endsWith(R"("liveness":["a",2]}})"));
}

// Numbers keep their digits and texts their escapes; only the blanks between tokens (and a byte
// order mark) go. A parsed value would have turned the first into 1.2345678901234568e+29.
TEST(HostCaptureResult, AnswersKeepEveryMemberAsReceived) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"requestId":123456789012345678901234567890})", R"({"requestId":123456789012345678901234567890})"},
      {R"({"a":-0.10,"b":1E2,"c":2.50e-3,"d":-0,"e":18446744073709551616})",
       R"({"a":-0.10,"b":1E2,"c":2.50e-3,"d":-0,"e":18446744073709551616})"},
      {"{ \"name\" : \"Nguy\\u1ec5n  V\u0103n\\t\\\"A\\\"\" ,\r\n \"x\" :\t[ 1 , { } ] }",
       R"({"name":"Nguy\u1ec5n  Văn\t\"A\"","x":[1,{}]})"},
      {"\xEF\xBB\xBF {\"k\":true}\n", R"({"k":true})"},
      {R"({"k":"x\\\" y" , "z":1})", R"({"k":"x\\\" y","z":1})"},
  };
  for (const auto& [body, kept] : cases) {
    SCOPED_TRACE(body);
    const Result<std::string> text = compactJsonText(QByteArray(body));
    ASSERT_TRUE(text.ok()) << text.error().toStdString();
    EXPECT_EQ(text.value(), kept);
    EXPECT_TRUE(HostCaptureResult::front("/d/front.jpg", text.value()).contains(QString::fromUtf8(kept)));
  }
  // Read by the same rules as every answer: what is no single JSON value is refused.
  const QByteArray refused[] = {QByteArray(), "{", R"({"a":1} {"b":2})", "\xC3\x28", QByteArray("{\"a\":\"x\0\"}", 10)};
  for (const QByteArray& body : refused) EXPECT_FALSE(compactJsonText(body).ok()) << body.toStdString();
}

TEST(CaptureIDModels, ReadTheSixMembersAndNothingElse) {
  struct Case {
    const char* name;
    const char* json;
    bool ok;
    qint64 statusCode;
    const char* statusMessage;
  } cases[] = {
      {"status code only", R"({"statusCode":0})", true, 0, ""},
      {"no status code counts as accepted", R"({"statusMessage":"x","data":{"a":1}})", true, 0, "x"},
      {"nulls take the defaults", R"({"statusCode":null,"statusMessage":null,"cifNo":null})", true, 0, ""},
      {"refused", R"({"errorType":"E","errorDetail":"D","statusCode":-2,"statusMessage":"M","statusMessageKey":"K","cifNo":"1"})",
       true, -2, "M"},
      {"status code as text", R"({"statusCode":"0"})", false, 0, ""},
      {"status code as fraction", R"({"statusCode":0.0})", false, 0, ""},
      {"status code as boolean", R"({"statusCode":false})", false, 0, ""},
      // A number or true/false where a text is expected is that text, as in every answer.
      {"text members as number and true/false", R"({"statusCode":0,"errorType":3,"statusMessage":1.50,"cifNo":true})",
       true, 0, "1.50"},
      {"text member as object", R"({"cifNo":{}})", false, 0, ""},
      {"no object", R"([{"statusCode":0}])", false, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<CaptureFrontIDModel> front = decodeModel<CaptureFrontIDModel>(QByteArray(c.json));
    const Result<CaptureBackIDModel> back = decodeModel<CaptureBackIDModel>(QByteArray(c.json));
    ASSERT_EQ(front.ok(), c.ok);
    ASSERT_EQ(back.ok(), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(front->statusCode, c.statusCode);
    EXPECT_EQ(front->statusMessage, QString::fromUtf8(c.statusMessage));
    EXPECT_EQ(front->isAccepted(), c.statusCode == 0);
  }
  const auto model = decodeModel<CaptureBackIDModel>(
      R"({"cifNo":"9","statusMessageKey":"K","statusMessage":"M","statusCode":7,"errorDetail":"D","errorType":"E","x":1})");
  ASSERT_TRUE(model.ok());
  EXPECT_EQ(json_reader::dumpCompact(model->toJson()),
            R"({"errorType":"E","errorDetail":"D","statusCode":7,"statusMessage":"M","statusMessageKey":"K","cifNo":"9"})");
}

// The replies a host may give to the settings request, and what is stored of each.
TEST(DravikSettingsRequest, ReadsEveryReplyShapeWithoutQuotingIt) {
  const QString secret = QStringLiteral("tok-93b1");
  using Settings = DravikSettingsRequest::Settings;
  struct Case {
    const char* name;
    QVariant reply;
    std::optional<Settings> stored;  // none: refused
  } cases[] = {
      {"all three", QString(R"({"dravik_url":"https://d/","dravik_token_key":"%1","dravik_xcsrf_token":"c"})").arg(secret),
       Settings{QString("https://d/"), secret, QString("c")}},
      {"null and absent members are unset", QString(R"({"dravik_url":null,"dravik_xcsrf_token":"c","other":[1]})"),
       Settings{std::nullopt, std::nullopt, QString("c")}},
      {"empty object", QString("{}"), Settings{}},
      {"empty texts stay texts", QString(R"({"dravik_url":"","dravik_token_key":"","dravik_xcsrf_token":""})"),
       Settings{QString(""), QString(""), QString("")}},
      {"not JSON", QString(R"({"dravik_token_key":"%1")").arg(secret), std::nullopt},
      {"two values", QString(R"({} {"dravik_token_key":"%1"})").arg(secret), std::nullopt},
      {"empty text", QString(""), std::nullopt},
      {"a list", QString(R"(["%1"])").arg(secret), std::nullopt},
      {"a JSON text", QString(R"("%1")").arg(secret), std::nullopt},
      {"number member", QString(R"({"dravik_token_key":12})"), std::nullopt},
      {"object member", QString(R"({"dravik_url":{"u":1}})"), std::nullopt},
      {"boolean member", QString(R"({"dravik_xcsrf_token":true})"), std::nullopt},
      {"no text but a boolean", QVariant(true), std::nullopt},
      {"no text but a map", QVariant(QVariantMap{{"dravik_token_key", secret}}), std::nullopt},
      {"no value", QVariant(), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<Settings> read = DravikSettingsRequest::read(c.reply);
    ASSERT_EQ(read.ok(), c.stored.has_value()) << (read.ok() ? "" : read.error().toStdString());
    if (read.ok()) {
      EXPECT_EQ(read->dravikUrl, c.stored->dravikUrl);
      EXPECT_EQ(read->dravikTokenKey, c.stored->dravikTokenKey);
      EXPECT_EQ(read->dravikXCsrfToken, c.stored->dravikXCsrfToken);
    } else {
      EXPECT_FALSE(read.error().isEmpty());
      EXPECT_FALSE(read.error().contains(secret)) << read.error().toStdString();
    }
    const QString logged = DravikSettingsRequest::logText(ChannelReply::success(c.reply));
    EXPECT_FALSE(logged.contains(secret)) << logged.toStdString();
  }
  EXPECT_EQ(DravikSettingsRequest::logText(ChannelReply::success(
                QString(R"({"dravik_url":"https://d/","dravik_token_key":"%1","dravik_xcsrf_token":"c"})").arg(secret))),
            R"({"dravik_url":"https://d/","dravik_token_key":"***","dravik_xcsrf_token":"***"})");
  EXPECT_EQ(DravikSettingsRequest::logText(ChannelReply::error("E", secret)), "<error answer E>");
}

}  // namespace
