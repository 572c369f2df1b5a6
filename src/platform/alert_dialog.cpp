#include "platform/alert_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "platform/base/shown_text.h"
#include "platform/fonts.h"
#include "platform/modal_overlay.h"

namespace {

constexpr int kPadding = 24;

QString paragraphHtml(const QList<AlertSpan>& spans) {
  QString html;
  for (const AlertSpan& s : spans) {
    const QString text = ShownText::cut(s.text).toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    html += s.bold ? QStringLiteral("<b>") + text + QStringLiteral("</b>") : text;
  }
  return html;
}

// The white card; its height follows its texts, the body scrolling when the card is capped.
class DialogCard : public QWidget {
 public:
  DialogCard() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPadding, kPadding, kPadding, 8);
    layout->setSpacing(16);
    title = new QLabel(this);
    title->setWordWrap(true);
    // Fonts are set on the widgets, not in style sheets, so that they are the bundled face.
    title->setFont(Fonts::font(QStringLiteral("svn_gilroy"), 20, QFont::Bold));
    title->setStyleSheet(QStringLiteral("color: #212121;"));
    layout->addWidget(title);
    body = new QWidget;
    bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(8);
    scroll = new QScrollArea(this);
    scroll->setWidget(body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: white; }"));
    layout->addWidget(scroll, 1);
    buttons = new QWidget(this);
    layout->addWidget(buttons);
  }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override {
    const int inner = w - 2 * kPadding;
    return kPadding + title->heightForWidth(inner) + 16 + body->heightForWidth(inner) + 16 + buttonsHeight(inner) + 8;
  }

  // Buttons that do not fit side by side stack up, each at the end of its own line.
  bool buttonsFitInRow(int inner) const {
    int total = 0;
    for (QPushButton* b : buttonList) total += b->sizeHint().width();
    return total + 8 * std::max<qsizetype>(0, buttonList.size() - 1) <= inner;
  }
  int buttonsHeight(int inner) const {
    int h = 0;
    const bool row = buttonsFitInRow(inner);
    for (QPushButton* b : buttonList) h = row ? std::max(h, b->sizeHint().height()) : h + b->sizeHint().height();
    if (!row) h += 8 * std::max<qsizetype>(0, buttonList.size() - 1);
    return h;
  }
  void arrangeButtons() {
    auto* box = static_cast<QBoxLayout*>(buttons->layout());
    const bool row = buttonsFitInRow(width() - 2 * kPadding);
    box->setDirection(row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    for (QPushButton* b : buttonList) box->setAlignment(b, row ? Qt::Alignment() : Qt::AlignRight);
    buttons->setFixedHeight(buttonsHeight(width() - 2 * kPadding));
  }
  QList<QPushButton*> buttonList;

  QLabel* title;
  QWidget* body;
  QVBoxLayout* bodyLayout;
  QScrollArea* scroll;
  QWidget* buttons;

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    arrangeButtons();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(rect(), 4, 4);
  }
};

}  // namespace

QList<AlertSpan> alertText(const QString& text) { return {AlertSpan{text, false}}; }

ModalOverlay* makeAlertDialog(const AlertDialogSpec& spec) {
  auto* card = new DialogCard;
  card->setObjectName(spec.objectName + QStringLiteral("_card"));
  ShownText::setPlain(card->title, spec.title);
  card->title->setObjectName(spec.objectName + QStringLiteral("_title"));
  for (int i = 0; i < spec.paragraphs.size(); ++i) {
    auto* label = new QLabel(paragraphHtml(spec.paragraphs.at(i)));
    label->setObjectName(spec.objectName + QStringLiteral("_text_") + QString::number(i));
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setFont(Fonts::font(QStringLiteral("svn_gilroy"), 16));
    label->setStyleSheet(QStringLiteral("color: #424242;"));
    card->bodyLayout->addWidget(label);
  }
  card->bodyLayout->addStretch(1);

  auto* overlay = new ModalOverlay(card, ModalOverlay::Placement::Centre);
  overlay->setObjectName(spec.objectName);
  overlay->setBarrierDismissible(spec.barrierDismissible);

  auto* row = new QBoxLayout(QBoxLayout::LeftToRight, card->buttons);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  row->addStretch(1);
  QPointer<ModalOverlay> guard(overlay);
  for (int i = 0; i < spec.buttons.size(); ++i) {
    const AlertButton& b = spec.buttons.at(i);
    auto* button = new QPushButton(b.text);
    button->setObjectName(spec.objectName + QStringLiteral("_button_") + QString::number(i));
    button->setFlat(true);
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(Fonts::font(QStringLiteral("svn_gilroy"), 14, QFont::Bold));
    button->setStyleSheet(QStringLiteral("QPushButton { color: #4CAF50; border: none; padding: 8px; }"));
    QObject::connect(button, &QPushButton::clicked, overlay, [guard, b] {
      // Only the first press of an open dialog counts.
      if (!guard || !guard->isOpen()) return;
      if (b.closesDialog) guard->close();
      if (b.onPressed) b.onPressed();
    });
    row->addWidget(button);
    card->buttonList.append(button);
  }
  return overlay;
}
