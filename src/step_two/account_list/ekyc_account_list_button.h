#pragma once

#include <QAbstractButton>
#include <functional>

class ProgressIndicator;

// The "Chọn" button of a special number: host colour while enabled, translucent grey while
// another selection is under way, a small progress indicator while its own is.
class EKycAccountListButton : public QAbstractButton {
  Q_OBJECT
 public:
  EKycAccountListButton(const QString& title, bool isEnabled, bool isLoading, std::function<void()> onPressed,
                        QWidget* parent = nullptr);

  void setState(bool isEnabled, bool isLoading);

  QString title() const { return text(); }
  bool isEnabledFlag() const { return isEnabled_; }
  bool isLoading() const { return isLoading_; }
  QColor fillColor() const;

  QSize sizeHint() const override { return QSize(73, 32); }

  static constexpr qreal kRadius = 12;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool isEnabled_;
  bool isLoading_;
  std::function<void()> onPressed_;
  ProgressIndicator* progress_;
};
