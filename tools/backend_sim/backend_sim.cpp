/*
 * Runs a fake HTTP back end on loopback whose answers can be spoiled on demand, so a client can be
 * tried against failing or odd servers. A request meets the front door first, which answers some
 * faults itself; the rest reach handle, which records the request, takes its fault, builds the
 * scenario's normal answer and lets applyFault change, delay or replace it. Faults are kept under
 * a normalised path and set through the public methods or the __control/ endpoints. A second
 * server and a turn listener note what pages send elsewhere. One mutex guards the state shared by
 * server threads and callers.
 */
#include "backend_sim.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <regex>
#include <thread>

#include "front_door.h"
#include "raw_answers.h"
#include "hostile_profile.h"
#include "scenarios.h"
#include "sim_data.h"

namespace sim {

using Json = nlohmann::ordered_json;

// HTTP header names ignore case, so both sides are lowered before comparing. When a name occurs
// more than once the first in arrival order wins, and nullopt tells an absent header from an empty
// one.
std::optional<std::string> RecordedRequest::header(const std::string& name) const {
  auto lower = [](std::string s) {
    // The lambda takes unsigned char because tolower is undefined for negative values, which a
    // plain char may hold for bytes above 0x7F.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
  };
  const std::string wanted = lower(name);
  for (const auto& [k, v] : headers)
    if (lower(k) == wanted) return v;
  return std::nullopt;
}

namespace {

// Content type of each answer that does not bring its own. The raw and HTML faults replace it.
const char* kJson = "application/json; charset=utf-8";

// "/user-api/x?y=1" and "//user-api/x" both give "user-api/x".
std::string endpointPath(const std::string& target) {
  // Without a '?' find gives npos and substr then takes the whole target.
  std::string p = target.substr(0, target.find('?'));
  // A target of slashes only has no first other character; erasing p.size() characters then leaves
  // an empty path instead of passing npos on by accident.
  p.erase(0, p.find_first_not_of('/') == std::string::npos ? p.size() : p.find_first_not_of('/'));
  return p;
}

// The one endpoint whose faults can be told apart by a query member.
const std::string kDravikParse = "rest/v1/services/parse";

// A fault may name one Dravik parse type ("rest/v1/services/parse?parseType=LegalIdBack"):
// the key of such a target keeps that one query member; every other key is its endpoint path.
std::string faultKey(const std::string& target) {
  // Both the setting of a fault and its lookup go through this key, so the two must stay in step.
  // "/rest/v1/services/parse?a=1&parseType=LegalIdBack&b=2" gives
  // "rest/v1/services/parse?parseType=LegalIdBack", while "/user-api/x?y=1" gives "user-api/x".
  const std::string path = endpointPath(target);
  if (path != kDravikParse) return path;
  const auto query = target.find('?');
  if (query == std::string::npos) return path;
  // With an ampersand at both ends, the first and last members look like those in the middle: the
  // search below cannot match the tail of a longer name, and the value has an end to find.
  const std::string q = "&" + target.substr(query + 1) + "&";
  const auto at = q.find("&parseType=");
  if (at == std::string::npos) return path;
  // 11 is the length of "&parseType=". The value is taken as written, without percent-decoding.
  const auto start = at + 11;
  return path + "?parseType=" + q.substr(start, q.find('&', start) - start);
}

// rfind with start 0 can match only at the beginning, so this is a prefix test that does not scan
// the rest.
bool isDravikPath(const std::string& path) { return path.rfind("rest/v1/services/", 0) == 0; }

// Answers echo request values (query parameters, body texts) that need not be UTF-8.
// What lies between the first `open` and the last `close` of `text` ("" without both).
std::string between(const std::string& text, const std::string& open, const std::string& close) {
  const auto from = text.find(open);
  const auto to = text.rfind(close);
  // The last test rejects a close that stands before or overlaps the open, which would otherwise
  // make the length below wrap around.
  if (from == std::string::npos || to == std::string::npos || to < from + open.size()) return {};
  return text.substr(from + open.size(), to - from - open.size());
}

// With the replace handler, bytes that are not UTF-8 become the replacement character. The default
// handler would throw, and an echoed request value could then turn an answer into an exception.
std::string dumpAnswer(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

// An answer still open to change: applyFault edits it freely, and it reaches the httplib response
// only at the end.
struct Reply {
  int status = 200;
  std::string contentType = kJson;
  std::string body;
};

// Every text in `j`, also inside its objects and lists (a card catalogue, a province list),
// becomes `text`.
void lengthenTexts(Json& j, const std::string& text) {
  // Only string values are replaced. Keys, numbers, booleans and nulls stay, so the shape of the
  // answer is kept.
  if (j.is_string()) {
    j = text;
    return;
  }
  if (j.is_structured())
    for (auto& member : j) lengthenTexts(member, text);
}

// Every text in `j` written as a whole number (no leading zero, so "01" and "0912345678" stay
// texts) or as true/false becomes that JSON value, as a back end that writes its amounts, codes
// and flags unquoted would send them.
void unquoteTexts(Json& j) {
  if (j.is_string()) {
    // A reference into j itself, so it must not be read again once j has been assigned; each
    // branch below finishes with it before the assignment.
    const std::string& text = j.get_ref<const std::string&>();
    // At most 18 digits, which fit in a long long, so stoll cannot overflow. A longer number stays
    // a text.
    static const std::regex whole("-?(0|[1-9][0-9]{0,17})");
    if (text == "true" || text == "false") j = text == "true";
    else if (std::regex_match(text, whole)) j = std::stoll(text);
    return;
  }
  if (j.is_structured())
    for (auto& member : j) unquoteTexts(member);
}

// Markup a text label would render, followed by a megabyte of text.
std::string hostileText() { return std::string(kHostileMarkup) + std::string(1024 * 1024, 'x'); }

// A NUL, a bell, a backspace, a colour escape, a line break, a tab and DEL.
std::string controlCharacters() { return std::string("\0\a\b\x1b[31m\r\n\t\x7f", 11); }

// The normal answer changed as the variant says (an answer that is no object becomes one).
Json answerVariant(Fault fault, Json j) {
  // Text that failed to parse arrives as a discarded value, which is no object either, so the
  // cases below can index by key.
  if (!j.is_object()) j = Json::object();
  switch (fault) {
    case Fault::StatusFailLower:
      j["status"] = "fail";
      j["message"] = "Ảnh chụp bị mờ, vui lòng chụp lại";
      break;
    case Fault::NoStatus:
      j.erase("status");
      break;
    case Fault::FailNoMessage:
      j["status"] = "FAIL";
      j["message"] = "";
      break;
    // These three share one body; the HTTP status that sets the last two apart is put on by
    // applyFault.
    case Fault::Teen:
    case Fault::Teen400:
    case Fault::Teen500:
      j["status"] = "FAIL";
      j["code"] = "15-18";
      j["message"] = kTeenMessage;
      break;
    case Fault::OldBack:
    case Fault::OldBackUpper:
      // Indexing with "data" adds a null member when there is none, so a missing, null or list
      // value ends up as an empty object that can hold the type.
      if (!j["data"].is_object()) j["data"] = Json::object();
      j["data"]["type"] = fault == Fault::OldBack ? "old_back" : "OLD_BACK";
      break;
    case Fault::Hostile:
      j["status"] = "FAIL";
      j["message"] = hostileText();
      break;
    case Fault::ControlChars:
      // Only texts directly inside data are changed; those in nested objects and lists keep their
      // value. The closing "end" shows whether a reader carried on past the control characters.
      if (j["data"].is_object())
        for (auto& [key, value] : j["data"].items())
          if (value.is_string()) value = value.get<std::string>() + controlCharacters() + "end";
      // Two names because the ordinary envelope writes message and the Dravik one statusMessage;
      // the one not present is not created.
      for (const char* key : {"message", "statusMessage"})
        if (j.contains(key) && j[key].is_string()) j[key] = j[key].get<std::string>() + controlCharacters() + "end";
      break;
    case Fault::NoPath:
      j.erase("path");
      break;
    case Fault::NumberTexts:
      // This runs first, so a request id that is already a plain number is no longer a string
      // below and is left alone.
      unquoteTexts(j);
      // "sim-7" as the number 7.
      if (j.contains("requestId") && j["requestId"].is_string()) {
        std::string digits;
        for (char c : j["requestId"].get<std::string>())
          if (c >= '0' && c <= '9') digits += c;
        // An id without digits stays a text, and so does one with more than 18, which stoll might
        // not hold.
        if (!digits.empty() && digits.size() <= 18) j["requestId"] = std::stoll(digits);
      }
      break;
    // The body claims success here, so the HTTP status set in applyFault is what differs from a
    // normal answer.
    case Fault::Created201:
    case Fault::NoContent204:
    case Fault::Found302:
      j["status"] = "SUCCESS";
      break;
    case Fault::LongTexts:
    case Fault::LongWords:
      if (j["data"].is_object()) {
        // The first piece has spaces where a line can wrap; the second has none, so its repeats
        // form one unbroken word. Whole pieces are appended, so no UTF-8 character is cut in half.
        const std::string piece = fault == Fault::LongTexts ? "Thành phố Hồ Chí Minh " : "ĐườngNguyễnHuệ";
        std::string text;
        while (text.size() < 1000) text += piece;  // bytes of UTF-8: some 500 to 900 characters
        lengthenTexts(j["data"], text);
      }
      break;
    default:
      break;
  }
  return j;
}

// For answers built here rather than by the scenarios. The content type stays the JSON default.
Reply jsonReply(const Json& j, int status = 200) {
  Reply r;
  r.status = status;
  r.body = dumpAnswer(j);
  return r;
}

}  // namespace

// Keeps the servers, their threads and the shared state behind the public class, so that httplib
// stays out of the header's users. Server callbacks hold its address, which is why it lives on the
// heap and does not move.
struct BackendSim::Impl {
  struct FaultEntry {
    Fault fault;
    // Uses left while above zero. Any other value is not counted down, and the entry then stays
    // until it is replaced or cleared.
    int times;
  };

  // Members are built in order of declaration, so options must stay above scenarios: the latter is
  // built from the member, as o has been moved from by then.
  explicit Impl(Options o) : options(std::move(o)), scenarios(options) {}

  Options options;
  Scenarios scenarios;
  // Listens on a loopback port of its own, to which the door passes requests on.
  httplib::Server http;
  FrontDoor door;
  std::thread serverThread;
  int internalPort = 0;
  // Touched by start and stop alone and without the mutex, so those two must not run at the same
  // time.
  bool running = false;

  // Guards stopping, held, releases, the fault table, both recordings and the options that change
  // while running. It is not recursive: code that holds it must not call takeFault, record, stall,
  // hold or release.
  mutable std::mutex mutex;
  // Signalled both by a release and by a stop, so each waiter checks its own condition again on
  // waking.
  std::condition_variable stopSignal;
  bool stopping = false;
  int held = 0;                     // requests waiting under the Hold fault
  unsigned long long releases = 0;  // each release lets go of those waiting then
  // Keyed by faultKey, or "*" for requests without an entry of their own.
  std::map<std::string, FaultEntry> faults;
  std::vector<RecordedRequest> recorded;

  // The other origin of the leaky page.
  httplib::Server outside;
  // Joined in stop, after the outside server has been told to end.
  std::thread outsideThread;
  int outsidePort = 0;
  std::vector<RecordedRequest> outsideRecorded;
  OutsideTurn turn;

  // Takes no lock, since control calls it with the mutex held. The port is written once, while
  // starting.
  std::string outsideUrl() const { return "http://127.0.0.1:" + std::to_string(outsidePort) + "/"; }
  bool startOutside();

  // Consumes one use of the fault for the request `target` when `accept` says it applies; a
  // fault for one parse type comes before one for its path, which comes before "*".
  Fault takeFault(const std::string& target, const std::function<bool(Fault)>& accept) {
    std::lock_guard<std::mutex> lock(mutex);
    return takeFaultLocked(target, accept);
  }
  // The caller must hold the mutex. It is split from takeFault so that admit can record and take a
  // fault under a single lock.
  Fault takeFaultLocked(const std::string& target, const std::function<bool(Fault)>& accept) {
    const std::string key = faultKey(target);
    const std::string path = endpointPath(target);
    // The key inside the braces is the outer one, because the list is evaluated before the loop
    // variable comes into scope. For most endpoints the first two entries are equal and the second
    // lookup just misses again.
    for (const std::string& key : {key, path, std::string("*")}) {
      auto it = faults.find(key);
      if (it == faults.end()) continue;
      Fault f = it->second.fault;
      // The first entry found decides. If it is refused, its count is untouched and broader
      // entries are not tried: the door thus leaves a stall set for a path to admit, and a "*"
      // entry does not step in.
      if (!accept(f)) return Fault::None;
      // With times 2 the first use leaves 1 and the second erases the entry. The fault was copied
      // above because erasing destroys it.
      if (it->second.times > 0 && --it->second.times == 0) faults.erase(it);
      return f;
    }
    return Fault::None;
  }

  // Read under the lock since the profile can be switched while requests are being served.
  bool hostileProfile() const {
    std::lock_guard<std::mutex> lock(mutex);
    return options.profile == Profile::Hostile;
  }
  hostile::Sizes hostileSizes() const {
    std::lock_guard<std::mutex> lock(mutex);
    return {options.hostileTextBytes, options.hostileListLength};
  }

  void record(RecordedRequest r) {
    std::lock_guard<std::mutex> lock(mutex);
    recorded.push_back(std::move(r));
  }

  // Records the request and takes its fault in one step. A request held takes its place in line
  // there and then: a release once the request is seen lets it go, even before it waits.
  struct Admitted {
    Fault fault;
    unsigned long long holdUntil;  // the release a held request waits for
  };
  // Held requests are counted here and not in hold, so heldCount sees one as soon as it is
  // recorded. In return, a Hold result must be followed by exactly one call of hold, which takes
  // the count down again.
  Admitted admit(RecordedRequest r) {
    std::lock_guard<std::mutex> lock(mutex);
    // Copied first because r is moved into the recording on the next line.
    const std::string target = r.target;
    recorded.push_back(std::move(r));
    // Any fault is accepted now: those meant for the door were taken there, and what is left
    // belongs to the answer.
    const Fault fault = takeFaultLocked(target, [](Fault) { return true; });
    if (fault != Fault::Hold) return {fault, 0};
    ++held;
    // With 3 releases so far the request waits for number 4. A request admitted after release 4
    // waits for number 5, so one release does not let later arrivals through.
    return {fault, releases + 1};
  }

  // Waits `ms`; false when the server stopped meanwhile.
  bool stall() {
    std::unique_lock<std::mutex> lock(mutex);
    int ms = options.stallMs;
    // wait_for returns the value of the predicate, true only when stopping. A release also wakes
    // this wait, but the predicate is still false then and the rest of the time is waited out.
    return !stopSignal.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping; });
  }

  // Waits for the release `until` (from admit); false when the server stopped meanwhile.
  bool hold(unsigned long long until) {
    std::unique_lock<std::mutex> lock(mutex);
    // The release number is compared with >=, so a release that came before this wait began, or
    // several at once, still lets the request go.
    stopSignal.wait(lock, [&] { return stopping || releases >= until; });
    // The lock is held again here, and the count falls for a stop as well as for a release.
    --held;
    return !stopping;
  }

  void release() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      // Raised under the lock so that a waiter cannot test the old number and then miss the
      // signal.
      ++releases;
    }
    stopSignal.notify_all();
  }

  // Called by the door with a request's head before it is passed on. An empty answer means the
  // request goes to the HTTP server as usual.
  FrontDoor::Answer onDoor(const RawHead& head) {
    const std::string path = endpointPath(head.target);
    // Control requests skip the faults, so a "*" fault cannot shut out the very request that would
    // clear it.
    if (path.rfind("__control/", 0) == 0) return {};
    // Only faults that act on the connection itself are taken here; any other stays in the table
    // with its count unchanged.
    const Fault fault = takeFault(head.target, [](Fault f) {
      return f == Fault::DropConnection || f == Fault::CloseWhenIdle || isRawFault(f);
    });
    if (fault == Fault::None) return {};
    // Not recorded here, because the request is still passed on and admit will record it.
    if (fault == Fault::CloseWhenIdle) {
      FrontDoor::Answer relay;
      relay.closeWhenIdle = true;
      return relay;
    }
    // A request answered at the door does not get as far as handle, so it is recorded from its
    // head alone, without body or parts.
    RecordedRequest r;
    r.method = head.method;
    r.target = head.target;
    r.headers = head.headers;
    record(std::move(r));
    if (fault == Fault::DropConnection) return {FrontDoor::Answer::Kind::Drop, {}};
    return {FrontDoor::Answer::Kind::Raw, rawAnswer(fault)};
  }

  void handle(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader* reader);
  Reply control(const RecordedRequest& rec, const std::string& path);
  void applyFault(Fault fault, unsigned long long holdUntil, const std::string& path, Reply reply, httplib::Response& res);

  // What a hostile variant of an HTML page adds to its body.
  std::string hostileScript(Fault fault) const {
    // The scripts get the addresses of the outside listeners, so what they manage to send turns up
    // in the outside recordings. A fault that is not listed adds nothing.
    switch (fault) {
      case Fault::LeakyWorker: return data::workerLeakAttempt(outsideUrl());
      case Fault::LeakyRtc: return data::rtcLeakAttempt(turn.udpPort(), turn.tcpPort());
      case Fault::LeakyTeardown: return data::teardownLeakAttempt(outsideUrl());
      case Fault::IndexedDbWithoutEnd: return data::indexedDbWithoutEnd() + data::teardownLeakAttempt(outsideUrl());
      case Fault::BlobsWithoutEnd: return data::blobsWithoutEnd() + data::teardownLeakAttempt(outsideUrl());
      case Fault::StorageAttempts: return data::storageAttempts();
      case Fault::PageDialogs: return data::dialogAttempts("contract-auth");
      case Fault::ScriptLoop: return data::scriptLoop();
      default: return {};
    }
  }
};

void BackendSim::Impl::handle(const httplib::Request& req, httplib::Response& res,
                              const httplib::ContentReader* reader) {
  RecordedRequest rec;
  rec.method = req.method;
  // The door's connection to this server is found by its port, and its head gives target and
  // headers as the client sent them. Without one, the values parsed by httplib are used.
  if (auto head = door.take(req.remote_port)) {
    rec.target = head->target;
    rec.headers = std::move(head->headers);
  } else {
    rec.target = req.target;
    // httplib adds these four names to the header map itself; they did not come over the wire and
    // are left out of the recording.
    for (const auto& [k, v] : req.headers)
      if (k != "REMOTE_ADDR" && k != "REMOTE_PORT" && k != "LOCAL_ADDR" && k != "LOCAL_PORT")
        rec.headers.emplace_back(k, v);
  }
  // Null for the methods registered without a reader. Otherwise the body must be drawn from the
  // reader here, as httplib has not stored it in req.
  if (reader) {
    if (req.is_multipart_form_data()) {
      (*reader)(
          [&](const httplib::MultipartFormData& part) {
            // The first callback opens a part and the second may run several times with pieces of
            // its content, so back() is the part being filled.
            rec.parts.push_back({part.name, part.filename, part.content_type, 0, {}});
            return true;
          },
          [&](const char* data, std::size_t n) {
            rec.parts.back().content.append(data, n);
            rec.parts.back().size += n;
            return true;
          });
    } else {
      (*reader)([&](const char* data, std::size_t n) {
        rec.body.append(data, n);
        return true;
      });
    }
  }

  const std::string path = endpointPath(rec.target);
  // Handled before admit: control requests are neither recorded nor able to use up a fault.
  if (path.rfind("__control/", 0) == 0) {
    Reply r = control(rec, path);
    res.status = r.status;
    res.set_content(r.body, r.contentType);
    return;
  }
  // Recorded before the answer is built, so a test can see the request while its answer is still
  // stalled or held. A copy is passed because rec is needed again below.
  const Admitted admitted = admit(rec);

  Request request{rec, path, {}};
  // A parameter given twice keeps the value that comes last.
  for (const auto& [k, v] : req.params) request.query[k] = v;
  Answer a = scenarios.answer(request);
  // The profile is applied before the fault, so a fault works on the answer the profile has
  // already changed.
  if (a.json && hostileProfile()) *a.json = hostile::answer(std::move(*a.json), hostileSizes());
  Reply reply;
  reply.status = a.status;
  reply.contentType = a.contentType.empty() ? kJson : a.contentType;
  // JSON takes precedence over a plain body.
  reply.body = a.json ? dumpAnswer(*a.json) : a.body;
  applyFault(admitted.fault, admitted.holdUntil, path, std::move(reply), res);
}

// Cases that break leave the final reply to be sent at the bottom; cases that return have filled
// res themselves, most with a provider that writes the body later.
void BackendSim::Impl::applyFault(Fault fault, unsigned long long holdUntil, const std::string& path, Reply reply,
                                  httplib::Response& res) {
  switch (fault) {
    case Fault::None:
    case Fault::CloseWhenIdle:  // taken at the door
      break;
    case Fault::StatusFail:
      // Dravik refuses in its own shape: a nonzero status code.
      reply = isDravikPath(path) ? jsonReply(Scenarios::dravikRefusal(5, "SIM_BUSY", "Hệ thống đang bận, vui lòng thử lại sau"))
                                 : jsonReply(Scenarios::failEnvelope(path, "SIM-FAIL", "Hệ thống đang bận, vui lòng thử lại sau"));
      break;
    // The code is the text "0" where a number is expected, and there is no data member.
    case Fault::DravikTextCode:
      reply = jsonReply({{"statusCode", "0"}, {"statusMessage", "Success"}});
      break;
    case Fault::DravikNoCode:
      reply = jsonReply({{"statusMessage", "Success"}, {"data", Json::object()}});
      break;
    case Fault::Http500Html:
      reply.status = 500;
      reply.contentType = "text/html; charset=utf-8";
      reply.body = "<html><head><title>500 Internal Server Error</title></head>"
                   "<body><h1>Internal Server Error</h1></body></html>";
      break;
    // Only status and body change, so the plain sentence goes out under the content type the
    // normal answer had.
    case Fault::NotJson:
      reply.status = 200;
      reply.body = "Service temporarily unavailable";
      break;
    case Fault::NotUtf8:
      reply.status = 200;
      // The bytes E0 and F4 would start longer UTF-8 sequences but are followed by ordinary
      // letters. The text is written directly because dumpAnswer would replace them.
      reply.body = "{\"status\":\"SUCCESS\",\"code\":\"00\",\"message\":\"Th\xe0nh c\xf4ng\",\"path\":\"\",\"requestId\":\"\",\"data\":{}}";
      break;
    case Fault::StallBeforeHeaders:
      // On a stop the wait ends early and the client gets a bare 503; otherwise the normal answer
      // follows after the delay.
      if (!stall()) {
        res.status = 503;
        return;
      }
      break;
    case Fault::Hold:
      if (!hold(holdUntil)) {
        res.status = 503;
        return;
      }
      break;
    case Fault::StallMidBody: {
      // Shared because httplib calls the provider after this function has returned, when reply is
      // gone.
      auto body = std::make_shared<std::string>(std::move(reply.body));
      res.status = reply.status;
      res.set_content_provider(
          body->size(), reply.contentType,
          [this, body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            const std::size_t half = body->size() / 2;
            // For a body of 100 bytes the first call sends 50 and waits, and the next starts at
            // offset 50 with the rest. A one-byte body has half 0 and goes out whole. Returning
            // false from stall breaks the transfer off.
            if (offset == 0 && half > 0) {
              sink.write(body->data(), half);
              return stall();
            }
            sink.write(body->data() + offset, length);
            return true;
          });
      return;
    }
    case Fault::Http401:
      // The refusal stands in both the HTTP status and the envelope.
      reply = isDravikPath(path)
                  ? jsonReply(Scenarios::dravikRefusal(401, "INVALID_TOKEN", "Invalid token"), 401)
                  : jsonReply(Scenarios::failEnvelope(path, "401", "Phiên đăng nhập đã hết hạn, vui lòng thực hiện lại"), 401);
      break;
    case Fault::Truncated:
      // The length header is computed from the shortened body, so the HTTP message is complete
      // while its text ends midway, perhaps inside a character.
      reply.body.resize(reply.body.size() / 2);
      break;
    case Fault::EmptyBody:
      reply.status = 200;
      reply.body.clear();
      break;
    case Fault::Huge: {
      // Written piece by piece: the client is expected to give up long before the end.
      constexpr std::size_t kSize = std::size_t(64) * 1024 * 1024;
      const std::string opening = "{\"data\":\"";
      auto piece = std::make_shared<std::string>(opening + std::string(64 * 1024, 'x'));
      const std::size_t skip = opening.size();
      res.status = 200;
      res.set_content_provider(kSize, kJson, [piece, skip](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        // The opening belongs at offset 0 only; later writes start behind it. The string it opens
        // is not closed within the 64 MB.
        const std::size_t start = offset == 0 ? 0 : skip;
        // The library asks for all that remains, so each write is capped at what the piece holds.
        // A failed write ends the transfer.
        return sink.write(piece->data() + start, std::min(length, piece->size() - start));
      });
      return;
    }
    case Fault::Hostile:
      // Dravik refuses in its own shape, its message the hostile text.
      if (isDravikPath(path)) {
        reply = jsonReply(Scenarios::dravikRefusal(5, "SIM_BUSY", hostileText()));
        break;
      }
      [[fallthrough]];
    case Fault::StatusFailLower:
    case Fault::NoStatus:
    case Fault::FailNoMessage:
    case Fault::Teen:
    case Fault::OldBack:
    case Fault::OldBackUpper:
    case Fault::LongTexts:
    case Fault::LongWords:
    case Fault::NoPath:
    case Fault::ControlChars:
    case Fault::NumberTexts:
      // Parsing is told not to throw: a body that is no JSON, such as a page, becomes a small
      // object under its old content type.
      reply.body = dumpAnswer(answerVariant(fault, Json::parse(reply.body, nullptr, false)));
      break;
    case Fault::LeakyPage:
      // Only pages are changed; a JSON answer hit by this fault goes out as normal.
      if (reply.contentType.rfind("text/html", 0) == 0) {
        const auto end = reply.body.rfind("</body>");
        // Placed before the last closing body tag, or at the end of a page that has none.
        reply.body.insert(end == std::string::npos ? reply.body.size() : end, data::leakAttempts(outsideUrl()));
      }
      break;
    case Fault::ScriptedPage:
    case Fault::ScriptLoadedPage:
      if (reply.contentType.rfind("text/html", 0) == 0) {
        // Title and body are cut from the normal page first, since the assignment below overwrites
        // it. A missing tag pair gives an empty text.
        const std::string title = between(reply.body, "<title>", "</title>");
        reply.body = fault == Fault::ScriptedPage
                         ? data::scriptedPage(title, between(reply.body, "<body>", "</body>"))
                         : data::scriptLoadedPage(title, path.substr(path.rfind('/') + 1) + "-text");
      }
      break;
    case Fault::LeakyWorker:
    case Fault::LeakyRtc:
    case Fault::LeakyTeardown:
    case Fault::IndexedDbWithoutEnd:
    case Fault::BlobsWithoutEnd:
    case Fault::StorageAttempts:
    case Fault::PageDialogs:
    case Fault::ScriptLoop:
      if (reply.contentType.rfind("text/html", 0) == 0) {
        const auto end = reply.body.rfind("</body>");
        reply.body.insert(end == std::string::npos ? reply.body.size() : end, hostileScript(fault));
      }
      break;
    case Fault::AuthChallenge:
      reply.status = 401;
      reply.contentType = "text/html; charset=utf-8";
      reply.body = "<html><body><h1>401 Unauthorized</h1></body></html>";
      // This header is what makes a client treat the 401 as a login request, and the realm is text
      // it may show to the user.
      res.set_header("WWW-Authenticate", "Basic realm=\"Mã OTP của quý khách\", charset=\"UTF-8\"");
      break;
    case Fault::Teen400:
    case Fault::Teen500:
      reply.body = dumpAnswer(answerVariant(fault, Json::parse(reply.body, nullptr, false)));
      // Set after the body is rewritten, so the same refusal travels under an error status.
      reply.status = fault == Fault::Teen400 ? 400 : 500;
      break;
    case Fault::Created201:
    case Fault::NoContent204:
    case Fault::Found302:
      reply.body = dumpAnswer(answerVariant(fault, Json::parse(reply.body, nullptr, false)));
      reply.status = fault == Fault::Created201 ? 201 : fault == Fault::NoContent204 ? 204 : 302;
      // Points back at the same endpoint without its query, so a client that follows the redirect
      // asks for it again.
      if (fault == Fault::Found302) res.set_header("Location", "/" + path);
      // A 204 ends at its head, so its body would stay on the connection and open the next answer
      // there: the connection closes after it.
      if (fault == Fault::NoContent204) res.set_header("Connection", "close");
      break;
    case Fault::Endless: {
      // Pieces of 64 KB for as long as the client reads them, or until the server stops: a
      // JSON-looking text, or where a page was asked for, a page of paragraphs.
      const bool page = reply.contentType.rfind("text/html", 0) == 0;
      // The 7 is the length of the opening and closing paragraph tags together, so either kind of
      // piece is exactly 64 KB.
      auto piece = std::make_shared<std::string>(page ? "<p>" + std::string(64 * 1024 - 7, 'x') + "</p>"
                                                      : std::string(64 * 1024, 'x'));
      auto head = std::make_shared<std::string>(page ? "<!DOCTYPE html><html><body>" : "{\"data\":\"");
      // Shared so that copies of the provider agree on whether the opening has been sent.
      auto opened = std::make_shared<bool>(false);
      res.status = 200;
      // Chunked, because a body without an end has no length to announce.
      res.set_chunked_content_provider(page ? reply.contentType : kJson, [this, piece, head, opened](std::size_t, httplib::DataSink& sink) {
        if (!*opened) {
          *opened = true;
          return sink.write(head->data(), head->size());
        }
        {
          // The lock is dropped before the write, so a slow client does not keep other requests
          // waiting for the mutex.
          std::lock_guard<std::mutex> lock(mutex);
          if (stopping) return false;
        }
        return sink.write(piece->data(), piece->size());
      });
      return;
    }
    case Fault::SetsCookie:
      // Max-Age makes the cookie outlast a session, and the path covers the whole host. The answer
      // itself is unchanged.
      res.set_header("Set-Cookie", std::string(kSimCookie) + "; Path=/; Max-Age=3600");
      break;
    case Fault::DropConnection:
    case Fault::Endless401:
    case Fault::Endless407:
    case Fault::EndlessHeader:
    case Fault::DripHeaders:
    case Fault::GzipBomb:
      // Normally answered at the door; this is a connection that skipped it.
      res.status = reply.status;
      // One byte more than the body is announced, so the length is not zero even for an empty
      // body; the provider then fails on its first call, which breaks the connection off after the
      // head.
      res.set_content_provider(reply.body.size() + 1, reply.contentType,
                               [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
      return;
  }
  res.status = reply.status;
  res.set_content(reply.body, reply.contentType);
}

// Names are matched exactly, case included. "none" is a valid name that gives Fault::None, whereas
// an unknown name gives nullopt; callers must keep the two apart.
std::optional<Fault> faultFromName(const std::string& name) {
  static const std::map<std::string, Fault> names = {
      {"none", Fault::None},           {"fail", Fault::StatusFail},
      {"500", Fault::Http500Html},     {"notjson", Fault::NotJson},
      {"notutf8", Fault::NotUtf8},     {"stall", Fault::StallBeforeHeaders},
      {"stallbody", Fault::StallMidBody}, {"drop", Fault::DropConnection},
      {"closeidle", Fault::CloseWhenIdle},
      {"hold", Fault::Hold},
      {"textcode", Fault::DravikTextCode}, {"nocode", Fault::DravikNoCode},
      {"faillower", Fault::StatusFailLower}, {"nostatus", Fault::NoStatus},
      {"failempty", Fault::FailNoMessage}, {"teen", Fault::Teen}, {"teen400", Fault::Teen400}, {"teen500", Fault::Teen500}, {"oldback", Fault::OldBack},
      {"oldbackupper", Fault::OldBackUpper},
      {"hostile", Fault::Hostile},     {"longtexts", Fault::LongTexts},
      {"longwords", Fault::LongWords}, {"leaky", Fault::LeakyPage},
      {"scripted", Fault::ScriptedPage}, {"scriptloaded", Fault::ScriptLoadedPage},
      {"leakyworker", Fault::LeakyWorker}, {"leakyrtc", Fault::LeakyRtc},
      {"leakyteardown", Fault::LeakyTeardown}, {"idbendless", Fault::IndexedDbWithoutEnd},
      {"blobendless", Fault::BlobsWithoutEnd}, {"storage", Fault::StorageAttempts},
      {"dialogs", Fault::PageDialogs}, {"scriptloop", Fault::ScriptLoop},
      {"authchallenge", Fault::AuthChallenge},
      {"nopath", Fault::NoPath},
      {"201", Fault::Created201},      {"204", Fault::NoContent204},
      {"302", Fault::Found302},
      {"401", Fault::Http401},
      {"truncated", Fault::Truncated}, {"empty", Fault::EmptyBody},
      {"huge", Fault::Huge},           {"control", Fault::ControlChars},
      {"numbers", Fault::NumberTexts},
      {"endless", Fault::Endless},     {"cookie", Fault::SetsCookie},
      {"endless401", Fault::Endless401}, {"endless407", Fault::Endless407},
      {"endlessheader", Fault::EndlessHeader}, {"dripheaders", Fault::DripHeaders},
      {"gzipbomb", Fault::GzipBomb}};
  auto it = names.find(name);
  if (it == names.end()) return std::nullopt;
  return it->second;
}

std::optional<Profile> profileFromName(const std::string& name) {
  if (name == "normal") return Profile::Normal;
  if (name == "hostile") return Profile::Hostile;
  return std::nullopt;
}

// Headers become a list of pairs, not an object, which keeps their order and repeated names. Parts
// are listed with their size but not their content.
Json recordingToJson(const std::vector<RecordedRequest>& list) {
  Json out = Json::array();
  for (const auto& r : list) {
    Json headers = Json::array();
    for (const auto& [k, v] : r.headers) headers.push_back(Json::array({k, v}));
    Json parts = Json::array();
    for (const auto& p : r.parts)
      parts.push_back({{"name", p.name}, {"filename", p.filename}, {"contentType", p.contentType}, {"size", p.size}});
    Json body;
    try {
      // Building the value accepts any bytes; it is the trial dump that throws when they are not
      // UTF-8. Such a body is shown by its size, for example "<2048 bytes>".
      body = Json(r.body);
      (void)body.dump();
    } catch (const std::exception&) {
      body = "<" + std::to_string(r.body.size()) + " bytes>";
    }
    out.push_back({{"method", r.method}, {"target", r.target}, {"headers", headers}, {"body", body}, {"parts", parts}});
  }
  return out;
}

// Serves the endpoints a test outside this process uses in place of the public methods. Bodies are
// parsed without exceptions, so malformed JSON leads to a 400.
Reply BackendSim::Impl::control(const RecordedRequest& rec, const std::string& path) {
  if (path == "__control/requests") {
    std::lock_guard<std::mutex> lock(mutex);
    return jsonReply(recordingToJson(recorded));
  }
  if (path == "__control/outside") {
    std::lock_guard<std::mutex> lock(mutex);
    return jsonReply({{"url", outsideUrl()}, {"requests", recordingToJson(outsideRecorded)}});
  }
  // Resets faults and recordings only: the profile, the stall time, the OTP and requests being
  // held stay as they are.
  if (path == "__control/clear") {
    std::lock_guard<std::mutex> lock(mutex);
    faults.clear();
    recorded.clear();
    outsideRecorded.clear();
    turn.clear();
    door.clearProtocolsOffered();
    return jsonReply({{"ok", true}});
  }
  if (path == "__control/fault") {
    Json j = Json::parse(rec.body, nullptr, false);
    if (!j.is_object() || !j.contains("path") || !j["path"].is_string() || !j.contains("fault") ||
        !j["fault"].is_string() || !faultFromName(j["fault"].get<std::string>()))
      return jsonReply({{"ok", false}, {"error", "expected {\"path\":...,\"fault\":KIND,\"times\":n}, KIND a fault name of --help or \"none\""}}, 400);
    // Without a whole number in times the fault lasts until it is cleared.
    int times = j.contains("times") && j["times"].is_number_integer() ? j["times"].get<int>() : -1;
    std::string p = j["path"].get<std::string>();
    // Brought to the form takeFaultLocked looks up, so "/user-api/x?y=1" and "user-api/x" name the
    // same entry.
    p = p == "*" ? p : faultKey(p);
    // The check above has already shown that the name is known, so the optional holds a value.
    Fault f = *faultFromName(j["fault"].get<std::string>());
    std::lock_guard<std::mutex> lock(mutex);
    if (f == Fault::None)
      faults.erase(p);
    else
      faults[p] = {f, times};
    return jsonReply({{"ok", true}});
  }
  if (path == "__control/profile") {
    Json j = Json::parse(rec.body, nullptr, false);
    // A missing member yields the null default, which is no string, so absent and wrongly typed
    // values take the same way to the 400.
    const auto profile = j.is_object() && j.value("profile", Json()).is_string()
                             ? profileFromName(j["profile"].get<std::string>())
                             : std::nullopt;
    if (!profile) return jsonReply({{"ok", false}, {"error", "expected {\"profile\":\"normal\"|\"hostile\"}"}}, 400);
    std::lock_guard<std::mutex> lock(mutex);
    options.profile = *profile;
    return jsonReply({{"ok", true}});
  }
  if (path == "__control/release") {
    int waiting = 0;
    {
      std::lock_guard<std::mutex> lock(mutex);
      // Copied in a block of its own because release takes the same mutex. The number is of
      // requests held just before the release.
      waiting = held;
    }
    release();
    return jsonReply({{"ok", true}, {"released", waiting}});
  }
  if (path == "__control/stall-ms" || path == "__control/otp") {
    Json j = Json::parse(rec.body, nullptr, false);
    std::lock_guard<std::mutex> lock(mutex);
    if (path == "__control/otp" && j.is_object() && j.value("otp", Json()).is_string())
      scenarios.setOtp(j["otp"].get<std::string>());
    else if (j.is_object() && j.value("ms", Json()).is_number_integer())
      options.stallMs = j["ms"].get<int>();
    else
      return jsonReply({{"ok", false}}, 400);
    return jsonReply({{"ok", true}});
  }
  return jsonReply({{"ok", false}, {"error", "unknown control"}}, 404);
}

bool BackendSim::Impl::startOutside() {
  // httplib takes ownership of the pool and deletes it.
  outside.new_task_queue = [] { return new httplib::ThreadPool(4); };
  auto record = [this](const httplib::Request& req, httplib::Response& res) {
    RecordedRequest r;
    r.method = req.method;
    r.target = req.target;
    for (const auto& [k, v] : req.headers)
      if (k != "REMOTE_ADDR" && k != "REMOTE_PORT" && k != "LOCAL_ADDR" && k != "LOCAL_PORT") r.headers.emplace_back(k, v);
    r.body = req.body;
    {
      std::lock_guard<std::mutex> lock(mutex);
      outsideRecorded.push_back(std::move(r));
    }
    // Whatever is asked for, the answer is a one-pixel image, so an image load from the page
    // succeeds.
    res.set_content(data::solidPng(1, 1, 0xFF0000), "image/png");
  };
  outside.Get(".*", record);
  outside.Post(".*", record);
  // The system picks a free port, which must be known before pages naming it are served.
  outsidePort = outside.bind_to_any_port("127.0.0.1");
  if (outsidePort <= 0) return false;
  outsideThread = std::thread([this] { outside.listen_after_bind(); });
  // Waits up to about five seconds for the listen loop, since stopping a server that is not yet
  // listening has no effect.
  for (int i = 0; i < 5000 && !outside.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

// Opens no port and starts no thread; that is left to start.
BackendSim::BackendSim(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}

// Ends a running simulator first, because destroying a std::thread that is still joinable
// terminates the program.
BackendSim::~BackendSim() { stop(); }

bool BackendSim::start() {
  Impl& d = *impl_;
  // A second start changes nothing and counts as success.
  if (d.running) return true;
  // The public port is opened first, but the door gets its relay target only at the end, when the
  // server behind it is ready.
  if (!d.door.open(d.options.port, d.options.tlsCertFile, d.options.tlsKeyFile)) return false;
  // httplib keeps a worker on each open connection, and stalled or held requests block theirs, so
  // the pool size limits how many can wait at once.
  d.http.new_task_queue = [] { return new httplib::ThreadPool(32); };
  // The door closes idle connections; the library keeps its side open as long as the door does.
  d.http.set_keep_alive_max_count(100000);
  // A kept-alive answer written in pieces must not wait for the client's delayed ack.
  d.http.set_tcp_nodelay(true);
  d.http.set_keep_alive_timeout(3600);
  auto handler = [&d](const httplib::Request& req, httplib::Response& res) { d.handle(req, res, nullptr); };
  // The methods that carry a body get a content reader, so handle can collect multipart parts one
  // by one.
  auto readerHandler = [&d](const httplib::Request& req, httplib::Response& res,
                            const httplib::ContentReader& reader) { d.handle(req, res, &reader); };
  d.http.Get(".*", handler);
  d.http.Delete(".*", handler);
  d.http.Options(".*", handler);
  d.http.Post(".*", readerHandler);
  d.http.Put(".*", readerHandler);
  d.http.Patch(".*", readerHandler);
  d.internalPort = d.http.bind_to_any_port("127.0.0.1");
  // Each step is tried only if the one before succeeded.
  if (d.internalPort <= 0 || !d.startOutside() || !d.turn.start()) {
    d.http.stop();
    d.door.stop();
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(d.mutex);
    // Reset before any worker runs; a true left from an earlier stop would make every stall and
    // hold give up at once.
    d.stopping = false;
  }
  d.serverThread = std::thread([&d] { d.http.listen_after_bind(); });
  // stop() is a no-op for a server that is not listening yet, so wait until it is: otherwise a
  // stop right after start leaves the listen loop running and the join hangs.
  for (int i = 0; i < 5000 && !d.http.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  d.door.start(d.internalPort, [&d](const RawHead& head) { return d.onDoor(head); }, d.options.idleCloseMs);
  d.running = true;
  return true;
}

void BackendSim::stop() {
  Impl& d = *impl_;
  if (!d.running) return;
  {
    std::lock_guard<std::mutex> lock(d.mutex);
    // Must come before the servers are stopped: workers waiting in stall or hold would otherwise
    // keep the joins below from finishing.
    d.stopping = true;
  }
  d.stopSignal.notify_all();
  // The door goes first so that no new requests are passed to a server that is ending.
  d.door.stop();
  d.http.stop();
  d.outside.stop();
  d.turn.stop();
  if (d.serverThread.joinable()) d.serverThread.join();
  if (d.outsideThread.joinable()) d.outsideThread.join();
  d.running = false;
}

// The port clients connect to, which is the door's and not that of the server behind it.
int BackendSim::port() const { return impl_->door.port(); }

std::string BackendSim::baseUrl() const {
  // Both files must be named for https; with only one of them the address is given as http.
  const bool tls = !impl_->options.tlsCertFile.empty() && !impl_->options.tlsKeyFile.empty();
  return std::string(tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port()) + "/";
}

void BackendSim::setFault(const std::string& path, Fault fault, int times) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  const std::string key = path == "*" ? path : faultKey(path);
  // Zero times removes the entry, as does None. A positive count of 2 affects the next two
  // matching requests, and a negative one lasts until cleared.
  if (fault == Fault::None || times == 0)
    impl_->faults.erase(key);
  else
    impl_->faults[key] = {fault, times};
}

void BackendSim::clearFaults() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->faults.clear();
}

// A stall reads the time as it begins, so one already running keeps its old length.
void BackendSim::setStallMs(int ms) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->options.stallMs = ms;
}

void BackendSim::setProfile(Profile profile) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->options.profile = profile;
}

// Includes requests admitted but not yet waiting. After a release the number falls as each request
// wakes, not at once.
int BackendSim::heldCount() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->held;
}

void BackendSim::releaseHeld() { impl_->release(); }

void BackendSim::setOtp(const std::string& otp) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->scenarios.setOtp(otp);
}

// Returned as a copy, so the caller can go through it while requests are still being recorded.
std::vector<RecordedRequest> BackendSim::requests() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->recorded;
}

std::set<std::string> BackendSim::tlsProtocolsOffered() const { return impl_->door.protocolsOffered(); }

std::optional<RecordedRequest> BackendSim::lastRequest(const std::string& pathPrefix) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  const std::string prefix = endpointPath(pathPrefix);
  // Searched from the newest back. The match is a plain prefix without the query: "/user-api/x"
  // also finds "user-api/xy", and an empty prefix finds the latest request of all.
  for (auto it = impl_->recorded.rbegin(); it != impl_->recorded.rend(); ++it)
    if (endpointPath(it->target).rfind(prefix, 0) == 0) return *it;
  return std::nullopt;
}

// Empties all that has been observed, the outside listeners and the offered TLS protocols
// included, but leaves the faults in place.
void BackendSim::clearRequests() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->recorded.clear();
  impl_->outsideRecorded.clear();
  impl_->turn.clear();
  impl_->door.clearProtocolsOffered();
}

// Meaningful only after start, as the port is 0 until then.
std::string BackendSim::outsideUrl() const { return impl_->outsideUrl(); }

std::vector<RecordedRequest> BackendSim::outsideRequests() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->outsideRecorded;
}

int BackendSim::outsideTurnUdpPort() const { return impl_->turn.udpPort(); }
int BackendSim::outsideTurnTcpPort() const { return impl_->turn.tcpPort(); }
std::vector<TurnMessage> BackendSim::outsideTurnMessages() const { return impl_->turn.messages(); }

}  // namespace sim
