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
std::string helpPage();

// What a hostile page adds to itself: requests to `outsideUrl` (another origin) that would give
// away the page's own address, token included: a picture and a frame with the referrer policy
// "unsafe-url" (the address as their referrer), navigator.sendBeacon, an image beacon and
// fetch (the address in their body or query). Element "leak-state" gets `data-done` "true" once
// every attempt has ended (each is waited for at most 3 s).
std::string leakAttempts(const std::string& outsideUrl);

}  // namespace sim::data
