#pragma once

#include <QPixmap>
#include <QWidget>

class QVBoxLayout;
struct FeeDetailModel;

// The fee schedule of special account numbers by length, over step two on a black veil.
// Opened as an unnamed page: it never enters the routing history, and closing it removes
// only this page.
class FeeDetailModal : public QWidget {
  Q_OBJECT
 public:
  explicit FeeDetailModal(QWidget* parent = nullptr);

  // Pushes a new fee page above the page of `context`, showing that page dimmed beneath.
  static FeeDetailModal* open(QWidget* context);

  // Removes this page from its page stack (and nothing else).
  void close();

  static constexpr int kHeaderHeight = 46;
  static constexpr int kRowHeight = 73;
  static constexpr qreal kRadius = 16;
  static constexpr int kSideMargin = 18;
  static constexpr QRgb kEvenRowFill = 0xFFF3F4F5;
  static constexpr QRgb kVeil = 0xD9000000;  // black at 85 %

  // Background of the schedule row with that number: white when odd, light grey when even.
  static QColor rowColor(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QWidget* makeSchedule();
  QWidget* makeRow(const FeeDetailModel& model);

  QPixmap backdrop_;
  QWidget* content_ = nullptr;
};
