#pragma once

#include <QList>

#include "platform/change_notifier.h"
#include "step_two/fee_modal/fee_detail_model.h"

// Shared state of the fee page: the fixed fee schedule, rebuilt each time the page opens.
class FeeDetailModalNotifier : public ChangeNotifier {
  Q_OBJECT
 public:
  using ChangeNotifier::ChangeNotifier;

  const QList<FeeDetailModel>& lstFeeDetailModel() const { return lstFeeDetailModel_; }
  // Replaces the list by the four rows of the schedule; nothing listens, so no notification.
  void initLstFeeDetailModel();

 private:
  QList<FeeDetailModel> lstFeeDetailModel_;
};
