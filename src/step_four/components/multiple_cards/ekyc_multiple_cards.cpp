/*
 * Shows the offered cards as a column of tappable items, with one marked as chosen. The
 * constructor builds the items, finds the earlier choice in the step-four request and draws the
 * marks; the picture addresses follow on the next turn of the event loop. A tap runs select(),
 * which moves the mark and reports the card, leaving it to the callback to store the choice.
 * Items, marks and pictures sit in lists that run parallel to the cards.
 */
#include "step_four/components/multiple_cards/ekyc_multiple_cards.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "apis/api_helper.h"
#include "components/ekyc_medium_text.h"
#include "platform/base/assets.h"
#include "platform/base/shown_text.h"
#include "platform/state_registry.h"
#include "step_four/components/card_body/ekyc_card_body.h"
#include "step_four/components/network_image/ekyc_network_image.h"
#include "step_four/components/single_card/ekyc_single_card.h"
#include "step_four/ekyc_step_four_notifier.h"

namespace {

// One card of the list: the whole item takes the tap, except its gift banner.
class CardItem : public EKycLaidOutButton {
 public:
  using EKycLaidOutButton::EKycLaidOutButton;

 protected:
  // Draws nothing, because the child widgets make up the whole look of the item. The text set on
  // it below is therefore never painted by the item itself.
  void paintEvent(QPaintEvent*) override {}
};

}  // namespace

EKycMultipleCards::EKycMultipleCards(const QList<EKycCardModel>& cards, OnCardSelected onCardSelected,
                                     std::function<void()> onGiftTap, QWidget* parent)
    : QWidget(parent), cards_(cards), onCardSelected_(std::move(onCardSelected)) {
  setObjectName(QStringLiteral("multiple_cards"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  for (int position = 0; position < cards_.size(); ++position) {
    const EKycCardModel& card = cards_.at(position);
    auto* item = new CardItem(this);
    item->setObjectName(QStringLiteral("multiple_cards_item_") + QString::number(position));
    item->setText(ShownText::cut(card.cardName));
    auto* itemColumn = new QVBoxLayout(item);
    itemColumn->setContentsMargins(0, 0, 0, 16);
    itemColumn->setSpacing(16);

    auto* head = new QHBoxLayout();
    // A name that wraps ends where the panel below it ends.
    head->setContentsMargins(16, 0, 16, 0);
    head->setSpacing(8);
    auto* mark = new QLabel(item);
    mark->setScaledContents(true);
    mark->setFixedSize(14, 14);
    auto* name = new EKycMediumText(card.cardName, item);
    head->addWidget(mark);
    head->addWidget(name, 1);
    itemColumn->addLayout(head);

    auto* panel = new EKycCardDashedPanel(item);
    // The cast is unchecked: it relies on the panel having a QVBoxLayout, so a change of the
    // panel's layout type must be matched here.
    auto* inside = static_cast<QVBoxLayout*>(panel->layout());
    // Starts without an address and so stays blank until loadBaseUrl() runs. Height 0 lets the
    // height follow the picture's proportions.
    auto* picture = new EKycNetworkImage(QString(), EKycSingleCard::kPictureWidth, 0, 10, panel);
    inside->addWidget(picture, 0, Qt::AlignHCenter);
    inside->addSpacing(32);
    inside->addWidget(new EKycCardGiftBanner(card, onGiftTap, panel));
    inside->addSpacing(32);
    inside->addWidget(new EKycCardDescriptions(card.ekycCard.descriptionNew, panel));
    auto* inset = new QVBoxLayout();
    inset->setContentsMargins(16, 0, 16, 0);
    inset->addWidget(panel);
    itemColumn->addLayout(inset);

    // Only the banner takes taps of its own; the rest of the item is the item's.
    for (QWidget* part : {static_cast<QWidget*>(mark), static_cast<QWidget*>(name), static_cast<QWidget*>(picture)})
      part->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Captures the position by value, since the loop variable is gone by the time of a tap.
    connect(item, &QAbstractButton::clicked, this, [this, position] { select(position); });
    column->addWidget(item);
    // The three lists must grow together, once per card: the other methods use one position for
    // the cards, marks and pictures alike.
    items_.append(item);
    marks_.append(mark);
    pictures_.append(picture);
  }

  // With no card of the stored type, selectedIndex_ stays -1 and no item starts out marked.
  const QString chosen = lookupState<EKycStepFourNotifier>().fourPointTwoRequestModel().cardRegister;
  for (int position = 0; position < cards_.size(); ++position)
    if (cards_.at(position).cardType == chosen) {
      selectedIndex_ = cards_.at(position).index;
      break;
    }
  showMarks();
  // Runs once control is back in the event loop, after the constructor has finished. With this
  // widget as the context, the call is dropped if the list is destroyed first.
  QTimer::singleShot(0, this, &EKycMultipleCards::loadBaseUrl);
}

void EKycMultipleCards::loadBaseUrl() {
  const ApiHelper api;
  baseUrl_ = api.getUrl();
  isBaseUrlLoaded_ = true;
  // The file name stays one query value.
  for (int position = 0; position < cards_.size(); ++position)
    pictures_.at(position)->setUrl(api.cardImageUrl(cards_.at(position).cardImage));
}

// `position` is the place in this list, while card.index is the number the card carries from the
// offered list; the two need not agree. If the cards here carried the indexes 2 and 5, a tap on
// the second would arrive as position 1, store 5 and report 5.
void EKycMultipleCards::select(int position) {
  // A local copy, and the callback comes last: it may lead the screen to re-create this list, so
  // no member is read after it.
  const EKycCardModel card = cards_.at(position);
  selectedIndex_ = card.index;
  showMarks();
  if (onCardSelected_) onCardSelected_(card, card.index);
}

// Compares the cards' own indexes, not positions, so two cards with the same index would both
// appear marked.
void EKycMultipleCards::showMarks() {
  for (int position = 0; position < cards_.size(); ++position) {
    const bool on = cards_.at(position).index == selectedIndex_;
    marks_.at(position)->setPixmap(QPixmap(Assets::resourcePath(on ? QStringLiteral("assets/images/ic_radio_active.png")
                                                                     : QStringLiteral("assets/images/ic_radio.png"))));
  }
}
