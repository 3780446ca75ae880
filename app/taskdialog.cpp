#include "app/taskdialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QGuiApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSpacerItem>
#include <QStyle>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

QString qs(const std::u16string& text) { return QString::fromStdU16String(text); }

QStyle::StandardPixmap iconPixmapFor(unsigned icon) {
  switch (icon) {
    case mb::kIconError:
      return QStyle::SP_MessageBoxCritical;
    case mb::kIconQuestion:
      return QStyle::SP_MessageBoxQuestion;
    case mb::kIconWarning:
      return QStyle::SP_MessageBoxWarning;
    default:
      return QStyle::SP_MessageBoxInformation;
  }
}

// Footer icons: 1 warning, 2 question, 3 error, 4 information, 5 shield (shown as information).
unsigned footerIconAsTypeIcon(int32_t footerIcon) {
  switch (footerIcon) {
    case MessageBoxRequest::kFooterWarning:
      return mb::kIconWarning;
    case MessageBoxRequest::kFooterQuestion:
      return mb::kIconQuestion;
    case MessageBoxRequest::kFooterError:
      return mb::kIconError;
    case MessageBoxRequest::kFooterInformation:
    case MessageBoxRequest::kFooterShield:
      return mb::kIconInformation;
    default:
      return 0;
  }
}

QLabel* iconLabel(QWidget* parent, unsigned icon, int size) {
  auto* label = new QLabel(parent);
  label->setPixmap(parent->style()->standardIcon(iconPixmapFor(icon)).pixmap(size, size));
  label->setAlignment(Qt::AlignTop);
  return label;
}

QString escapedWithBreaks(const QString& text) {
  QString escaped = text.toHtmlEscaped();
  escaped.replace(QLatin1Char('\n'), QLatin1String("<br>"));
  return escaped;
}

}  // namespace

QString TaskDialog::labelMarkup(const std::u16string& text, bool links) {
  const QString shown = qs(displayText(text));
  if (!links) return shown;
  // Only complete anchors become links; everything else is shown as the characters it is.
  static const QRegularExpression anchor(QStringLiteral("<a\\s+href\\s*=\\s*\"([^\"]*)\"\\s*>(.*?)</a>"),
                                         QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::DotMatchesEverythingOption);
  QString html;
  qsizetype done = 0;
  auto it = anchor.globalMatch(shown);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    html += escapedWithBreaks(shown.mid(done, m.capturedStart() - done));
    html += QLatin1String("<a href=\"") + m.captured(1).toHtmlEscaped() + QLatin1String("\">") +
            escapedWithBreaks(m.captured(2)) + QLatin1String("</a>");
    done = m.capturedEnd();
  }
  html += escapedWithBreaks(shown.mid(done));
  return html;
}

QLabel* TaskDialog::addTextLabel(const std::u16string& text, const char* name) {
  auto* label = new QLabel(this);
  label->setObjectName(QLatin1String(name));
  label->setWordWrap(true);
  if (model_.links) {
    label->setTextFormat(Qt::RichText);
    label->setOpenExternalLinks(false);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    connect(label, &QLabel::linkActivated, this,
            [](const QString& link) { onTaskDialogHyperlinkClick(reinterpret_cast<const char16_t*>(link.utf16())); });
  } else {
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  }
  label->setText(labelMarkup(text, model_.links));
  return label;
}

TaskDialog::TaskDialog(const MessageBoxModel& model, QWidget* parent, MessageBoxRequest* request)
    : QDialog(parent), model_(model), request_(request) {
  setObjectName(QStringLiteral("taskDialog"));
  setWindowTitle(qs(model_.title));
  setModal(true);
  auto* outer = new QVBoxLayout(this);

  auto* top = new QHBoxLayout;
  if (model_.icon) top->addWidget(iconLabel(this, model_.icon, 32));
  auto* texts = new QVBoxLayout;
  QLabel* instruction = addTextLabel(model_.instruction, "instruction");
  QFont bold = instruction->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.2);
  instruction->setFont(bold);
  texts->addWidget(instruction);
  if (!model_.content.empty()) texts->addWidget(addTextLabel(model_.content, "content"));

  if (model_.input) {
    const QString initial = qs(model_.inputText);
    switch (model_.inputType) {
      case MessageBoxRequest::kInputMemo: {
        auto* memo = new QPlainTextEdit(initial, this);
        input_ = memo;
        break;
      }
      case MessageBoxRequest::kInputComboEdit:
      case MessageBoxRequest::kInputComboList: {
        auto* combo = new QComboBox(this);
        combo->setEditable(model_.inputType == MessageBoxRequest::kInputComboEdit);
        if (!initial.isEmpty()) combo->addItem(initial);
        combo->setCurrentText(initial);
        input_ = combo;
        break;
      }
      case MessageBoxRequest::kInputDate: {
        auto* date = new QDateEdit(this);
        date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        const QDate value = QDate::fromString(initial, Qt::ISODate);
        date->setDate(value.isValid() ? value : QDate::currentDate());
        input_ = date;
        break;
      }
      case MessageBoxRequest::kInputTime: {
        auto* time = new QTimeEdit(this);
        time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        const QTime value = QTime::fromString(initial, Qt::ISODate);
        time->setTime(value.isValid() ? value : QTime::currentTime());
        input_ = time;
        break;
      }
      default: {
        auto* edit = new QLineEdit(initial, this);
        if (model_.inputType == MessageBoxRequest::kInputPassword) edit->setEchoMode(QLineEdit::Password);
        input_ = edit;
        break;
      }
    }
    input_->setObjectName(QStringLiteral("input"));
    texts->addWidget(input_);
  }

  if (model_.marquee) {
    auto* bar = new QProgressBar(this);
    bar->setObjectName(QStringLiteral("marquee"));
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    texts->addWidget(bar);
  }

  if (!model_.expandedText.empty()) {
    QLabel* expanded = addTextLabel(model_.expandedText, "expandedText");
    expanded->setVisible(false);
    auto* toggle = new QPushButton(qs(model_.moreText), this);
    toggle->setObjectName(QStringLiteral("expandToggle"));
    toggle->setAutoDefault(false);
    toggle->setFlat(true);
    connect(toggle, &QPushButton::clicked, this, [this, expanded, toggle] {
      const bool show = !expanded->isVisible();
      expanded->setVisible(show);
      toggle->setText(qs(show ? model_.lessText : model_.moreText));
      adjustSize();
    });
    auto* row = new QHBoxLayout;
    row->addWidget(toggle);
    row->addStretch();
    texts->addLayout(row);
    texts->addWidget(expanded);
  }
  top->addLayout(texts, 1);
  outer->addLayout(top);

  // Return and Enter answer with the default button: the one the model names, else (the dialog's
  // own default) its first button.
  const int defaultId =
      model_.defaultButtonId >= 0 || model_.buttons.empty() ? model_.defaultButtonId : model_.buttons.front().id;
  auto makeButton = [this, defaultId](const MessageBoxModel::Button& b, bool commandLink) -> QPushButton* {
    QPushButton* button = commandLink ? new QCommandLinkButton(qs(b.caption), this) : new QPushButton(qs(b.caption), this);
    // A button never gets narrower than its caption: a squeezed row would cut the captions.
    if (!commandLink) button->setMinimumWidth(button->sizeHint().width());
    button->setProperty("buttonId", b.id);
    button->setAutoDefault(false);
    const int id = b.id;
    connect(button, &QPushButton::clicked, this, [this, id] { done(id); });
    if (id == defaultId) {
      button->setDefault(true);
      // A box with a field keeps the keyboard for the field; Return still answers with this button.
      if (!input_) button->setFocus();
    }
    return button;
  };

  auto* row = new QHBoxLayout;
  if (!model_.verificationText.empty()) {
    verification_ = new QCheckBox(qs(model_.verificationText), this);
    verification_->setObjectName(QStringLiteral("verification"));
    verification_->setChecked(model_.verifyTicked);
    connect(verification_, &QCheckBox::toggled, this,
            [this](bool ticked) { onTaskDialogVerifyClick(request_, ticked); });
    row->addWidget(verification_);
  }
  row->addStretch();
  std::vector<QPushButton*> customInRow;
  for (const auto& b : model_.buttons) {
    if (b.custom && model_.commandLinks) {
      outer->addWidget(makeButton(b, true));
    } else {
      QPushButton* button = makeButton(b, false);
      row->addWidget(button);
      if (b.custom) customInRow.push_back(button);
    }
  }
  // Long captions in a large font may ask for a row wider than the screen, where the window could
  // only cut them: the custom buttons then stand in a column of their own above the row, each as
  // wide as the widest caption asks, so every caption stays whole.
  const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
  const int room = screen ? screen->availableGeometry().width() * 9 / 10 : 0;
  const QMargins margins = outer->contentsMargins();
  if (room > 0 && !customInRow.empty() && row->sizeHint().width() + margins.left() + margins.right() > room) {
    auto* column = new QVBoxLayout;
    for (QPushButton* button : customInRow) {
      row->removeWidget(button);
      column->addWidget(button);
    }
    outer->addLayout(column);
  }
  outer->addLayout(row);

  if (!model_.footer.empty()) {
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    outer->addWidget(line);
    auto* footer = new QHBoxLayout;
    if (const unsigned icon = footerIconAsTypeIcon(model_.footerIcon)) footer->addWidget(iconLabel(this, icon, 16));
    footer->addWidget(addTextLabel(model_.footer, "footer"), 1);
    outer->addLayout(footer);
  }
  // A box with a field opens with its text selected and the keyboard in it, so typing replaces
  // the proposed text at once.
  if (input_) {
    if (auto* edit = qobject_cast<QLineEdit*>(input_))
      edit->selectAll();
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(input_))
      memo->selectAll();
    else if (auto* combo = qobject_cast<QComboBox*>(input_); combo && combo->lineEdit())
      combo->lineEdit()->selectAll();
    else if (auto* spin = qobject_cast<QAbstractSpinBox*>(input_))
      spin->selectAll();
    input_->setFocus();
  }
  // At least 360 pixels wide, through the layout: a minimum width set on the dialog itself would
  // switch off the layout's own minimum, and the dialog could then cut its buttons.
  outer->addSpacerItem(new QSpacerItem(360 - margins.left() - margins.right(), 0, QSizePolicy::Fixed, QSizePolicy::Minimum));
}

bool TaskDialog::verificationTicked() const { return verification_ && verification_->isChecked(); }

std::u16string TaskDialog::inputText() const {
  QString text;
  if (auto* edit = qobject_cast<QLineEdit*>(input_))
    text = edit->text();
  else if (auto* memo = qobject_cast<QPlainTextEdit*>(input_))
    text = memo->toPlainText();
  else if (auto* combo = qobject_cast<QComboBox*>(input_))
    text = combo->currentText();
  else if (auto* time = qobject_cast<QTimeEdit*>(input_))
    text = time->time().toString(Qt::ISODate);
  else if (auto* date = qobject_cast<QDateEdit*>(input_))
    text = date->date().toString(Qt::ISODate);
  else
    return model_.inputText;
  return text.toStdU16String();
}

QPushButton* TaskDialog::buttonFor(int id) const {
  for (QPushButton* b : findChildren<QPushButton*>())
    if (b->property("buttonId").isValid() && b->property("buttonId").toInt() == id) return b;
  return nullptr;
}

void TaskDialog::reject() {
  if (model_.allowCancel) done(model_.escapeAnswer);
}

void TaskDialog::closeEvent(QCloseEvent* event) {
  if (!model_.allowCancel) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

// ---- the plain fallback ----

int showPlainMessageBox(QWidget* ownerWindow, const char16_t* content, const char16_t* caption, unsigned type,
                        const MessageBoxRequest* request) {
  // On the heap under the owner, watched: the owner may be deleted while the box is open, and the
  // box with it (an unanswered box counts as cancelled).
  QPointer<QMessageBox> guard = new QMessageBox(ownerWindow);
  QMessageBox& box = *guard;
  box.setObjectName(QStringLiteral("plainMessageBox"));
  box.setTextFormat(Qt::PlainText);
  box.setText(qs(plainMessageBoxText(content, request)));
  box.setWindowTitle(QString::fromUtf16(caption ? caption : u""));
  switch (type & 0xF0) {
    case mb::kIconError:
      box.setIcon(QMessageBox::Critical);
      break;
    case mb::kIconQuestion:
      box.setIcon(QMessageBox::Question);
      break;
    case mb::kIconWarning:
      box.setIcon(QMessageBox::Warning);
      break;
    case mb::kIconInformation:
      box.setIcon(QMessageBox::Information);
      break;
    default:
      break;
  }
  struct Plain {
    int id;
    const char* caption;
    QMessageBox::ButtonRole role;
  };
  std::vector<Plain> buttons;
  switch (type & 0xF) {
    case mb::kOkCancel:
      buttons = {{mb::kIdOk, "OK", QMessageBox::AcceptRole}, {mb::kIdCancel, "Cancel", QMessageBox::RejectRole}};
      break;
    case mb::kAbortRetryIgnore:
      buttons = {{mb::kIdAbort, "&Abort", QMessageBox::RejectRole},
                 {mb::kIdRetry, "&Retry", QMessageBox::AcceptRole},
                 {mb::kIdIgnore, "&Ignore", QMessageBox::AcceptRole}};
      break;
    case mb::kYesNoCancel:
      buttons = {{mb::kIdYes, "&Yes", QMessageBox::YesRole},
                 {mb::kIdNo, "&No", QMessageBox::NoRole},
                 {mb::kIdCancel, "Cancel", QMessageBox::RejectRole}};
      break;
    case mb::kYesNo:
      buttons = {{mb::kIdYes, "&Yes", QMessageBox::YesRole}, {mb::kIdNo, "&No", QMessageBox::NoRole}};
      break;
    case mb::kRetryCancel:
      buttons = {{mb::kIdRetry, "&Retry", QMessageBox::AcceptRole},
                 {mb::kIdCancel, "Cancel", QMessageBox::RejectRole}};
      break;
    case mb::kCancelTryContinue:
      buttons = {{mb::kIdCancel, "Cancel", QMessageBox::RejectRole},
                 {mb::kIdTryAgain, "&Try Again", QMessageBox::AcceptRole},
                 {mb::kIdContinue, "&Continue", QMessageBox::AcceptRole}};
      break;
    default:
      buttons = {{mb::kIdOk, "OK", QMessageBox::AcceptRole}};
      break;
  }
  std::vector<std::pair<QAbstractButton*, int>> ids;
  for (const Plain& p : buttons) {
    QPushButton* b = box.addButton(QString::fromLatin1(p.caption), p.role);
    b->setProperty("buttonId", p.id);
    ids.emplace_back(b, p.id);
  }
  // Escape and the close button answer Cancel where there is one, No in a box with Yes and No
  // alone, and OK in a box with OK alone: never an answer that does what the box asks.
  int escapeAnswer = mb::kIdCancel;
  const auto hasButton = [&](int id) {
    return std::any_of(buttons.begin(), buttons.end(), [id](const Plain& p) { return p.id == id; });
  };
  if (!hasButton(mb::kIdCancel) && hasButton(mb::kIdNo)) escapeAnswer = mb::kIdNo;
  for (const auto& [button, id] : ids)
    if (id == escapeAnswer || ids.size() == 1) box.setEscapeButton(button);
  box.exec();
  if (!guard) return escapeAnswer;
  int answer = escapeAnswer;
  for (const auto& [button, id] : ids)
    if (guard->clickedButton() == button) answer = id;
  delete guard.data();
  return answer;
}
