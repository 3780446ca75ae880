#include "editor/spellcheckdialog.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

#include "app/readablecolour.h"

namespace {

// A one-line rich editor that takes no new lines: Enter changes the word.
class WordLineEdit : public QTextEdit {
 public:
  using QTextEdit::QTextEdit;
  std::function<void()> onEnter;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      if (onEnter) onEnter();
      return;
    }
    QTextEdit::keyPressEvent(event);
  }
  void insertFromMimeData(const QMimeData* source) override {
    // Pasted text stays one line.
    if (source && source->hasText()) {
      QString text = source->text();
      text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
      textCursor().insertText(text);
    }
  }
};

QString qs(const std::u16string& text) { return QString::fromStdU16String(text); }

// Cuts at most units from one side of a text without splitting a surrogate pair.
int cutPoint(const std::u16string& text, int from, bool forward, int units) {
  int at = forward ? std::min<int>(int(text.size()), from + units) : std::max(0, from - units);
  if (at > 0 && at < int(text.size()) && QChar::isLowSurrogate(text[size_t(at)])) at += forward ? -1 : 1;
  return at;
}

}  // namespace

SpellCheckDialog::SpellCheckDialog(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("SpellCheckDialog"));
  setWindowTitle(tr("Spelling"));
  setModal(true);
  auto* grid = new QGridLayout(this);
  auto* notFound = new QLabel(tr("&Not in dictionary:"), this);
  auto* edit = new WordLineEdit(this);
  line_ = edit;
  line_->setObjectName(QStringLiteral("SpellLineEdit"));
  line_->setAcceptRichText(false);
  line_->setLineWrapMode(QTextEdit::WidgetWidth);
  line_->setTabChangesFocus(true);
  line_->setFixedHeight(QFontMetrics(line_->font()).lineSpacing() * 3 + 12);
  notFound->setBuddy(line_);
  suggestionsLabel_ = new QLabel(tr("Su&ggestions:"), this);
  suggestions_ = new QListWidget(this);
  suggestions_->setObjectName(QStringLiteral("SpellSuggestions"));
  suggestionsLabel_->setBuddy(suggestions_);
  grid->addWidget(notFound, 0, 0);
  grid->addWidget(line_, 1, 0);
  grid->addWidget(suggestionsLabel_, 2, 0);
  grid->addWidget(suggestions_, 3, 0);
  auto* column = new QVBoxLayout;
  const struct {
    Action action;
    const char* caption;
    const char* name;
  } rows[] = {{Change, "&Change", "SpellChange"},         {ChangeAll, "Change A&ll", "SpellChangeAll"},
              {Ignore, "&Ignore", "SpellIgnore"},         {IgnoreAll, "Ignore &All", "SpellIgnoreAll"},
              {Add, "A&dd", "SpellAdd"},                  {Cancel, "Cancel", "SpellCancel"}};
  buttons_.resize(6);
  for (const auto& row : rows) {
    auto* button = new QPushButton(tr(row.caption), this);
    button->setObjectName(QString::fromLatin1(row.name));
    button->setAutoDefault(false);
    const Action action = row.action;
    connect(button, &QPushButton::clicked, this, [this, action] { finish(action); });
    buttons_[size_t(row.action)] = button;
    column->addWidget(button);
    if (row.action == ChangeAll || row.action == IgnoreAll) column->addSpacing(8);
  }
  button(Add)->setToolTip(tr("Adds the word to your own word list."));
  column->addStretch(1);
  grid->addLayout(column, 1, 1, 3, 1);
  grid->setColumnStretch(0, 1);
  edit->onEnter = [this] {
    if (button(Change)->isEnabled()) finish(Change);
  };
  connect(line_, &QTextEdit::textChanged, this, [this] { updateButtons(); });
  connect(suggestions_, &QListWidget::currentRowChanged, this, [this] { updateButtons(); });
  connect(suggestions_, &QListWidget::itemDoubleClicked, this, [this] { finish(Change); });
  resize(520, 300);
}

QPushButton* SpellCheckDialog::button(Action action) const { return buttons_.at(size_t(action)); }

void SpellCheckDialog::showWord(const std::u16string& line, int wordStart, int wordLength,
                                const std::vector<std::u16string>& suggestions) {
  wordStart = std::clamp(wordStart, 0, int(line.size()));
  wordLength = std::clamp(wordLength, 0, int(line.size()) - wordStart);
  const int from = cutPoint(line, wordStart, false, kContextUnits);
  const int to = cutPoint(line, wordStart + wordLength, true, kContextUnits);
  word_ = line.substr(size_t(wordStart), size_t(wordLength));
  prefix_ = qs(line.substr(size_t(from), size_t(wordStart - from)));
  suffix_ = qs(line.substr(size_t(wordStart + wordLength), size_t(to - wordStart - wordLength)));
  {
    const QSignalBlocker block(line_);
    line_->clear();
    QTextCursor cursor(line_->document());
    QTextCharFormat plain;
    cursor.insertText(prefix_, plain);
    QTextCharFormat red = plain;
    red.setForeground(readableOn(QColor(Qt::red), line_->palette().color(QPalette::Base)));
    red.setFontWeight(QFont::Bold);
    cursor.insertText(qs(word_), red);
    cursor.insertText(suffix_, plain);
    // The caret after the word, which stays red to be seen (double-click selects it to type over).
    cursor.setPosition(int(prefix_.size() + word_.size()));
    line_->setTextCursor(cursor);
  }
  {
    const QSignalBlocker block(suggestions_);
    suggestions_->clear();
    for (const std::u16string& suggestion : suggestions) suggestions_->addItem(qs(suggestion));
    if (suggestions_->count() > 0) {
      suggestions_->setCurrentRow(0);
    } else {
      suggestions_->addItem(tr("(no suggestions)"));
      suggestions_->item(0)->setFlags(Qt::NoItemFlags);
    }
  }
  action_ = Cancel;
  updateButtons();
  line_->setFocus();
}

bool SpellCheckDialog::editedWord(QString* word) const {
  const QString text = line_->toPlainText();
  if (text.size() < prefix_.size() + suffix_.size() || !text.startsWith(prefix_) || !text.endsWith(suffix_))
    return false;
  *word = text.mid(prefix_.size(), text.size() - prefix_.size() - suffix_.size());
  return true;
}

bool SpellCheckDialog::replacesContext() const {
  QString word;
  return !editedWord(&word);
}

std::u16string SpellCheckDialog::replacement() const {
  QString word;
  if (!editedWord(&word)) return line_->toPlainText().toStdU16String();
  if (word.toStdU16String() != word_) return word.toStdU16String();
  QListWidgetItem* chosen = suggestions_->currentItem();
  if (chosen && (chosen->flags() & Qt::ItemIsEnabled)) return chosen->text().toStdU16String();
  return word_;
}

void SpellCheckDialog::updateButtons() {
  // Change needs something other than the word itself.
  const bool differs = replacesContext() || replacement() != word_;
  button(Change)->setEnabled(differs);
  button(ChangeAll)->setEnabled(differs && !replacesContext());
  button(Change)->setDefault(differs);
  button(Ignore)->setDefault(!differs);
}

void SpellCheckDialog::finish(Action action) {
  if ((action == Change || action == ChangeAll) && !button(action)->isEnabled()) return;
  action_ = action;
  done(action == Cancel ? QDialog::Rejected : QDialog::Accepted);
}
