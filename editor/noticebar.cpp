#include "editor/noticebar.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QStyle>
#include <QToolButton>

#include <initializer_list>

NoticeBar::NoticeBar(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("NoticeBar"));
  setFrameShape(QFrame::StyledPanel);
  setFocusPolicy(Qt::NoFocus);
  setAutoFillBackground(true);
  // As tall as its text needs; the text below it takes the rest.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("NoticeIcon"));
  const int side = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, this).pixmap(side, side));
  icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

  TextLabel = new QLabel(this);
  TextLabel->setObjectName(QStringLiteral("NoticeText"));
  TextLabel->setTextFormat(Qt::PlainText);
  TextLabel->setWordWrap(true);
  // Selecting the text with the mouse would take the focus from the page being typed in.
  TextLabel->setTextInteractionFlags(Qt::NoTextInteraction);
  TextLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  TextLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  NotAgainButton = new QToolButton(this);
  NotAgainButton->setObjectName(QStringLiteral("NoticeNotAgainButton"));
  NotAgainButton->setText(tr("Do not show this again"));
  CloseButton = new QToolButton(this);
  CloseButton->setObjectName(QStringLiteral("NoticeCloseButton"));
  CloseButton->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton, nullptr, this));
  CloseButton->setToolTip(tr("Close"));
  CloseButton->setAutoRaise(true);
  for (QWidget* each : std::initializer_list<QWidget*>{icon, TextLabel, NotAgainButton, CloseButton})
    each->setFocusPolicy(Qt::NoFocus);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(6, 4, 4, 4);
  layout->addWidget(icon, 0, Qt::AlignTop);
  layout->addWidget(TextLabel, 1);
  layout->addWidget(NotAgainButton, 0, Qt::AlignTop);
  layout->addWidget(CloseButton, 0, Qt::AlignTop);

  connect(CloseButton, &QToolButton::clicked, this, [this] {
    hide();
    emit dismissed(false);
  });
  connect(NotAgainButton, &QToolButton::clicked, this, [this] {
    hide();
    emit dismissed(true);
  });
  followPalette();
  hide();
}

void NoticeBar::showNotice(const QString& text) {
  TextLabel->setText(text);
  show();
}

QString NoticeBar::text() const { return TextLabel->text(); }

QSize NoticeBar::sizeHint() const {
  QSize hint = QFrame::sizeHint();
  if (layout() && layout()->hasHeightForWidth() && width() > 0) hint.setHeight(layout()->totalHeightForWidth(width()));
  return hint;
}

void NoticeBar::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  // A new width wraps the text anew: the height follows.
  if (event->size().width() != event->oldSize().width()) updateGeometry();
}

void NoticeBar::changeEvent(QEvent* event) {
  QFrame::changeEvent(event);
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) followPalette();
}

// The bar stands out from the window by a tint of the palette's highlight colour over the window
// colour, and keeps the window's text colour, so that it reads on a light or a dark palette alike.
void NoticeBar::followPalette() {
  const QPalette from = QApplication::palette();
  const QColor window = from.color(QPalette::Window);
  const QColor highlight = from.color(QPalette::Highlight);
  auto mix = [](int a, int b) { return (a * 4 + b) / 5; };
  QPalette own = palette();
  own.setColor(QPalette::Window, QColor(mix(window.red(), highlight.red()), mix(window.green(), highlight.green()),
                                        mix(window.blue(), highlight.blue())));
  own.setColor(QPalette::WindowText, from.color(QPalette::WindowText));
  own.setColor(QPalette::ButtonText, from.color(QPalette::ButtonText));
  if (own == palette()) return;
  setPalette(own);
}
