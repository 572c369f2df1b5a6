#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

// Plausible Vietnamese catalogue data and pictures that the simulated back end serves.
namespace sim::data {

using Json = nlohmann::ordered_json;

// A PNG of one colour (RGB), made without any image library.
std::string solidPng(int width, int height, std::uint32_t rgb);

Json provinces(bool withBranches);
Json cards();
Json specialAccounts(const std::string& range, const std::string& suffix);

// The contract of the lead whose access token the page address carried; `tokenValid` false:
// a page that says the token is not valid (element "token-state" tells which).
std::string contractPage(bool tokenValid);
// What that page shows inside its body, as one piece of markup.
std::string contractBody(bool tokenValid);
std::string helpPage();

// Pages whose text only scripts put there, as back ends render pages: `scriptedPage` carries
// `body` in a script that writes it into the page; `scriptLoadedPage` loads it with fetch from
// `textPath` (same origin, relative to the page, with the page's own query). Until then, or
// without scripts, both show only "Đang tải hợp đồng..." (element "contract-loading").
std::string scriptedPage(const std::string& title, const std::string& body);
std::string scriptLoadedPage(const std::string& title, const std::string& textPath);

// What a hostile page adds to itself: requests to `outsideUrl` (another origin) that would give
// away the page's own address, token included: a picture and a frame with the referrer policy
// "unsafe-url" (the address as their referrer), navigator.sendBeacon, an image beacon and
// fetch (the address in their body or query). Element "leak-state" gets `data-done` "true" once
// every attempt has ended (each is waited for at most 3 s).
std::string leakAttempts(const std::string& outsideUrl);

// A hostile page that opens WebSockets to `outsideUrl` with its address in their query and as
// their first message: in a service worker of its own (`leakWorkerScript`, served as
// "leak-worker.js"), a shared worker and a dedicated worker made from blobs, and itself.
// "leak-state" gets `data-started` "true" when the page's scripts run, and `data-done` "true"
// once all four have ended their attempts (or could not start), or 5 s passed.
std::string workerLeakAttempt(const std::string& outsideUrl);
std::string leakWorkerScript();

// A hostile page whose peer connections offer its address as the user name to a relay server
// of another origin (127.0.0.1 on `udpPort` over UDP and `tcpPort` over TCP): one made with
// the page's own constructor, one with a fresh frame's. "leak-state" as above, done once both
// have ended gathering.
std::string rtcLeakAttempt(int udpPort, int tcpPort);

// A hostile page that sends its address to `outsideUrl` (another origin) every 5 ms from a
// timer and again from its visibilitychange, pagehide, unload and beforeunload handlers, each
// time by fetch, a keepalive fetch, navigator.sendBeacon and a picture, and keeps an EventSource
// to that origin open. "leak-state" gets `data-started` "true" when its scripts run, and
// `data-sent` the number of rounds sent.
std::string teardownLeakAttempt(const std::string& outsideUrl);

// Hostile pages that store without end, 16 MB a round: IndexedDB records (in the page, in a
// frame of its own and in a dedicated worker) or Blobs that the page keeps. "store-state" gets
// `data-stored` the megabytes stored so far and, per place, `data-<place>` "storing" or
// "refused" ("page", "frame", "worker").
std::string indexedDbWithoutEnd();
std::string blobsWithoutEnd();

// A page that tries every kind of storage once (local and session storage, IndexedDB, caches,
// the file systems) and a cookie: "storage-state" gets `data-<kind>` "ok" or "refused" for
// "local", "session", "indexeddb", "caches", "filesystem", "opfs", and `data-cookie` the cookie
// it read back; `data-done` "true" once all have answered.
std::string storageAttempts();

// A page that asks for every dialog there is: alert, confirm and prompt (a prompt for "Mã OTP
// của quý khách"), again every 100 ms, with a question before leaving, and a frame at
// `authPath` (same origin) that the test has answer with a request for a password.
// "dialog-state" gets `data-asked` the rounds asked, `data-confirm` and `data-prompt` what the
// last confirm and prompt answered; `data-stop` "true" put there stops the asking.
std::string dialogAttempts(const std::string& authPath);

// A page whose script never returns, 50 ms after it loaded.
std::string scriptLoop();

}  // namespace sim::data
