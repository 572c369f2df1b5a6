#pragma once

#include <QString>
#include <QWidget>

class EKycButtonAction;
class EKycMediumText;
class EKycStepFourNotifier;
class EKycWebFrame;
class WebView;

// Contract page, route "/ekyc_contract": the registration form and contract that the back
// end renders for the lead, in a web view, and "Đồng ý" back to the confirm page. The page
// address carries the access token as its "token" value, percent-encoded; it is never logged,
// and the web view makes no request beyond the back end's host, scheme and port (pictures,
// frames and scripts' requests included) and gives the address to no other origin.
class EKycContract : public QWidget {
  Q_OBJECT
 public:
  explicit EKycContract(QWidget* parent = nullptr);

  // Base URL + "contract?token=" + the token as one query value.
  static QString contractUrl(const QString& baseUrl, const QString& token);

  bool isContractUrlLoaded() const { return isContractUrlLoaded_; }
  WebView* webView() const;
  EKycWebFrame* frame() const { return frame_; }
  EKycButtonAction* agreeButton() const { return agree_; }
  QString title() const;

 private:
  void loadBaseUrl();
  void refresh();

  EKycStepFourNotifier& stepFour_;
  bool isContractUrlLoaded_ = false;
  EKycMediumText* title_ = nullptr;
  EKycWebFrame* frame_ = nullptr;
  EKycButtonAction* agree_ = nullptr;
};
