/*
 * Holds the Vietnamese and English wording of the capture screens as a constant table, built at
 * compile time. I18NHelper scans it from the top for a key and picks one of the two texts by the
 * configured language; its list of keys follows the row order.
 */
#pragma once

// The texts of the host capture screens, one row a key: the lookup reads this table and the
// tests walk it, so a text is written once.
struct I18NEntry {
  // Must be unique, since the lookup stops at the first match and a second row with the same key
  // would not be reached. Keep it to plain ASCII: it is compared as Latin-1 but listed as UTF-8.
  const char* key;
  // Decoded as UTF-8, so the accented letters depend on this file staying in that encoding. This
  // is also the text shown when the language is unset or unknown.
  const char* vi;
  const char* en;
};

// The fields are filled by position: key, Vietnamese, English. A row with only two strings still
// compiles, leaves the English pointer null and yields an empty text in English. Adding or
// removing a row changes the count of 24 stated beside I18NHelper::keys().
inline constexpr I18NEntry kI18NTable[] = {
    {"capture_liveness_face_center", "Vui lòng để chính giữa khuôn mặt", "Please keep your face inside the frame"},
    {"capture_liveness_turn_face_left", "Vui lòng quay mặt sang trái", "Please turn your face to the left"},
    {"capture_liveness_turn_face_right", "Vui lòng quay mặt sang phải", "Please turn your face to the right"},
    {"capture_liveness_keep_face_still", "Vui lòng giữ nguyên khuôn mặt", "Please keep your face still"},
    {"please_move_your_face_to_the_center", "Vui lòng đưa mặt vào khung hình", "Please move your face into the frame"},
    {"preparing_to_record", "Đang chuẩn bị quay", "Preparing to record"},
    {"capture_liveness_take_off_mask", "Vui lòng bỏ khẩu trang", "Please take off your mask"},
    {"capture_liveness_face_covered", "Khuôn mặt đang bị che", "Your face is covered"},
    {"capture_liveness_take_off_sunglasses", "Vui lòng bỏ kính", "Please take off your sunglasses"},
    {"capture_liveness_low_quality", "Môi trường không đủ chất lượng quay video",
     "The environment is not enough to record video"},
    {"capture_liveness_two_face", "Xuất hiện nhiều khuôn mặt trong hình", "There are more than two faces in the frame"},
    {"capture_liveness_move_face_closer", "Vui lòng tiến sát mặt vào khung hình",
     "Please move your face closer to the frame"},
    {"capture_liveness_click_button_record", "Vui lòng ấn nút quay", "Please click the button to record"},
    {"capture_liveness_put_face_into_frame", "Vui lòng đưa khuôn mặt vào khung hình",
     "Please put your face into the frame"},
    {"processing_video", "Đang xử lý video", "Processing video"},
    {"id_card_front", "Mặt trước giấy tờ tùy thân", "ID Card front"},
    {"id_card_back", "Mặt sau giấy tờ tùy thân", "ID Card back"},
    {"id_card_front_desc", "Đưa mặt trước CMND/ CCCD của bạn lên trước camera và bấm chụp",
     "Please bring your ID card front side up to the camera and press capture"},
    {"id_card_back_desc", "Đưa mặt sau CMND/ CCCD của bạn lên trước camera và bấm chụp",
     "Please bring your ID card back side up to the camera and press capture"},
    {"please_bring_id_card_into_frame", "Vui lòng đưa CMND/ CCCD vào khung", "Please bring your ID card into the frame"},
    {"avoid_to_cover_id_card", "Tránh để giấy tờ bị chói sáng hoặc che khuất thông tin", "Avoid to cover your ID card"},
    {"please_use_correct_side_of_id_card", "Vui lòng sử dụng mặt giấy tờ tùy thân",
     "Please use the correct side of your ID card"},
    {"not_found", "Không tồn tại", "Not found"},
    {"capture_upload_failed", "Đã có lỗi xảy ra, vui lòng thử lại", "Something went wrong, please try again"},
};
