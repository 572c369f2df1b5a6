#pragma once

#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

#include "platform/base/camera_types.h"

// What a route builder receives: the route's name and arguments, and the camera list that
// start-up enumerated.
struct RouteArgs {
  QString name;
  QVariant arguments;
  const std::vector<CameraDescription>& cameras;
};

using RouteBuilder = std::function<QWidget*(const RouteArgs&)>;

// The route table (17 names, in order) and the fallback generator.
namespace AppRoutes {

const std::vector<std::pair<QString, RouteBuilder>>& table();
// The table entry for the name, else the fallback generator; always gives a page.
QWidget* build(const QString& name, const QVariant& arguments);

// The module-wide camera list, set once by start-up.
const std::vector<CameraDescription>& cameras();
void setCameras(std::vector<CameraDescription> cameras);

}  // namespace AppRoutes
