#pragma once

#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

// The answers of a hostile server that still lets a journey through: every status, code, token
// and progress value as the normal answer has it, every other text and list made as hard to show
// as a server can make it.
namespace sim::hostile {

using Json = nlohmann::ordered_json;

struct Sizes {
  std::size_t bigTextBytes = 2 * 1024 * 1024;  // the one text of megabytes in each answer
  std::size_t listLength = 3000;               // what each list of the answer grows to
};

// How a member's text is treated, by the member's name.
enum class Kind {
  Kept,       // statuses, codes, tokens, progress and choice values: the journey runs on them
  BidiOnly,   // numbers, addresses of mail and pictures, dates, amounts: still valid once the
              // bidi controls are dropped
  Hostile,    // shown texts: bidi controls, markup, control characters and a long word
};
Kind kindOf(const std::string& key);

// `text` with bidi controls inside it (an override after its first character, an isolate in its
// middle, their ends at its end): dropping U+202A to U+202E and U+2066 to U+2069 gives it back.
std::string withBidiControls(const std::string& text);
// The markup, control characters and long word that follow a shown text.
std::string hostileTail();

// The normal answer `answer` as the hostile server sends it:
// - an empty text stays empty (it means "none"), a Kept text stays as it is, a BidiOnly one gets
//   bidi controls, a Hostile one gets them and the hostile tail;
// - the first Hostile text of "data" (else of the envelope) also ends in `bigTextBytes` of a word;
// - each non-empty list that is not inside another list grows to `listLength` entries: copies of
//   its entries whose codes and numbers are made unique, whose texts are hostile and whose own
//   lists are empty.
Json answer(Json answer, const Sizes& sizes = {});

}  // namespace sim::hostile
