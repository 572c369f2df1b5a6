/*
 * Checks what of a body or a text may reach the log. maskSecretsForLog is compared with the exact
 * text it must return: values under certain keys turn into *** or keep only their last three
 * characters, and a body it cannot read is replaced by a line with its size. logHead shortens a
 * long text without splitting a character, and logBodyOf gives the head of a body and adds the
 * full size when it was cut.
 */
#include <gtest/gtest.h>

#include "api_models/model_reading.h"
#include "apis/models/json_reader.h"

namespace {

// One row: the body as bytes, and the whole expected log text as UTF-8, which is turned into a
// QString for the comparison.
struct MaskCase {
  const char* label;
  QByteArray body;
  const char* logged;
};

TEST(MaskSecretsForLog, MasksSecretsAndCardReadOutAtAnyDepth) {
  // The key decides, not the value: otpSent stays, and so does a note whose text is "otp". A
  // masked key hides its value whatever its kind, so an object under otp gives a single *** with
  // nothing from inside it, and null, false and lists look the same. Of the card read-out, sex and
  // type stay readable and pid keeps its tail.
  const MaskCase cases[] = {
      {"top level", R"({"channel":"SDK","otp":"123456"})", R"({"channel":"SDK","otp":"***"})"},
      {"in data", R"({"status":"SUCCESS","data":{"jwt":"eyJ.a.b","sessionToConfirmed":"s","lastStep":"2"}})",
       R"({"status":"SUCCESS","data":{"jwt":"***","sessionToConfirmed":"***","lastStep":"2"}})"},
      {"inside a list", R"({"items":[{"answerQuestion":"Mẹ tên Lan"},[{"otp":1}]]})",
       R"({"items":[{"answerQuestion":"***"},[{"otp":"***"}]]})"},
      {"top-level list", R"([{"jwt":"x"},{"a":"b"}])", R"([{"jwt":"***"},{"a":"b"}])"},
      {"value of any kind", R"({"otp":{"code":"1","jwt":"y"},"jwt":null,"sessionToConfirmed":[1,2],"answerQuestion":false})",
       R"({"otp":"***","jwt":"***","sessionToConfirmed":"***","answerQuestion":"***"})"},
      {"other keys and texts kept", R"({"title":"Nguyễn \"A\"","otpSent":true,"note":"otp"})",
       R"({"title":"Nguyễn \"A\"","otpSent":true,"note":"otp"})"},
      {"card read-out", R"({"status":"SUCCESS","data":{"pid":"001092012341","name":"NGUYỄN THỊ","dob":"15/08/1992","doe":"15/08/2032","address":"Số 12","home":"Bắc Giang","residentialStreet":"Số 12","croppedImage":"/9j/4A","sex":"Nữ","type":"CCCD"}})",
       R"({"status":"SUCCESS","data":{"pid":"***341","name":"***","dob":"***","doe":"***","address":"***","home":"***","residentialStreet":"***","croppedImage":"***","sex":"Nữ","type":"CCCD"}})"},
      {"back read-out", R"({"code":"00","data":{"issueDate":"10/09/2021","issueLoc":"Cục Cảnh sát","type":"old_back"}})",
       R"({"code":"00","data":{"issueDate":"***","issueLoc":"***","type":"old_back"}})"},
      {"blanks removed", "{ \"otp\" : \"1\" ,\n \"a\" : 2 }", R"({"otp":"***","a":2})"},
      {"bare value", "42", "42"},
      {"empty body", "", ""},
  };
  // Exact equality also pins the member order and the compact form without blanks between tokens.
  // An empty body logs as an empty text and not as the line for non-JSON bodies.
  for (const MaskCase& c : cases) EXPECT_EQ(maskSecretsForLog(c.body), QString::fromUtf8(c.logged)) << c.label;
}

TEST(MaskSecretsForLog, PhoneAndIdentityNumbersKeepOnlyTheirLastThreeCharacters) {
  // An unquoted 912345678 is treated like its digits and comes out as the quoted text "***678".
  // With three or fewer characters the tail would be the whole value, so "678" gives a plain ***.
  // An empty text stays empty, and an object or null under such a key is masked whole.
  const MaskCase cases[] = {
      {"register body", R"({"phone":"0912345678","pid":"001092012341","channel":"MOBILE_KAL/android"})",
       R"({"phone":"***678","pid":"***341","channel":"MOBILE_KAL/android"})"},
      {"answer data", R"({"data":{"phoneInput":"0912345678","phoneDB":"0987654321","phoneT24":"0911111222"}})",
       R"({"data":{"phoneInput":"***678","phoneDB":"***321","phoneT24":"***222"}})"},
      {"phone as account number", R"({"accountNumber":"0912345678","isPhone":true})",
       R"({"accountNumber":"***678","isPhone":true})"},
      {"nested in a list", R"({"items":[{"pid":"123456789"}]})", R"({"items":[{"pid":"***789"}]})"},
      {"a number, not a text", R"({"phone":912345678})", R"({"phone":"***678"})"},
      {"three or fewer characters", R"({"phone":"678","pid":"1"})", R"({"phone":"***","pid":"***"})"},
      {"empty stays empty", R"({"phone":""})", R"({"phone":""})"},
      {"not a number at all", R"({"pid":{"a":"001092012341"},"phone":null})", R"({"pid":"***","phone":"***"})"},
      {"last characters not cut inside a letter", R"({"phone":"số điện thoại"})", R"({"phone":"***oại"})"},
  };
  // The tail is counted in characters, not bytes: "số điện thoại" keeps "oại", although its ạ
  // takes three bytes in UTF-8.
  for (const MaskCase& c : cases) EXPECT_EQ(maskSecretsForLog(c.body), QString::fromUtf8(c.logged)) << c.label;
}

TEST(MaskSecretsForLog, BodiesThatAreNotJsonAreNotLoggedAtAll) {
  // Without a parsed body there are no keys to mask by, so none of its content may be quoted. The
  // last row is well-formed JSON and is turned down for its 300 nested lists alone.
  const QByteArray cases[] = {
      R"({"otp":"123456")",                        // truncated
      R"(otp=123456&jwt=abc)",                     // form text
      "{\"otp\":\"12\xE9\"}",                      // Latin-1
      "<html>jwt: abc</html>",
      QByteArray(300, '[') + R"({"otp":"1"})" + QByteArray(300, ']'),  // deeper than any answer
  };
  for (const QByteArray& body : cases) {
    const QString logged = maskSecretsForLog(body);
    // The size counts the bytes of the body as received, so a stray Latin-1 byte counts as one.
    EXPECT_EQ(logged, QStringLiteral("<non-JSON body, %1 bytes>").arg(body.size())) << body.constData();
  }
}

// A long server text or body reaches the log as its first kLogBodyChars characters and "…",
// never cut inside a character of two UTF-16 units; a body then says how big it was.
TEST(LogLines, LongTextsAreCutAtTheirHeadNeverInsideACharacter) {
  const QString pair = QString::fromUtf8("😀");  // two UTF-16 units
  const qsizetype n = kLogBodyChars;
  // One unit short of the limit. A pair added to it has its first half on the last place that fits
  // and its second half beyond, so the cut must step back and keep n - 1 units.
  const QString a(n - 1, QLatin1Char('a'));
  // a.left(n - 2) plus the pair fills exactly n units: alone it stays unchanged, and with "bc"
  // behind it the cut falls right after the pair.
  const struct {
    const char* label;
    QString text;
    QString logged;
  } cases[] = {
      {"short", QStringLiteral("abc"), QStringLiteral("abc")},
      {"exactly as long as a line", QString(n, QLatin1Char('a')), QString(n, QLatin1Char('a'))},
      {"one more", QString(n + 1, QLatin1Char('a')), QString(n, QLatin1Char('a')) + QStringLiteral("…")},
      {"a pair across the cut", a + pair + QStringLiteral("b"), a + QStringLiteral("…")},
      {"a pair just before the cut", a.left(n - 2) + pair + QStringLiteral("bc"), a.left(n - 2) + pair + QStringLiteral("…")},
      {"a pair as the last character", a.left(n - 2) + pair, a.left(n - 2) + pair},
  };
  for (const auto& c : cases) EXPECT_EQ(logHead(c.text), c.logged) << c.label;

  // {"message":"…"}: the pair comes at the cut of the body's text.
  const QByteArray body = "{\"message\":\"" + QByteArray(n - 13, 'a') + pair.toUtf8() + "b\"}";
  // The opening {"message":" takes 12 characters, and n - 13 letters bring it to n - 1, so the
  // pair straddles the cut and is left out. The size in the note is that of the whole body: 12 +
  // (n - 13) + 4 for the pair + 3 for b"} gives n + 6 bytes.
  EXPECT_EQ(logBodyOf(body), QStringLiteral("{\"message\":\"") + QString(n - 13, QLatin1Char('a')) +
                                 QStringLiteral("… (%1 bytes in all)").arg(body.size()));
}

}  // namespace
