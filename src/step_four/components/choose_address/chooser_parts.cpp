#include "step_four/components/choose_address/chooser_parts.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include "components/ekyc_palette.h"
#include "platform/base/assets.h"
#include "platform/base/shown_text.h"
#include "platform/fonts.h"
#include "step_four/components/step_four_text.h"

namespace ChooserParts {

Selector::Selector(const QString& label, QWidget* parent) : QAbstractButton(parent) {
  setLabel(label);
  setCursor(Qt::PointingHandCursor);
  setFont(Fonts::font(QStringLiteral("svn_gilroy_medium"), 14));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Selector::setLabel(const QString& label) {
  // A name from the catalogue: cut and freed of bidi controls before it is laid out and elided.
  setText(ShownText::cut(label));
  update();
}

QSize Selector::sizeHint() const { return QSize(120, kHeight); }
QSize Selector::minimumSizeHint() const { return QSize(60, kHeight); }

void Selector::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(EKycPalette::color(EKycPalette::kFieldFill));
  p.drawRoundedRect(QRectF(rect()), 4, 4);
  constexpr int arrow = 14;
  const QRect arrowRect(width() - 12 - arrow, (height() - arrow) / 2, arrow, arrow);
  p.drawPixmap(arrowRect, QPixmap(Assets::resourcePath(QStringLiteral("assets/images/ic_arrow_down.png"))));
  p.setPen(EKycPalette::color(EKycPalette::kMediumGrey));
  p.setFont(font());
  const QRect textRect(12, 0, arrowRect.left() - 12 - 6, height());
  p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
             fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
}

QGridLayout* twoColumns(QWidget* parent, const QString& leftTitle, const QString& rightTitle, QWidget* left,
                        QWidget* right, QWidget* leftLine, QWidget* rightLine) {
  auto* grid = new QGridLayout();
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(16);
  grid->setVerticalSpacing(kErrorGap);
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);
  grid->addWidget(fieldLabel(leftTitle, parent), 0, 0);
  grid->addWidget(fieldLabel(rightTitle, parent), 0, 1);
  grid->addWidget(left, 1, 0);
  grid->addWidget(right, 1, 1);
  if (leftLine) grid->addWidget(leftLine, 2, 0, Qt::AlignTop);
  if (rightLine) grid->addWidget(rightLine, 2, 1, Qt::AlignTop);
  return grid;
}

QLabel* fieldLabel(const QString& text, QWidget* parent) {
  StepFourText::Style s;
  s.wrap = false;
  return StepFourText::label(text, s, parent);
}

QLabel* errorLine(QWidget* parent) { return StepFourText::errorLine(kRequired, parent); }

void showError(QLabel* line, bool shown, bool keepRoom) {
  // An invisible line of the same height keeps the neighbouring column level.
  QPalette pal = line->palette();
  pal.setColor(QPalette::WindowText, shown ? StepFourText::red() : QColor(Qt::transparent));
  line->setPalette(pal);
  line->setVisible(shown || keepRoom);
}

QList<EKycSearchableListModel> provinceItems(const QList<ProvinceInfos>& provinces) {
  QList<EKycSearchableListModel> items;
  for (const ProvinceInfos& p : provinces) items.append({p.provinceCode, p.provinceName});
  return items;
}

const ProvinceInfos* findProvince(const QList<ProvinceInfos>& provinces, const QString& provinceCode) {
  for (const ProvinceInfos& p : provinces)
    if (p.provinceCode == provinceCode) return &p;
  return nullptr;
}

const DistrictsInfos* findDistrict(const ProvinceInfos* province, const QString& districtCode) {
  if (!province) return nullptr;
  for (const DistrictsInfos& d : province->districtsInfos)
    if (d.districtCode == districtCode) return &d;
  return nullptr;
}

QList<EKycSearchableListModel> districtItems(const QList<ProvinceInfos>& provinces, const QString& provinceCode) {
  QList<EKycSearchableListModel> items;
  if (const ProvinceInfos* p = findProvince(provinces, provinceCode))
    for (const DistrictsInfos& d : p->districtsInfos) items.append({d.districtCode, d.districtName});
  return items;
}

QList<EKycSearchableListModel> wardItems(const QList<ProvinceInfos>& provinces, const QString& provinceCode,
                                         const QString& districtCode) {
  QList<EKycSearchableListModel> items;
  if (const DistrictsInfos* d = findDistrict(findProvince(provinces, provinceCode), districtCode))
    for (const WardsInfos& w : d->wardsInfos) items.append({w.wardCode, w.wardName});
  return items;
}

std::optional<EKycSearchableListModel> provinceItem(const QList<ProvinceInfos>& provinces, const QString& code) {
  std::optional<EKycSearchableListModel> found;
  if (code.isEmpty()) return found;
  for (const ProvinceInfos& p : provinces)
    if (p.provinceCode == code) found.emplace(p.provinceCode, p.provinceName);
  return found;
}

std::optional<EKycSearchableListModel> districtItem(const QList<ProvinceInfos>& provinces, const QString& code) {
  std::optional<EKycSearchableListModel> found;
  if (code.isEmpty()) return found;
  for (const ProvinceInfos& p : provinces)
    for (const DistrictsInfos& d : p.districtsInfos)
      if (d.districtCode == code) found.emplace(d.districtCode, d.districtName);
  return found;
}

std::optional<EKycSearchableListModel> wardItem(const QList<ProvinceInfos>& provinces, const QString& code) {
  std::optional<EKycSearchableListModel> found;
  if (code.isEmpty()) return found;
  for (const ProvinceInfos& p : provinces)
    for (const DistrictsInfos& d : p.districtsInfos)
      for (const WardsInfos& w : d.wardsInfos)
        if (w.wardCode == code) found.emplace(w.wardCode, w.wardName);
  return found;
}

const BranchInfos* findBranch(const QList<ProvinceInfos>& provinces, const QString& code) {
  const BranchInfos* found = nullptr;
  if (code.isEmpty()) return found;
  for (const ProvinceInfos& p : provinces)
    for (const BranchInfos& b : p.branchInfos)
      if (b.branchCode == code) found = &b;
  return found;
}

QString branchAddress(const QList<ProvinceInfos>& provinces, const QString& provinceCode, const QString& branchCode) {
  QString address;
  if (const ProvinceInfos* p = findProvince(provinces, provinceCode))
    for (const BranchInfos& b : p->branchInfos)
      if (b.branchCode == branchCode) address = b.branchAddress;
  return address;
}

QList<EKycSearchableListModel> branchItems(const QList<BranchInfos>& branches) {
  QList<EKycSearchableListModel> items;
  for (const BranchInfos& b : branches) items.append({b.branchCode, b.branchName});
  return items;
}

}  // namespace ChooserParts
