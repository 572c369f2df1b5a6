#pragma once

#include <QString>
#include <QVariantMap>

// One row of the fee schedule of special account numbers.
struct FeeDetailModel {
  int index = 0;
  QString packageName;
  QString packageNameDescription;  // the length of the numbers
  QString fee;                     // the fee range
  QString feeOrigional;
  QString example;                 // examples, one per line

  QVariantMap toJson() const {
    return {{QStringLiteral("index"), index},
            {QStringLiteral("packageName"), packageName},
            {QStringLiteral("packageNameDescription"), packageNameDescription},
            {QStringLiteral("fee"), fee},
            {QStringLiteral("feeOrigional"), feeOrigional},
            {QStringLiteral("example"), example}};
  }
};
