#pragma once

#include <QFont>
#include <QString>
#include <optional>

// The module's four font families ("svn_gilroy", "svn_gilroy_medium", "svn_gilroy_semibold",
// "svn_gilroy_bold") are packaged Roboto faces; screens ask for them by these names.
namespace Fonts {

// Adds the packaged faces to the application font database; later calls do nothing.
void registerAll();

// The face of `family` at `pixelSize` logical pixels. A given `weight` only makes the text
// heavier than the family's own face, never lighter (one file per family, as on the phone).
// An unknown family falls back to "svn_gilroy".
QFont font(const QString& family, qreal pixelSize, std::optional<QFont::Weight> weight = {});

// Weight of the face behind a family name.
QFont::Weight familyWeight(const QString& family);

}  // namespace Fonts
