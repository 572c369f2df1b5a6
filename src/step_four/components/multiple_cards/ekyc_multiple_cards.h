#pragma once

#include <QAbstractButton>
#include <QList>
#include <QWidget>
#include <functional>

#include "step_four/components/ekyc_card_model.h"

class EKycNetworkImage;
class QLabel;

// Two or more offered cards as a radio list. The pick is found again at start from the
// request's card choice (the first card of that type), since the screen re-creates the list
// at every rebuild; a tap on a card marks it and reports it, a tap on its gift banner only
// opens the gift.
class EKycMultipleCards : public QWidget {
  Q_OBJECT
 public:
  using OnCardSelected = std::function<void(const EKycCardModel& card, int index)>;

  EKycMultipleCards(const QList<EKycCardModel>& cards, OnCardSelected onCardSelected, std::function<void()> onGiftTap,
                    QWidget* parent = nullptr);

  int selectedIndex() const { return selectedIndex_; }
  bool isBaseUrlLoaded() const { return isBaseUrlLoaded_; }
  // The tappable item of the card at `position` ("multiple_cards_item_<position>").
  QAbstractButton* item(int position) const { return items_.value(position); }

 private:
  void loadBaseUrl();
  void select(int position);
  void showMarks();

  QList<EKycCardModel> cards_;
  OnCardSelected onCardSelected_;
  QString baseUrl_;
  bool isBaseUrlLoaded_ = false;
  int selectedIndex_ = -1;
  QList<QAbstractButton*> items_;
  QList<QLabel*> marks_;
  QList<EKycNetworkImage*> pictures_;
};
