/*
 * Holds the one process-wide pointer to the camera service, null until setInstance stores one.
 */
#include "platform/camera_service.h"

namespace {
CameraService*& serviceSlot() {
  static CameraService* service = nullptr;
  return service;
}
}  // namespace

CameraService* CameraService::instance() { return serviceSlot(); }
void CameraService::setInstance(CameraService* service) { serviceSlot() = service; }
