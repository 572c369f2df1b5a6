#pragma once

#include <QString>

// Vietnamese accent folding for search.
namespace VietnameseText {

// Every precomposed Vietnamese letter with a diacritic (a, ă, â, e, ê, i, o, ô, ơ, u, ư, y with
// or without one of the five tones; đ) becomes its plain base letter in the same case; every
// other character, a separate combining mark included, is kept.
QString foldAccents(const QString& text);

}  // namespace VietnameseText
