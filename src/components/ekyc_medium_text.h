#pragma once

#include <QFont>

#include "components/wrapping_label.h"

// The module's standard text: medium grey in "svn_gilroy_medium". It wraps, also inside a word
// wider than its row (a server text without a space), unless word wrap is turned off.
class EKycMediumText : public WrappingLabel {
  Q_OBJECT
 public:
  struct Fields {
    QString text;
    qreal fontSize = 14;
    QFont::Weight fontWeight = QFont::Normal;
    QFont::Style fontStyle = QFont::StyleNormal;
    Qt::Alignment textAlign = Qt::AlignLeft;
  };

  explicit EKycMediumText(const Fields& fields, QWidget* parent = nullptr);
  explicit EKycMediumText(const QString& text, QWidget* parent = nullptr);

  const Fields& fields() const { return fields_; }
  void setFields(const Fields& fields);
  void setText(const QString& text);
  void setFontSize(qreal size);

 private:
  void apply();

  Fields fields_;
};
