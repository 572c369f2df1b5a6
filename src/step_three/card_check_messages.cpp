/*
 * Turns the class the card check gave a picture into the text for the customer and, for three
 * kinds of failure, an event key. getMessageFromCardValidationResult looks the class up through
 * cardCheckMessage and sends the event before it returns the text. cardCheckMessage itself sends
 * nothing, so it can be called for the text alone.
 */
#include "step_three/card_check_messages.h"

#include "helpers/event_helper.h"

using vision::CardValidationClass;

CardCheckMessage cardCheckMessage(std::optional<CardValidationClass> result) {
  static const QString kIntoFrame = QStringLiteral("Vui lòng đưa giấy tờ tùy thân vào khung");
  static const QString kGlareOrCovered = QStringLiteral("Tránh để giấy tờ bị chói sáng hoặc che khuất thông tin");
  if (!result) return {QStringLiteral("Không tồn tại"), QString()};
  using C = CardValidationClass;
  switch (*result) {
    // Shares its text with the cut-edge classes but has an empty key, so this class sends no
    // failure event.
    case C::invalid_background: return {kIntoFrame, QString()};
    case C::valid_front_CCCD: return {QStringLiteral("Mặt trước CCCD hợp lệ"), QString()};
    case C::valid_front_CMND: return {QStringLiteral("Mặt trước CMND hợp lệ"), QString()};
    case C::valid_front_chip: return {QStringLiteral("Mặt trước CCCD găn chíp hợp lệ"), QString()};
    case C::valid_back_CCCD: return {QStringLiteral("Mặt sau CCCD hợp lệ"), QString()};
    case C::valid_back_chip: return {QStringLiteral("Mặt sau CCCD găn chíp hợp lệ"), QString()};
    case C::valid_back_CMND: return {QStringLiteral("Mặt sau CMND hợp lệ"), QString()};
    case C::valid_PASSPORT: return {QStringLiteral("Hộ chiếu hợp lệ"), QString()};
    case C::invalid_hand_cover_CCCD_front:
    case C::invalid_hand_cover_CCCD_back:
    case C::invalid_spotlight_CCCD_front:
    case C::invalid_spotlight_CCCD_back:
    case C::invalid_hand_cover_CMND_front:
    case C::invalid_hand_cover_CMND_back:
    case C::invalid_spotlight_CMND_front:
    case C::invalid_spotlight_CMND_back:
    case C::invalid_hand_cover_CHIP_front:
    case C::invalid_hand_cover_CHIP_back:
    case C::invalid_spotlight_CHIP_front:
    case C::invalid_spotlight_CHIP_back:
      // Covered and glaring pictures get one pair for either side and every card type.
      return {kGlareOrCovered, QStringLiteral("Invalid_ID_Information")};
    case C::invalid_cut_edge_CCCD_front:
    case C::invalid_cut_edge_CCCD_back:
    case C::invalid_cut_edge_CMND_front:
    case C::invalid_cut_edge_CMND_back:
    case C::invalid_cut_edge_CHIP_front:
    case C::invalid_cut_edge_CHIP_back:
      return {kIntoFrame, QStringLiteral("Out_Of_Frame")};
    case C::invalid_SIDE: return {QStringLiteral("Hãy sử dụng đúng mặt giấy tờ tùy thân"), QStringLiteral("Wrong_side")};
  }
  // Reached by a value that matches no case. Without a default in the switch, a compiler that
  // warns about unhandled enumerators can point out a class added later.
  return {QStringLiteral("Không tồn tại"), QString()};
}

QString getMessageFromCardValidationResult(std::optional<CardValidationClass> result, const QString& failureEvent) {
  const CardCheckMessage message = cardCheckMessage(result);
  // For invalid_cut_edge_CMND_front the key is Out_Of_Frame and the event goes out; for
  // valid_back_chip the key is empty and nothing is sent.
  if (!message.eventKey.isEmpty())
    EventHelper::registerEvents(failureEvent, {EventKeyValue(message.eventKey, QString())});
  return message.text;
}
