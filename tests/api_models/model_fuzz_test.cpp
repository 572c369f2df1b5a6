// Damaged and random bodies fed into every reader: each either fails with a reason or reads a
// body that is whole JSON, never crashes, hangs or half-reads a broken body.
#include <gtest/gtest.h>

#include <QJsonDocument>

#include <functional>
#include <random>

#include "api_models/model_reading.h"
#include "apis/models/log_body.h"
#include "apis/models/response/base_response_model.h"
#include "apis/models/response/capture_back_response_model.h"
#include "apis/models/response/capture_front_response_model.h"
#include "apis/models/response/capture_liveness_response_model.h"
#include "apis/models/response/card_info_response_model.h"
#include "apis/models/response/dao_response_model.h"
#include "apis/models/response/finish_response_model.h"
#include "apis/models/response/lead_info_response_model.h"
#include "apis/models/response/lead_info_response_model41.h"
#include "apis/models/response/province_response_model.h"
#include "apis/models/response/search_special_account_response_model.h"
#include "apis/models/response/select_account_response_model.h"
#include "apis/models/response/step_one_confirm_otp_response_model.h"
#include "apis/models/response/step_one_response_model.h"
#include "apis/models/response/step_two_un_select_special_account_response_modal.h"

namespace {

// What a reader made of a body: a model, or the reason it refused the body.
struct Outcome {
  bool ok = false;
  QString error;
  // Explicit, so an Outcome works in a condition or in EXPECT_TRUE but does not turn into a number
  // unnoticed.
  explicit operator bool() const { return ok; }
};

using Reader = std::function<Outcome(const QByteArray&)>;

// Hides the model type, so that readers of different models share the one signature of Reader and
// fit in one table. The model that was read is dropped; only success or the reason is passed on.
template <class T>
Outcome outcome(const QByteArray& body) {
  const Result<T> result = decodeModel<T>(body);
  return result.ok() ? Outcome{true, {}} : Outcome{false, result.error()};
}

// A reader with a body it must accept. The damage test below takes the bodies as raw material and
// feeds each damaged one to all the readers, not just to its own.
struct Sample {
  Reader reader;
  QByteArray body;
};

// Built on the first call and kept for the whole run, so the reference stays valid. A new row
// joins both tests. Its body must be a non-empty object that ends at its closing brace: the
// truncation test expects every shorter prefix to fail, and below() cannot pick a position in an
// empty body.
const std::vector<Sample>& samples() {
  static const std::vector<Sample> all = {
      {outcome<BaseResponseModel>, R"({"status":"FAIL","code":"E1","message":"Lỗi","path":"/p","requestId":"r"})"},
      {outcome<StepOneResponseModel>, R"({"status":"SUCCESS","code":"LEAD-01","message":"","data":{"jwt":"","sessionToConfirmed":"s","showData":true}})"},
      {outcome<StepOneConfirmOTPResponseModel>, R"({"path":"","data":{"id":7,"jwt":"t","lastStep":"3-0","type":"SPECIAL"}})"},
      {outcome<SearchSpecialAccountResponseModel>, R"({"status":"S","code":"C","message":"M","path":"P","requestId":"R","data":{"vip5":[{"account":"68686","vatAmount":1.5}]}})"},
      {outcome<SelectAccountResponseModel>, R"({"status":"SUCCESS","data":{"id":1,"accountNumber":"0912345678"}})"},
      {outcome<StepTwoUnSelectSpecialAccountResponseModal>, R"({"status":"SUCCESS","code":"00"})"},
      {outcome<CaptureFrontResponseModel>, R"({"status":"SUCCESS","data":{"pid":"001","name":"NGUYỄN","code":0,"sex":"Nam"}})"},
      {outcome<CaptureBackResponseModel>, R"({"code":"15-18","data":{"issueDate":"01/01/2020","issueLoc":"Hà Nội","type":"N"}})"},
      {outcome<CaptureLivenessResponseModel>, R"({"status":"TIMED_OUT","code":"408","data":{"issueDate":"FAIL","issueLoc":""}})"},
      {outcome<LeadInfoResponseModel41>, R"({"data":{"gender":"0","isUseCurAddress":false,"currentWard":"Phúc Xá"}})"},
      {outcome<LeadInfoResponseModel>, R"({"data":{"secretQuestion":"","isRegisterCard":null,"isReceiveAtHome":false}})"},
      {outcome<ProvinceResponseModel>, R"({"data":{"provinceInfos":[{"provinceCode":"01","districtsInfos":[{"wardsInfos":[{"wardId":"1"}]}]}]}})"},
      {outcome<CardInfoResponseModel>, R"({"data":{"cards":[{"cardType":"GMC","descriptionNew":[{"content":["a"],"title":"t"}],"description":[1]}]}})"},
      {outcome<DAOResponseModel>, R"({"status":"SUCCESS","data":{"id":7,"name":"An"}})"},
      {outcome<FinishResponseModel>, R"({"path":"","data":{"fullName":"Đặng \"A\"","fee":"0"}})"},
  };
  return all;
}

TEST(ModelFuzz, SamplesReadAndEveryTruncationFails) {
  for (const Sample& sample : samples()) {
    // The whole body must read first, otherwise the failures of its prefixes would prove nothing.
    ASSERT_TRUE(sample.reader(sample.body)) << sample.body.constData();
    // Runs from the empty body up to one byte short of the whole, and also cuts inside letters of
    // several bytes.
    for (qsizetype length = 0; length < sample.body.size(); ++length)
      EXPECT_FALSE(sample.reader(sample.body.left(length))) << sample.body.left(length).constData();
  }
}

TEST(ModelFuzz, DamagedAndRandomBodiesFailWithAReasonOrReadWholeJson) {
  // The fixed seed gives the same generator output in each run, so a failure can be repeated. The
  // mapping done by uniform_int_distribution may differ between standard libraries.
  std::mt19937 random(20240611);
  // Returns 0 to n - 1. n must not be 0, because n - 1 would wrap round to the largest size_t.
  auto below = [&random](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  // JSON punctuation, digits, the letters of true, false and null, a backslash, the two bytes of
  // á, and a lone E9 that is not valid UTF-8 by itself.
  const char tokens[] = "{}[]\":,0123456789.-eE truefalsnul\\\xC3\xA1\xE9";
  const auto& all = samples();
  for (int iteration = 0; iteration < 3000; ++iteration) {
    // A copy: QByteArray detaches when it is written to, so the damage does not reach the shared
    // sample.
    QByteArray body = all[below(all.size())].body;
    switch (iteration % 4) {
      case 0:  // random bytes
        // 0 to 63 bytes, so the empty body turns up as well.
        body = QByteArray(qsizetype(below(64)), '\0');
        for (char& c : body) c = char(below(256));
        break;
      case 1:  // a few bytes replaced by JSON-ish characters
        // One to four replacements, which may hit the same place twice. The - 1 keeps the closing
        // NUL of tokens out of the choice.
        for (std::size_t n = 1 + below(4); n > 0; --n) body[qsizetype(below(std::size_t(body.size())))] = tokens[below(sizeof tokens - 1)];
        break;
      case 2:  // a slice removed
      {
        const qsizetype from = qsizetype(below(std::size_t(body.size())));
        // Takes out one to eight bytes, or fewer when the end of the body comes first.
        body.remove(from, qsizetype(below(8)) + 1);
        break;
      }
      default:  // a byte inserted
        // The byte goes before an existing one. It may be harmless, such as a letter inside a
        // text, which is why a success is allowed below.
        body.insert(qsizetype(below(std::size_t(body.size()))), char(below(256)));
        break;
    }
    // A body that is no whole JSON object must be refused: a success on it would be a model
    // filled from part of the body.
    QJsonParseError parse;
    // Qt's parser serves as an independent judge. fromJson fills parse, so it has to stand on the
    // left of &&. The check goes one way only: a reader may refuse a whole object, for example
    // over a missing member, but may not accept what Qt does not take for one.
    const bool wholeObject = QJsonDocument::fromJson(body, &parse).isObject() && parse.error == QJsonParseError::NoError;
    for (const Sample& sample : all) {
      const Outcome first = sample.reader(body);
      if (first) {
        // Printed as hex, because the body may hold NUL bytes or broken UTF-8 that would garble
        // the message.
        EXPECT_TRUE(wholeObject) << body.toHex().constData();
      } else {
        EXPECT_FALSE(first.error.isEmpty()) << body.toHex().constData();
      }
      EXPECT_EQ(sample.reader(body).ok, first.ok) << body.toHex().constData();  // the same answer every time
    }
    (void)maskSecretsForLog(body);
  }
}

}  // namespace
