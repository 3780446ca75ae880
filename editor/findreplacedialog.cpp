#include "editor/findreplacedialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

#include "document/editdocument.h"
#include "document/editview.h"
#include "document/viewsearch.h"

namespace {

QString toQString(const std::u16string& s) { return QString::fromStdU16String(s); }
std::u16string fromQString(const QString& s) { return s.toStdU16String(); }

class QtFindDialogUi : public FindDialogUi {
 public:
  FindDialogChoice ask(QWidget* owner, const QString& caption, Mode mode, const std::u16string& proposed,
                       const SearchOptions& options) override {
    const bool replacing = mode != FindMode;
    QDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("FindReplaceDialog"));
    dialog.setWindowTitle(caption);
    auto* layout = new QVBoxLayout(&dialog);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    auto history = [&dialog](const std::vector<std::u16string>& entries, const std::u16string& first,
                             const char* name) {
      auto* box = new QComboBox(&dialog);
      box->setObjectName(QString::fromLatin1(name));
      box->setEditable(true);
      box->setInsertPolicy(QComboBox::NoInsert);
      box->setMaxVisibleItems(15);
      for (const std::u16string& entry : entries) box->addItem(toQString(entry));
      box->setEditText(toQString(first));
      box->lineEdit()->selectAll();
      return box;
    };
    QComboBox* search = history(options.Searches, proposed.empty() && !options.Searches.empty()
                                                       ? options.Searches.front()
                                                       : proposed,
                                "SearchTextCombo");
    form->addRow(QObject::tr("&Text to find:"), search);
    QComboBox* replace = nullptr;
    if (replacing) {
      replace = history(options.Replaces, options.Replaces.empty() ? std::u16string() : options.Replaces.front(),
                        "ReplaceTextCombo");
      form->addRow(QObject::tr("Replace w&ith:"), replace);
    }

    auto* optionBox = new QGroupBox(QObject::tr("Options"), &dialog);
    auto* optionLayout = new QVBoxLayout(optionBox);
    struct OptionRow {
      uint8_t bit;
      const char* caption;
      const char* name;
      bool replaceOnly;
    };
    const OptionRow rows[] = {
        {search_options::kCaseSensitive, "&Case sensitive", "CaseSensitiveCheck", false},
        {search_options::kWholeWords, "&Whole words only", "WholeWordsCheck", false},
        {search_options::kRegexp, "Regular e&xpressions", "RegexpCheck", false},
        {search_options::kRegexpSubstitute, "Regexp &substitute", "RegexpSubstituteCheck", true},
        {search_options::kConfirmReplace, "&Prompt on replace", "ConfirmReplaceCheck", true},
    };
    std::vector<std::pair<uint8_t, QCheckBox*>> checks;
    for (const OptionRow& row : rows) {
      if (row.replaceOnly && !replacing) continue;
      auto* check = new QCheckBox(QObject::tr(row.caption), optionBox);
      check->setObjectName(QString::fromLatin1(row.name));
      check->setChecked(options.Options & row.bit);
      optionLayout->addWidget(check);
      checks.emplace_back(row.bit, check);
    }
    auto* groups = new QHBoxLayout;
    groups->addWidget(optionBox);
    auto* side = new QVBoxLayout;
    groups->addLayout(side);
    layout->addLayout(groups);
    auto radioPair = [&dialog, side](const QString& title, const QString& a, const QString& b, bool second,
                                     const char* name) {
      auto* box = new QGroupBox(title, &dialog);
      box->setObjectName(QString::fromLatin1(name));
      auto* l = new QVBoxLayout(box);
      auto* first = new QRadioButton(a, box);
      auto* other = new QRadioButton(b, box);
      l->addWidget(first);
      l->addWidget(other);
      (second ? other : first)->setChecked(true);
      side->addWidget(box);
      return other;
    };
    QRadioButton* backward = nullptr;
    QRadioButton* fromStart = nullptr;
    QRadioButton* inSelection = nullptr;
    if (mode != ReplaceAllMode) {
      backward = radioPair(QObject::tr("Direction"), QObject::tr("F&orward"), QObject::tr("&Backward"),
                           options.Direction == 1, "DirectionGroup");
      fromStart = radioPair(QObject::tr("Start"), QObject::tr("From c&ursor"), QObject::tr("From start/&end of text"),
                            options.Start == 1, "StartGroup");
    }
    if (mode == ReplaceMode)
      inSelection = radioPair(QObject::tr("Replace all in"), QObject::tr("A&ll text"), QObject::tr("Selectio&n"),
                              options.ReplaceAllBounds == 1, "BoundsGroup");

    // Every letter of the box is its own: Alt+R replaces, Alt+A replaces all and Alt+F finds, so the
    // field and the options take other letters of their captions.
    auto* buttons = new QDialogButtonBox(&dialog);
    FindDialogChoice::Action chosen = FindDialogChoice::Cancel;
    auto addButton = [&](const QString& text, FindDialogChoice::Action action, const char* name, bool isDefault) {
      QPushButton* button = buttons->addButton(text, QDialogButtonBox::AcceptRole);
      button->setObjectName(QString::fromLatin1(name));
      button->setDefault(isDefault);
      QObject::connect(button, &QPushButton::clicked, &dialog, [&chosen, &dialog, action] {
        chosen = action;
        dialog.accept();
      });
    };
    if (mode == FindMode) addButton(QObject::tr("&Find"), FindDialogChoice::Find, "FindButton", true);
    if (mode == ReplaceMode) addButton(QObject::tr("&Replace"), FindDialogChoice::Replace, "ReplaceButton", true);
    if (replacing)
      addButton(QObject::tr("Replace &All"), FindDialogChoice::ReplaceAll, "ReplaceAllButton", mode == ReplaceAllMode);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    layout->addWidget(buttons);

    dialog.adjustSize();
    if (options.dialogWidth > 0) dialog.resize(std::max(options.dialogWidth, dialog.minimumSizeHint().width()),
                                               dialog.height());
    if (hasPosition_) dialog.move(position_);
    search->setFocus();
    dialog.exec();
    position_ = dialog.pos();
    hasPosition_ = true;

    FindDialogChoice choice;
    choice.width = dialog.width();
    if (dialog.result() != QDialog::Accepted) return choice;
    choice.action = chosen;
    choice.search = fromQString(search->currentText());
    if (replace) choice.replace = fromQString(replace->currentText());
    choice.options = options.Options;
    for (const auto& [bit, check] : checks) {
      if (check->isChecked())
        choice.options |= bit;
      else
        choice.options &= uint8_t(~bit);
    }
    choice.direction = backward ? (backward->isChecked() ? 1 : 0) : options.Direction;
    choice.start = fromStart ? (fromStart->isChecked() ? 1 : 0) : options.Start;
    choice.replaceAllBounds = inSelection ? (inSelection->isChecked() ? 1 : 0) : options.ReplaceAllBounds;
    return choice;
  }

 private:
  QPoint position_;
  bool hasPosition_ = false;
};

}  // namespace

std::unique_ptr<FindDialogUi> makeFindDialogUi() { return std::make_unique<QtFindDialogUi>(); }

std::u16string proposedSearchText(EditView* view) {
  if (!view || !view->editDocument()) return {};
  if (view->selectionAvailable()) {
    std::u16string text = view->selectedText16();
    if (text.find_first_of(u"\r\n") != std::u16string::npos) return {};
    return text;
  }
  int line = 0;
  int index = 0;
  view->getCursorPosition(&line, &index);
  return view->wordAtLineIndex(line, index).toStdU16String();
}

void addToHistory(std::vector<std::u16string>& history, const std::u16string& text) {
  if (text.empty()) return;
  history.erase(std::remove(history.begin(), history.end(), text), history.end());
  history.insert(history.begin(), text);
}

int runFindReplaceDialog(FindDialogUi& ui, QWidget* owner, const QString& caption, FindDialogUi::Mode mode,
                         EditView* view, SearchOptions& options, const FindDialogServices& services) {
  if (!view) return 2;
  const FindDialogChoice choice = ui.ask(owner, caption, mode, proposedSearchText(view), options);
  if (choice.width > 0) options.dialogWidth = choice.width;
  if (choice.action == FindDialogChoice::Cancel || choice.search.empty()) return 2;

  // The choices and the histories go back into the record.
  options.Options = choice.options;
  options.Direction = choice.direction;
  options.Start = choice.start;
  options.ReplaceAllBounds = choice.replaceAllBounds;
  addToHistory(options.Searches, choice.search);
  const bool replacing = choice.action != FindDialogChoice::Find;
  if (replacing) addToHistory(options.Replaces, choice.replace);
  options.WasReplaceAllChosen = choice.action == FindDialogChoice::ReplaceAll;

  if (choice.options & search_options::kRegexp) {
    TextMatcher check(choice.search, choice.options);
    if (!check.valid()) {
      if (services.reportBadPattern) services.reportBadPattern(check.error());
      return 2;
    }
  }

  EditView::SearchArguments arguments;
  arguments.text = choice.search;
  arguments.replace = choice.replace;
  arguments.options = choice.options;
  arguments.backward = choice.direction == 1;
  arguments.fromCaret = choice.start == 0;

  switch (choice.action) {
    case FindDialogChoice::Find:
      if (view->searchFirst(arguments)) return 0;
      return view->searchPending() ? 3 : 1;
    case FindDialogChoice::Replace: {
      options.LastNumberOfReplacements = 0;
      // From the text's start (its end backward): the caret goes there first.
      if (!arguments.fromCaret && view->editDocument()) {
        view->cancelSelection();
        view->setCursorOffset(arguments.backward ? view->editDocument()->charsCount() : 0);
      }
      view->assignSearchReplaceArgs(arguments, EditView::SearchState::InReplace);
      const bool replaced = view->replaceNext();
      options.LastNumberOfReplacements = replaced ? 1 : 0;
      return replaced ? 0 : 1;
    }
    case FindDialogChoice::ReplaceAll: {
      options.LastNumberOfReplacements = 0;
      EditView::ConfirmReplace confirm;
      if (services.confirmReplace)
        confirm = [&services, view](int start, int end) { return services.confirmReplace(view, start, end); };
      const int count = view->replaceAll(arguments, choice.replaceAllBounds == 1, confirm);
      options.LastNumberOfReplacements = count;
      return count > 0 ? 0 : 1;
    }
    case FindDialogChoice::Cancel:
      break;
  }
  return 2;
}
