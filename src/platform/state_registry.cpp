#include "platform/state_registry.h"

#include <QtGlobal>

StateRegistry& StateRegistry::instance() {
  static StateRegistry registry;
  return registry;
}

QObject* StateRegistry::lookup(std::type_index key, const char* typeName) {
  auto it = entries_.find(key);
  if (it == entries_.end()) qFatal("State object not registered: %s", typeName);
  if (!it->second.object) it->second.object = it->second.factory();
  return it->second.object.get();
}

void StateRegistry::clear() {
  entries_.clear();
  order_.clear();
}
