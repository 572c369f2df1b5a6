#pragma once

#include <QImage>
#include <QList>
#include <QRectF>
#include <QSize>
#include <QString>
#include <optional>

// Face pictures the simulated front camera can replay for the face video, made from one
// photograph of a real face (tests use ../shared/fixtures/astronaut.png). Each is the preview as
// the person sees it, a mirror: a head turned to the person's left looks towards the picture's
// left. The layout is made for the liveness screen of the 390 x 844 phone window: the analysed
// band of the screen (173 from the top and the bottom) maps onto the middle of the upright
// 720 x 1280 frame, so the head is placed there, large enough not to count as a small face,
// where the oval of the face frame is. Occlusions are drawn as the stand-in face classifier reads
// them (see docs/vision_runtime.md: colours over the bands of the analysed window).
namespace SimFacePictures {

enum class Kind {
  Centre,      // one face looking at the camera: VALID, head-turn percent near 0
  TurnLeft,    // the person turned to their left: the liveness screens read a percent below -50
  TurnRight,   // to their right: a percent above 50
  Small,       // one face far from the camera: SMALL_FACE
  TwoFaces,    // two faces side by side: TWO_FACE
  Mask,        // a blue mask over the lower half of the window: MASK
  Hand,        // a green hand over the lower half of the window: HAND
  Sunglasses,  // a dark band over the eyes: SUNGLASSES
  Cover,       // a blue cover over the upper half of the window: COVER
  NoFace,      // the empty room: NO_FACE
};

// A photograph and where its face is, as fractions of the picture (the detector's box).
struct FacePhoto {
  QImage picture;
  QRectF faceBox;

  // The fixture's face (astronaut.png, measured with the face detector) unless told otherwise.
  static FacePhoto load(const QString& path, const QRectF& faceBox = QRectF(0.34, 0.148, 0.202, 0.202));
  bool isNull() const { return picture.isNull() || faceBox.isEmpty(); }
};

// Upright picture of `kind` at `size` (portrait, as the person sees the preview), or a null
// picture when `photo` is null.
QImage draw(const FacePhoto& photo, Kind kind, QSize size = QSize(720, 1280));

// The pictures of one guided face video, one a second at the simulated camera's default pace
// (30 frames a picture at 30 frames a second): centre, then turned left, then right, repeated.
// Any eight seconds of it hold a turn left followed by a turn right.
QList<QImage> livenessSequence(const FacePhoto& photo, QSize size = QSize(720, 1280));

// "centre", "left", "right", "small", "two", "mask", "hand", "sunglasses", "cover", "none".
std::optional<Kind> parseKind(const QString& name);
QString kindName(Kind kind);

}  // namespace SimFacePictures
