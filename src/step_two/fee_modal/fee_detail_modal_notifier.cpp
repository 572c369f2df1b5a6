/*
 * Supplies the fixed rows that the fee page draws in list order.
 */
#include "step_two/fee_modal/fee_detail_modal_notifier.h"

void FeeDetailModalNotifier::initLstFeeDetailModel() {
  // Assigning replaces the old rows, so reopening adds no duplicates. The leading number picks a
  // row's background and object name.
  lstFeeDetailModel_ = {
      {1, QString(), QStringLiteral("7-9 ký tự"), QStringLiteral("12-300 triệu"), QString(),
       QStringLiteral("Miễn phí số ngày sinh\n12121996\n2828282\n666555666")},
      {2, QString(), QStringLiteral("10- 12 ký tự"), QStringLiteral("0-180 triệu"), QString(),
       QStringLiteral("Miễn phí số điện thoại\n0908080866\n28282828282\n996666666688")},
      {3, QString(), QStringLiteral("13-15 ký tự"), QStringLiteral("0-120 triệu"), QString(),
       QStringLiteral("3333888333888\n66668888666888\n999999123456789")},
      {4, QString(), QStringLiteral("3- 6 ký tự"), QStringLiteral("50-300 tr"), QString(),
       QStringLiteral("668, 7779, 88688")},
  };
}
