#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QTimer>
#include <functional>

// The primary button: brand-coloured while enabled, translucent grey otherwise; a spinner
// takes the place of the title while busy. It always takes a press (so a tap on a busy or
// disabled button is swallowed, not passed to what lies below) but acts only when enabled
// and not busy.
class EKycButtonAction : public QAbstractButton {
  Q_OBJECT
 public:
  EKycButtonAction(const QString& title, bool isEnabled, bool isLoading, std::function<void()> onPressed,
                   QWidget* parent = nullptr);

  void setTitle(const QString& title);
  void setEnabledFlag(bool isEnabled);
  void setLoading(bool isLoading);
  void setOnPressed(std::function<void()> onPressed) { onPressed_ = std::move(onPressed); }

  QString title() const { return text(); }
  bool isEnabledFlag() const { return isEnabled_; }
  bool isLoading() const { return isLoading_; }
  bool isSpinnerShown() const { return isLoading_; }
  QColor fillColor() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  static constexpr int kSpinnerSize = 22;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void onClicked();
  void updateSpinnerTimer();

  bool isEnabled_;
  bool isLoading_;
  std::function<void()> onPressed_;
  QTimer spinnerTimer_;
  int spinnerAngle_ = 0;
  // Read when built or rebuilt, not at every frame of the spinner.
  QColor brand_;
};
