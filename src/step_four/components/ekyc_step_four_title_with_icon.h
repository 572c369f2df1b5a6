/*
 * Provides a title row with a leading icon, and variants that differ in the icon they fix. The
 * base class does the layout and holds the labels; the variants merely pass an asset key and the
 * texts to its constructor, so a change to the base reaches them all.
 */
#pragma once

#include <QString>
#include <QWidget>

class QLabel;

// A title row led by a small picture; the text is not wrapped.
class EKycStepFourTitleWithIcon : public QWidget {
  Q_OBJECT
 public:
  // `iconKey` is an asset path such as "assets/images/ic_home.png", resolved to a resource when
  // the row is built.
  EKycStepFourTitleWithIcon(const QString& iconKey, const QString& title, const QString& suffix = QString(),
                            QWidget* parent = nullptr);

  QString title() const;
  QString suffix() const;
  const QString& iconKey() const { return iconKey_; }

  static constexpr int kIconSize = 16;

 private:
  // Kept as passed in, so iconKey() tells which picture was asked for, not whether it could be
  // loaded.
  QString iconKey_;
  QLabel* title_;
  // Null when the row was built without a suffix.
  QLabel* suffix_ = nullptr;
};

// Passes an empty suffix, so the row is just icon and title.
class EKycStepFourTitleWithPointer : public EKycStepFourTitleWithIcon {
  Q_OBJECT
 public:
  explicit EKycStepFourTitleWithPointer(const QString& title, QWidget* parent = nullptr)
      : EKycStepFourTitleWithIcon(QStringLiteral("assets/images/ic_point.png"), title, QString(), parent) {}
};

class EKycStepFourTitleWithCard : public EKycStepFourTitleWithIcon {
  Q_OBJECT
 public:
  explicit EKycStepFourTitleWithCard(const QString& title, QWidget* parent = nullptr)
      : EKycStepFourTitleWithIcon(QStringLiteral("assets/images/ic_credit_card.png"), title, QString(), parent) {}
};

class EKycStepFourTitleWithPerson : public EKycStepFourTitleWithIcon {
  Q_OBJECT
 public:
  explicit EKycStepFourTitleWithPerson(const QString& title, QWidget* parent = nullptr)
      : EKycStepFourTitleWithIcon(QStringLiteral("assets/images/ic_person.png"), title, QString(), parent) {}
};

// The title, then the suffix in italics right after it.
class EKycStepFourTitleWithHouse : public EKycStepFourTitleWithIcon {
  Q_OBJECT
 public:
  EKycStepFourTitleWithHouse(const QString& title, const QString& suffix, QWidget* parent = nullptr)
      : EKycStepFourTitleWithIcon(QStringLiteral("assets/images/ic_home.png"), title, suffix, parent) {}
};
