#pragma once

#include <QLabel>

// A label whose plain text, when word wrap is on, also breaks inside a word that is wider than
// the label (a server read-out without a space) instead of running past its edge and pushing
// the page wider. Otherwise it is a QLabel.
class WrappingLabel : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool breaksWords() const { return wordWrap() && textFormat() == Qt::PlainText; }
  int horizontalPadding() const;
  int verticalPadding() const;
};
