#pragma once

#include <QColor>
#include <QLineEdit>
#include <QWidget>

// The grey rounded input box of the text fields: a frameless line edit inside a painted
// frame whose border colour the owning field decides.
class EKycInputBox : public QWidget {
  Q_OBJECT
 public:
  explicit EKycInputBox(QWidget* parent = nullptr);

  QLineEdit* lineEdit() const { return edit_; }
  void setBorderColor(const QColor& color);
  QColor borderColor() const { return border_; }

  static constexpr int kHeight = 48;
  static constexpr qreal kRadius = 4;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QLineEdit* edit_;
  QColor border_ = Qt::white;
};

// Keyboard kind of a field, as the input method hints of its line edit.
namespace EKycKeyboard {
inline constexpr Qt::InputMethodHints kText = Qt::ImhNone;
inline constexpr Qt::InputMethodHints kNumber = Qt::ImhDigitsOnly;
inline constexpr Qt::InputMethodHints kPhone = Qt::ImhDialableCharactersOnly;
inline constexpr Qt::InputMethodHints kEmail = Qt::ImhEmailCharactersOnly;
}  // namespace EKycKeyboard
