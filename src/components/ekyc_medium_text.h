#pragma once

#include <QFont>
#include <QLabel>

// The module's standard text: medium grey in "svn_gilroy_medium".
class EKycMediumText : public QLabel {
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
