/*
 * Checks how answer bodies turn into values and models: bytes are decoded into one JSON object,
 * members are read from it by key, and whole response models are filled from it. Most tests run a
 * table of cases through one function, with a label or the input itself naming the row that
 * failed. Tests that call the json_reader functions directly expect a refusal as a thrown
 * JsonReadError, while those that go through decodeJsonObject or decodeModel get a Result whose
 * error gives the reason. Models are checked with ASSERT before their fields are looked at,
 * because a failed Result holds no model to read.
 */
#include <gtest/gtest.h>

#include "api_models/model_reading.h"
#include "apis/models/json_reader.h"
#include "apis/models/response/base_response_model.h"
#include "apis/models/response/card_info_response_model.h"
#include "apis/models/response/lead_info_response_model.h"
#include "apis/models/response/lead_info_response_model41.h"
#include "apis/models/response/search_special_account_response_model.h"
#include "apis/models/response/step_one_confirm_otp_response_model.h"
#include "apis/models/response/step_one_response_model.h"

namespace {

// One row for tests that ask yes or no of raw bytes. The body is a QByteArray and not a C string,
// so that a row can carry a NUL byte with an explicit length.
struct BodyCase {
  const char* label;
  QByteArray body;
  bool accepted;
};

// Puts depth lists inside each other under one member: nested(2) gives {"a":[[]]}. With the object
// around them the nesting is depth + 1.
QByteArray nested(int depth) {
  return "{\"a\":" + QByteArray(depth, '[') + QByteArray(depth, ']') + "}";
}

TEST(DecodeJsonObject, AcceptsExactlyOneObjectOfValidUtf8) {
  // The two NUL rows pass their length by hand, 3 for "{}\0" and 10 for "{}\0garbage", because a
  // QByteArray built from a bare C string would end at the NUL and look like a good {}. In the
  // surrogate row the doubled backslash leaves a JSON escape for the parser to judge, whereas the
  // control character row holds a real newline byte.
  const BodyCase cases[] = {
      {"empty object", "{}", true},
      {"Vietnamese text", "{\"a\":\"Nguy\xE1\xBB\x85n V\xC4\x83n\"}", true},
      {"blanks around", " \r\n{}\t ", true},
      {"real answer depth", nested(20), true},
      {"empty body", "", false},
      {"blanks only", "  ", false},
      {"list", "[]", false},
      {"list of an object", "[{}]", false},
      {"bare text", "\"{}\"", false},
      {"bare number", "7", false},
      {"null", "null", false},
      {"two objects", "{}{}", false},
      {"trailing garbage", "{} x", false},
      {"markup", "<html></html>", false},
      {"truncated", "{\"a\":", false},
      {"comment", "{/* c */}", false},
      {"trailing comma", "{\"a\":1,}", false},
      {"Latin-1 inside a text", "{\"a\":\"Nguy\xE9n\"}", false},
      {"Latin-1 outside a text", "{\"a\":1}\xE9", false},
      {"lone surrogate escape", "{\"a\":\"\\ud800\"}", false},
      {"raw control character in a text", QByteArray("{\"a\":\"x\ny\"}"), false},
      {"NUL byte after the object", QByteArray("{}\0", 3), false},
      {"NUL byte before garbage", QByteArray("{}\0garbage", 10), false},
      {"hostile nesting", nested(100000), false},
  };
  for (const BodyCase& c : cases) {
    const Result<Json> result = decodeJsonObject(c.body);
    EXPECT_EQ(result.ok(), c.accepted) << c.label;
    // A refusal must also say why. The error is asked for only in rows that expect a refusal.
    if (!c.accepted) {
      EXPECT_FALSE(result.error().isEmpty()) << c.label;
    }
  }
}

TEST(DecodeJsonObject, KeepsMemberOrderAndNumberKinds) {
  // Member b is written first although a sorts before it, so begin() gives b only if the object
  // keeps the order of the text. 7 and 7.0 are equal as numbers, so only their kind tells them
  // apart, and the whole-number reader relies on that kind.
  const Result<Json> result = decodeJsonObject("{\"b\":7,\"a\":7.0}");
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result->begin().key(), "b");
  EXPECT_TRUE(result.value()["b"].is_number_integer());
  EXPECT_TRUE(result.value()["a"].is_number_float());
}

TEST(IsValidUtf8, JudgesTheBytesAsAWhole) {
  // The rows sit on both sides of the limits. F4 8F BF BF is U+10FFFF, the last code point, and F4
  // 90 80 80 would be U+110000. An overlong form spends more bytes than the code point needs, as
  // C0 80 does for U+0000, and ED A0 80 would be the surrogate U+D800. One bad sequence refuses
  // the whole array, even after good bytes such as the a before E1 80.
  const BodyCase cases[] = {
      {"ASCII", "abc", true},
      {"two-byte", "\xC4\x91", true},
      {"three-byte", "\xE1\xBB\x85", true},
      {"four-byte", "\xF0\x9F\x98\x80", true},
      {"highest code point", "\xF4\x8F\xBF\xBF", true},
      {"lone continuation", "\x80", false},
      {"overlong two-byte", "\xC0\x80", false},
      {"overlong three-byte", "\xE0\x80\x80", false},
      {"overlong four-byte", "\xF0\x80\x80\x80", false},
      {"encoded surrogate", "\xED\xA0\x80", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false},
      {"invalid lead", "\xF5\x80\x80\x80", false},
      {"truncated sequence", "a\xE1\x80", false},
      {"Latin-1 e acute", "caf\xE9", false},
  };
  for (const BodyCase& c : cases) EXPECT_EQ(isValidUtf8(c.body), c.accepted) << c.label;
}

// One row for the number readers. The object text goes through Json::parse, which throws on bad
// JSON, so it must be well formed and only the reading of n is judged. The expected value is a
// double so that the whole and the real number tables can share this type.
struct ValueCase {
  const char* label;
  const char* object;
  bool accepted;
  double value;  // expected when accepted
};

// The kind decides, not the value: 7.0 and 1e2 equal whole numbers but are parsed as floats, so
// they are refused. 18446744073709551615 is 2^64 - 1, above the largest accepted row, 2^63 - 1. A
// missing key and null both read as 0, so the result alone does not tell them from a written 0.
TEST(JsonReader, WholeNumbersAcceptOnlyJsonIntegers) {
  const ValueCase cases[] = {
      {"integer", "{\"n\":7}", true, 7},
      {"negative", "{\"n\":-3}", true, -3},
      {"largest", "{\"n\":9223372036854775807}", true, 9223372036854775807.0},
      {"missing", "{}", true, 0},
      {"null", "{\"n\":null}", true, 0},
      {"real with a zero fraction", "{\"n\":7.0}", false, 0},
      {"exponent", "{\"n\":1e2}", false, 0},
      {"beyond 64 bits", "{\"n\":18446744073709551615}", false, 0},
      {"text", "{\"n\":\"7\"}", false, 0},
      {"boolean", "{\"n\":true}", false, 0},
  };
  for (const ValueCase& c : cases) {
    const Json object = Json::parse(c.object);
    if (c.accepted) {
      // Both sides are doubles here. 9223372036854775807 and its literal with .0 each round to
      // 2^63, so the largest row compares equal.
      EXPECT_EQ(double(json_reader::readInt(object, "n")), c.value) << c.label;
    } else {
      // The exception type is part of the check: an unrelated exception, such as one from the JSON
      // library itself, fails the row.
      EXPECT_THROW(json_reader::readInt(object, "n"), JsonReadError) << c.label;
    }
  }
}

TEST(JsonReader, RealNumbersAcceptAnyJsonNumber) {
  // Unlike the whole-number reader, this one takes either kind of number, so the integer 1500
  // arrives as 1500.0. The expected values have exact binary forms, which lets EXPECT_EQ compare
  // them without a tolerance.
  const ValueCase cases[] = {
      {"integer", "{\"n\":1500}", true, 1500.0},
      {"fraction", "{\"n\":7.5}", true, 7.5},
      {"missing", "{}", true, 0.0},
      {"null", "{\"n\":null}", true, 0.0},
      {"text", "{\"n\":\"1.5\"}", false, 0},
      {"list", "{\"n\":[1]}", false, 0},
  };
  for (const ValueCase& c : cases) {
    const Json object = Json::parse(c.object);
    if (c.accepted) {
      EXPECT_EQ(json_reader::readReal(object, "n"), c.value) << c.label;
    } else {
      EXPECT_THROW(json_reader::readReal(object, "n"), JsonReadError) << c.label;
    }
  }
}

TEST(JsonReader, BooleansAreNotConvertedFromOtherKinds) {
  using json_reader::readOptionalBool;
  // A written false must come back as an optional that holds false. Null gives an empty optional,
  // so a caller can tell "no" from "not answered".
  EXPECT_EQ(readOptionalBool(Json::parse("{\"b\":false}"), "b"), std::optional<bool>(false));
  EXPECT_EQ(readOptionalBool(Json::parse("{\"b\":null}"), "b"), std::nullopt);
  // With the key missing, readBool returns its third argument, here true.
  EXPECT_TRUE(json_reader::readBool(Json::parse("{}"), "b", true));
  // No truthiness rule applies: 1 is refused just like the text "true" and an object.
  for (const char* object : {"{\"b\":\"true\"}", "{\"b\":1}", "{\"b\":{}}"})
    EXPECT_THROW(readOptionalBool(Json::parse(object), "b"), JsonReadError) << object;
}

// A back end that writes an amount or an identifier unquoted still means that text: it reads as
// the JSON text it arrived as, digit for digit, at any depth and in a list of texts. Objects and
// lists where a text is expected still fail, and texts where a number or true/false is expected.
TEST(DecodeModel, NumbersAndBooleansWhereATextIsExpectedReadAsTheirJsonText) {
  // The value goes into the body without quotes, and the text is what the model must then hold.
  // Rows such as -0, 1.50 and 1E5 lose their spelling once they pass through a number, as 1.50
  // would come back as 1.5, and the 30-digit row fits no 64-bit integer. Printing the parsed
  // number is therefore not enough to pass.
  const struct {
    const char* value;
    const char* text;
  } cases[] = {
      {"50000", "50000"},
      {"-12", "-12"},
      {"0", "0"},
      {"-0", "-0"},
      {"1.50", "1.50"},
      {"1E5", "1E5"},
      {"2.5e-07", "2.5e-07"},
      {"123456789012345678901234567890", "123456789012345678901234567890"},
      {"18446744073709551616", "18446744073709551616"},
      {"true", "true"},
      {"false", "false"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const std::string v = c.value;
    // Blanks and other numbers around it, a key given twice (the last one counts), a deep member
    // and an element of a list of texts.
    const auto envelope = decodeModel<SearchSpecialAccountResponseModel>(QByteArray::fromStdString(
        "{ \"status\" : \"SUCCESS\", \"code\": 9.90, \"code\" :\n" + v +
        " , \"message\":\"\",\"path\":\"\",\"requestId\":\"r\",\"data\":{\"vip3\":[{\"vatAmount\":1.25,\"account\":" + v +
        "}]}}"));
    ASSERT_TRUE(envelope.ok()) << str(envelope.error());
    // The body gives code twice, first 9.90 and then the row's value, and the later one must win.
    // The dropped 9.90 and the vatAmount of 1.25 stand before the account, so neither may shift
    // which spelling the account receives.
    EXPECT_EQ(envelope->code, QString::fromLatin1(c.text));
    ASSERT_EQ(envelope->data.vip3.size(), 1);
    EXPECT_EQ(envelope->data.vip3[0].account, QString::fromLatin1(c.text));
    const auto cards = decodeModel<CardInfoResponseModel>(QByteArray::fromStdString(
        "{\"data\":{\"cards\":[{\"descriptionNew\":[{\"title\":" + v + ",\"content\":[\"a\"," + v + "]}]}]}}"));
    ASSERT_TRUE(cards.ok()) << str(cards.error());
    // The JSON key cards fills the field lstCard, so the two names must be kept apart when a body
    // or a check is changed.
    ASSERT_EQ(cards->data.lstCard.size(), 1);
    ASSERT_EQ(cards->data.lstCard[0].descriptionNew.size(), 1);
    EXPECT_EQ(cards->data.lstCard[0].descriptionNew[0].title, QString::fromLatin1(c.text));
    // The number stands second in the list, after an ordinary text, so a list may mix quoted and
    // unquoted elements and keeps their order.
    EXPECT_EQ(cards->data.lstCard[0].descriptionNew[0].content, (QStringList{"a", QString::fromLatin1(c.text)}));
  }
  // A text holding an escaped quote (a message quoting a word) comes before them: each number
  // still keeps its own spelling.
  const auto quoted = decodeModel<SearchSpecialAccountResponseModel>(QByteArrayLiteral(
      R"({"status":"SUCCESS","message":"Số \"5\" rất đẹp, \"ok","code":1.50,"path":"","requestId":"r",)"
      R"("data":{"vip3":[{"vatAmount":1.25,"account":-0}]}})"));
  ASSERT_TRUE(quoted.ok()) << str(quoted.error());
  // The message holds three escaped quotes, an odd number. A scan that took \" for the end of a
  // text would be out of step afterwards and would miss the spelling of 1.50 and -0 further on.
  EXPECT_EQ(quoted->message, QStringLiteral("Số \"5\" rất đẹp, \"ok"));
  EXPECT_EQ(quoted->code, QStringLiteral("1.50"));
  ASSERT_EQ(quoted->data.vip3.size(), 1);
  EXPECT_EQ(quoted->data.vip3[0].account, QStringLiteral("-0"));
  // The leniency ends at objects and lists, both for a member and for an element of a list of
  // texts. Even the empty ones are refused and not read as an empty text.
  for (const char* other : {"{}", "[]", "[\"x\"]"}) {
    EXPECT_FALSE(reads<BaseResponseModel>("{\"code\":" + QByteArray(other) + "}")) << other;
    EXPECT_FALSE(reads<CardInfoResponseModel>("{\"data\":{\"cards\":[{\"descriptionNew\":[{\"content\":[" +
                                              QByteArray(other) + "]}]}]}}"))
        << other;
  }
  EXPECT_FALSE(reads<StepOneConfirmOTPResponseModel>(R"({"path":"","data":{"id":"7"}})")) << "a text for a number";
  EXPECT_FALSE(reads<LeadInfoResponseModel>(R"({"data":{"isRegisterCard":"true"}})")) << "a text for true/false";
}

TEST(JsonReader, KeysAreExactAndUnknownKeysIgnored) {
  const Json object = Json::parse("{\"Status\":\"SUCCESS\",\"extra\":[1,{}]}");
  // Status with a capital is another key, so status counts as missing and reads as an empty text
  // without an error. QString's comparison treats null and empty as equal, so the check does not
  // depend on which of the two comes back.
  EXPECT_EQ(json_reader::readText(object, "status"), QString());
}

// The embeddings, overrides and isolates around and inside a value: "Số 12" with an override
// before its digits reads "Số 21".
const char* const kBidi[] = {"\u202A", "\u202B", "\u202C", "\u202D", "\u202E", "\u2066", "\u2067", "\u2068", "\u2069"};

TEST(JsonReader, TextsArriveWithoutBidiControls) {
  for (const char* control : kBidi) {
    // The control stands raw between the quotes, so c holds its UTF-8 bytes just as the parser
    // hands them over.
    const std::string c = Json::parse(std::string("\"") + control + "\"").get<std::string>();
    // The control is placed around digits, alone in a text, and at the start and in the middle of
    // list elements. The object is built in memory, so it is the readers that must drop the
    // control and no decoding step before them.
    const Json object = {{"t", "Số " + c + "12" + c}, {"only", c + c}, {"list", {c + "ab", "c" + c + "d"}}};
    EXPECT_EQ(json_reader::readText(object, "t"), QStringLiteral("Số 12")) << control;
    // The key is present, so the fallback x must not appear. The overload with a fallback has to
    // strip the text as well.
    EXPECT_EQ(json_reader::readText(object, "t", QStringLiteral("x")), QStringLiteral("Số 12")) << control;
    // A text of nothing but controls becomes empty; it is not an error.
    EXPECT_EQ(json_reader::readText(object, "only"), QString()) << control;
    EXPECT_EQ(json_reader::readTextList(object, "list"), (QStringList{"ab", "cd"})) << control;
  }
  // Other invisible characters are no bidi controls and stay: a zero-width space, the marks.
  const Json kept = Json::parse(R"({"t":"a\u200Bb\u200Ec\u200Fd"})");
  EXPECT_EQ(json_reader::readText(kept, "t"), QString::fromUtf16(u"a\u200Bb\u200Ec\u200Fd"));
}

// What a person reads, what the checks judge and what goes back to the server start from the
// model: the phone of the code screen, the number that becomes the account number, the
// prefilled fields and the picked lists' names.
TEST(JsonReader, ModelsKeepNoBidiControlOfTheirTexts) {
  const char* rlo = "\u202E";
  // Swaps each RLO in the shape for the real U+202E and returns UTF-8 bytes, which keeps the
  // bodies below readable: 09RLO12345678 must end up as 0912345678. A shape cannot use these three
  // letters for anything else.
  auto body = [&](const char* shape) { return QString::fromUtf8(shape).replace("RLO", QString::fromUtf8(rlo)).toUtf8(); };
  const auto registered = decodeModel<StepOneResponseModel>(
      body("{\"status\":\"SUCCESS\",\"code\":\"LEAD-01\",\"message\":\"\",\"data\":{\"phoneT24\":\"09RLO12345678\"}}"));
  ASSERT_TRUE(registered.ok()) << str(registered.error());
  EXPECT_EQ(registered->data.phoneT24, QStringLiteral("0912345678"));
  const auto confirmed = decodeModel<StepOneConfirmOTPResponseModel>(
      body("{\"path\":\"\",\"data\":{\"phoneDB\":\"RLO0912345678\"}}"));
  ASSERT_TRUE(confirmed.ok()) << str(confirmed.error());
  EXPECT_EQ(confirmed->data.phoneDB, QStringLiteral("0912345678"));
  const auto lead41 = decodeModel<LeadInfoResponseModel41>(body("{\"data\":{\"residentialAddress\":\"Số RLO12\"}}"));
  ASSERT_TRUE(lead41.ok()) << str(lead41.error());
  // Only the control goes; the blank before it stays.
  EXPECT_EQ(lead41->data.residentialAddress, QStringLiteral("Số 12"));
  const auto lead = decodeModel<LeadInfoResponseModel>(
      body("{\"data\":{\"email\":\"anRLO@example.com\",\"userNameRegisterVexa\":\"RLOhuong\",\"answerQuestion\":\"aRLOb\"}}"));
  ASSERT_TRUE(lead.ok()) << str(lead.error());
  EXPECT_EQ(lead->data.email, QStringLiteral("an@example.com"));
  EXPECT_EQ(lead->data.userNameRegisterVexa, QStringLiteral("huong"));
  EXPECT_EQ(lead->data.answerQuestion, QStringLiteral("ab"));
  const auto cards = decodeModel<CardInfoResponseModel>(
      body("{\"data\":{\"cards\":[{\"cardType\":\"ORLENT\",\"title\":\"ThẻRLO\",\"descriptionNew\":[{\"content\":[\"aRLO\"]}]}]}}"));
  ASSERT_TRUE(cards.ok()) << str(cards.error());
  ASSERT_EQ(cards->data.lstCard.size(), 1);
  EXPECT_EQ(cards->data.lstCard[0].title, QStringLiteral("Thẻ"));
  ASSERT_EQ(cards->data.lstCard[0].descriptionNew.size(), 1);
  // The deepest text checked here, an element of a list inside a list of objects inside a card, is
  // stripped like a top-level one.
  EXPECT_EQ(cards->data.lstCard[0].descriptionNew[0].content, QStringList{"a"});
}

TEST(DecodeModel, ErrorNamesTheFullPathOfTheBadMember) {
  // The first account is fine and the second is a list, so the path must carry index 1, counted
  // from zero. The bad value has to be a list or an object, since a bare 12345 would be read as
  // the text "12345".
  const Result<SearchSpecialAccountResponseModel> result = decodeModel<SearchSpecialAccountResponseModel>(
      R"({"status":"SUCCESS","code":"","message":"","path":"","requestId":"",
          "data":{"vip5":[{"account":"12345"},{"account":[12345]}]}})");
  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(result.error().contains("data.vip5[1].account")) << str(result.error());
  EXPECT_TRUE(result.error().contains("expected a text")) << str(result.error());
}

TEST(DecodeModel, FromJsonOnANonObjectThrowsAReadError) {
  // Called directly, fromJson reports by throwing. Even an empty list is refused and does not give
  // a model with default fields.
  EXPECT_THROW(SearchSpecialAccountResponseModel::fromJson(Json::array()), JsonReadError);
}

}  // namespace
