#pragma once

#include <QList>
#include <QString>

#include "apis/models/json_reader.h"

// Records of the address and branch catalogue; lists keep the answer's order and codes stay texts.
struct BranchInfos {
  QString branchName;
  QString branchCode;
  QString branchType;
  QString branchAddress;

  static BranchInfos fromJson(const Json& object);
  Json toJson() const;
};

struct WardsInfos {
  QString wardName;
  QString wardCode;
  QString wardType;
  QString wardId;

  static WardsInfos fromJson(const Json& object);
  Json toJson() const;
};

struct DistrictsInfos {
  QString districtName;
  QString districtCode;
  QString districtType;
  QList<WardsInfos> wardsInfos;
  QList<BranchInfos> branchInfos;

  static DistrictsInfos fromJson(const Json& object);
  Json toJson() const;
};

struct ProvinceInfos {
  QString provinceName;
  QString provinceCode;
  QString provinceType;
  QList<DistrictsInfos> districtsInfos;
  QList<BranchInfos> branchInfos;

  static ProvinceInfos fromJson(const Json& object);
  Json toJson() const;
};

// Answer of the province catalogue, with or without branches. Not an envelope: no "path" or "requestId".
struct ProvinceResponseModel {
  struct Data {
    QList<ProvinceInfos> provinceInfos;

    static Data fromJson(const Json& object);
    Json toJson() const;
  };

  QString status;
  QString code;
  QString message;
  Data data;

  static ProvinceResponseModel fromJson(const Json& object);
  Json toJson() const;
};
