#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <vector>

#include "step_two/account_list/ekyc_account_list_model.h"

class QScrollArea;
class EKycStepTwoNotifier;

// The table of special numbers of the picked length group, each with its fee, its fee before
// reduction and a "Chọn" button. Draws nothing at all while the search found nothing.
//
// The table is as tall as all its rows, but only the rows on screen (and a few beyond) exist as
// widgets, bound to their numbers as the page scrolls: a search can find thousands of numbers,
// and a tap or a typed digit must not wait for thousands of rows to be made again.
class EKycAccountList : public QWidget {
  Q_OBJECT
 public:
  explicit EKycAccountList(QWidget* parent = nullptr);

  // "#,##0" in en_US with blanks for the separators; a text that is not a number stays as is.
  static QString amountText(const QString& amount);
  static QString feeLine(const QString& fee);
  static QString originalFeeLine(const QString& feeOrigional);

  static constexpr int kHeaderHeight = 46;
  static constexpr int kRowHeight = 73;
  static constexpr int kChoiceWidth = 97;
  static constexpr qreal kRadius = 16;
  static constexpr int kSideMargin = 18;
  // Rows made beyond each edge of what is on screen, so that a short scroll finds them ready.
  static constexpr int kRowsBeyondScreen = 6;

  // The numbers of the picked group, in the answer's order, and how many of them exist as rows.
  const QList<EKycAccountListModel>& shownAccounts() const { return shown_; }
  int madeRowCount() const;

  class Row;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void onStateChanged();
  void placeRows();
  void watchScrollArea();
  Row* rowAt(int position);

  EKycStepTwoNotifier& state_;
  QWidget* header_;
  // What the rows were last bound from: the state's list (compared by identity), the group.
  QList<EKycAccountListModel> boundList_;
  int boundLength_ = -1;
  QList<EKycAccountListModel> shown_;
  // Made rows by position in `shown_`; -1 marks a free one.
  std::vector<Row*> rows_;
  // Its viewport's filter is this list, which Qt forgets when the list goes; the list goes while
  // the area's own destructor runs, so no clean-up may touch the area.
  QPointer<QScrollArea> scrollArea_;
};
