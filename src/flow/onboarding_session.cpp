/*
 * Holds the values the onboarding steps share in one process-wide object. Numbers over their
 * maximum length are refused and leave the stored value as it was. Confirmation tokens are ranked
 * by the number of the request that brought them, so a late answer cannot displace a newer token.
 */
#include "flow/onboarding_session.h"

#include "helpers/app_config.h"
#include "platform/base/log.h"

OnboardingSession& OnboardingSession::instance() {
  static OnboardingSession session;
  return session;
}

bool OnboardingSession::setPhoneNumber(const QString& text) {
  if (text.size() > kPhoneLength) return false;
  f_.phoneNumber = text;
  if (text.size() == kPhoneLength) notifyListeners();
  return true;
}

bool OnboardingSession::setIdNumber(const QString& text) {
  if (text.size() > kIdNumberMaxLength) return false;
  f_.idNumber = text;
  return true;
}

void OnboardingSession::setPartnerCode(const QString& partnerCode) {
  f_.partnerCode = partnerCode;
  notifyListeners();
}

QString OnboardingSession::referralCode() { return AppConfig::instance().referralCode().value_or(QString()); }

QString OnboardingSession::campaignId() { return AppConfig::instance().campaignId().value_or(QString()); }

void OnboardingSession::setStepOneResponseModel(const StepOneResponseModel& model) {
  f_.stepOneResponseModel = model;
  notifyListeners();
}

void OnboardingSession::setSessionToConfirmed(const QString& token) {
  // Takes a fresh number above all those handed out: after request 4 this becomes 5, and a late
  // answer to 4 is refused.
  setSessionToConfirmed(newCodeRequest(), token);
}

void OnboardingSession::setSessionToConfirmed(quint64 request, const QString& token) {
  if (takeSessionToConfirmed(request, token)) notifyListeners();
}

bool OnboardingSession::takeSessionToConfirmed(quint64 request, const QString& token) {
  // With 3 stored, request 2 is refused while 3 and 4 are taken; an equal number may set its token
  // again.
  if (request < f_.tokenRequest) {
    Log::write(QStringLiteral("The token of an older code request is not taken: a newer one has set it"));
    return false;
  }
  f_.tokenRequest = request;
  f_.sessionToConfirmed = token;
  return true;
}

void OnboardingSession::setLastStep(const QString& lastStep) {
  f_.lastStep = lastStep;
  notifyListeners();
}

bool OnboardingSession::increaseResendOtpCount() {
  ++f_.resendOtpCount;
  // Not reset on refusal: every later request is refused until "Quay lại".
  const bool allowed = f_.resendOtpCount <= kOtpAllowedTries;
  notifyListeners();
  return allowed;
}
