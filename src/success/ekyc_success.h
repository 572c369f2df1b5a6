#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include "apis/models/response/finish_response_model.h"

class EKycButtonAction;
class EKycMediumText;
class EKycStepFourNotifier;
class QLabel;
class QVBoxLayout;

// Success screen, route "/success_page": what the back end reported about the new account,
// the help link, and "Hoàn thành", which hands the finish answer to the host (channel
// "success") on every press and leaves the page as it is. Fewer rows and another note for a
// customer aged 15 to 18. Opened without a finish answer (only by naming the route) it shows
// an empty record and hands nothing back.
class EKycSuccess : public QWidget {
  Q_OBJECT
 public:
  // One line of the result panel and the dashed line before it; each has its own condition.
  struct Row {
    QString key;  // object-name suffix: success_row_<key>
    QString label;
    QString value;
    enum class Colour { Dark, Brand, Red } colour = Colour::Dark;
    bool shown = false;
    bool dashedBefore = false;
  };
  static QList<Row> rows(const FinishResponseModel::Data& data, bool isTeenCustomer);
  static QString pictureFor(const QString& cardName);
  static QString noteFor(bool isTeenCustomer, bool isSpecialAccount);

  explicit EKycSuccess(QWidget* parent = nullptr);

  void openSupportLink();
  void successReturn();

  bool isBaseUrlLoaded() const { return isBaseUrlLoaded_; }
  EKycButtonAction* finishButton() const { return finish_; }

 private:
  void holdSystemBack();
  void loadBaseUrl();
  void logEventFrom41();
  void refresh();

  EKycStepFourNotifier& stepFour_;
  QString baseUrl_;
  bool isBaseUrlLoaded_ = false;
  QWidget* content_ = nullptr;
  QLabel* picture_ = nullptr;
  EKycMediumText* note_ = nullptr;
  QVBoxLayout* panel_ = nullptr;
  QWidget* panelBox_ = nullptr;
  QLabel* remark_ = nullptr;
  EKycButtonAction* finish_ = nullptr;
};
