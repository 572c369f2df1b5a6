#pragma once

#include <QList>
#include <QString>

#include "apis/models/response/base_response_model.h"

// One special account number found by the search.
struct DataItem {
  QString account;
  QString onlineFeeAmount;
  QString offlineFeeAmount;
  QString feeCurrency;
  double vatAmount = 0.0;
  QString vipCode;

  static DataItem fromJson(const Json& object);
  Json toJson() const;
};

// Answer of the special-number search; unlike the other answers all five envelope members are required.
struct SearchSpecialAccountResponseModel : BaseResponseModel {
  // One list per account-number length, 3 to 15 characters.
  struct Data {
    QList<DataItem> vip3;
    QList<DataItem> vip4;
    QList<DataItem> vip5;
    QList<DataItem> vip6;
    QList<DataItem> vip7;
    QList<DataItem> vip8;
    QList<DataItem> vip9;
    QList<DataItem> vip10;
    QList<DataItem> vip11;
    QList<DataItem> vip12;
    QList<DataItem> vip13;
    QList<DataItem> vip14;
    QList<DataItem> vip15;

    // The list of numbers with `length` characters; empty outside 3..15.
    const QList<DataItem>& ofLength(int length) const;

    static Data fromJson(const Json& object);
    Json toJson() const;
  };

  Data data;

  static SearchSpecialAccountResponseModel fromJson(const Json& object);
  Json toJson() const;
};
