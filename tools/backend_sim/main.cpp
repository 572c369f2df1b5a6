// Command-line front of the simulated back end, for manual runs and scripted tests.
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "backend_sim.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void onSignal(int) { stopRequested = 1; }

const char* kHelp = R"(ekyc-backend-sim: simulated onboarding and Dravik back end on 127.0.0.1

Options:
  --port N             port to listen on (0: any free port; default 0)
  --otp CODE           the one-time password every confirmation accepts (default 123456)
  --stall-ms N         how long the stall faults wait (default 75000)
  --idle-close-ms N    a kept-alive connection idle this long is closed (default 75000)
  --fault PATH=KIND    fault for one endpoint path without leading "/" ("*": every path; a Dravik
                       parse type as rest/v1/services/parse?parseType=LegalIdBack); repeatable
                       KIND: fail | 500 | notjson | notutf8 | stall | stallbody | drop |
                             closeidle (answers, then closes the idle connection unannounced) |
                             hold (waits until POST /__control/release, then answers) |
                             faillower | nostatus | failempty | teen | teen400 |
                             teen500 (teen under HTTP 400 or 500) | oldback |
                             oldbackupper | hostile |
                             longtexts | longwords | 401 | truncated | empty | huge | control |
                             nopath | numbers (texts of whole numbers and true/false unquoted) |
                             201 | 204 | 302 |
                             endless (HTTP 200, a chunked body without end) |
                             cookie (the normal answer with a Set-Cookie header) |
                             endless401 | endless407 (a body without end under HTTP 401 or
                             407) | endlessheader (a header line without end) | dripheaders
                             (a header line every half second, never the end of them) |
                             gzipbomb (gzip at about 1000:1, without end) |
                             leaky (an HTML page, e.g. contract, tries to send its address
                             to the outside listener) | leakyworker (its service worker opens a
                             WebSocket there) | leakyrtc (its peer connection offers it as TURN
                             user name to the outside relay) | leakyteardown (it sends its
                             address there from a timer and its unload handlers) | idbendless
                             | blobendless (it stores IndexedDB records or Blobs without end,
                             sending as leakyteardown) | storage (it tries every kind of
                             storage) | dialogs (it asks for every dialog, again and again) |
                             scriptloop (its script never returns) | authchallenge (HTTP 401
                             asking for a password) | scripted (its text written
                             by its own script) | scriptloaded (its script loads its text from
                             contract-text, same origin) |
                             textcode | nocode (Dravik: "statusCode" the text "0", or absent;
                             fail on a Dravik path: a refusal with statusCode 5, hostile
                             one whose statusMessage is the hostile text)
  --profile NAME       how every JSON answer is written: normal (default) | hostile (statuses,
                       codes, tokens and progress values as normal; every other text with bidi
                       controls, markup, control characters and a long word, one text of each
                       answer megabytes long, each list thousands of entries long)
  --hostile-bytes N    length of that one long text in bytes (default 2097152)
  --hostile-list N     length of the hostile lists (default 3000)
  --tls-cert F --tls-key F   serve HTTPS with this PEM certificate chain and key
  --make-certs DIR     write ca.pem, server.pem and server-key.pem for 127.0.0.1 into DIR and exit
  --quiet-otp          do not print issued codes
  --help               this text

First line on stdout: {"listening":"http://127.0.0.1:PORT/"}. Each issued code is printed as
{"otp":"123456","phone":"0912345678"} (stand-in for the SMS).

Control endpoints:
  POST /__control/fault    {"path":"user-api/lead-auth/public/api/register","fault":"stall","times":1}
                           (times < 0 or absent: until cleared; fault "none" removes it)
  POST /__control/clear    removes every fault and the recorded requests
  POST /__control/release  lets go of every request waiting under "hold" now
  POST /__control/stall-ms {"ms":200}
  POST /__control/otp      {"otp":"654321"}
  POST /__control/profile  {"profile":"hostile"}
  GET  /__control/requests the recorded requests (method, target, headers in order, body, parts)
  GET  /__control/outside  the address of the outside listener (another origin) and what reached it

Test numbers (phone 10 digits starting with 0, identity number 9 or 12 digits):
  Last digit of the identity number chooses the register answer:
    2  LEAD-02  phone on file differs (data.phoneDB set); update-phone then answers LEAD-01
    3  LEAD-03  already confirmed: data.jwt set, no code; lastStep "1-1" unless the phone sets one
    4  LEAD-01, then confirmOTP answers LEAD-04 (already a digital-banking customer)
    5  LEAD-01, then confirmOTP answers LEAD-05 (with a server message)
    7  teenager: back-side card answer code "15-18", leadInfo ekycCusType "15-18"
    8  register answers status FAIL (LEAD-08)
    9  LEAD-09  known customer: phoneDB and phoneT24 hold the number on file
    other LEAD-01 new customer
  Last two digits of the phone choose lastStep (and type) of the confirmation:
    1X..4X  lastStep "1-X".."4-X" (e.g. ...11 "1-1", ...20 "2-0", ...30 "3-0", ...31 "3-1",
            ...32 "3-2", ...33 "3-3", ...39 "3-9", ...41 "4-1", ...42 "4-2")
    50      type "SPECIAL", lastStep "3-3"
    other   lastStep "" (new lead)
  Wrong code: status FAIL, code OTP-01. Special-number search tail "000": no numbers;
  selecting an account ending in 999: FAIL. Referrer codes: DAO001, 19655, "A&B=C #1".
)";

}  // namespace

int main(int argc, char** argv) {
  sim::Options options;
  std::vector<std::pair<std::string, sim::Fault>> faults;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << a << " needs a value\n";
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--help" || a == "-h") {
      std::cout << kHelp;
      return 0;
    } else if (a == "--port") {
      options.port = std::atoi(value().c_str());
    } else if (a == "--otp") {
      options.otp = value();
    } else if (a == "--stall-ms") {
      options.stallMs = std::atoi(value().c_str());
    } else if (a == "--idle-close-ms") {
      options.idleCloseMs = std::atoi(value().c_str());
    } else if (a == "--tls-cert") {
      options.tlsCertFile = value();
    } else if (a == "--tls-key") {
      options.tlsKeyFile = value();
    } else if (a == "--profile") {
      const std::string name = value();
      const auto profile = sim::profileFromName(name);
      if (!profile) {
        std::cerr << "bad --profile " << name << " (normal or hostile)\n";
        return 2;
      }
      options.profile = *profile;
    } else if (a == "--hostile-bytes") {
      options.hostileTextBytes = std::strtoull(value().c_str(), nullptr, 10);
    } else if (a == "--hostile-list") {
      options.hostileListLength = std::strtoull(value().c_str(), nullptr, 10);
    } else if (a == "--quiet-otp") {
      options.printOtp = false;
    } else if (a == "--make-certs") {
      return sim::makeTestCertificates(value()) ? 0 : 1;
    } else if (a == "--fault") {
      const std::string spec = value();
      const auto eq = spec.rfind('=');
      auto kind = eq == std::string::npos ? std::nullopt : sim::faultFromName(spec.substr(eq + 1));
      if (!kind) {
        std::cerr << "bad --fault " << spec << " (PATH=KIND, KIND as --help names it)\n";
        return 2;
      }
      faults.emplace_back(spec.substr(0, eq), *kind);
    } else {
      std::cerr << "unknown option " << a << " (see --help)\n";
      return 2;
    }
  }

  sim::BackendSim server(options);
  if (!server.start()) {
    std::cerr << "cannot listen on 127.0.0.1:" << options.port << "\n";
    return 1;
  }
  for (const auto& [path, fault] : faults) server.setFault(path, fault);
  std::cout << nlohmann::json{{"listening", server.baseUrl()}}.dump() << std::endl;

  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  while (!stopRequested) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  server.stop();
  return 0;
}
