#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "outside_turn.h"

// The simulated onboarding and Dravik back end: a real HTTP server on 127.0.0.1 with its
// own threads, per-customer state, fault injection and a record of every request.
namespace sim {

enum class Fault {
  None,
  StatusFail,          // HTTP 200 with an envelope whose "status" is "FAIL"
  Http500Html,         // HTTP 500 with an HTML page
  NotJson,             // HTTP 200, body that is not JSON
  NotUtf8,             // HTTP 200, JSON-looking body with bytes that are not UTF-8
  StallBeforeHeaders,  // waits `stallMs` before the status line
  StallMidBody,        // sends headers and half the body, then waits `stallMs`
  Hold,                // waits before the status line until releaseHeld(), then answers normally
  DropConnection,      // closes the connection without an answer
  CloseWhenIdle,       // answers, then closes the connection once it is idle, without a word
  DravikTextCode,      // HTTP 200, a Dravik answer whose "statusCode" is the text "0"
  DravikNoCode,        // HTTP 200, a Dravik answer without "statusCode"
  // Variants of a normal JSON answer, for the branches of the step-three screens:
  StatusFailLower,     // "status" "fail" in lower case, with a message
  NoStatus,            // the "status" member left out
  FailNoMessage,       // status "FAIL" with an empty message
  Teen,                // code "15-18", status "FAIL", the message for a customer aged 15 to 18
  Teen400,             // the same under HTTP 400
  Teen500,             // the same under HTTP 500
  OldBack,             // data.type "old_back" (an older card's back without expiry date)
  OldBackUpper,        // data.type "OLD_BACK": not the older card's type, which is written in lower case
  Hostile,             // status "FAIL" with a message of markup followed by a megabyte of text
  LongTexts,           // every text in "data", at any depth, hundreds of characters in words
  LongWords,           // every text in "data", at any depth, hundreds of characters without a space
  // Answers as a broken proxy or server gives them:
  Http401,             // HTTP 401 with the answer a request without valid credentials gets
  Truncated,           // HTTP 200, only the first half of the normal answer (its length declared)
  EmptyBody,           // HTTP 200 without a body
  Huge,                // HTTP 200, a JSON-looking body of 64 MB
  ControlChars,        // every text of "data" and the message with control characters in it
  NumberTexts,         // every text written as a whole number or true/false that JSON value, "requestId" a number
  NoPath,              // the "path" member left out
  // The normal answer with status "SUCCESS" under an HTTP status other than 200:
  Created201,          // HTTP 201
  NoContent204,        // HTTP 204 (a client reads no body)
  Found302,            // HTTP 302 with a Location of the same path
  // Variants of an HTML page:
  LeakyPage,           // the page also tries to send its address to another origin (outsideUrl)
  ScriptedPage,        // the page's text is written into it by its own script
  ScriptLoadedPage,    // the page's script loads its text from the same origin ("contract-text")
  // Answers no client should keep:
  LeakyWorker,         // the page's service worker opens a WebSocket to another origin with the address
  LeakyRtc,            // the page offers its address as user name to a relay server of another origin
  LeakyTeardown,       // the page sends its address to another origin from a timer and its unload handlers
  IndexedDbWithoutEnd, // the page stores IndexedDB records without end, and sends as LeakyTeardown does
  BlobsWithoutEnd,     // the page keeps Blobs without end, and sends as LeakyTeardown does
  StorageAttempts,     // the page tries every kind of storage and a cookie
  PageDialogs,         // the page asks for every dialog, again and again (its frame: path "contract-auth")
  ScriptLoop,          // the page's script never returns
  AuthChallenge,       // HTTP 401 asking for a user name and password (realm "Mã OTP của quý khách")
  Endless,             // HTTP 200, a chunked JSON-looking body without end, as fast as it is read
  SetsCookie,          // the normal answer with a Set-Cookie header
  // Written by the front door itself, bytes no HTTP library would send:
  Endless401,          // HTTP 401 with a chunked body without end
  Endless407,          // HTTP 407 with a chunked body without end
  EndlessHeader,       // the status line, then one header line without end
  DripHeaders,         // the status line, then a header line every half second, never a blank line
  GzipBomb,            // HTTP 200, gzip-compressed at about 1000:1, without end
};

// The cookie a `SetsCookie` answer sets ("name=value").
inline constexpr const char* kSimCookie = "sim-session=c00k1e";

// Lead values of the customers whose identity number has a 6 before its last digit, each longer
// than its field on screens 4.1 and 4.2 lets a person type (characters in brackets).
inline constexpr const char* kLongEmail = "nguyen.thi.thu.huong.1992@yahoo.com.vn";  // 38 of 35, a valid address
inline constexpr const char* kLongDaoCode = "ACCESSTRADE-7781";                       // 16 of 10
inline constexpr const char* kLongResidentialAddress =                                // 90 of 70
    "Số 12 Ngõ 45 Phố Kim Mã, Tổ dân phố số 7, Khu tập thể Bộ Giao thông Vận tải, Phường Kim Mã";
inline constexpr const char* kLongCurrentAddress =  // 94 of 70
    "Căn hộ 12.05 Tòa nhà Saigon Centre, 93 Hàm Nghi, Khu phố 3, gần chợ Bến Thành, Phường Bến Nghé";
inline constexpr const char* kLongAnswer = "Trường Tiểu học Nguyễn Bỉnh Khiêm, Quận Hai Bà Trưng";  // 52 of 35

// The fault of a name as --fault and the control endpoint take it ("none" included).
std::optional<Fault> faultFromName(const std::string& name);

// How every JSON answer is written. Hostile: the statuses, codes, tokens and progress values of
// the normal answer, every other text and list as hard to show as a server can make them
// (hostile_profile.h); faults apply on top.
enum class Profile { Normal, Hostile };
std::optional<Profile> profileFromName(const std::string& name);  // "normal", "hostile"

struct RecordedPart {
  std::string name;
  std::string filename;
  std::string contentType;
  std::size_t size = 0;
  std::string content;
};

struct RecordedRequest {
  std::string method;
  std::string target;  // path and query exactly as received (e.g. "//user-api/...")
  std::vector<std::pair<std::string, std::string>> headers;  // in the order received
  std::string body;
  std::vector<RecordedPart> parts;  // multipart bodies only

  std::optional<std::string> header(const std::string& name) const;  // case-insensitive
};

struct Options {
  int port = 0;                 // 0: any free port
  std::string otp = "123456";   // the code confirmOTP accepts
  int stallMs = 5000;           // how long the stall faults wait
  int idleCloseMs = 75000;      // a kept-alive connection idle this long is closed (nginx's)
  bool printOtp = true;         // print issued codes on stdout (stand-in for the SMS)
  std::string tlsCertFile;      // both set: serve HTTPS
  std::string tlsKeyFile;
  std::string dravikTokenKey = "sim-token-key";
  std::string dravikCsrfToken = "sim-csrf-token";
  Profile profile = Profile::Normal;
  std::size_t hostileTextBytes = 2 * 1024 * 1024;  // the text of megabytes of each hostile answer
  std::size_t hostileListLength = 3000;            // what each list of a hostile answer grows to
};

class BackendSim {
 public:
  explicit BackendSim(Options options = {});
  ~BackendSim();
  BackendSim(const BackendSim&) = delete;
  BackendSim& operator=(const BackendSim&) = delete;

  bool start();  // listens on 127.0.0.1; false when the port cannot be bound
  void stop();
  int port() const;
  std::string baseUrl() const;  // "http://127.0.0.1:PORT/" (https when TLS is on)

  // Fault for one endpoint path without leading "/" ("user-api/lead-auth/public/api/register"),
  // for one Dravik parse type ("rest/v1/services/parse?parseType=LegalIdBack"), or "*" for
  // every path; `times` < 0: until cleared.
  void setFault(const std::string& path, Fault fault, int times = -1);
  void clearFaults();
  void setStallMs(int ms);
  void setOtp(const std::string& otp);
  void setProfile(Profile profile);
  // Requests waiting under the Hold fault, and the release of every one waiting now (those
  // that come later wait for the next release). A stop releases them as well.
  int heldCount() const;
  void releaseHeld();

  std::vector<RecordedRequest> requests() const;
  // Every application protocol TLS clients have offered (ALPN; "h2", "http/1.1") since the
  // recording was last cleared; the server chooses none, so connections stay HTTP/1.1.
  std::set<std::string> tlsProtocolsOffered() const;
  std::optional<RecordedRequest> lastRequest(const std::string& pathPrefix = "") const;
  void clearRequests();

  // Another origin, a second listener on 127.0.0.1 that answers every request with a small
  // picture and records it: where the `LeakyPage` variant tries to send its address.
  std::string outsideUrl() const;  // "http://127.0.0.1:OTHER_PORT/"
  std::vector<RecordedRequest> outsideRequests() const;
  // A relay server of that other origin, where the `LeakyRtc` variant offers its address as
  // user name: what reached it over UDP or TCP (cleared with the recording).
  int outsideTurnUdpPort() const;
  int outsideTurnTcpPort() const;
  std::vector<TurnMessage> outsideTurnMessages() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Writes a test CA and a server certificate signed by it, its common name 127.0.0.1 and its
// subject alternative names `altNames` (PEM files ca.pem, server.pem, server-key.pem in `dir`).
// Returns false on failure.
bool makeTestCertificates(const std::string& dir, const std::string& altNames = "IP:127.0.0.1,DNS:localhost");

}  // namespace sim
