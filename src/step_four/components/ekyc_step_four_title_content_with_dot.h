#pragma once

#include <QString>
#include <QWidget>

class QLabel;

// A row "• title (*)  content": the bullet unless hidden, the title, the red required mark,
// then the content in bold; parts aligned at their tops. The title keeps to its line; the
// content takes the rest of the row and wraps within it.
class EKycStepFourTitleContentWithDot : public QWidget {
  Q_OBJECT
 public:
  EKycStepFourTitleContentWithDot(const QString& title, const QString& content, bool isRequired = false,
                                  bool hideDot = false, QWidget* parent = nullptr);

  QString title() const;
  QString content() const;
  void setContent(const QString& content);
  bool isRequired() const { return required_ != nullptr; }
  bool isDotShown() const { return dot_ != nullptr; }
  QLabel* titleLabel() const { return title_; }
  QLabel* contentLabel() const { return content_; }

  static constexpr int kGap = 6;

 private:
  QLabel* dot_ = nullptr;
  QLabel* title_;
  QLabel* required_ = nullptr;
  QLabel* content_;
};
