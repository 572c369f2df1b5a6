/*
 * Reads and writes the special-number search answer, whose record keeps one list per number
 * length. A table of member pointers gives ofLength, fromJson and toJson the same mapping: the
 * index plus kShortest is the length, and "vip" followed by the length is the key. The table's
 * order and the two bounds therefore have to change together.
 */
#include "apis/models/response/search_special_account_response_model.h"

#include <array>
#include <string>

using namespace json_reader;

DataItem DataItem::fromJson(const Json& object) {
  DataItem item;
  item.account = readText(object, "account");
  item.onlineFeeAmount = readText(object, "onlineFeeAmount");
  item.offlineFeeAmount = readText(object, "offlineFeeAmount");
  item.feeCurrency = readText(object, "feeCurrency");
  // The tax amount is kept as a number, while the two fees stay texts.
  item.vatAmount = readReal(object, "vatAmount");
  item.vipCode = readText(object, "vipCode");
  return item;
}

Json DataItem::toJson() const {
  Json json = Json::object();
  json["account"] = account.toStdString();
  json["onlineFeeAmount"] = onlineFeeAmount.toStdString();
  json["offlineFeeAmount"] = offlineFeeAmount.toStdString();
  json["feeCurrency"] = feeCurrency.toStdString();
  json["vatAmount"] = vatAmount;
  json["vipCode"] = vipCode.toStdString();
  return json;
}

namespace {

using Data = SearchSpecialAccountResponseModel::Data;

// Both bounds are inclusive, which gives the table 15 - 3 + 1 = 13 entries.
constexpr int kShortest = 3;
constexpr int kLongest = 15;

// The thirteen lists in key order "vip3" .. "vip15".
std::array<QList<DataItem> Data::*, kLongest - kShortest + 1> listMembers() {
  return {&Data::vip3, &Data::vip4, &Data::vip5, &Data::vip6, &Data::vip7, &Data::vip8, &Data::vip9,
          &Data::vip10, &Data::vip11, &Data::vip12, &Data::vip13, &Data::vip14, &Data::vip15};
}

std::string keyOfLength(int length) { return "vip" + std::to_string(length); }

}  // namespace

const QList<DataItem>& Data::ofLength(int length) const {
  // Static, so that the reference returned for a length out of range stays valid after the call.
  static const QList<DataItem> none;
  if (length < kShortest || length > kLongest) return none;
  // The index is applied before ->*, so length 5 gives index 2 and thus vip5. Without the range
  // check, length 2 would give -1, which becomes a huge std::size_t.
  return this->*listMembers()[std::size_t(length - kShortest)];
}

Data Data::fromJson(const Json& object) {
  Data data;
  int length = kShortest;
  // The counter moves in step with the table, from "vip3" on the first pass to "vip15" on the
  // last. The temporary string lives to the end of the statement, so its c_str() stays valid
  // during the call.
  for (auto member : listMembers()) data.*member = readList<DataItem>(object, keyOfLength(length++).c_str());
  return data;
}

Json Data::toJson() const {
  Json json = Json::object();
  int length = kShortest;
  for (auto member : listMembers()) {
    // Made an array up front, so a length without numbers is written as [] and its key is still
    // present.
    Json list = Json::array();
    for (const DataItem& item : this->*member) list.push_back(item.toJson());
    json[keyOfLength(length++)] = std::move(list);
  }
  return json;
}

SearchSpecialAccountResponseModel SearchSpecialAccountResponseModel::fromJson(const Json& object) {
  SearchSpecialAccountResponseModel model;
  static_cast<BaseResponseModel&>(model) = readEnvelope(object, Required::All);
  model.data = readRecord<Data>(object, "data");
  return model;
}

Json SearchSpecialAccountResponseModel::toJson() const {
  Json json = BaseResponseModel::toJson();
  json["data"] = data.toJson();
  return json;
}
