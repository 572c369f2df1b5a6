#include "apis/models/number_source.h"

#include <vector>

namespace json_reader {

namespace {

thread_local const NumberSource* currentNumberSource = nullptr;

// Where each number of a JSON text stands, in the order of the text: for each, the keys and
// list positions that lead to it from the top.
class NumberPlaces final : public nlohmann::json_sax<Json> {
 public:
  struct Step {
    bool inObject;
    std::string key;
    std::size_t index = 0;
  };
  using Place = std::vector<Step>;

  std::vector<Place> places;

  bool null() override { return next(); }
  bool boolean(bool) override { return next(); }
  bool number_integer(number_integer_t) override { return number(); }
  bool number_unsigned(number_unsigned_t) override { return number(); }
  bool number_float(number_float_t, const string_t&) override { return number(); }
  bool string(string_t&) override { return next(); }
  bool binary(binary_t&) override { return next(); }
  bool start_object(std::size_t) override {
    steps_.push_back({true, {}, 0});
    return true;
  }
  bool key(string_t& key) override {
    steps_.back().key = key;
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override {
    steps_.push_back({false, {}, 0});
    return true;
  }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  bool number() {
    places.push_back(steps_);
    return next();
  }
  bool close() {
    steps_.pop_back();
    return next();
  }
  // A value has ended: a list moves on to its next position.
  bool next() {
    if (!steps_.empty() && !steps_.back().inObject) ++steps_.back().index;
    return true;
  }

  Place steps_;
};

// The number tokens of a JSON text, in order. The text is valid JSON: outside its texts a
// number is the only token that starts with "-" or a digit.
std::vector<std::string> numberTokens(const QByteArray& text) {
  std::vector<std::string> tokens;
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  auto inNumber = [&](char c) { return isDigit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; };
  bool inString = false;
  bool escaped = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char c = text.at(i);
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '-' || isDigit(c)) {
      const qsizetype start = i;
      while (i + 1 < text.size() && inNumber(text.at(i + 1))) ++i;
      tokens.emplace_back(text.constData() + start, std::size_t(i - start + 1));
    }
  }
  return tokens;
}

const Json* nodeAt(const Json& root, const NumberPlaces::Place& place) {
  const Json* node = &root;
  for (const NumberPlaces::Step& step : place) {
    if (step.inObject) {
      if (!node->is_object()) return nullptr;
      const auto it = node->find(step.key);
      if (it == node->end()) return nullptr;
      node = &*it;
    } else {
      if (!node->is_array() || step.index >= node->size()) return nullptr;
      node = &(*node)[step.index];
    }
  }
  return node;
}

}  // namespace

std::string numberText(const Json& number) {
  const std::string written = number.dump();
  // A whole number is written with the digits it came with; only zero may have come as -0.
  if ((number.is_number_integer() || number.is_number_unsigned()) && written != "0") return written;
  if (const NumberSource* source = NumberSource::current())
    if (const std::string* text = source->textOf(number)) return *text;
  return written;
}

NumberSource::NumberSource(const QByteArray& body, const Json& root)
    : body_(body), root_(root), outer_(currentNumberSource) {
  currentNumberSource = this;
}

NumberSource::~NumberSource() { currentNumberSource = outer_; }

const NumberSource* NumberSource::current() { return currentNumberSource; }

const std::string* NumberSource::textOf(const Json& number) const {
  if (!texts_) {
    texts_.emplace();
    NumberPlaces places;
    const bool parsed = Json::sax_parse(body_.constData(), body_.constData() + body_.size(), &places);
    const std::vector<std::string> tokens = numberTokens(body_);
    if (parsed && places.places.size() == tokens.size()) {
      // A key given twice keeps its last value, as in the parsed value.
      for (std::size_t i = 0; i < tokens.size(); ++i)
        if (const Json* node = nodeAt(root_, places.places[i]); node && node->is_number()) (*texts_)[node] = tokens[i];
    }
  }
  const auto it = texts_->find(&number);
  return it == texts_->end() ? nullptr : &it->second;
}

}  // namespace json_reader
