#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace vision {

// A worker's inbox: messages are taken one at a time in arrival order.
template <typename T>
class MessageQueue {
 public:
  // False once the queue is closed; the message is then dropped.
  bool push(T message) {
    {
      std::lock_guard lock(mutex_);
      if (closed_) return false;
      items_.push_back(std::move(message));
    }
    ready_.notify_one();
    return true;
  }

  // Blocks until a message arrives; none once the queue is closed.
  std::optional<T> pop() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return closed_ || !items_.empty(); });
    if (closed_) return std::nullopt;
    T item = std::move(items_.front());
    items_.pop_front();
    return item;
  }

  void close() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
      items_.clear();
    }
    ready_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<T> items_;
  bool closed_ = false;
};

}  // namespace vision
