/*
 * Declares a phone entry that a screen configures through one struct and then updates in place.
 * The current text lives in the line edit and the error in fields_, so the getters read from
 * different places.
 */
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

#include "components/ekyc_input_box.h"

class LimitedInput;

class QLabel;
class QLineEdit;
class EKycMediumText;

// The ten-digit phone field of step one with its remaining-digits counter.
class EKycEditTextPhoneNumber : public QWidget {
  Q_OBJECT
 public:
  struct Fields {
    std::function<void(const QString&)> callback = nullptr;
    // Empty means no error: the line is hidden and the border stays white.
    QString errorText = QString();
    QString key = QString();  // objectName of the input box
    std::function<void()> onLostFocus = nullptr;
    // The starting text only; edits are not written back here, so read text() for the current one.
    QString text = QString();
  };

  explicit EKycEditTextPhoneNumber(Fields fields, QWidget* parent = nullptr);

  // Updates in place; neither moves the focus nor calls the callback.
  void setText(const QString& text);
  void setErrorText(const QString& errorText);
  void setCallback(std::function<void(const QString&)> callback) { fields_.callback = std::move(callback); }
  void setOnLostFocus(std::function<void()> action) { fields_.onLostFocus = std::move(action); }

  QString text() const;
  QString errorText() const { return fields_.errorText; }
  QString counterText() const;
  QColor borderColor() const { return box_->borderColor(); }
  QLineEdit* input() const { return box_->lineEdit(); }
  EKycInputBox* inputBox() const { return box_; }
  QLabel* errorWidget() const { return error_; }
  QLabel* counterWidget() const { return counter_; }

  static QString counterFor(const QString& text);

  // Serves as the typing limit and as the start of the countdown. The "10" in the counter's
  // wording is written separately and has to change with it.
  static constexpr int kMaxLength = 10;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void onEdited(const QString& text);
  void refresh();

  Fields fields_;
  EKycMediumText* title_;
  EKycInputBox* box_;
  // Null until the constructor body creates it, after the line edit has its starting text.
  LimitedInput* limit_ = nullptr;
  QLabel* error_;
  QLabel* counter_;
};
