#pragma once

#include <QAbstractButton>
#include <QPixmap>
#include <QSizeF>
#include <QString>

class QLabel;
class ProgressIndicator;

// Small pieces the step-three screens share.
namespace StepThree {

// Shown where a screen's camera would be when the device lists no camera at the index the
// screen uses.
inline const QString kNoCameraText = QStringLiteral("Lỗi, không tìm thấy camera");

// The label of kNoCameraText: white on a dark chip, so that it reads on the black area, the
// light page and the face frame's light oval alike. Place it with placeInMiddle.
QLabel* noCameraLabel(const QString& objectName, int fontSize, QWidget* parent);

// `label` at its own size (wrapped to `area`'s width at most) in the middle of `area`.
void placeInMiddle(QLabel* label, const QRect& area);

// A page whose content scrolls without a bar that narrows it; returns the content widget.
QWidget* scrollingContent(QWidget* page);

// The logical size of the screen the widget is shown on: its top-level window, else the phone window.
QSizeF screenSize(const QWidget* widget);

// A packaged picture (asset key), drawn at twice its logical size, as a pixmap of that logical size.
QPixmap picture(const QString& assetKey);

// A flat button showing `assetKey` at `iconSize`, centred in a touch area of `touchSize`.
QAbstractButton* iconButton(const QString& assetKey, QSize iconSize, QSize touchSize, const QString& objectName,
                            QWidget* parent);

// A piece of rich text in one of the module's families: its face and weight (at least `weight`).
QString richSpan(const QString& family, const QString& text, int weight = 0);

// The way back to an earlier named screen: pop back to it when the routing history holds it,
// otherwise (the flow was entered later) it replaces the current page.
void returnTo(QWidget* context, const QString& route);

}  // namespace StepThree

// The capture control of the card screens: the capture icon, or a turning arc of the same size
// while busy. A press always reaches its action (the screen decides what a busy press does).
class StepThreeCaptureControl : public QAbstractButton {
  Q_OBJECT
 public:
  StepThreeCaptureControl(const QString& iconKey, int size, QWidget* parent = nullptr);

  void setBusy(bool busy);
  bool isBusy() const { return busy_; }

  QSize sizeHint() const override { return QSize(size_, size_); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap icon_;
  int size_;
  bool busy_ = false;
  ProgressIndicator* spinner_;
};
