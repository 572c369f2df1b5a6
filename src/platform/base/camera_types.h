#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

// Value types of the camera service, shared by the capture screens and the vision checks.

enum class CameraLensDirection { Front, Back, External };

struct CameraDescription {
  QString name;
  CameraLensDirection lensDirection = CameraLensDirection::Back;
  int sensorOrientation = 0;  // degrees: 0, 90, 180 or 270

  bool operator==(const CameraDescription&) const = default;
};

enum class ResolutionPreset { Low, Medium, High, VeryHigh, UltraHigh, Max };

enum class ImageFormatGroup { Unknown, Yuv420, Bgra8888, Jpeg, Nv21 };

struct CameraPlane {
  QByteArray bytes;
  int bytesPerRow = 0;
  std::optional<int> bytesPerPixel;
  std::optional<int> width;
  std::optional<int> height;
};

// One preview frame of the camera stream.
struct CameraFrame {
  ImageFormatGroup format = ImageFormatGroup::Unknown;
  int width = 0;
  int height = 0;
  std::vector<CameraPlane> planes;
};
