#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QtTest/QTest>

#include "component_test_util.h"
#include "components/ekyc_label_info.h"
#include "components/ekyc_label_info_cmnd.h"
#include "components/ekyc_medium_text.h"
#include "components/ekyc_palette.h"
#include "components/ekyc_radio.h"
#include "platform/base/shown_text.h"
#include "support/label_lines.h"
#include "support/qt_printers.h"

using namespace component_test;

namespace {

QColor textColor(const QLabel* label) { return label->palette().color(QPalette::WindowText); }

TEST(LabelInfo, LabelOverValueEightApartAsWideAsTheWiderLine) {
  Screen screen(375, 200);
  auto* info = screen.add(new EKycLabelInfo(QStringLiteral("Họ và tên"), QStringLiteral("NGUYỄN VĂN AN"),
                                            QColor(0xFF2B343D)));
  screen.finishLayout();
  EXPECT_EQ(info->labelWidget()->text(), QStringLiteral("Họ và tên"));
  EXPECT_EQ(textColor(info->labelWidget()).rgba(), EKycPalette::kLightGrey);
  EXPECT_EQ(textColor(info->valueWidget()).rgba(), 0xFF2B343Du);
  EXPECT_EQ(info->valueWidget()->geometry().top() - info->labelWidget()->geometry().bottom() - 1, 8);
  const int wider = std::max(info->labelWidget()->sizeHint().width(), info->valueWidget()->sizeHint().width());
  EXPECT_EQ(info->width(), wider);
  EXPECT_EQ(info->labelWidget()->font().pixelSize(), 14);

  info->setValueColor(QColor(0xFFE10700));
  info->setValue(QStringLiteral("012345678912"));
  EXPECT_EQ(textColor(info->valueWidget()).rgba(), 0xFFE10700u);
  EXPECT_EQ(info->valueWidget()->text(), QStringLiteral("012345678912"));
}

TEST(LabelInfoCMND, AlwaysPlaceOfIssueInDarkTextScreenWidthLess96) {
  Screen screen(375, 300);
  const QString place = QStringLiteral("Cục Cảnh sát quản lý hành chính về trật tự xã hội, Bộ Công an");
  auto* info = screen.add(new EKycLabelInfoCMND(QStringLiteral("Ngày cấp"), place, QColor(Qt::red)));
  screen.finishLayout();
  EXPECT_EQ(info->labelWidget()->text(), QStringLiteral("Nơi cấp"));
  EXPECT_EQ(textColor(info->valueWidget()).rgba(), EKycPalette::kDarkText);
  EXPECT_EQ(info->width(), 375 - 96);
  // The long place wraps onto more than one line.
  EXPECT_GT(info->valueWidget()->height(), info->labelWidget()->height() * 3 / 2);

  screen.window->resize(414, 300);
  QApplication::processEvents();
  EXPECT_EQ(info->width(), 414 - 96);
}

// These labels show what the back end read or sent: its markup stays text, megabytes of it
// are cut before any layout, and bidi controls in it are dropped so that nothing shows reversed.
TEST(Labels, ServerTextsAreCutAndShownAsText) {
  const QString markup = QStringLiteral("<b>x</b><img src=\"file:///etc/hostname\">");
  const QString huge(1024 * 1024, QLatin1Char('m'));
  const QString ellipsis(QChar(0x2026));
  auto bidi = [](char16_t c) { return QString(QChar(c)); };
  struct Case {
    const char* name;
    QString text;
    QString shown;
  };
  const Case cases[] = {
      {"markup", markup, markup},
      {"megabyte", huge, huge.left(ShownText::kMaxLength - 1) + ellipsis},
      // An override reverses the number and the name after it; embeddings and isolates reorder.
      {"override", bidi(0x202E) + QStringLiteral("001092012345 NGUYỄN VĂN AN") + bidi(0x202C),
       QStringLiteral("001092012345 NGUYỄN VĂN AN")},
      {"every kind",
       bidi(0x202A) + QStringLiteral("Số 12/3-A, ") + bidi(0x202B) + QStringLiteral("Phường Kim Mã") + bidi(0x202D) +
           QStringLiteral(" (Quận Ba Đình); ") + bidi(0x2066) + QStringLiteral("Hà Nội") + bidi(0x2067) +
           QStringLiteral("!") + bidi(0x2068) + QStringLiteral("?") + bidi(0x2069) + bidi(0x202C),
       QStringLiteral("Số 12/3-A, Phường Kim Mã (Quận Ba Đình); Hà Nội!?")},
      // Marks that do not reorder a run (LRM, RLM, the zero-width joiners) stay.
      {"other format characters", QStringLiteral("A\u200EB\u200FC\u200DD"), QStringLiteral("A\u200EB\u200FC\u200DD")},
      // Dropped characters do not count towards the cut.
      {"megabyte of overrides", QString(bidi(0x202E) + QStringLiteral("m")).repeated(1024 * 1024),
       huge.left(ShownText::kMaxLength - 1) + ellipsis},
      {"overrides after the cut", huge + bidi(0x202E), huge.left(ShownText::kMaxLength - 1) + ellipsis},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString& text = c.text;
    EKycLabelInfo info(text, text, Qt::black);
    EKycLabelInfo later(QString(), QString(), Qt::black);
    later.setLabel(text);
    later.setValue(text);
    EKycLabelInfoCMND place(QString(), text, Qt::black);
    EKycLabelInfoCMND placeLater(QString(), QString(), Qt::black);
    placeLater.setValue(text);
    EKycMediumText medium(text);
    EKycMediumText mediumLater{QString()};
    mediumLater.setText(text);
    for (const QLabel* l : std::initializer_list<const QLabel*>{info.labelWidget(), info.valueWidget(), later.labelWidget(), later.valueWidget(),
                            place.valueWidget(), placeLater.valueWidget(), static_cast<const QLabel*>(&medium), static_cast<const QLabel*>(&mediumLater)}) {
      EXPECT_EQ(l->textFormat(), Qt::PlainText);
      EXPECT_EQ(l->text(), c.shown);
    }
  }
}

// The standard text wraps a server text without a space inside its word instead of widening
// the page, and starts a new line at every line break of the text, as a QLabel does.
TEST(MediumText, WrapsInsideLongWordsAndKeepsLineBreaks) {
  constexpr int kWidth = 200;
  struct Case {
    const char* name;
    QString text;
    int minLines, maxLines;
  };
  const Case cases[] = {
      {"one line", QStringLiteral("Nhận lương"), 1, 1},
      {"line break", QStringLiteral("Nam\nNữ"), 2, 2},
      {"empty line between paragraphs", QStringLiteral("Một\n\nHai"), 3, 3},
      {"a word wider than the label", QStringLiteral("ĐườngNguyễnHuệ").repeated(6), 3, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EKycMediumText text(c.text);
    const int line = text.fontMetrics().height();
    EXPECT_LE(text.minimumSizeHint().width(), kWidth);
    const int height = text.heightForWidth(kWidth);
    EXPECT_GE(height, c.minLines * line);
    EXPECT_LT(height, (c.maxLines + 1) * line);
  }
}

// A wrapping text laid out at its preferred width (in a row with a stretch after it, or aligned
// in its column) keeps to one line where the row has room for it, and wherever it wraps it is
// given the height of all its lines.
TEST(WrappingLabels, KeepToOneLineWhereThereIsRoomAndGetTheHeightOfAllTheirLines) {
  struct Case {
    const char* name;
    QString text;
    bool fits;  // in the 358 wide row of a 390 wide screen
  };
  const Case cases[] = {
      {"name read from a card", QStringLiteral("NGUYỄN THỊ THU HƯƠNG"), true},
      {"card name", QStringLiteral("Thẻ ghi nợ Corvane Platinum"), true},
      {"card name of 45 characters", QStringLiteral("Thẻ ghi nợ quốc tế Corvane Platinum Hoàn tiền"), true},
      {"two lines", QStringLiteral("Cục Cảnh sát quản lý hành chính về trật tự xã hội, Bộ Công an, Hà Nội"), false},
      {"many lines", QStringLiteral("Cục Cảnh sát quản lý hành chính về trật tự xã hội ").repeated(6), false},
  };
  enum class Place { RowWithStretch, AlignedInColumn, LabelInfoInRow };
  for (const Case& c : cases) {
    for (Place place : {Place::RowWithStretch, Place::AlignedInColumn, Place::LabelInfoInRow}) {
      SCOPED_TRACE(std::string(c.name) + " placed " + std::to_string(static_cast<int>(place)));
      Screen screen(390, 600);
      screen.layout->setContentsMargins(16, 16, 16, 16);
      QLabel* label = nullptr;
      if (place == Place::LabelInfoInRow) {
        auto* info = new EKycLabelInfo(QStringLiteral("Họ và tên"), c.text, Qt::black);
        info->valueWidget()->setWordWrap(true);
        info->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        auto* row = new QHBoxLayout;
        row->addWidget(info);
        row->addStretch(1);
        screen.layout->addLayout(row);
        label = info->valueWidget();
      } else if (place == Place::RowWithStretch) {
        label = new EKycMediumText(c.text);
        auto* row = new QHBoxLayout;
        row->addWidget(label);
        row->addStretch(1);
        screen.layout->addLayout(row);
      } else {
        label = new EKycMediumText({c.text, 14, QFont::Normal, QFont::StyleNormal, Qt::AlignHCenter});
        screen.layout->addWidget(label, 0, Qt::AlignHCenter);
      }
      screen.finishLayout();
      EXPECT_EQ(isOneLine(label), c.fits);
      EXPECT_EQ(cutWrappingLabels(screen.window.get()), "");
      EXPECT_LE(label->mapTo(screen.window.get(), QPoint(label->width(), 0)).x(), 390 - 16);
      if (!c.fits) {
        EXPECT_GT(label->height(), label->heightForWidth(QWIDGETSIZE_MAX / 2));
      }
    }
  }
}

TEST(MediumText, GreyMediumFaceWithTheGivenSizeWeightStyleAndAlignment) {
  EKycMediumText plain(QStringLiteral("Chọn giới tính"));
  EXPECT_EQ(textColor(&plain).rgba(), EKycPalette::kMediumGrey);
  EXPECT_EQ(plain.font().pixelSize(), 14);
  EXPECT_EQ(plain.font().weight(), QFont::Medium);
  EXPECT_TRUE(plain.alignment() & Qt::AlignLeft);

  EKycMediumText custom({QStringLiteral("Tổng"), 18, QFont::Bold, QFont::StyleItalic, Qt::AlignRight});
  EXPECT_EQ(custom.font().pixelSize(), 18);
  EXPECT_EQ(custom.font().weight(), QFont::Bold);
  EXPECT_EQ(custom.font().style(), QFont::StyleItalic);
  EXPECT_TRUE(custom.alignment() & Qt::AlignRight);
  custom.setText(QStringLiteral("Mới"));
  EXPECT_EQ(custom.text(), QStringLiteral("Mới"));
  EXPECT_EQ(custom.font().pixelSize(), 18);
}

TEST(Radio, IconFollowsSelectionAndAnyTapOnTheRowRunsOnTap) {
  int taps = 0;
  Screen screen(375, 100);
  auto* radio = screen.add(new EKycRadio(false, QStringLiteral("Nam"), [&] { ++taps; }));
  screen.finishLayout();
  EXPECT_EQ(radio->iconKey(), QStringLiteral("./assets/images/ic_radio.png"));
  EXPECT_EQ(radio->labelWidget()->text(), QStringLiteral("Nam"));
  EXPECT_EQ(radio->labelWidget()->font().pixelSize(), 14);

  // On the icon, then on the label.
  QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(9, radio->height() / 2));
  QTest::mouseClick(radio, Qt::LeftButton, {}, radio->labelWidget()->geometry().center());
  EXPECT_EQ(taps, 2);
  EXPECT_FALSE(radio->isSelected()) << "the row keeps what the screen gave it";

  radio->setSelected(true);
  EXPECT_EQ(radio->iconKey(), QStringLiteral("./assets/images/ic_radio_active.png"));
  // The label starts after the 18-wide icon and the gap of 10.
  EXPECT_EQ(radio->labelWidget()->geometry().left(), 28);
}

}  // namespace
