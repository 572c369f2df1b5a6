#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

// Identity-card pictures the simulated camera can replay, drawn here so that the stand-in card
// classifier judges each as its class (it decides by the mean colour of the capture window;
// see docs/vision_runtime.md). The card fills the picture up to a thin dark border, so any
// capture window inside it gives the class, whatever the screen's layout.
namespace SimCardPictures {

enum class Kind {
  Front,      // citizen card, front: valid front
  Back,       // citizen card, back: valid back
  ChipFront,  // citizen card with chip, front: valid front
  ChipBack,   // citizen card with chip, back: valid back
  OldFront,   // older identity card, front: valid front
  Passport,   // passport page: valid on either side
  HandCover,  // front covered by a hand
  CutEdge,    // front with an edge cut off
  Glare,      // front with glare
  GlareBack,  // back with glare
  NoCard,     // dark table, no card
};

// Portrait picture (as the person sees the preview) of `size`; a few card-like details in
// shades close to the card colour.
QImage draw(Kind kind, QSize size = QSize(720, 1280));

// "front", "back", "chip-front", "chip-back", "old-front", "passport", "hand", "cut", "glare",
// "glare-back", "none".
std::optional<Kind> parseKind(const QString& name);
QString kindName(Kind kind);

}  // namespace SimCardPictures
