#pragma once

#include <QByteArray>

#include <optional>
#include <string>
#include <unordered_map>

#include "apis/models/json_decoding.h"

namespace json_reader {

// The text of a JSON number as it arrived. A parsed number keeps its value only (1.50 becomes
// 1.5, -0 becomes 0, a number too long for a double loses digits), so while a NumberSource
// lives on this thread the text is taken from its body; elsewhere it is the number written anew.
std::string numberText(const Json& number);

// Lends `body`, whose parsed value is `root`, to the readers on this thread while a model reads
// it (decodeModel), so that numbers read as texts keep their digits. The numbers' places are
// looked up only when a reader asks for one, which is rare.
class NumberSource {
 public:
  NumberSource(const QByteArray& body, const Json& root);
  ~NumberSource();
  NumberSource(const NumberSource&) = delete;
  NumberSource& operator=(const NumberSource&) = delete;

  // The source text of a number inside `root`, or nullptr when it is not one of them.
  const std::string* textOf(const Json& number) const;
  static const NumberSource* current();

 private:
  const QByteArray& body_;
  const Json& root_;
  const NumberSource* outer_;
  mutable std::optional<std::unordered_map<const Json*, std::string>> texts_;
};

}  // namespace json_reader
