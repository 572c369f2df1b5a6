#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <typeindex>
#include <vector>

// Scoped container of the shared state objects, above the whole screen tree.
// Objects are registered in order with a creation rule, created on their first lookup
// by type and never disposed for the rest of the run.
class StateRegistry {
 public:
  static StateRegistry& instance();

  template <typename T>
  void registerLazy(std::function<std::unique_ptr<T>()> factory = [] { return std::make_unique<T>(); }) {
    const std::type_index key(typeid(T));
    if (!entries_.count(key)) order_.push_back(key);
    entries_[key] = Entry{[factory]() -> std::unique_ptr<QObject> { return factory(); }, nullptr};
  }

  // The instance of T, created now if no one looked it up before. T must be registered.
  template <typename T>
  T& get() {
    return *static_cast<T*>(lookup(std::type_index(typeid(T)), typeid(T).name()));
  }

  // The instance of T if it was created already, without creating it.
  template <typename T>
  T* peek() const {
    auto it = entries_.find(std::type_index(typeid(T)));
    return it == entries_.end() ? nullptr : static_cast<T*>(it->second.object.get());
  }

  template <typename T>
  bool isRegistered() const {
    return entries_.count(std::type_index(typeid(T))) != 0;
  }

  std::vector<std::type_index> registrationOrder() const { return order_; }

  // Drops every registration and object. Only tests use it, to start each case fresh.
  void clear();

 private:
  struct Entry {
    std::function<std::unique_ptr<QObject>()> factory;
    std::unique_ptr<QObject> object;
  };
  QObject* lookup(std::type_index key, const char* typeName);

  std::map<std::type_index, Entry> entries_;
  std::vector<std::type_index> order_;
};

// Shorthand used by screens and state objects.
template <typename T>
T& lookupState() {
  return StateRegistry::instance().get<T>();
}
