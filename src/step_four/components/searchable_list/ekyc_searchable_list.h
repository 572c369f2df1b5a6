#pragma once

#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

#include "step_four/components/searchable_list/ekyc_searchable_list_model.h"

class QLineEdit;
class QListWidget;
class QListWidgetItem;

// The full-screen pick list: a back row, a search field and the list of names, narrowed at
// every keystroke by the folded name, the name or the code. An unnamed page: it never enters
// the routing history. It closes with the tapped item, or with none by its back row or the
// system back action.
class EKycSearchableList : public QWidget {
  Q_OBJECT
 public:
  using Done = std::function<void(std::optional<EKycSearchableListModel>)>;

  // Pushes a new pick list onto the navigator of `context`; `done` runs once when it has
  // closed, however it closed. Returns the page (nullptr without a navigator: `done` never runs).
  static EKycSearchableList* open(QWidget* context, QList<EKycSearchableListModel> items, Done done);

  explicit EKycSearchableList(QList<EKycSearchableListModel> items, QWidget* parent = nullptr);

  // The items whose lower-cased folded name, name or code holds the lower-cased query as it was
  // typed (not trimmed, not folded); all of them for an empty query; in the order of `items`.
  static QList<EKycSearchableListModel> filter(const QList<EKycSearchableListModel>& items, const QString& query);

  static inline const QString kBack = QStringLiteral("Quay la\u0323i");       // combining dot below
  static inline const QString kSearchHint = QStringLiteral("Ti\u0300m kiê\u0301m");  // combining grave, acute

  const QList<EKycSearchableListModel>& items() const { return items_; }
  const QList<EKycSearchableListModel>& filteredItems() const { return filteredItems_; }
  QLineEdit* searchField() const { return search_; }
  QListWidget* list() const { return list_; }
  QWidget* backRow() const { return back_; }

  // What a tap on a row does: close with the row's item as the result.
  void pickRow(int row);
  void closeWithoutResult();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void onQueryChanged(const QString& query);
  void close(std::optional<EKycSearchableListModel> result);

  QList<EKycSearchableListModel> items_;
  QList<EKycSearchableListModel> filteredItems_;
  QWidget* back_;
  QLineEdit* search_;
  QListWidget* list_;
  std::optional<EKycSearchableListModel> result_;
  bool closing_ = false;
};
