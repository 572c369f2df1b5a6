#pragma once

#include <QString>
#include <QVariantMap>

// One special account number found by the step-two search.
struct EKycAccountListModel {
  int index = 0;
  QString accountNumber;
  QString fee;           // registration fee to pay, a decimal amount
  QString feeOrigional;  // fee before reduction, a decimal amount
  int accountLength = 0;  // the length group (3 to 15) the number came in

  QVariantMap toJson() const {
    return {{QStringLiteral("index"), index},
            {QStringLiteral("accountNumber"), accountNumber},
            {QStringLiteral("fee"), fee},
            {QStringLiteral("feeOrigional"), feeOrigional},
            {QStringLiteral("accountLength"), accountLength}};
  }
  bool operator==(const EKycAccountListModel&) const = default;
};
