// The reading rules shared by every answer model, as a table of bodies that must read or fail.
#include <gtest/gtest.h>

#include <functional>

#include "api_models/model_reading.h"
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

// One row of the rules table: a body, the model that reads it and whether the read must succeed.
// Only acceptance is compared; the values a model ends up with are not looked at, so a row cannot
// tell a default from a value that was read.
struct RuleCase {
  // Printed when the row fails. The part before the colon names the answer and the part after it
  // names the rule, so a failure can be found in the table by its text.
  const char* label;
  // Each reads<Model> is its own instantiation with the same signature, and std::function gives
  // them one type, so rows for different models can stand in one array.
  std::function<bool(const QByteArray&)> reader;
  // Kept as a plain C string so that raw literals and the pieces joined around ENVELOPE5 can be
  // written in place. The length is found from the terminating zero, so a body with a zero byte
  // inside it would be cut short there.
  const char* body;
  bool accepted;
};

// The five envelope members without their braces, so that a row can close the object at once or go
// on with a data record. It has to be a macro, because the compiler joins only literals that stand
// next to each other: "{" ENVELOPE5 "}" becomes one object with five members. A piece that adds
// data has to bring its own comma.
#define ENVELOPE5 R"("status":"S","code":"C","message":"M","path":"P","requestId":"R")"

// A text member takes a number or true/false as its text, so "code":408 reads, but it refuses an
// object or a list, so "code":[408] does not. A whole-number member refuses both "7" and 7.0, a
// true/false member refuses "true", and the amount vatAmount refuses "10". For an optional member
// null counts as missing, while a required member must be present and not null. A list member must
// be a list or null, and elements that are records must be objects, so [null] in branchInfos is
// refused.
TEST(ResponseRules, RequiredMembersKindsListsAndRecords) {
  // Required members differ by model: {} reads as a selection and fails as a final answer. A
  // required text may be empty, so "path":"" is enough for the step-one confirmation. Keys a model
  // does not keep are ignored whatever their kind, as with score in the front-card rows. A card is
  // looser about its own members: "gift":[] inside a card still gives an accepted answer, while a
  // wrong block inside descriptionNew refuses the whole answer.
  const RuleCase cases[] = {
      // Envelope
      {"envelope: {}", reads<BaseResponseModel>, "{}", true},
      {"envelope: null members", reads<BaseResponseModel>, R"({"status":null,"code":null})", true},
      {"envelope: code as number", reads<BaseResponseModel>, R"({"code":408})", true},
      {"envelope: message as object", reads<BaseResponseModel>, R"({"message":{}})", false},
      {"envelope: status as boolean", reads<BaseResponseModel>, R"({"status":true})", true},
      {"envelope: code as list", reads<BaseResponseModel>, R"({"code":[408]})", false},
      {"envelope: unknown members", reads<BaseResponseModel>, R"({"x":[1,2],"y":{"z":1}})", true},

      // Register answer: four required members
      {"register: complete", reads<StepOneResponseModel>, R"({"status":"S","code":"LEAD-01","message":"","data":{}})", true},
      {"register: data missing", reads<StepOneResponseModel>, R"({"status":"S","code":"C","message":"M"})", false},
      {"register: data null", reads<StepOneResponseModel>, R"({"status":"S","code":"C","message":"M","data":null})", false},
      {"register: data a list", reads<StepOneResponseModel>, R"({"status":"S","code":"C","message":"M","data":[]})", false},
      {"register: status missing", reads<StepOneResponseModel>, R"({"code":"C","message":"M","data":{}})", false},
      {"register: code null", reads<StepOneResponseModel>, R"({"status":"S","code":null,"message":"M","data":{}})", false},
      {"register: message missing", reads<StepOneResponseModel>, R"({"status":"S","code":"C","data":{}})", false},
      {"register: showData as text", reads<StepOneResponseModel>, R"({"status":"S","code":"C","message":"M","data":{"showData":"false"}})", false},

      // Step-one confirmation: "path" required
      {"confirm: only path", reads<StepOneConfirmOTPResponseModel>, R"({"path":""})", true},
      {"confirm: no path", reads<StepOneConfirmOTPResponseModel>, R"({"status":"SUCCESS","data":{}})", false},
      {"confirm: path null", reads<StepOneConfirmOTPResponseModel>, R"({"path":null})", false},
      {"confirm: id as text", reads<StepOneConfirmOTPResponseModel>, R"({"path":"","data":{"id":"7"}})", false},
      {"confirm: id as real", reads<StepOneConfirmOTPResponseModel>, R"({"path":"","data":{"id":7.0}})", false},
      {"confirm: data as text", reads<StepOneConfirmOTPResponseModel>, R"({"path":"","data":"{}"})", false},

      // Special-number search: all five envelope members required
      {"search: complete", reads<SearchSpecialAccountResponseModel>, "{" ENVELOPE5 "}", true},
      {"search: no requestId", reads<SearchSpecialAccountResponseModel>, R"({"status":"S","code":"C","message":"M","path":"P"})", false},
      {"search: path null", reads<SearchSpecialAccountResponseModel>, R"({"status":"S","code":"C","message":"M","path":null,"requestId":"R"})", false},
      {"search: list as object", reads<SearchSpecialAccountResponseModel>, "{" ENVELOPE5 R"(,"data":{"vip7":{}}})", false},
      {"search: element as text", reads<SearchSpecialAccountResponseModel>, "{" ENVELOPE5 R"(,"data":{"vip15":["123"]}})", false},
      {"search: account as number", reads<SearchSpecialAccountResponseModel>, "{" ENVELOPE5 R"(,"data":{"vip3":[{"account":123}]}})", true},
      {"search: account as object", reads<SearchSpecialAccountResponseModel>, "{" ENVELOPE5 R"(,"data":{"vip3":[{"account":{}}]}})", false},
      {"search: vatAmount as text", reads<SearchSpecialAccountResponseModel>, "{" ENVELOPE5 R"(,"data":{"vip3":[{"vatAmount":"10"}]}})", false},
      {"search: null list", reads<SearchSpecialAccountResponseModel>, "{" ENVELOPE5 R"(,"data":{"vip3":null}})", true},
      {"selection: {}", reads<SelectAccountResponseModel>, "{}", true},
      {"selection: id as real", reads<SelectAccountResponseModel>, R"({"data":{"id":1.5}})", false},
      {"un-selection: {}", reads<StepTwoUnSelectSpecialAccountResponseModal>, "{}", true},
      {"un-selection: path as number", reads<StepTwoUnSelectSpecialAccountResponseModal>, R"({"path":1})", true},

      // Card and liveness uploads
      {"front: code whole number", reads<CaptureFrontResponseModel>, R"({"data":{"code":0}})", true},
      {"front: code as text", reads<CaptureFrontResponseModel>, R"({"data":{"code":"00"}})", false},
      {"front: code as real", reads<CaptureFrontResponseModel>, R"({"data":{"code":0.0}})", false},
      {"front: sex as number", reads<CaptureFrontResponseModel>, R"({"data":{"sex":1}})", true},
      {"front: croppedImage as object", reads<CaptureFrontResponseModel>, R"({"data":{"croppedImage":{}}})", false},
      {"front: typeNew null", reads<CaptureFrontResponseModel>, R"({"data":{"typeNew":null}})", true},
      {"front: kept member wrong", reads<CaptureFrontResponseModel>, R"({"data":{"dob":[19900101]}})", false},
      {"front: unlisted key any kind", reads<CaptureFrontResponseModel>, R"({"data":{"score":0.98}})", true},
      {"back: data as list", reads<CaptureBackResponseModel>, R"({"data":[]})", false},
      {"back: type as number", reads<CaptureBackResponseModel>, R"({"data":{"type":2}})", true},
      {"back: type as object", reads<CaptureBackResponseModel>, R"({"data":{"type":{}}})", false},
      {"liveness: issueDate as number", reads<CaptureLivenessResponseModel>, R"({"data":{"issueDate":1}})", true},
      {"liveness: data as text", reads<CaptureLivenessResponseModel>, R"({"data":"x"})", false},

      // Lead information
      {"get-lead: ignored members of any kind", reads<LeadInfoResponseModel41>, R"({"data":{"id":"x","isUSCitizen":"no","dob":5}})", true},
      {"get-lead: isEtb as boolean", reads<LeadInfoResponseModel41>, R"({"data":{"isEtb":true}})", true},
      {"get-lead: isUseCurAddress as text", reads<LeadInfoResponseModel41>, R"({"data":{"isUseCurAddress":"true"}})", false},
      {"leadInfo: isRegisterCard as text", reads<LeadInfoResponseModel>, R"({"data":{"isRegisterCard":"true"}})", false},
      {"leadInfo: secretQuestion as number", reads<LeadInfoResponseModel>, R"({"data":{"secretQuestion":1}})", true},
      {"leadInfo: onlineFeeAmount as number", reads<LeadInfoResponseModel>, R"({"data":{"onlineFeeAmount":1100000}})", true},
      {"leadInfo: email as list", reads<LeadInfoResponseModel>, R"({"data":{"email":[]}})", false},
      {"leadInfo: data as list", reads<LeadInfoResponseModel>, R"({"data":[]})", false},
      {"leadInfo: ignored receiveAtHome members", reads<LeadInfoResponseModel>, R"({"data":{"receiveAtHomeDetail":5,"uses":[]}})", true},

      // Province catalogue
      {"province: code as number", reads<ProvinceResponseModel>, R"({"data":{"provinceInfos":[{"provinceCode":1}]}})", true},
      {"province: list as object", reads<ProvinceResponseModel>, R"({"data":{"provinceInfos":{}}})", false},
      {"province: element as text", reads<ProvinceResponseModel>, R"({"data":{"provinceInfos":["01"]}})", false},
      {"province: deep ward wrong", reads<ProvinceResponseModel>, R"({"data":{"provinceInfos":[{"districtsInfos":[{"wardsInfos":[{"wardId":{}}]}]}]}})", false},
      {"province: branch element null", reads<ProvinceResponseModel>, R"({"data":{"provinceInfos":[{"branchInfos":[null]}]}})", false},
      {"province: path of any kind ignored", reads<ProvinceResponseModel>, R"({"path":5,"requestId":[]})", true},

      // Card catalogue and referrer
      {"cards: not a list", reads<CardInfoResponseModel>, R"({"data":{"cards":{}}})", false},
      {"cards: element not an object", reads<CardInfoResponseModel>, R"({"data":{"cards":["GMC"]}})", false},
      {"cards: descriptionNew not a list", reads<CardInfoResponseModel>, R"({"data":{"cards":[{"descriptionNew":{}}]}})", false},
      {"cards: descriptionNew element text", reads<CardInfoResponseModel>, R"({"data":{"cards":[{"descriptionNew":["x"]}]}})", false},
      {"cards: content element number", reads<CardInfoResponseModel>, R"({"data":{"cards":[{"descriptionNew":[{"content":["a",1]}]}]}})", true},
      {"cards: content element object", reads<CardInfoResponseModel>, R"({"data":{"cards":[{"descriptionNew":[{"content":["a",{}]}]}]}})", false},
      {"cards: content not a list", reads<CardInfoResponseModel>, R"({"data":{"cards":[{"descriptionNew":[{"content":"a"}]}]}})", false},
      {"cards: block title number", reads<CardInfoResponseModel>, R"({"data":{"cards":[{"descriptionNew":[{"title":1}]}]}})", true},
      {"cards: block title list", reads<CardInfoResponseModel>, R"({"data":{"cards":[{"descriptionNew":[{"title":[]}]}]}})", false},
      {"cards: card member wrong", reads<CardInfoResponseModel>, R"({"data":{"cards":[{"title":5,"gift":[]}]}})", true},
      {"dao: name as number", reads<DAOResponseModel>, R"({"data":{"name":7}})", true},
      {"dao: name as object", reads<DAOResponseModel>, R"({"data":{"name":{}}})", false},
      {"dao: data as text", reads<DAOResponseModel>, R"({"data":"x"})", false},
      {"dao: ignored members", reads<DAOResponseModel>, R"({"data":{"id":7,"HHCompany":{},"name":"An"}})", true},

      // Final answer: "path" required, every other member a text (a number or true/false reads as its text)
      {"finish: {}", reads<FinishResponseModel>, "{}", false},
      {"finish: path null", reads<FinishResponseModel>, R"({"path":null})", false},
      {"finish: path number", reads<FinishResponseModel>, R"({"path":0})", true},
      {"finish: path list", reads<FinishResponseModel>, R"({"path":[]})", false},
      {"finish: member number", reads<FinishResponseModel>, R"({"path":"","data":{"fee":20000}})", true},
      {"finish: member object", reads<FinishResponseModel>, R"({"path":"","data":{"fee":{}}})", false},
      {"finish: data list", reads<FinishResponseModel>, R"({"path":"","data":[]})", false},
  };
  // A row passes when the reader's result equals the expected flag, so a refusal can be the right
  // outcome. EXPECT instead of ASSERT lets the loop reach the last row after a failure, and the
  // label is needed because all rows fail on this same line.
  for (const RuleCase& c : cases) EXPECT_EQ(c.reader(QByteArray(c.body)), c.accepted) << c.label;
}

// The answer itself must be one JSON object in valid text, even for models without required
// members. This is stricter than the rule for a record inside it: {"data":null} reads as an empty
// record in the card catalogue, but a bare null is refused by all models listed here.
TEST(ResponseRules, EveryModelRefusesBodiesThatAreNotOneObject) {
  // Fifteen readers, one for each model header included above. The list is kept by hand, so a new
  // model is covered only after it is added here; with five bodies the two loops make 75 checks.
  const std::function<bool(const QByteArray&)> readers[] = {
      reads<BaseResponseModel>, reads<StepOneResponseModel>, reads<StepOneConfirmOTPResponseModel>,
      reads<SearchSpecialAccountResponseModel>, reads<SelectAccountResponseModel>,
      reads<StepTwoUnSelectSpecialAccountResponseModal>, reads<CaptureFrontResponseModel>,
      reads<CaptureBackResponseModel>, reads<CaptureLivenessResponseModel>, reads<LeadInfoResponseModel41>,
      reads<LeadInfoResponseModel>, reads<ProvinceResponseModel>, reads<CardInfoResponseModel>,
      reads<DAOResponseModel>, reads<FinishResponseModel>};
  // The last body looks like a complete object with a path, which the final answer would otherwise
  // accept. Its byte E9 begins a three-byte UTF-8 sequence, but the closing quote follows instead
  // of a continuation byte, so the text is not valid UTF-8. The province model ignores path and
  // must still refuse this body, so the rule covers the whole text and not just the members kept.
  // The escape ends at the backslash after E9; a hex digit there would be taken into it.
  for (const char* body : {"", "[]", "null", "\"x\"", "{\"path\":\"caf\xE9\"}"})
    for (const auto& reader : readers) EXPECT_FALSE(reader(QByteArray(body))) << body;
}

}  // namespace
