#pragma once

#include <QAbstractButton>
#include <QWidget>
#include <functional>

#include "step_four/components/ekyc_card_model.h"

// Parts of a card offer shared by the single card and the list of cards.

// A tappable part drawn by the widgets of its layout: as wide as its row allows and as tall as
// its wrapped texts need at that width (a button would not grow past the height of its hint).
class EKycLaidOutButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit EKycLaidOutButton(QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
};

// The gift banner: the gift icon and the card's gift text, green and underlined. A tap stores
// the card's gift link in the step-four state, then runs `onGiftTap` (the screen opens it).
class EKycCardGiftBanner : public EKycLaidOutButton {
  Q_OBJECT
 public:
  EKycCardGiftBanner(const EKycCardModel& card, std::function<void()> onGiftTap, QWidget* parent = nullptr);

  // The gift icon: the production endpoint's banner picture, in every environment.
  static QString giftIconUrl();

  static constexpr int kIconSize = 24;
  static constexpr QRgb kGreen = 0xFF1E8E3E;
  static constexpr QRgb kFill = 0x1F2E9E4F;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString linkGift_;
  std::function<void()> onGiftTap_;
};

// The description blocks of a card: for each block an icon and its title, then its lines
// with bullets.
class EKycCardDescriptions : public QWidget {
  Q_OBJECT
 public:
  explicit EKycCardDescriptions(const QList<DescriptionNew>& blocks, QWidget* parent = nullptr);
};

// The panel under card content: a dashed grey rounded border, 2 away from a translucent light
// grey rounded fill, 16 of inner margin.
class EKycCardDashedPanel : public QWidget {
  Q_OBJECT
 public:
  explicit EKycCardDashedPanel(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};
