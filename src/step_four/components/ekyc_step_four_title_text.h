#pragma once

#include <QLabel>

// A section title of screen 4.1: brand colour, bold.
class EKycStepFourTitleText : public QLabel {
  Q_OBJECT
 public:
  EKycStepFourTitleText(const QString& text, qreal fontSize = 14, Qt::Alignment textAlign = Qt::AlignLeft,
                        QWidget* parent = nullptr);
};
