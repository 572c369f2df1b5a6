#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "components/ekyc_input_box.h"

class QLabel;
class QLineEdit;
class QSpacerItem;
class EKycMediumText;
class LimitedInput;

// The titled text field: title, grey input box, then the error line (red) or the subtitle.
// Any edit clears the shown error before the callback hears of the new text. `maxLength`
// bounds what the person types; a text given to the field is kept whole (LimitedInput).
class EKycEditText : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    std::optional<QString> title = std::nullopt;
    std::optional<QString> hintText = std::nullopt;
    std::optional<QString> errorText = std::nullopt;
    std::optional<QString> subTitle = std::nullopt;
    int maxLength = 200;
    bool enabled = true;
    std::optional<Qt::InputMethodHints> currentTextInputType = std::nullopt;
    std::function<void(const QString&)> callback = nullptr;
    std::function<void()> onEditTextLostFocus = nullptr;
  };

  // `key` names the input box (its objectName), so that tests and tools find it.
  EKycEditText(const QString& key, const QString& text, Options options, QWidget* parent = nullptr);

  // Setters for screens that update the field in place; none of them moves the focus or
  // calls the callback.
  // The text whole, whatever its length: the limit bounds only what the person adds.
  void setText(const QString& text);
  void setErrorText(const std::optional<QString>& errorText);
  void setTitle(const std::optional<QString>& title);
  void setHintText(const std::optional<QString>& hintText);
  void setSubTitle(const std::optional<QString>& subTitle);
  void setMaxLength(int maxLength);
  void setEnabledFlag(bool enabled);
  void setCallback(std::function<void(const QString&)> callback) { options_.callback = std::move(callback); }
  void setOnEditTextLostFocus(std::function<void()> action) { options_.onEditTextLostFocus = std::move(action); }

  // The text given, or as the person edited it.
  QString text() const;
  std::optional<QString> shownError() const { return shownError_; }
  bool isErrorShown() const;
  QColor borderColor() const { return box_->borderColor(); }
  QLineEdit* input() const { return box_->lineEdit(); }
  EKycInputBox* inputBox() const { return box_; }
  EKycMediumText* titleWidget() const { return title_; }
  // The line under the box: the error, else the subtitle; hidden when neither.
  QLabel* messageWidget() const { return message_; }

  static constexpr int kGap = 8;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void onEdited(const QString& text);
  void refresh();

  Options options_;
  std::optional<QString> shownError_;
  EKycMediumText* title_;
  QSpacerItem* titleGap_;
  EKycInputBox* box_;
  LimitedInput* limit_;
  QLabel* message_;
};
