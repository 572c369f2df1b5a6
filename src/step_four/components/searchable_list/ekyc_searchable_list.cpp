#include "step_four/components/searchable_list/ekyc_searchable_list.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QScroller>
#include <QVBoxLayout>

#include "components/ekyc_medium_text.h"
#include "components/ekyc_palette.h"
#include "platform/base/assets.h"
#include "platform/base/shown_text.h"
#include "platform/fonts.h"
#include "platform/navigator.h"

EKycSearchableList* EKycSearchableList::open(QWidget* context, QList<EKycSearchableListModel> items, Done done) {
  Navigator* nav = Navigator::of(context);
  if (!nav) return nullptr;
  auto* page = new EKycSearchableList(std::move(items));
  QPointer<EKycSearchableList> guard(page);
  const Navigator::RouteId id = nav->push(page);
  // Runs once the page has left the stack: by a pick, the back row or the system back action.
  nav->addRemovalListener(id, [guard, done = std::move(done)] {
    std::optional<EKycSearchableListModel> result;
    if (guard) result = guard->result_;
    if (done) done(result);
  });
  return page;
}

EKycSearchableList::EKycSearchableList(QList<EKycSearchableListModel> items, QWidget* parent)
    : QWidget(parent), items_(std::move(items)), filteredItems_(items_) {
  setObjectName(QStringLiteral("searchable_list"));
  setFocusPolicy(Qt::ClickFocus);
  setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 8, 16, 0);
  column->setSpacing(8);

  back_ = new QWidget(this);
  back_->setObjectName(QStringLiteral("searchable_list_back"));
  back_->setCursor(Qt::PointingHandCursor);
  back_->installEventFilter(this);
  auto* backRow = new QHBoxLayout(back_);
  backRow->setContentsMargins(0, 0, 0, 0);
  backRow->setSpacing(4);
  auto* arrow = new QLabel(back_);
  arrow->setFixedSize(32, 32);
  arrow->setAlignment(Qt::AlignCenter);
  arrow->setPixmap(QPixmap(Assets::resourcePath(QStringLiteral("assets/images/ic_back.png")))
                       .scaled(24, 24, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  backRow->addWidget(arrow);
  auto* backText = new EKycMediumText(kBack, back_);
  backText->setWordWrap(false);
  backRow->addWidget(backText);
  backRow->addStretch(1);
  for (QWidget* w : {static_cast<QWidget*>(arrow), static_cast<QWidget*>(backText)})
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
  column->addWidget(back_);

  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("searchable_list_search"));
  search_->setPlaceholderText(kSearchHint);
  search_->setFont(Fonts::font(QStringLiteral("svn_gilroy_medium"), 14));
  search_->setFixedHeight(44);
  search_->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #BDBDBD; border-radius: 6px; padding: 0 10px; "
                                        "background: #F3F4F5; color: #2B343D; }"));
  connect(search_, &QLineEdit::textChanged, this, &EKycSearchableList::onQueryChanged);
  column->addWidget(search_);

  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("searchable_list_rows"));
  list_->setFrameShape(QFrame::NoFrame);
  list_->setUniformItemSizes(true);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setFont(Fonts::font(QStringLiteral("svn_gilroy"), 14));
  list_->setStyleSheet(QStringLiteral("QListWidget { color: #2B343D; } QListWidget::item { padding: 12px 0; "
                                      "border-bottom: 1px solid #EEF0F2; }"));
  QScroller::grabGesture(list_->viewport(), QScroller::LeftMouseButtonGesture);
  connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { pickRow(list_->row(item)); });
  column->addWidget(list_, 1);
  onQueryChanged(QString());
}

QList<EKycSearchableListModel> EKycSearchableList::filter(const QList<EKycSearchableListModel>& items,
                                                          const QString& query) {
  const QString q = query.toLower();
  QList<EKycSearchableListModel> kept;
  for (const EKycSearchableListModel& item : items)
    if (item.searchName().toLower().contains(q) || item.name().toLower().contains(q) || item.code().toLower().contains(q))
      kept.append(item);
  return kept;
}

void EKycSearchableList::onQueryChanged(const QString& query) {
  filteredItems_ = filter(items_, query);
  list_->clear();
  // Rows show the names cut and without bidi controls; a pick hands back the item itself.
  for (const EKycSearchableListModel& item : filteredItems_) list_->addItem(ShownText::cut(item.name()));
}

void EKycSearchableList::pickRow(int row) {
  if (row < 0 || row >= filteredItems_.size()) return;
  close(filteredItems_.at(row));
}

void EKycSearchableList::closeWithoutResult() { close(std::nullopt); }

void EKycSearchableList::close(std::optional<EKycSearchableListModel> result) {
  if (closing_) return;  // a second tap while the page leaves
  closing_ = true;
  result_ = std::move(result);
  if (Navigator* nav = Navigator::of(this))
    if (const Navigator::RouteId id = nav->routeIdOf(this)) nav->removeRoute(id);
}

bool EKycSearchableList::eventFilter(QObject* watched, QEvent* event) {
  if (watched == back_ && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    closeWithoutResult();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void EKycSearchableList::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The field waits for a tap; the keyboard does not open by itself.
  setFocus(Qt::OtherFocusReason);
}

void EKycSearchableList::mousePressEvent(QMouseEvent* event) {
  // A tap beside the field closes the keyboard.
  if (search_->hasFocus()) search_->clearFocus();
  QWidget::mousePressEvent(event);
}
