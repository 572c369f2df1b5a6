// The searchable pick list and the address and branch choosers that open it.
#include <gtest/gtest.h>

#include "support/event_pump.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QtTest/QTest>

#include "helpers/navigator_helper.h"
#include "platform/navigator.h"
#include "step_four/components/choose_address/chooser_parts.h"
#include "step_four/components/choose_address/ekyc_choose_address.h"
#include "step_four/components/choose_address/ekyc_choose_address_loading.h"
#include "step_four/components/choose_address/ekyc_choose_branch.h"
#include "step_four/components/searchable_list/ekyc_searchable_list.h"
#include "support/qt_printers.h"
#include "support/screenshot.h"
#include "support/ui_driver.h"

namespace {

using Item = EKycSearchableListModel;

// Drives the searchable pick list and the address and branch choosers as real widgets on a
// navigator, and checks what they show and what they report. The filter is tested first as a plain
// function; after that a fixture opens lists over a home page and collects their results. A second
// fixture builds on it: a chooser placed on the home page opens a list, a helper picks from
// whichever list is the current page, and the chooser's callbacks write into a shared record.
// Opening and closing pages needs the event loop to settle before the current page or the record
// is read.
QList<Item> cities() {
  return {{QStringLiteral("01"), QStringLiteral("Thành phố Hà Nội")},
          {QStringLiteral("35"), QStringLiteral("Tỉnh Hà Nam")},
          {QStringLiteral("79"), QStringLiteral("Thành phố Hồ Chí Minh")},
          {QStringLiteral("48"), QStringLiteral("Thành phố Đà Nẵng")},
          {QStringLiteral("31"), QStringLiteral("Thành phố Hải Phòng")},
          {QStringLiteral("10"), QStringLiteral("Tỉnh Lào Cai")}};
}

// Keeps the order of the items, so comparing two results also checks their order.
QStringList names(const QList<Item>& items) {
  QStringList out;
  for (const Item& i : items) out << i.name();
  return out;
}

// A query matches a name either with its marks or with all marks removed, ignoring case, and it
// also matches inside the code. An empty query returns the full list.
TEST(PickListFilter, AccentsCaseAndCodes) {
  const QString hn = QStringLiteral("Thành phố Hà Nội");
  // "D" finds Đà Nẵng because đ counts as d once marks are removed. "1" finds the codes 01, 31 and
  // 10, and the matches stay in the order of the list, not sorted by code.
  struct Case {
    QString query;
    QStringList found;
  } cases[] = {
      {QString(), names(cities())},
      {QStringLiteral("ha noi"), {hn}},
      {QStringLiteral("HA NOI"), {hn}},
      {QStringLiteral("Hà Nội"), {hn}},
      {QStringLiteral("HÀ NỘI"), {hn}},
      {QStringLiteral("hà noi"), {}},  // marks on one word only match neither form
      {QStringLiteral("đà"), {QStringLiteral("Thành phố Đà Nẵng")}},
      {QStringLiteral("da nang"), {QStringLiteral("Thành phố Đà Nẵng")}},
      {QStringLiteral("D"), {QStringLiteral("Thành phố Đà Nẵng")}},
      {QStringLiteral(" nam"), {QStringLiteral("Tỉnh Hà Nam")}},  // not trimmed: the blank counts
      {QStringLiteral("nam "), {}},
      {QStringLiteral("1"), {hn, QStringLiteral("Thành phố Hải Phòng"), QStringLiteral("Tỉnh Lào Cai")}},
      {QStringLiteral("Ha\u0300"), {}},  // a separate combining mark is not the precomposed letter
      {QStringLiteral("zzz"), {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(names(EKycSearchableList::filter(cities(), c.query)), c.found) << c.query.toStdString();
  // A name stored with a combining mark is found only by that same form.
  const QList<Item> combining{{QStringLiteral("1"), QStringLiteral("Ha\u0300 Giang")}};
  EXPECT_EQ(EKycSearchableList::filter(combining, QStringLiteral("Hà")).size(), 0);
  EXPECT_EQ(EKycSearchableList::filter(combining, QStringLiteral("ha\u0300")).size(), 1);
}

// One Vietnamese character at a time, as a keyboard would send it.
void typeText(QWidget* w, const QString& text) { UiDriver::typeKeys(w, text); }

// A navigator with one page, as the screens have.
class PickListTest : public ::testing::Test {
 protected:
  // The route history is static and outlives a test, so it is cleared first. The one route added
  // at the end gives the history a known content, against which the tests show that a pick list
  // adds no entry.
  void SetUp() override {
    NavigatorHelper::clearForTests();
    nav = std::make_unique<Navigator>();
    nav->resize(390, 844);
    home = new QWidget;
    nav->push(home);
    nav->show();
    NavigatorHelper::addRoute(QStringLiteral("/step_four_point_one"));
  }
  // The navigator goes first and the event loop runs afterwards, so that work its pages left
  // queued is done before the next test builds its own.
  void TearDown() override {
    nav.reset();
    settle();
    NavigatorHelper::clearForTests();
  }
  // Adds one entry to `results` per callback, with an empty optional for a list closed without a
  // pick. The callback holds `this`, so the list must not outlive the fixture.
  EKycSearchableList* openList(QList<Item> items) {
    EKycSearchableList* page =
        EKycSearchableList::open(home, std::move(items), [this](std::optional<Item> r) { results.push_back(r); });
    settle();
    return page;
  }

  std::unique_ptr<Navigator> nav;
  // The page under the lists; when it is the current page again, the list has closed.
  QWidget* home = nullptr;
  // One entry per answered list, in closing order, so its size also reveals a callback that ran
  // twice or not at all.
  std::vector<std::optional<Item>> results;
};

TEST_F(PickListTest, TypingNarrowsAtOnceAndATapHandsBackTheRowShown) {
  EKycSearchableList* page = openList(cities());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(nav->currentPage(), page);
  // The expected text uses separate combining marks. QString compares code units, so the same
  // words in precomposed letters would not be equal.
  EXPECT_EQ(page->searchField()->placeholderText(), QStringLiteral("Ti\u0300m kiê\u0301m"));
  // Opening the list does not focus the field, which is why the test sets the focus itself before
  // typing.
  EXPECT_FALSE(page->searchField()->hasFocus());
  EXPECT_EQ(page->list()->count(), 6);
  page->searchField()->setFocus();
  // The query carries marks and a blank, so it needs "phố" followed by a word starting with h;
  // "Thành phố Đà Nẵng" drops out although it contains "phố".
  typeText(page->searchField(), QStringLiteral("phố h"));
  EXPECT_EQ(names(page->filteredItems()), (QStringList{"Thành phố Hà Nội", "Thành phố Hồ Chí Minh", "Thành phố Hải Phòng"}));
  EXPECT_EQ(page->list()->count(), 3);
  saveScreenshot(nav.get(), QStringLiteral("step_four_pick_list_filtered"));
  // Row 1 of the narrowed list is Hồ Chí Minh, code 79, while row 1 of the full list is Hà Nam,
  // code 35. The code checked below therefore proves that the tap is resolved against the rows
  // shown.
  const QRect second = page->list()->visualItemRect(page->list()->item(1));
  // The click goes to the viewport because an item view receives its mouse events there, and
  // visualItemRect() uses the viewport's coordinates.
  QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, {}, second.center());
  settle();
  ASSERT_EQ(results.size(), 1u);
  ASSERT_TRUE(results[0].has_value());
  EXPECT_EQ(results[0]->code(), QStringLiteral("79"));
  EXPECT_EQ(nav->currentPage(), home);
  // A pick list is no named page: the history is untouched.
  EXPECT_EQ(NavigatorHelper::routingHistory(), QStringList{"/step_four_point_one"});
}

TEST_F(PickListTest, BackRowAndSystemBackCloseWithoutAResult) {
  EKycSearchableList* page = openList(cities());
  typeText(page->searchField(), QStringLiteral("zzz"));
  EXPECT_EQ(page->list()->count(), 0);
  QTest::mouseClick(page->backRow(), Qt::LeftButton);
  settle();
  openList(cities());
  nav->back();
  settle();
  // Both ways of closing must call back, each with an empty result; the size is asserted first
  // because the next lines index into the vector.
  ASSERT_EQ(results.size(), 2u);
  EXPECT_FALSE(results[0].has_value());
  EXPECT_FALSE(results[1].has_value());
  EXPECT_EQ(nav->currentPage(), home);
  EXPECT_EQ(NavigatorHelper::routingHistory(), QStringList{"/step_four_point_one"});
  // A new list starts again with every item.
  EXPECT_EQ(openList(cities())->filteredItems().size(), 6);
}

// A small catalogue: two provinces with districts, wards and branches.
QList<ProvinceInfos> catalogue() {
  // These helpers take UTF-8 literals and decode them explicitly, so the Vietnamese names arrive
  // as proper letters.
  auto ward = [](const char* code, const char* name) {
    WardsInfos w;
    w.wardCode = QString::fromUtf8(code);
    w.wardName = QString::fromUtf8(name);
    return w;
  };
  auto branch = [](const char* code, const char* name, const char* address) {
    BranchInfos b;
    b.branchCode = QString::fromUtf8(code);
    b.branchName = QString::fromUtf8(name);
    b.branchAddress = QString::fromUtf8(address);
    return b;
  };
  DistrictsInfos baDinh;
  baDinh.districtCode = "001";
  baDinh.districtName = QStringLiteral("Quận Ba Đình");
  baDinh.wardsInfos = {ward("00001", "Phường Phúc Xá"), ward("00025", "Phường Kim Mã")};
  baDinh.branchInfos = {branch("B1", "Chi nhánh Ba Đình", "198 Trần Quang Khải")};
  DistrictsInfos hoanKiem;
  hoanKiem.districtCode = "002";
  hoanKiem.districtName = QStringLiteral("Quận Hoàn Kiếm");
  hoanKiem.wardsInfos = {ward("00037", "Phường Hàng Bạc")};
  hoanKiem.branchInfos = {branch("B2", "Chi nhánh Hoàn Kiếm", "25 Lý Thường Kiệt"),
                          branch("B3", "Phòng giao dịch Hàng Bài", "36 Hàng Bài")};
  // Has neither wards nor branches, which gives the tests a district whose branch list is empty.
  DistrictsInfos socSon;
  socSon.districtCode = "016";
  socSon.districtName = QStringLiteral("Huyện Sóc Sơn");
  ProvinceInfos hanoi;
  hanoi.provinceCode = "01";
  hanoi.provinceName = QStringLiteral("Thành phố Hà Nội");
  hanoi.districtsInfos = {baDinh, hoanKiem, socSon};
  // The province carries its own branch list, here B1, B2, B3 in district order. It is built from
  // the districts' lists, so a branch added to a district must be added above this line to appear
  // in both.
  hanoi.branchInfos = baDinh.branchInfos + hoanKiem.branchInfos;
  // The second province has one district, one ward and one branch, so a list of one entry shows
  // that the chooser moved over to it.
  DistrictsInfos q1;
  q1.districtCode = "760";
  q1.districtName = QStringLiteral("Quận 1");
  q1.wardsInfos = {ward("26740", "Phường Bến Nghé")};
  q1.branchInfos = {branch("B9", "Chi nhánh Sài Gòn", "93 Hàm Nghi")};
  ProvinceInfos hcm;
  hcm.provinceCode = "79";
  hcm.provinceName = QStringLiteral("Thành phố Hồ Chí Minh");
  hcm.districtsInfos = {q1};
  hcm.branchInfos = q1.branchInfos;
  return {hanoi, hcm};
}

class ChooserTest : public PickListTest {
 protected:
  // Picks the item named `name` on the pick list that is open now; "" closes it by its back row.
  void pick(const QString& name) {
    // The cast gives null when the home page is current, so a chooser that opened nothing is
    // noticed here. A failed ASSERT leaves this helper, not the calling test.
    auto* list = qobject_cast<EKycSearchableList*>(nav->currentPage());
    ASSERT_NE(list, nullptr) << "no pick list open";
    // Records the unfiltered items before the list closes, also when nothing is picked. Indexes
    // into `shownLists` therefore count calls of this helper, including those that only close the
    // list.
    shownLists.push_back(names(list->items()));
    if (name.isEmpty()) {
      list->closeWithoutResult();
    } else {
      // The row is looked up among the filtered items because pickRow() counts the rows shown. An
      // unknown name gives -1 and stops at the check below.
      const qsizetype row = names(list->filteredItems()).indexOf(name);
      ASSERT_GE(row, 0) << name.toStdString();
      list->pickRow(static_cast<int>(row));
    }
    settle();
  }
  // The catalogue is a parameter so that a test can also start a chooser without one. An empty
  // code stands for a level not chosen, and the detail text is the same for every caller unless
  // the test replaces it.
  EKycChooseAddress::Inputs addressInputs(QList<ProvinceInfos> provinces, QString p, QString d, QString w) {
    EKycChooseAddress::Inputs in;
    in.provinceInfos = std::move(provinces);
    in.provinceCode = std::move(p);
    in.districtCode = std::move(d);
    in.wardCode = std::move(w);
    in.detailAddress = QStringLiteral("Số 12 Ngõ 45");
    in.onProvinceSelected = [this](const Item& i) { calls << "province " + i.code(); };
    in.onDistrictSelected = [this](const Item& i) { calls << "district " + i.code(); };
    in.onWardSelected = [this](const Item& i) { calls << "ward " + i.code(); };
    in.onDetailAddressChanged = [this](const QString& t) { calls << "detail " + t; };
    in.onDetailAddressFocusLost = [this] { calls << "focus lost"; };
    return in;
  }
  // The branch callback receives the address and name beside the item; joining all three into one
  // entry lets a single comparison check that they belong together.
  EKycChooseBranch::Inputs branchInputs(QString p, QString d, QString b) {
    EKycChooseBranch::Inputs in;
    in.provinceInfos = catalogue();
    in.provinceCode = std::move(p);
    in.districtCode = std::move(d);
    in.branchCode = std::move(b);
    in.onProvinceSelected = [this](const Item& i) { calls << "province " + i.code(); };
    in.onDistrictSelected = [this](const Item& i) { calls << "district " + i.code(); };
    in.onBranchSelected = [this](const Item& i, const QString& address, const QString& name) {
      calls << "branch " + i.code() + " | " + address + " | " + name;
    };
    return in;
  }
  // Gives the chooser the width of the 390-wide page less 16 on both sides, 358. Changing a
  // widget's parent hides it, hence the show(), and the height is then taken from the size hint.
  // The home page owns the chooser from here on, though a test may delete it earlier.
  template <class C>
  C* place(C* chooser) {
    chooser->setParent(home);
    chooser->setGeometry(16, 16, 358, 400);
    chooser->show();
    chooser->resize(358, chooser->sizeHint().height());
    settle();
    return chooser;
  }

  // One text per callback, such as "district 002", in the order they ran. Comparing the whole list
  // also catches calls that should not have happened.
  QStringList calls;
  // The names each opened list offered, one entry per pick() call.
  std::vector<QStringList> shownLists;
};

TEST_F(ChooserTest, AddressPresetFromCodesAndListsFollowIt) {
  auto* c = place(new EKycChooseAddress(addressInputs(catalogue(), "01", "002", "00037")));
  EXPECT_EQ(c->provinceLabel(), QStringLiteral("Thành phố Hà Nội"));
  EXPECT_EQ(c->districtLabel(), QStringLiteral("Quận Hoàn Kiếm"));
  EXPECT_EQ(c->wardLabel(), QStringLiteral("Phường Hàng Bạc"));
  EXPECT_EQ(c->detailField()->text(), QStringLiteral("Số 12 Ngõ 45"));
  // The preset fills the labels but leaves this stored list empty; the dialog opened next still
  // offers the three districts of the province.
  EXPECT_TRUE(c->districtList().isEmpty());
  c->openDistrictDialog();
  pick(QString());
  c->openWardDialog();
  pick(QString());
  EXPECT_EQ(shownLists[0], (QStringList{"Quận Ba Đình", "Quận Hoàn Kiếm", "Huyện Sóc Sơn"}));
  EXPECT_EQ(shownLists[1], QStringList{"Phường Hàng Bạc"});
  EXPECT_TRUE(calls.isEmpty());  // closed without a pick: nothing changes, nobody is told
  EXPECT_EQ(c->wardCode(), QStringLiteral("00037"));
}

TEST_F(ChooserTest, AddressUnsetCodesAndAWardWithoutDistrict) {
  auto* blank = place(new EKycChooseAddress(addressInputs(catalogue(), "", "", "")));
  for (const QString& label : {blank->provinceLabel(), blank->districtLabel(), blank->wardLabel()})
    EXPECT_EQ(label, QStringLiteral("Chọn ..."));
  blank->openDistrictDialog();  // no province yet: an empty list
  pick(QString());
  EXPECT_TRUE(shownLists[0].isEmpty());
  // Ward 00037 exists in the catalogue, but under district 002. With no district given it is not
  // searched for, so its label stays unset.
  auto* wardOnly = place(new EKycChooseAddress(addressInputs(catalogue(), "01", "", "00037")));
  EXPECT_EQ(wardOnly->provinceLabel(), QStringLiteral("Thành phố Hà Nội"));
  EXPECT_EQ(wardOnly->wardLabel(), QStringLiteral("Chọn ..."));
  saveScreenshot(nav.get(), QStringLiteral("step_four_address_chooser"));
}

TEST_F(ChooserTest, PicksResetTheLevelsBelowAndCallBack) {
  auto* c = place(new EKycChooseAddress(addressInputs(catalogue(), "01", "001", "00025")));
  c->openDistrictDialog();
  pick(QStringLiteral("Quận Hoàn Kiếm"));
  EXPECT_EQ(c->provinceLabel(), QStringLiteral("Thành phố Hà Nội"));
  EXPECT_EQ(c->wardLabel(), QStringLiteral("Chọn ..."));
  // District 002 has one ward while 001 had two, so the size shows that the ward list followed the
  // pick.
  EXPECT_EQ(c->wardList().size(), 1);
  c->openWardDialog();
  pick(QStringLiteral("Phường Hàng Bạc"));
  // The same province again: both levels below are unset and the ward list is empty.
  c->openCityDialog();
  pick(QStringLiteral("Thành phố Hà Nội"));
  EXPECT_EQ(c->districtLabel(), QStringLiteral("Chọn ..."));
  EXPECT_EQ(c->wardLabel(), QStringLiteral("Chọn ..."));
  EXPECT_TRUE(c->wardList().isEmpty());
  c->openWardDialog();
  pick(QString());
  EXPECT_TRUE(shownLists.back().isEmpty());
  // Unsetting the lower levels is not reported separately: picking a province gives just the
  // province call, and the list closed without a pick adds nothing. A caller has to clear its own
  // lower codes.
  EXPECT_EQ(calls, (QStringList{"district 002", "ward 00037", "province 01"}));
  // Through a real search on the list, as a person would pick.
  c->openCityDialog();
  auto* list = qobject_cast<EKycSearchableList*>(nav->currentPage());
  ASSERT_NE(list, nullptr);
  // Typing without marks narrows the list to Hồ Chí Minh. Row 0 is then code 79, where row 0 of
  // the full list would have been Hà Nội.
  typeText(list->searchField(), QStringLiteral("ho chi"));
  ASSERT_EQ(list->filteredItems().size(), 1);
  list->pickRow(0);
  settle();
  EXPECT_EQ(calls.last(), QStringLiteral("province 79"));
  EXPECT_EQ(c->provinceLabel(), QStringLiteral("Thành phố Hồ Chí Minh"));
  EXPECT_EQ(NavigatorHelper::routingHistory(), QStringList{"/step_four_point_one"});
}

TEST_F(ChooserTest, DetailFieldLimitFocusAndRedraw) {
  auto* c = place(new EKycChooseAddress(addressInputs(catalogue(), "01", "001", "00025")));
  QLineEdit* field = c->detailField();
  field->setFocus();
  field->clear();
  // One character more than the field accepts: of the 71 typed, 70 remain.
  typeText(field, QString(71, QLatin1Char('a')));
  EXPECT_EQ(field->text().size(), 70);
  // Drops the entries made by clearing and typing, so that the next comparison sees the focus loss
  // alone.
  calls.clear();
  field->clearFocus();
  EXPECT_EQ(calls, QStringList{"focus lost"});
  field->setFocus();
  EXPECT_EQ(calls.size(), 1);  // gaining the focus calls nothing
  typeText(field, QStringLiteral("x"));  // at the limit: refused, no change reported
  EXPECT_EQ(calls.size(), 1);
  // Each redraw sets the field to what the caller holds.
  EKycChooseAddress::Inputs again = addressInputs(catalogue(), "", "", "");
  again.detailAddress = QStringLiteral("93 Hàm Nghi");
  // The codes passed here are empty while the detail text is new. The text is overwritten at once,
  // but empty codes do not undo a selection already shown.
  c->setInputs(again);
  EXPECT_EQ(field->text(), QStringLiteral("93 Hàm Nghi"));
  EXPECT_EQ(c->provinceLabel(), QStringLiteral("Thành phố Hà Nội"));  // the preset stays
}

TEST_F(ChooserTest, ErrorLinesKeepTheColumnsLevel) {
  EKycChooseAddress::Inputs in = addressInputs(catalogue(), "", "", "");
  in.isErrorDistrict = true;
  in.isErrorAddress = true;
  auto* c = place(new EKycChooseAddress(in));
  // Only the district of the two side-by-side columns has an error. The ward's error line is not
  // shown but takes the same height, which keeps both selectors on one level.
  EXPECT_TRUE(c->isErrorShown(c->districtError()));
  EXPECT_FALSE(c->isErrorShown(c->wardError()));
  EXPECT_FALSE(c->isErrorShown(c->provinceError()));
  EXPECT_TRUE(c->isErrorShown(c->addressError()));
  EXPECT_EQ(c->districtSelector()->y(), c->wardSelector()->y());
  EXPECT_EQ(c->districtError()->height(), c->wardError()->height());
  EXPECT_EQ(c->districtError()->text(), QStringLiteral("Vui lòng nhập trường này"));
  // QRect::bottom() is y + height - 1, so one more is subtracted to get the real gap. A selector
  // at y 20 with height 48 has bottom 67; an error line placed right below it, at 68, would give
  // 0.
  EXPECT_EQ(c->districtError()->y() - c->districtSelector()->geometry().bottom() - 1, ChooserParts::kErrorGap);
  saveScreenshot(nav.get(), QStringLiteral("step_four_address_chooser_errors"));
}

TEST_F(ChooserTest, CatalogueArrivingAfterCreationLeavesTheProvinceListEmpty) {
  auto* c = place(new EKycChooseAddress(addressInputs({}, "01", "", "")));
  // The code is the same as before and only the catalogue is new. The province list was taken at
  // creation, so neither the list nor the label changes; a page has to create the chooser once it
  // has the catalogue.
  c->setInputs(addressInputs(catalogue(), "01", "", ""));
  c->openCityDialog();
  pick(QString());
  EXPECT_TRUE(shownLists[0].isEmpty());
  EXPECT_EQ(c->provinceLabel(), QStringLiteral("Chọn ..."));
}

TEST_F(ChooserTest, LoadingPlaceholder) {
  auto* c = place(new EKycChooseAddressLoading);
  const QList<ChooserParts::Selector*> selectors = c->findChildren<ChooserParts::Selector*>();
  ASSERT_EQ(selectors.size(), 3);
  for (ChooserParts::Selector* s : selectors) {
    EXPECT_EQ(s->label(), QStringLiteral("Đang tải ..."));
    // Clicks all three before the event loop settles, so that an opening queued by any of them
    // would show in the check of the current page.
    QTest::mouseClick(s, Qt::LeftButton);
  }
  settle();
  EXPECT_EQ(nav->currentPage(), home);  // taps open nothing
  EXPECT_FALSE(c->detailField()->isEnabled());
  EXPECT_EQ(c->detailField()->placeholderText(), QStringLiteral("Đang tải..."));
}

TEST_F(ChooserTest, BranchByProvinceThenDistrict) {
  auto* c = place(new EKycChooseBranch(branchInputs("", "", "")));
  EXPECT_FALSE(c->addressBlock()->isVisible());
  c->openCityDialog();
  pick(QStringLiteral("Thành phố Hà Nội"));
  c->openBranchDialog();  // right after the province: every branch of the province
  pick(QStringLiteral("Phòng giao dịch Hàng Bài"));
  EXPECT_TRUE(c->addressBlock()->isVisible());
  EXPECT_EQ(c->addressText()->text(), QStringLiteral("36 Hàng Bài"));
  c->openDistrictDialog();
  pick(QStringLiteral("Quận Ba Đình"));
  // A new district drops the chosen branch, and the address block goes with it, so no address is
  // left showing for a branch that is no longer selected.
  EXPECT_EQ(c->branchLabel(), QStringLiteral("Chọn ..."));
  EXPECT_FALSE(c->addressBlock()->isVisible());
  c->openBranchDialog();  // now only that district's branches
  pick(QString());
  c->openDistrictDialog();
  pick(QStringLiteral("Huyện Sóc Sơn"));
  c->openBranchDialog();  // a district without branches
  pick(QString());
  // Six pick() calls were made: 0 the province, 1 its branches, 2 and 4 the districts, 3 and 5 the
  // branches of those districts. The odd entries are therefore the branch lists.
  EXPECT_EQ(shownLists[1], (QStringList{"Chi nhánh Ba Đình", "Chi nhánh Hoàn Kiếm", "Phòng giao dịch Hàng Bài"}));
  EXPECT_EQ(shownLists[3], QStringList{"Chi nhánh Ba Đình"});
  EXPECT_TRUE(shownLists[5].isEmpty());
  // Four entries for six lists, because the two closed without a pick report nothing.
  EXPECT_EQ(calls, (QStringList{"province 01", "branch B3 | 36 Hàng Bài | Phòng giao dịch Hàng Bài", "district 001",
                                "district 016"}));
}

// The page may replace a chooser while its pick list covers it (the card catalogue arrives and
// the delivery part is laid out anew): the pick still reaches the caller through the callbacks
// the list was opened with, and the chooser the page shows by then takes it from the stored
// codes of the next build. A stored code cleared, or changed back by nobody's pick, is no pick.
TEST_F(ChooserTest, APickListClosingAfterItsChooserWasReplacedStillReportsAndTheNewChooserShowsIt) {
  QPointer<EKycChooseAddress> address = place(new EKycChooseAddress(addressInputs(catalogue(), "01", "001", "00025")));
  address->openCityDialog();
  // The open list stays the current page after this, so it cannot belong to the chooser, and its
  // callback must not touch the deleted object.
  delete address;
  auto* newAddress = place(new EKycChooseAddress(addressInputs(catalogue(), "01", "001", "00025")));
  // Answers the list opened by the deleted chooser. The new one is not told directly and keeps
  // showing Hà Nội until its inputs are set again.
  pick(QStringLiteral("Thành phố Hồ Chí Minh"));
  EXPECT_EQ(calls, QStringList{"province 79"});
  // The stored province goes from 01 to 79, which the new chooser takes as a pick made elsewhere:
  // it shows the province and unsets the district and ward it had preset.
  newAddress->setInputs(addressInputs(catalogue(), "79", "", ""));
  EXPECT_EQ(newAddress->provinceLabel(), QStringLiteral("Thành phố Hồ Chí Minh"));
  EXPECT_EQ(newAddress->districtLabel(), QStringLiteral("Chọn ..."));
  EXPECT_EQ(newAddress->wardLabel(), QStringLiteral("Chọn ..."));
  newAddress->openDistrictDialog();
  pick(QStringLiteral("Quận 1"));
  // The one ward of Quận 1 shows that the lists follow the province taken from the inputs, not
  // just the labels.
  EXPECT_EQ(newAddress->wardList().size(), 1);

  calls.clear();
  QPointer<EKycChooseBranch> branch = place(new EKycChooseBranch(branchInputs("01", "001", "B1")));
  branch->openCityDialog();
  pick(QStringLiteral("Thành phố Hồ Chí Minh"));  // its own pick, while it lives
  branch->openBranchDialog();
  delete branch;
  auto* newBranch = place(new EKycChooseBranch(branchInputs("79", "", "")));
  pick(QStringLiteral("Chi nhánh Sài Gòn"));
  EXPECT_EQ(calls, (QStringList{"province 79", "branch B9 | 93 Hàm Nghi | Chi nhánh Sài Gòn"}));
  // Only the branch code differs from what this chooser was built with; the branch and its address
  // are found through the province, without a district.
  newBranch->setInputs(branchInputs("79", "", "B9"));
  EXPECT_EQ(newBranch->branchLabel(), QStringLiteral("Chi nhánh Sài Gòn"));
  EXPECT_EQ(newBranch->addressText()->text(), QStringLiteral("93 Hàm Nghi"));
  // Codes cleared without a pick change nothing shown.
  newBranch->setInputs(branchInputs("", "", ""));
  EXPECT_EQ(newBranch->provinceLabel(), QStringLiteral("Thành phố Hồ Chí Minh"));
  EXPECT_EQ(newBranch->branchLabel(), QStringLiteral("Chi nhánh Sài Gòn"));
}

// Names and addresses of the catalogue are shown without the bidi controls that would reverse
// them; what the chooser hands back is the catalogue's own item.
TEST_F(ChooserTest, CatalogueTextsAreShownWithoutBidiControls) {
  // U+202E forces right-to-left order until U+202C ends it. The address further down uses the
  // isolating pair U+2067 and U+2069, so both kinds of control are covered.
  const QChar override(0x202E), pop(0x202C);
  QList<ProvinceInfos> provinces = catalogue();
  provinces[0].provinceName = override + provinces[0].provinceName + pop;
  provinces[0].branchInfos[1].branchName = override + QStringLiteral("Chi nhánh Hoàn Kiếm");
  provinces[0].branchInfos[1].branchAddress = QChar(0x2067) + QStringLiteral("25 Lý Thường Kiệt") + QChar(0x2069);
  EKycChooseBranch::Inputs in = branchInputs("01", "002", "B2");
  in.provinceInfos = provinces;
  auto* c = place(new EKycChooseBranch(in));
  // Reads the label from the selector widget itself, found by its object name such as
  // "choose_branch_province". A missing selector yields a text that fails the comparison instead
  // of a null access.
  auto shown = [&](const char* part) {
    auto* selector = c->findChild<ChooserParts::Selector*>(QStringLiteral("choose_branch_") + QLatin1String(part));
    return selector ? selector->label() : QStringLiteral("<none>");
  };
  EXPECT_EQ(shown("province"), QStringLiteral("Thành phố Hà Nội"));
  EXPECT_EQ(shown("branch"), QStringLiteral("Chi nhánh Hoàn Kiếm"));
  EXPECT_EQ(c->addressText()->text(), QStringLiteral("25 Lý Thường Kiệt"));
  c->openCityDialog();
  auto* list = qobject_cast<EKycSearchableList*>(nav->currentPage());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->list()->item(0)->text(), QStringLiteral("Thành phố Hà Nội"));
  // The name must include the controls here, because pick() searches the items' own names and not
  // the row texts, which were shown without them.
  pick(override + QStringLiteral("Thành phố Hà Nội") + pop);
  EXPECT_EQ(calls, QStringList{"province 01"});
  EXPECT_EQ(shown("province"), QStringLiteral("Thành phố Hà Nội"));
}

TEST_F(ChooserTest, BranchPresets) {
  auto* full = place(new EKycChooseBranch(branchInputs("01", "002", "B2")));
  EXPECT_EQ(full->provinceLabel(), QStringLiteral("Thành phố Hà Nội"));
  EXPECT_EQ(full->districtLabel(), QStringLiteral("Quận Hoàn Kiếm"));
  EXPECT_EQ(full->branchLabel(), QStringLiteral("Chi nhánh Hoàn Kiếm"));
  EXPECT_EQ(full->addressText()->text(), QStringLiteral("25 Lý Thường Kiệt"));
  full->openBranchDialog();
  pick(QString());
  EXPECT_EQ(shownLists[0], (QStringList{"Chi nhánh Hoàn Kiếm", "Phòng giao dịch Hàng Bài"}));
  saveScreenshot(nav.get(), QStringLiteral("step_four_branch_chooser"));
  // Each chooser is deleted before the next is placed, so that the home page holds one at a time.
  delete full;

  auto* noDistrict = place(new EKycChooseBranch(branchInputs("01", "", "B2")));
  EXPECT_EQ(noDistrict->branchLabel(), QStringLiteral("Chi nhánh Hoàn Kiếm"));
  EXPECT_TRUE(noDistrict->addressBlock()->isVisible());
  // A branch preset without a district is shown, yet its branch list is empty. This differs from
  // picking the province by hand, after which all branches of the province are offered.
  noDistrict->openBranchDialog();
  pick(QString());
  EXPECT_TRUE(shownLists[1].isEmpty());
  delete noDistrict;

  // No province has the code 99, so that label stays unset. District 760 and branch B9 are still
  // found by their own codes, so a wrong province does not block the levels below.
  auto* wrongProvince = place(new EKycChooseBranch(branchInputs("99", "760", "B9")));
  EXPECT_EQ(wrongProvince->provinceLabel(), QStringLiteral("Chọn ..."));
  EXPECT_EQ(wrongProvince->districtLabel(), QStringLiteral("Quận 1"));
  EXPECT_EQ(wrongProvince->branchLabel(), QStringLiteral("Chi nhánh Sài Gòn"));
  delete wrongProvince;

  EKycChooseBranch::Inputs error = branchInputs("", "", "");
  error.isErrorBranch = true;
  auto* errored = place(new EKycChooseBranch(error));
  EXPECT_TRUE(errored->branchError()->isVisible());
  // Alpha tells the two lines apart: the error text is opaque, while the line under the district
  // has fully transparent text and is there for its height, which keeps the two selectors level.
  EXPECT_EQ(errored->branchError()->palette().color(QPalette::WindowText).alpha(), 255);
  EXPECT_EQ(errored->districtSpacer()->palette().color(QPalette::WindowText).alpha(), 0);
  EXPECT_EQ(errored->districtSelector()->y(), errored->branchSelector()->y());
  EXPECT_EQ(errored->districtSpacer()->height(), errored->branchError()->height());
}

}  // namespace
