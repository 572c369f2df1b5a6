#pragma once

#include <QWidget>

// The static panel that describes the digital-banking service package.
class DetailSaldrinVEXA : public QWidget {
  Q_OBJECT
 public:
  explicit DetailSaldrinVEXA(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};
