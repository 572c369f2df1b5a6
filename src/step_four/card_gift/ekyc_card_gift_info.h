#pragma once

#include <QWidget>

class EKycButtonAction;
class EKycWebFrame;
class WebView;

// Page of route "/ekyc_card_gift": the gift page of the card last tapped for its gift, in a
// web view, and "Đóng". A link that is not https (plain http only on this machine) is not
// loaded: the box stays empty and a toast says the link cannot be opened. The page may load
// pictures, scripts and frames of other sites; it does not leave its host.
class EKycCardGiftInfo : public QWidget {
  Q_OBJECT
 public:
  explicit EKycCardGiftInfo(QWidget* parent = nullptr);

  WebView* webView() const;
  EKycButtonAction* closeButton() const { return close_; }

 private:
  EKycWebFrame* box_;
  EKycButtonAction* close_;
};
