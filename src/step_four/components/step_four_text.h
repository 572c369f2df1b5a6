#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QList>
#include <QString>

#include "components/ekyc_palette.h"
#include "components/wrapping_label.h"
#include "platform/base/shown_text.h"
#include "platform/fonts.h"

// Plain-text labels of the step-four blocks, in "svn_gilroy_medium". A wrapping one also breaks
// inside a word wider than its row, so that a long server text stays within the window.
namespace StepFourText {

struct Style {
  qreal size = 14;
  QFont::Weight weight = QFont::Normal;
  QColor colour = EKycPalette::color(EKycPalette::kMediumGrey);
  bool italic = false;
  bool wrap = false;  // titles keep to one line; a line break in the text still breaks it
};

inline QLabel* label(const QString& text, const Style& style, QWidget* parent) {
  auto* l = new WrappingLabel(parent);
  QFont f = Fonts::font(QStringLiteral("svn_gilroy_medium"), style.size, style.weight);
  f.setItalic(style.italic);
  l->setFont(f);
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, style.colour);
  l->setPalette(pal);
  // Inside a button a label would paint with the button's text role (black) instead.
  l->setForegroundRole(QPalette::WindowText);
  l->setWordWrap(style.wrap);
  ShownText::setPlain(l, text);
  return l;
}

inline QColor red() { return EKycPalette::color(EKycPalette::kErrorRed); }
inline QColor darkGrey() { return EKycPalette::color(EKycPalette::kDarkText); }

// The red error line under a control ("Vui lòng nhập trường này" and the like), size 12.
inline QLabel* errorLine(const QString& text, QWidget* parent) {
  Style s;
  s.size = 12;
  s.colour = red();
  s.wrap = true;
  return label(text, s, parent);
}

// One piece of a flowing paragraph; a piece with a non-empty `link` is a tappable link.
struct Piece {
  QString text;
  QString link;
};

// A wrapping paragraph of plain pieces and links: links in `linkColour`, underlined; a tap on
// one emits QLabel::linkActivated with the piece's `link`. Blanks are kept as written.
inline QLabel* linkParagraph(const QList<Piece>& pieces, const Style& style, const QColor& linkColour,
                             QWidget* parent) {
  QString html = QStringLiteral("<p style=\"white-space:pre-wrap; margin:0\">");
  for (const Piece& piece : pieces) {
    const QString text = piece.text.toHtmlEscaped();
    if (piece.link.isEmpty())
      html += text;
    else
      html += QStringLiteral("<a href=\"%1\" style=\"color:%2; text-decoration:underline\">%3</a>")
                  .arg(piece.link.toHtmlEscaped(), linkColour.name(QColor::HexRgb), text);
  }
  html += QStringLiteral("</p>");
  QLabel* l = label(QString(), style, parent);
  l->setWordWrap(true);
  l->setTextFormat(Qt::RichText);
  l->setText(html);
  l->setOpenExternalLinks(false);
  l->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  l->setCursor(Qt::PointingHandCursor);
  return l;
}

}  // namespace StepFourText
