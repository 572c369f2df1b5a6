#pragma once

#include <QLabel>

// A label whose plain text, when word wrap is on, also breaks inside a word that is wider than
// the label (a server read-out without a space) instead of running past its edge and pushing
// the page wider. Otherwise it is a QLabel.
class WrappingLabel : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;

  // Rich text breaks inside long words as well (it is drawn by the label itself, so it must
  // hold no links: those stay QLabel's).
  void setBreaksRichText(bool on);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool isRich() const { return textFormat() == Qt::RichText; }
  bool breaksWords() const { return wordWrap() && (textFormat() == Qt::PlainText || (isRich() && breaksRichText_)); }
  int horizontalPadding() const;
  int verticalPadding() const;

  bool breaksRichText_ = false;
};
