// The step-four display components through real widgets.
#include "step_four/step_four_fixture.h"

#include <QLabel>

#include "components/ekyc_palette.h"
#include "platform/base/shown_text.h"
#include "step_four/components/checked_buttons/ekyc_checked_button.h"
#include "step_four/components/checked_buttons/ekyc_checked_buttons.h"
#include "step_four/components/ekyc_step_four_account_info.h"
#include "step_four/components/ekyc_step_four_title_content_with_dot.h"
#include "step_four/components/ekyc_step_four_title_with_icon.h"
#include "support/screenshot.h"

namespace stepfourtest {
namespace {

// Exercises the step-four display widgets directly, with no page around them, and reads back their
// state, texts and geometry. The option-group tests share the three options built here, feed them
// to a group and look at the boxes it makes. The title tests build single widgets and check what
// they hold after construction and after a later change. The account-block tests go through the
// fixture: log in, load the 4.2 data, pick a tier, then find rows by object name. One of them
// builds the block before the data and the other after it, so both following a change and starting
// from existing state are covered.
QList<EKycCheckedButtonModel> genderOptions() {
  return {{0, QStringLiteral("Nam   "), QStringLiteral("0")}, {1, QStringLiteral("Nữ"), QStringLiteral("1")},
          {2, QStringLiteral("Khác"), QStringLiteral("2")}};
}

// The group marks a tapped box itself, without waiting for the parent to pass an index back. A tap
// on the box already chosen is still reported and does not clear it.
TEST(CheckedButtons, TapSelectsAtOnceAndReportsEveryTapUntilTheParentSetsAnIndex) {
  QWidget host;
  host.resize(358, 60);
  std::vector<EKycCheckedButtonModel> reported;
  // Index -1 lies outside the list, so the group starts with no box checked.
  auto* group = new EKycCheckedButtons(genderOptions(), [&](const EKycCheckedButtonModel& m) { reported.push_back(m); },
                                       -1, &host);
  group->setObjectName(QStringLiteral("gender"));
  group->resize(358, 48);
  host.show();
  settle();
  const QList<EKycCheckedButton*> boxes = group->buttons();
  ASSERT_EQ(boxes.size(), 3);
  for (EKycCheckedButton* b : boxes) EXPECT_FALSE(b->isCheckedBox());
  EXPECT_EQ(boxes[1]->objectName(), QStringLiteral("gender_option_1"));

  // Two taps on the same box must give two reports, both carrying the whole option {1, "Nữ", "1"},
  // while the selected index stays 1.
  QTest::mouseClick(boxes[1], Qt::LeftButton);
  QTest::mouseClick(boxes[1], Qt::LeftButton);
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_EQ(reported[0], genderOptions()[1]);
  EXPECT_EQ(reported[1], genderOptions()[1]);
  EXPECT_EQ(group->selectedIndex(), 1);
  EXPECT_TRUE(boxes[1]->isCheckedBox());
  EXPECT_FALSE(boxes[0]->isCheckedBox());

  // The parent's next build decides again; an index outside the list selects none.
  group->setItems(genderOptions(), 7);
  settle();
  // The boxes are asked for again, so the check does not rely on the earlier pointers outliving
  // setItems().
  for (EKycCheckedButton* b : group->buttons()) EXPECT_FALSE(b->isCheckedBox());
  // There is no settle() after this call: the new selection must already hold when setItems()
  // returns.
  group->setItems(genderOptions(), 0);
  EXPECT_TRUE(group->buttons()[0]->isCheckedBox());
}

TEST(CheckedButtons, BoxesStandTwentyApartAndTheLastHasNoGapAfterIt) {
  QWidget host;
  // The callback is left empty because nothing is tapped here; only the layout is measured.
  auto* group = new EKycCheckedButtons(genderOptions(), {}, 0, &host);
  group->setGeometry(0, 0, 358, 48);
  host.resize(358, 48);
  host.show();
  settle();
  const QList<EKycCheckedButton*> boxes = group->buttons();
  // The loop stops one short of the end because each step compares a box with its right-hand
  // neighbour.
  for (int i = 0; i + 1 < boxes.size(); ++i) {
    EXPECT_FALSE(boxes[i]->isLast());
    // QRect::right() is the last pixel inside the box, hence the extra 1. A box covering pixels 0
    // to 99 with its neighbour at x = 120 gives 120 - 99 - 1 = 20.
    EXPECT_EQ(boxes[i + 1]->x() - boxes[i]->geometry().right() - 1, EKycCheckedButton::kGapAfter);
  }
  EXPECT_TRUE(boxes.last()->isLast());
  // The last box ends exactly at the group's width of 358, so a gap kept after it would fail here.
  EXPECT_EQ(boxes.last()->geometry().right() + 1, 358);
  EXPECT_EQ(boxes[0]->height(), EKycCheckedButton::kHeight);
}

TEST(TitleComponents, DotRequiredMarkAndSuffix) {
  EKycStepFourTitleContentWithDot plain(QStringLiteral("Gói dịch vụ:"), QStringLiteral("eKYC"));
  EXPECT_TRUE(plain.isDotShown());
  EXPECT_FALSE(plain.isRequired());
  EXPECT_EQ(plain.content(), QStringLiteral("eKYC"));
  EKycStepFourTitleContentWithDot required(QStringLiteral("Email đăng ký dịch vụ"), QString(), true);
  EXPECT_TRUE(required.isRequired());
  // The third argument marks the field as required and the fourth hides the dot. Without the dot
  // the title must move to x = 0 and leave no space for it.
  EKycStepFourTitleContentWithDot noDot(QStringLiteral("Tên in trên thẻ:"), QStringLiteral("NGUYEN VAN A"), false, true);
  noDot.resize(300, 20);
  noDot.show();
  settle();
  EXPECT_FALSE(noDot.isDotShown());
  EXPECT_EQ(noDot.titleLabel()->x(), 0);
  EXPECT_EQ(noDot.contentLabel()->x(), noDot.titleLabel()->geometry().right() + 1 + EKycStepFourTitleContentWithDot::kGap);
  // The name on the card arrives later from the back end: cut, and without the bidi controls
  // that would show it reversed.
  noDot.setContent(QChar(0x202E) + QStringLiteral("NGUYEN VAN A") + QChar(0x202C));
  // Both control characters, U+202E and U+202C, are dropped, so 12 of the 14 characters remain.
  EXPECT_EQ(noDot.content(), QStringLiteral("NGUYEN VAN A"));
  // Over a million characters go in, and the content must come back exactly at the limit.
  noDot.setContent(QString(1024 * 1024, QLatin1Char('A')));
  EXPECT_EQ(noDot.content().size(), ShownText::kMaxLength);

  EKycStepFourTitleWithHouse house(QStringLiteral("Lựa chọn địa chỉ nhận thẻ"), QStringLiteral(" (Miễn phí vận chuyển)"));
  EXPECT_EQ(house.title(), QStringLiteral("Lựa chọn địa chỉ nhận thẻ"));
  // The suffix is held apart from the title and keeps its leading space.
  EXPECT_EQ(house.suffix(), QStringLiteral(" (Miễn phí vận chuyển)"));
  EXPECT_EQ(house.iconKey(), QStringLiteral("assets/images/ic_home.png"));
}

class AccountInfoTest : public StepFourTest {
 protected:
  QString rowContent(QWidget& block, const QString& name) {
    auto* row = block.findChild<EKycStepFourTitleContentWithDot*>(name);
    return row ? row->title() + QStringLiteral(" | ") + row->content() : QStringLiteral("<none>");
  }
};

// One block lives through the whole test, so it has to follow the loaded data and then the tier
// change by itself.
TEST_F(AccountInfoTest, StandardAndPremiumForms) {
  login();  // the full catalogue, premium card included
  EKycStepFourAccountInfo block(QStringLiteral("Số tài khoản sẽ gửi về số\nđiện thoại bạn đăng ký"));
  block.resize(358, 400);
  EXPECT_EQ(rowContent(block, QStringLiteral("account_info_fee")), QStringLiteral("<none>"));  // not loaded yet
  ASSERT_TRUE(loadFourTwo());
  EXPECT_FALSE(block.isPremiumForm());
  EXPECT_EQ(rowContent(block, QStringLiteral("account_info_number")),
            QStringLiteral("Số tài khoản (Mã TK 1001): | Số tài khoản sẽ gửi về số\nđiện thoại bạn đăng ký"));
  EXPECT_EQ(rowContent(block, QStringLiteral("account_info_fee")),
            QStringLiteral("Phí mở tài khoản số đẹp:\n(đã bao gồm VAT) | Miễn phí"));
  EXPECT_EQ(rowContent(block, QStringLiteral("account_info_upkeep")),
            QStringLiteral("Phí duy trì tài khoản: | Miễn phí trong năm đầu tiên"));
  EXPECT_EQ(block.findChild<QLabel*>(QStringLiteral("account_info_fee_schedule_link")), nullptr);
  saveScreenshot(&block, QStringLiteral("step_four_account_info_standard"));

  // Index 1 is the premium tier. It brings the premium form here because this login's catalogue
  // has a premium card; the account code then goes from 1001 to 1005.
  state().setSelectedIndexOpenOrlentOrCorvane(1);
  settle();
  EXPECT_TRUE(block.isPremiumForm());
  EXPECT_TRUE(rowContent(block, QStringLiteral("account_info_number")).startsWith(QStringLiteral("Số tài khoản (Mã TK 1005):")));
  EXPECT_EQ(rowContent(block, QStringLiteral("account_info_upkeep")),
            QStringLiteral("Phí duy trì tài khoản: | Miễn phí trong 03 tháng đầu"));
  // The link is looked up only now, since the standard form has none.
  QLabel* link = block.findChild<QLabel*>(QStringLiteral("account_info_fee_schedule_link"));
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->palette().color(link->foregroundRole()), EKycPalette::color(EKycPalette::kDarkText));
  saveScreenshot(&block, QStringLiteral("step_four_account_info_premium"));

  // Android: the viewer's address is asked about and opened; iOS: the document itself.
  const ModuleSettings& s = ModuleSettings::current();
  // The signal is emitted directly instead of clicking the text. The same link is used before and
  // after the platform switch, so the platform must be read at each activation.
  emit link->linkActivated(QStringLiteral("fee_schedule"));
  PlatformQuery::setCurrent(TargetPlatform::iOS);
  emit link->linkActivated(QStringLiteral("fee_schedule"));
  EXPECT_EQ(opened->asked, (QStringList{s.documentViewerPrefix + s.premiumFeeScheduleUrl, s.premiumFeeScheduleUrl}));
  EXPECT_EQ(opened->opened, opened->asked);
  // The platform is still iOS, so openSupportLink() asks for the bare document address, which is
  // now refused. The result is a plain toast, not an error one, and the list of opened addresses
  // stays at two.
  opened->refused << s.premiumFeeScheduleUrl;
  block.openSupportLink();
  ASSERT_FALSE(toasts.empty());
  EXPECT_EQ(toasts.back().message, QStringLiteral("Lỗi không tìm thấy Đường dẫn"));
  EXPECT_FALSE(toasts.back().error);
  EXPECT_EQ(opened->opened.size(), 2);
}

// The tier alone does not decide the form: with index 1 but no premium card, the block keeps
// account code 1001.
TEST_F(AccountInfoTest, PremiumTierWithoutAPremiumCardKeepsTheStandardForm) {
  login(QStringLiteral("001092012373"));  // two standard cards
  ASSERT_TRUE(loadFourTwo());
  EXPECT_FALSE(state().hasGmcCard());
  // The tier is set before the block exists, so the very first build must already take the missing
  // card into account.
  state().setSelectedIndexOpenOrlentOrCorvane(1);
  EKycStepFourAccountInfo block(QStringLiteral("0912345678"));
  EXPECT_FALSE(block.isPremiumForm());
  EXPECT_TRUE(rowContent(block, QStringLiteral("account_info_number")).startsWith(QStringLiteral("Số tài khoản (Mã TK 1001):")));
}

}  // namespace
}  // namespace stepfourtest
