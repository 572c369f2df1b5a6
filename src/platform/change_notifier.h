#pragma once

#include <QObject>

// Base of the shared state objects: setters store, then call notifyListeners();
// screens connect to changed() and redraw from the object.
class ChangeNotifier : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  void notifyListeners() { emit changed(); }

 signals:
  void changed();
};
