#include "json_lines.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace JsonLines {

namespace {

Sink& sinkSlot() {
  static Sink sink;
  return sink;
}

// Invalid UTF-8 from a misbehaving sender must not end the host.
std::string dumped(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

void printText(const std::string& text) {
  if (sinkSlot()) return sinkSlot()(text);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// One thread writes every line, in order. Never destroyed: lines asked for late at exit still go
// out (flush runs at exit as well).
class Writer {
 public:
  static Writer& get() {
    static Writer* writer = [] {
      auto* w = new Writer;
      std::atexit([] { get().flush(); });
      return w;
    }();
    return *writer;
  }

  void post(std::function<void()> write) {
    // A line made on the writing thread goes out at once, in its place.
    if (std::this_thread::get_id() == id_) return write();
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(write));
    ready_.notify_one();
  }

  void flush() {
    if (std::this_thread::get_id() == id_) return;
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
  }

 private:
  Writer() {
    std::thread thread([this] { run(); });
    id_ = thread.get_id();
    thread.detach();
  }

  void run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      ready_.wait(lock, [this] { return !queue_.empty(); });
      std::function<void()> write = std::move(queue_.front());
      queue_.pop_front();
      busy_ = true;
      lock.unlock();
      write();
      lock.lock();
      busy_ = false;
      if (queue_.empty()) idle_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_, idle_;
  std::deque<std::function<void()>> queue_;
  bool busy_ = false;
  std::thread::id id_;
};

}  // namespace

Sink setSink(Sink sink) {
  flush();
  return std::exchange(sinkSlot(), std::move(sink));
}

void post(std::function<void()> write) {
  if (sinkSlot()) return write();
  Writer::get().post(std::move(write));
}

void flush() { Writer::get().flush(); }

void print(const Json& line) {
  post([line] { printText(dumped(line)); });
}

void printWithRaw(const Json& line, const std::string& name, const std::string& rawValue, const Json& after) {
  std::string text = dumped(line);
  text.pop_back();  // the closing brace
  if (text.size() > 1) text += ',';
  text += dumped(Json(name)) + ':' + rawValue;
  const std::string rest = dumped(after);
  text += rest.size() > 2 ? ',' + rest.substr(1) : std::string("}");
  printText(text);
}

std::string utf8(const QString& text) { return text.toStdString(); }

Json fromVariant(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return nullptr;
  if (value.typeId() == QMetaType::QVariantMap) {
    Json object = Json::object();
    const QVariantMap map = value.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) object[utf8(it.key())] = fromVariant(it.value());
    return object;
  }
  if (value.typeId() == QMetaType::QVariantList) {
    Json array = Json::array();
    for (const QVariant& item : value.toList()) array.push_back(fromVariant(item));
    return array;
  }
  if (value.typeId() == QMetaType::Bool) return value.toBool();
  return utf8(value.toString());
}

}  // namespace JsonLines
