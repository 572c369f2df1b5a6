#pragma once

#include <QList>
#include <QWidget>
#include <functional>

#include "step_four/components/ekyc_card_model.h"

class EKycNetworkImage;

// The one offered card, without a choice: picture, name, gift banner and description panel
// (gift and descriptions of the first card of `cards`). Keeps nothing of its own.
class EKycSingleCard : public QWidget {
  Q_OBJECT
 public:
  EKycSingleCard(const QString& cardName, const QString& imageUrl, const QList<EKycCardModel>& cards,
                 std::function<void()> onGiftTap, QWidget* parent = nullptr);

  EKycNetworkImage* picture() const { return picture_; }

  static constexpr int kPictureWidth = 158;

 private:
  EKycNetworkImage* picture_;
};
