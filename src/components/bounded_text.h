#pragma once

#include <QPointer>
#include <QScrollArea>

class QLabel;

// A word-wrapped label in a scroll area that is as tall as the label's text, up to a limit: a
// longer text scrolls inside it (dragged or by the wheel) instead of pushing what follows it off
// the screen. The label keeps its name, text and look; the area itself draws nothing.
class BoundedText : public QScrollArea {
  Q_OBJECT
 public:
  BoundedText(QLabel* label, QWidget* parent = nullptr);

  QLabel* label() const { return label_; }
  // The tallest the area grows; a text needing more scrolls.
  void setMaximumTextHeight(int height);
  int maximumTextHeight() const { return maximumTextHeight_; }
  // Whether the text is taller than the area shows.
  bool scrolls() const;
  // After a change of the label's text: the area's height and the label's follow it.
  void refit();

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  int textHeight(int width) const;
  void fitLabel();

  QLabel* label_;
  int maximumTextHeight_ = QWIDGETSIZE_MAX;
};
