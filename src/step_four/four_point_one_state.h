#pragma once

#include "apis/models/request/four_point_one_request_model.h"
#include "apis/models/response/lead_info_response_model41.h"

// What screen 4.1 works on: the get-lead record, the working copy of the 4.1 request, the
// load flags and the screen's error marks. The step's state object notifies its changes.
class FourPointOneState {
 public:
  LeadInfoResponseModel41 lead;
  FourPointOneRequestModel request;

  bool isLoaded = false;
  // The last load ended in a failure (cleared when the next one starts).
  bool isFailed = false;

  bool errorGender = false;
  bool usePermantAddressAsCurrentAddress = true;
  int selectedUsesIndex = 0;
  bool residentalFourPointOneAddressError = false;
  bool currentFourPointOneAddressError = false;
  bool currentFourPointOneCityError = false;
  bool currentFourPointOneDistrictError = false;
  bool currentFourPointOneWardError = false;

  // Takes a get-lead answer: the record, the purpose and address choice, and a request copy
  // filled from it.
  void takeLead(const LeadInfoResponseModel41& answer);
  // The permanent address, and the current one when it is not the same, are chosen down to
  // the ward.
  bool addressesComplete() const;
  // The 4.1 body the submit sends, built from the copy as it stands.
  FourPointOneRequestModel requestToSend() const;
};
