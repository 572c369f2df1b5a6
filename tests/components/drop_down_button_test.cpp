/*
 * Drives the drop-down by mouse, by keyboard and through its setters. A pick travels from the
 * inner combo box to the callback as the entry's id, and the shown title changes only when the
 * owner sets a new index.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QtTest/QTest>

#include "component_test_util.h"
#include "components/ekyc_drop_down_button.h"

using namespace component_test;

namespace {

// The ids differ from the positions 0, 1 and 2, so a callback passing an index instead of an id
// would be noticed.
QList<EKycDropDownButtonModel> purposes() {
  return {{11, QStringLiteral("Tiết kiệm"), QStringLiteral("SAVING")},
          {22, QStringLiteral("Thanh toán"), QStringLiteral("PAYMENT")},
          {33, QStringLiteral("Đầu tư"), QStringLiteral("INVEST")}};
}

struct DropDownScreen {
  Screen screen;
  EKycDropDownButton* dropDown;
  QList<std::optional<int>> picked;

  explicit DropDownScreen(int selectedIndex) {
    // The callback captures this, so a DropDownScreen must stay where it was built and not be
    // copied.
    dropDown = screen.add(new EKycDropDownButton(purposes(), selectedIndex,
                                                 [this](std::optional<int> id) { picked << id; }));
    screen.finishLayout();
  }
};

TEST(DropDownButton, ShowsTheSelectedIndexAndReportsThePickedId) {
  DropDownScreen s(2);
  EXPECT_EQ(s.dropDown->shownTitle(), QStringLiteral("Đầu tư"));

  // Pick the first entry from the open list with the mouse.
  QComboBox* combo = s.dropDown->comboBox();
  combo->showPopup();
  QAbstractItemView* view = combo->view();
  // The open list is a window of its own; clicking before it is exposed could miss the entry.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
  const QRect first = view->visualRect(view->model()->index(0, 0));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, first.center());
  QApplication::processEvents();
  ASSERT_EQ(s.picked.size(), 1);
  EXPECT_EQ(s.picked.first(), std::optional<int>(11)) << "the id, not the index";
  EXPECT_EQ(s.dropDown->shownTitle(), QStringLiteral("Đầu tư")) << "the screen decides what is shown";

  s.dropDown->setSelectedIndex(0);
  EXPECT_EQ(s.dropDown->shownTitle(), QStringLiteral("Tiết kiệm"));
}

TEST(DropDownButton, KeyboardPickReportsIdToo) {
  DropDownScreen s(0);
  s.dropDown->comboBox()->setFocus();
  QTest::keyClick(s.dropDown->comboBox(), Qt::Key_Down);
  ASSERT_EQ(s.picked.size(), 1);
  // Key_Down moves from index 0 to index 1, whose id is 22.
  EXPECT_EQ(s.picked.first(), std::optional<int>(22));
}

TEST(DropDownButton, ListLinesAndRebuild) {
  DropDownScreen s(1);
  EXPECT_EQ(s.dropDown->comboBox()->view()->minimumWidth(), 375 - 82);
  EXPECT_EQ(s.dropDown->comboBox()->count(), 3);
  // Replaces entries and selection together, so the old index 1 is never applied to a list of one.
  s.dropDown->setItems({{7, QStringLiteral("Khác"), QStringLiteral("OTHER")}}, 0);
  EXPECT_EQ(s.dropDown->comboBox()->count(), 1);
  EXPECT_EQ(s.dropDown->shownTitle(), QStringLiteral("Khác"));
  // An index outside the list shows nothing instead of failing.
  s.dropDown->setSelectedIndex(5);
  EXPECT_EQ(s.dropDown->shownTitle(), QString());
}

}  // namespace
