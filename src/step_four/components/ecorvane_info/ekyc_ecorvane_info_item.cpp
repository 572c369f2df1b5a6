#include "step_four/components/ecorvane_info/ekyc_ecorvane_info_item.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "components/ekyc_medium_text.h"
#include "platform/base/assets.h"
#include "platform/fonts.h"

EKycECorvaneInfoItem::EKycECorvaneInfoItem(const QString& title, const QString& value, const QString& unit,
                                           QWidget* parent)
    : EKycRoundedBox(QColor::fromRgba(kFill), 8, parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(16);

  EKycMediumText::Fields titleFields;
  titleFields.text = title;
  titleFields.fontSize = 12;
  titleFields.textAlign = Qt::AlignHCenter;
  auto* titleText = new EKycMediumText(titleFields, this);
  titleText->setWordWrap(false);
  column->addWidget(titleText);

  auto* valueRow = new QHBoxLayout();
  valueRow->setSpacing(4);
  auto* mark = new QLabel(this);
  mark->setPixmap(QPixmap(Assets::resourcePath(QStringLiteral("./assets/images/e_corvane_greater_than.png"))));
  mark->setScaledContents(true);
  mark->setFixedSize(16, 16);
  auto* figure = new QLabel(value, this);
  figure->setObjectName(QStringLiteral("ecorvane_info_value"));
  figure->setFont(Fonts::font(QStringLiteral("svn_gilroy_medium"), 18, QFont::Bold));
  QPalette figurePalette = figure->palette();
  figurePalette.setColor(QPalette::WindowText, QColor::fromRgba(kValueColour));
  figure->setPalette(figurePalette);
  valueRow->addWidget(mark);
  valueRow->addWidget(figure);
  valueRow->addStretch(1);
  column->addLayout(valueRow);

  EKycMediumText::Fields unitFields;
  unitFields.text = unit;
  unitFields.fontSize = 12;
  column->addWidget(new EKycMediumText(unitFields, this));
}
