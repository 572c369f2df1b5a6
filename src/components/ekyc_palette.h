#pragma once

#include <QColor>
#include <QRgb>

// Colours shared by the screen components. The brand colour is not here: it comes from
// AppConfig::getColor() at the time a component draws.
namespace EKycPalette {

inline constexpr QRgb kDisabledFill = 0x4CC4C4C4;  // primary button while not enabled
inline constexpr QRgb kDarkText = 0xFF2B343D;
inline constexpr QRgb kMediumGrey = 0xFF6D767E;
inline constexpr QRgb kErrorRed = 0xFFE10700;
inline constexpr QRgb kLightGrey = 0xFFBDBDBD;     // secondary texts, borders, dashes, hints
inline constexpr QRgb kPaleGrey = 0xFFDADDE0;      // inactive step circles
inline constexpr QRgb kFieldFill = 0xFFF3F4F5;     // input and drop-down boxes
inline constexpr QRgb kWhite80 = 0xCCFFFFFF;       // secondary button fill

inline QColor color(QRgb rgba) { return QColor::fromRgba(rgba); }

}  // namespace EKycPalette
