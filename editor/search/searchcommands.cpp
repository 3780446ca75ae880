// The find and replace commands: their items, the find and replace dialogs' runs over one document
// and over all open documents, the histories' clearing, the hidden search bar, Go to Line/Char and
// the timed position markers that light the line a jump lands on.
#include "editor/search/searchcommands.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTabBar>
#include <QToolButton>

#include <algorithm>
#include <string>

#include "app/editorapplication.h"
#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "core/strcut.h"
#include "document/document.h"
#include "document/editadapter.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "document/viewsearch.h"
#include "editor/findreplacedialog.h"
#include "editor/gotolinedialog.h"
#include "editor/idletasks.h"
#include "editor/markerstore.h"
#include "script/regexreplace.h"

namespace {

// Bit of the settings' Flags4: the line a jump lands on is lit for a moment.
constexpr uint32_t kHighlightFocusLine = 0x00400000;
// Bit of the settings' TipFlags2: the explanation of Find in All Open Documents is offered.
constexpr uint32_t kFindAllTipBit = 0x2;

constexpr const char16_t* kFindAllExplanation =
    u"The 'Find in All Open Documents' command will go to the first open document and begin the search. It "
    u"will proceed through the open documents to the last document and then stop searching. Search will also "
    u"stop if a match is found. You can then use F3 to continue the search and find the next match.\r\n\r\n"
    u"After the last document is searched, the document that was originally active will be selected so you "
    u"end up back in the same document from where you started.";

bool searchCommandsStarted() {
  RuntimeState* state = appEngineState();
  return state && state->startupFinished.load() && programMayAct();
}

std::u16string decimal(int64_t n) {
  const std::string digits = std::to_string(n);
  return std::u16string(digits.begin(), digits.end());
}

// The count, the noun with "s" unless the count is 1, and the rest.
std::u16string counted(int64_t n, const char16_t* noun, const char16_t* rest) {
  return decimal(n) + u" " + pluralizeWord(noun, int(n)).toU16String() + rest;
}

// Where the view's last search stopped at its limit: "line L, column C", counted from 1.
std::u16string stopPlace(const EditView* view) {
  const int at = std::max(view->searchStoppedAt(), 0);
  int line = 0, start = 0, length = 0;
  if (EditDocument* document = view->editDocument()) {
    line = document->lineByOffset(at);
    if (!document->getLine(line, &start, &length)) start = 0;
  }
  return u"line " + decimal(line + 1) + u", column " + decimal(at - start + 1);
}

// The sentence that says a search stopped before the end of the view's document.
std::u16string stoppedNote(const EditView* view) {
  return u"The search stopped at its limit at " + stopPlace(view) + u"; the rest of the document was not searched.";
}

// The first (or last) visible tab of a strip.
int firstVisibleTab(QTabBar* tabs) {
  const int last = tabs->count() - 1;
  int i = 0;
  while (i < last && !tabs->isTabVisible(i)) ++i;
  return i;
}

int lastVisibleTab(QTabBar* tabs) {
  int i = tabs->count() - 1;
  while (i > 0 && !tabs->isTabVisible(i)) --i;
  return i;
}

// A click on the status bar's caret position opens Go to Line/Char.
class PositionClickFilter : public QObject {
 public:
  explicit PositionClickFilter(SearchCommands* search) : QObject(search), search_(search) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      search_->goToLine();
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  SearchCommands* search_;
};

}  // namespace

SearchCommands::SearchCommands(WindowFrame& frame) : CommandFamily(frame, "SearchCommands") {}

SearchCommands::~SearchCommands() = default;

SearchOptions& SearchCommands::searchOptions() { return frame_.idleTaskRunner().searchDlgOptions; }

// ---- Building the items ----

void SearchCommands::makeItems(QMenu* searchMenu, QWidget* searchBar, QLabel* caretPosition) {
  // The replacement expander of the script language serves the editor's regexp substitute too.
  setReplacementExpander([](std::u16string& out, std::u16string_view replacement, const RegexPattern& pattern,
                            std::u16string_view subject) { expandReplacement(out, replacement, pattern, subject); });
  if (!findDialogUi) findDialogUi = makeFindDialogUi();
  if (!goToLineDialog) goToLineDialog = makeGoToLineDialog();

  // The timed position markers and where the focus line's setting and colour come from.
  if (RuntimeState* state = appEngineState(); state && !state->editorMarkers) {
    state->editorMarkers = new TimedEditorMarkerStore([] {
      const EditorOptionsRecord* options = appEditorOptions();
      return options ? int(options->EditorFocusTime) : 500;
    });
  }
  FocusLineSource source;
  source.enabled = [] {
    const EditorSettings* settings = appSettings();
    return settings && (settings->Flags4 & kHighlightFocusLine);
  };
  source.background = [] {
    const EditorOptionsRecord* options = appEditorOptions();
    const uint32_t c = options ? options->EditorFocusLineBgColor : 0x8000;
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
  };
  setFocusLineSource(std::move(source));

  // The Search menu (its order is the window's: Find Matching Tag, another family's, stands among
  // these) and the main toolbar's buttons.
  SearchFindAllOpen = makeItem(Container::SearchMenu, "SearchFindAllOpen", tr("Fin&d in All Open Documents..."),
                               tr("Find text in all open documents."));
  connect(SearchFindAllOpen, &QAction::triggered, this, [this] { find(SearchFindAllOpen); });
  SearchFindAgain = makeItem(Container::SearchMenu, "SearchFindAgain", tr("&Next"),
                             tr("Find/replace again/next in current document. (F3)"), QKeySequence(Qt::Key_F3));
  connect(SearchFindAgain, &QAction::triggered, this, [this] { findNext(SearchFindAgain); });
  SearchFindPrevious = makeItem(Container::SearchMenu, "SearchFindPrevious", tr("&Previous"),
                                tr("Reverse search direction then find/replace again. (Shift+F3)"),
                                QKeySequence(Qt::SHIFT | Qt::Key_F3));
  connect(SearchFindPrevious, &QAction::triggered, this, [this] { findNext(SearchFindPrevious); });
  SearchFind = makeItem(Container::SearchMenu, "SearchFind", tr("&Find..."), tr("Find text in current document. (Ctrl+F)"),
                        QKeySequence(Qt::CTRL | Qt::Key_F));
  connect(SearchFind, &QAction::triggered, this, [this] { find(SearchFind); });
  SearchReplace = makeItem(Container::SearchMenu, "SearchReplace", tr("&Replace..."),
                           tr("Replace text in current document. (Ctrl+H)"), QKeySequence(Qt::CTRL | Qt::Key_H));
  connect(SearchReplace, &QAction::triggered, this, [this] { replace(SearchReplace); });
  QAction* all = makeItem(Container::SearchMenu, "SearchReplaceAllOpen", tr("Replace in &All Open Documents..."),
                          tr("Replace text in all open documents."));
  connect(all, &QAction::triggered, this, [this, all] { replaceInAllDocuments(all); });
  QAction* last = makeItem(Container::SearchMenu, "ViewLastReplaceAllOpenResults", tr("&View Last Replace All Open Results"));
  connect(last, &QAction::triggered, this, &SearchCommands::viewLastReplaceAllResults);
  SearchFindBtn = makeItem(Container::MainToolbar, "SearchFindBtn", tr("Find"), tr("Find"));
  connect(SearchFindBtn, &QAction::triggered, this, [this] { find(SearchFindBtn); });
  SearchReplaceBtn = makeItem(Container::MainToolbar, "SearchReplaceBtn", tr("Replace"), tr("Replace"));
  connect(SearchReplaceBtn, &QAction::triggered, this, [this] { replace(SearchReplaceBtn); });
  // Ctrl+R, the older Replace shortcut, as a hidden item.
  QAction* oldReplace = makeItem(Container::Window, "SpTBXItem11", tr("Replace..."), tr("To support old Ctrl+R shortcut."),
                                 QKeySequence(Qt::CTRL | Qt::Key_R));
  connect(oldReplace, &QAction::triggered, this, [this, oldReplace] { replace(oldReplace); });
  connect(searchMenu, &QMenu::aboutToShow, this, &SearchCommands::updateSearchMenuChecks);

  // The search options.
  auto* options = new QMenu(tr("&Options"), searchMenu);
  options->setObjectName(QStringLiteral("SearchOptions"));
  frame_.place(Container::SearchMenu, options->menuAction());
  SearchSearchContinues = makeMenuItem(options, "SearchSearchContinues", tr("Search continues to &next document"),
      tr("Switch to and continue searching the next document after searching the current document."));
  SearchSearchContinues->setCheckable(true);
  connect(SearchSearchContinues, &QAction::triggered, this, &SearchCommands::toggleSearchContinuesToNextDocument);
  QAction* continueMessage =
      makeMenuItem(options, "SearchDisplayContinueMessage", tr("Replace displays &continue message"));
  continueMessage->setCheckable(true);
  connect(continueMessage, &QAction::triggered, this, &SearchCommands::toggleReplaceContinueMessage);
  QAction* exclude = makeMenuItem(options, "SearchExcludeWBSource", tr("Replace &excludes WB Source document"));
  exclude->setCheckable(true);
  connect(exclude, &QAction::triggered, this, [] {
    if (EditorSettings* settings = appSettings()) settings->Flags4 ^= EditorSettings::kSearchExcludesBrowserSource;
  });
  connect(options, &QMenu::aboutToShow, this, [continueMessage, exclude] {
    const EditorSettings* settings = appSettings();
    continueMessage->setChecked(settings && (settings->Flags3 & EditorSettings::kSearchContinueMessage));
    exclude->setChecked(settings && (settings->Flags4 & EditorSettings::kSearchExcludesBrowserSource));
  });
  options->addSeparator();
  QAction* clear = makeMenuItem(options, "ClearFindReplaceHistory", tr("Clear Find and/or Replace &History"),
                                tr("Clear 'find' and/or 'replace' history."));
  connect(clear, &QAction::triggered, this, &SearchCommands::clearFindReplaceHistory);

  // Go to Line/Char: the Edit menu, the editor's pop-up menu and the status bar's caret position.
  EditGoToLine = makeItem(Container::EditMenu, "EditGoToLine", tr("Go to Line/Char..."),
                          tr("Enter a line and/or character position to go to. (Ctrl+G)"), QKeySequence(Qt::CTRL | Qt::Key_G));
  connect(EditGoToLine, &QAction::triggered, this, &SearchCommands::goToLine);
  // The editor pop-up's item: the pop-up takes the window's item of that name when it is built. The
  // Edit menu's item holds the shortcut; the pop-up's only shows it.
  auto* popupItem = new QAction(tr("Go to Line/Char..."), frame_.frameWidget());
  popupItem->setObjectName(QStringLiteral("TBXItem5"));
  popupItem->setStatusTip(tr("Enter a line and/or character position to go to. (Ctrl+G)"));
  popupItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
  popupItem->setShortcutContext(Qt::WidgetShortcut);
  connect(popupItem, &QAction::triggered, this, &SearchCommands::goToLine);
  if (caretPosition) {
    caretPosition->setCursor(Qt::PointingHandCursor);
    caretPosition->installEventFilter(new PositionClickFilter(this));
  }
  makeSearchBar(searchBar);
}

void SearchCommands::updateItems(bool hasText, bool writable) {
  for (QAction* item : {SearchFindAgain, SearchFind, SearchFindBtn}) item->setEnabled(hasText);
  for (QAction* item : {SearchReplace, SearchReplaceBtn}) item->setEnabled(hasText && writable);
}

// The search bar: built hidden; nothing shows it.
void SearchCommands::makeSearchBar(QWidget* bar) {
  searchBar_ = bar;
  if (!bar) return;
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(2, 2, 2, 2);
  auto* left = new QWidget(bar);
  left->setObjectName(QStringLiteral("SearchPanelLeft"));
  left->setMinimumWidth(80);
  left->setMaximumWidth(800);
  auto* leftRow = new QHBoxLayout(left);
  leftRow->setContentsMargins(0, 0, 0, 0);
  auto* text = new QComboBox(left);
  text->setObjectName(QStringLiteral("SearchTextComboBox"));
  text->setEditable(true);
  leftRow->addWidget(text, 1);
  auto button = [](QWidget* parent, const char* name, const char* caption) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QString::fromLatin1(caption));
    return b;
  };
  QToolButton* previous = button(left, "SearchPreviousSpeedButton", "<");
  QToolButton* next = button(left, "SearchNextSpeedButton", ">");
  leftRow->addWidget(previous);
  leftRow->addWidget(next);
  auto* right = new QWidget(bar);
  right->setObjectName(QStringLiteral("SearchPanelRight"));
  auto* rightRow = new QHBoxLayout(right);
  rightRow->setContentsMargins(0, 0, 0, 0);
  auto* info = new QLabel(right);
  info->setObjectName(QStringLiteral("SearchInfoLabel"));
  info->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  rightRow->addWidget(info, 1);
  QToolButton* close = button(right, "SearchPanelCloseSpeedButton", "x");
  rightRow->addWidget(close);
  row->addWidget(left);
  row->addWidget(right, 1);
  connect(close, &QToolButton::clicked, this, &SearchCommands::closeSearchBar);
  connect(text, &QComboBox::editTextChanged, this, &SearchCommands::searchBarTextChanged);
  connect(next, &QToolButton::clicked, this, &SearchCommands::findNextFromSearchBar);
  connect(previous, &QToolButton::clicked, this, &SearchCommands::findPreviousFromSearchBar);
  bar->hide();
}

// ---- Find ----

int SearchCommands::openFindDialog(const QString& caption, int mode, EditView* view) {
  FindDialogServices services;
  services.reportBadPattern = [this](const std::u16string& message) {
    frame_.showMessage(message.c_str(), u"Orvane: Regular Expression", 0x801, u"The regular expression is invalid.",
                nullptr);
  };
  services.confirmReplace = [this](EditView*, int, int) {
    MessageBoxRequest request;
    request.addButton(u"All");
    const int answer = showMessageBox(frame_.frameWidget(), u"Replace this match?", u"Orvane: Replace?",
                                      mb::kYesNoCancel | mb::kIconQuestion | mb::kSetForeground,
                                      u"Replace this match?", &request);
    if (answer == mb::kIdYes) return 0;
    if (answer == mb::kIdNo) return 1;
    if (answer == mb::kIdFirstCustom) return 2;
    return 3;
  };
  return runFindReplaceDialog(*findDialogUi, frame_.frameWidget(), caption, FindDialogUi::Mode(mode), view, searchOptions(),
                              services);
}

void SearchCommands::shareSearchWithOtherView(EditView* view) {
  EditView* other = frame_.otherEditView(view);
  if (!other || other == view) return;
  const EditView::SearchArguments& mine = view->lastSearchArguments();
  const EditView::SearchArguments& theirs = other->lastSearchArguments();
  if (mine.text != theirs.text || mine.replace != theirs.replace || mine.options != theirs.options ||
      mine.backward != theirs.backward)
    other->assignSearchReplaceArgs(mine, view->searchState());
}

void SearchCommands::find(QObject* sender) {
  // Nothing to do before the search commands are ready, nor without a focused control.
  if (!searchCommandsStarted() || !frame_.frameWidget()->focusWidget()) return;
  QString caption;
  const bool all = sender && sender == SearchFindAllOpen;
  if (!all) {
    // A plain Find ends any search over all open documents.
    findAllStartDocument = nullptr;
    findAllMatchCount = 0;
    findAllStop_.clear();
    caption = QStringLiteral("Find Text");
  } else {
    // Over all documents: the tip shows once, a new start document starts a new count, and the
    // search begins at the top of the first document.
    if (!findAllExplained) {
      findAllExplained = true;
      EditorSettings* settings = appSettings();
      if (settings && (settings->TipFlags2 & kFindAllTipBit))
        frame_.showTip(kFindAllExplanation, &settings->TipFlags2, kFindAllTipBit);
    }
    auto* tabs = frame_.currentTabs();
    if (tabs && tabs->count() > 0) {
      if (tabs->currentIndex() < 0) tabs->setCurrentIndex(0);
      Document* current = tabDocument(tabs, tabs->currentIndex());
      if (current != findAllStartDocument) {
        findAllStartDocument = current;
        findAllMatchCount = 0;
        findAllStop_.clear();
      }
    }
    frame_.showFirstDocument(sender);
    searchOptions().Direction = 0;
    searchOptions().Start = 1;
    caption = QStringLiteral("Find in All Open Documents");
  }
  // The focused view; a search over all documents falls back to the active one.
  EditView* view = frame_.focusedEditView();
  if (!view && all) view = frame_.activeEditView();
  if (!view) return;
  // Ask and search. A cancel ends a search over all documents, which counts each match and goes
  // on in the next document after a miss; a search of this document alone reports the miss.
  const int result = openFindDialog(caption, FindDialogUi::FindMode, view);
  if (result == 2) {
    findAllStartDocument = nullptr;
    findAllMatchCount = 0;
    findAllStop_.clear();
    return;
  }
  if (result == 3) {
    awaitSearch(SearchStep::Find, view, sender);
    shareSearchWithOtherView(view);
    return;
  }
  searchAnswered(SearchStep::Find, view, result == 0, sender);
}

void SearchCommands::searchAnswered(SearchStep step, EditView* view, bool found, QObject* sender) {
  switch (step) {
    case SearchStep::Find:
      if (found) {
        if (findAllStartDocument) ++findAllMatchCount;
        searchFound();
      } else if (findAllStartDocument) {
        noteFindAllStop(view);
        continueFindInAllDocuments(sender);
      } else {
        showSearchNotFound(view, 1);
      }
      // The other edit view takes the same search.
      shareSearchWithOtherView(view);
      break;
    case SearchStep::Next:
      if (found && findAllStartDocument) ++findAllMatchCount;
      nextAnswered(view, found, sender);
      break;
    case SearchStep::Afresh:
      if (found) searchFound();
      break;
  }
}

void SearchCommands::awaitSearch(SearchStep step, EditView* view, QObject* sender) {
  // The same search asked for again goes on, and answers as its first asker expects.
  if (awaitedSearch_ && awaitedView_ == view) return;
  QObject::disconnect(awaitedSearch_);
  frame_.setStatusBarText(u"Searching...", 0);
  searchingLine_ = frame_.statusBarText();
  awaitedView_ = view;
  QPointer<QObject> from(sender);
  awaitedSearch_ = connect(view, &EditView::searchEnded, this, [this, step, view, from](EditView::SearchEnd end) {
    QObject::disconnect(awaitedSearch_);
    awaitedSearch_ = {};
    awaitedView_ = nullptr;
    if (!searchingLine_.empty() && frame_.statusBarText() == searchingLine_) frame_.setStatusBarText(nullptr, 0x1);
    searchingLine_.clear();
    if (end == EditView::SearchEnd::Dropped) return;
    searchAnswered(step, view, end == EditView::SearchEnd::Found, from.data());
  });
}

void SearchCommands::findNext(QObject* sender) {
  if (!searchCommandsStarted()) return;
  EditView* view = frame_.focusedEditView();
  if (!view && !frame_.frameWidget()->focusWidget() && frame_.activeEditView()) view = frame_.activeEditView();  // the queue's call after a tab change
  if (!view) return;
  EditView::SearchArguments arguments = view->lastSearchArguments();
  EditView::SearchState state = view->searchState();
  // Previous turns backward, anything else forward; each turn restarts at the caret.
  const bool previous = sender && sender == SearchFindPrevious;
  if (previous != arguments.backward) {
    arguments.backward = previous;
    arguments.fromCaret = true;
    frame_.setStatusBarText(previous ? u"Reversing direction; now going backwards." : u"Reversing direction; now going forwards.",
                     8);
    state = EditView::SearchState::Idle;
    view->assignSearchReplaceArgs(arguments, view->searchState());
  }
  // Carry on the replace or search under way; with neither, run the last search afresh, or ask
  // for one when there is none.
  bool found = false;
  switch (state) {
    case EditView::SearchState::InReplace:
      try {
        found = view->replaceNext();
      } catch (const EEditReadOnlyError&) {
        frame_.setStatusBarText(u"Cannot do this with a read-only document or view.", 0x12);
        return;
      }
      nextAnswered(view, found, sender);
      return;
    case EditView::SearchState::InSearch:
      found = view->searchNext();
      if (!found && view->searchPending()) {
        awaitSearch(SearchStep::Next, view, sender);
        return;
      }
      searchAnswered(SearchStep::Next, view, found, sender);
      return;
    case EditView::SearchState::Idle:
      if (arguments.text.empty()) {
        find(sender);
        return;
      }
      found = view->searchFirst(arguments);
      if (!found && view->searchPending()) {
        awaitSearch(SearchStep::Afresh, view, sender);
        return;
      }
      searchAnswered(SearchStep::Afresh, view, found, sender);
      return;
  }
}

void SearchCommands::nextAnswered(EditView* view, bool found, QObject* sender) {
  if (found) searchFound();
  // A search that stopped at its limit says so; over all documents it is noted for the
  // final box and the search goes on in the next document.
  if (!found && view->searchStoppedAt() >= 0) {
    if (!findAllStartDocument) {
      showSearchNotFound(view, 1);
      return;
    }
    noteFindAllStop(view);
  }
  const EditorOptionsRecord* options = appEditorOptions();
  const bool continues = options && (options->Flags40 & EditorOptionsRecord::kSearchContinuesInNextDocument);
  if (!found && (findAllStartDocument || continues)) continueFindInAllDocuments(sender);
}

void SearchCommands::noteFindAllStop(EditView* view) {
  if (!view || view->searchStoppedAt() < 0 || !findAllStop_.empty()) return;
  std::u16string caption;
  if (auto* tabs = frame_.currentTabs(); tabs && tabs->currentIndex() >= 0) {
    if (Document* document = tabDocument(tabs, tabs->currentIndex())) {
      StrStoreW title;
      document->getDocumentTitle(title, 0x110);
      caption = title.toU16String();
    }
  }
  findAllStop_ = u"\"" + caption + u"\" at " + stopPlace(view);
}

void SearchCommands::continueFindInAllDocuments(QObject* sender) {
  auto* tabs = frame_.currentTabs();
  if (!tabs || tabs->count() == 0) return;
  const int last = lastVisibleTab(tabs);
  const int selected = tabs->currentIndex();
  RuntimeState* state = appEngineState();
  if (selected < last) {
    frame_.showNextDocument(sender);
    searchFromDocumentStart();
    RuntimeState::postCommand(state, u"-SearchNext", 0);
    return;
  }
  if (findAllStartDocument) {
    // A search that stopped in a document leaves its answer open there: never "not found".
    const std::u16string instruction =
        !findAllStop_.empty()
            ? u"Find in all open documents is complete, but the search stopped at its limit in " + findAllStop_ +
                  u"; the rest of that document was not searched."
        : findAllMatchCount > 0 ? u"Find in all open documents is complete (the last document was searched)."
                                : u"Search string not found in any document.";
    findAllStop_.clear();
    frame_.showMessage(u"", u"Orvane: Find in All", 2, instruction.c_str(), nullptr);
    frame_.bringDocumentToFront(findAllStartDocument, 2);
    findAllStartDocument = nullptr;
    findAllMatchCount = 0;
    findAllStop_.clear();
    return;
  }
  const EditorOptionsRecord* options = appEditorOptions();
  if (!options || !(options->Flags40 & EditorOptionsRecord::kSearchContinuesInNextDocument)) return;
  if (firstVisibleTab(tabs) == selected) return;
  const int answer = frame_.showMessage(u"", u"Orvane: Continue Searching?", 4,
                                 u"Go to first document and continue searching?", nullptr);
  if (answer != mb::kIdYes) return;
  frame_.showFirstDocument(sender);
  searchFromDocumentStart();
  RuntimeState::postCommand(state, u"-SearchNext", 0);
}

void SearchCommands::searchFromDocumentStart() {
  // A document keeps its caret across tab changes: a search carried on into it starts at its
  // beginning (its end, searching backward), not wherever its caret was left.
  EditView* view = frame_.activeEditView();
  EditDocument* text = view ? view->editDocument() : nullptr;
  if (!text) return;
  view->setCursorOffset(view->lastSearchArguments().backward ? text->charsCount() : 0);
}

void SearchCommands::showSearchNotFound(EditView* view, int kind) {
  if (kind != 1 || !view) return;
  if (view->searchStoppedAt() >= 0) {
    // Nothing was found before the search gave up: that is no answer that the text is absent.
    const std::u16string content = u"The search for '" + view->lastSearchArguments().text + u"' stopped at its limit at " +
                                   stopPlace(view) + u"; the rest of the document was not searched.";
    frame_.showMessage(content.c_str(), u"Orvane: Search Stopped", 0x802, u"Search stopped at its limit.", nullptr);
    notFoundLine_ = frame_.statusBarText();
  } else {
    const std::u16string content = u"Search string '" + view->lastSearchArguments().text + u"' not found";
    frame_.showMessage(content.c_str(), u"Orvane: Not Found", 0x802, u"Search string not found.", nullptr);
    notFoundLine_ = frame_.statusBarText();
  }
  // The box had the keyboard: it goes back to the text, also where the window was not activated
  // again when the box closed.
  QWidget* window = frame_.frameWidget();
  if (view->window() == window && window->isVisible() && !window->isActiveWindow()) window->activateWindow();
  setFocusIfAllowed(view);
}

void SearchCommands::searchFound() {
  if (notFoundLine_.empty()) return;
  if (frame_.statusBarText() == notFoundLine_) frame_.setStatusBarText(nullptr, 0x1);  // cleared
  notFoundLine_.clear();
}

void SearchCommands::updateSearchMenuChecks() {
  const EditorOptionsRecord* options = appEditorOptions();
  if (SearchSearchContinues)
    SearchSearchContinues->setChecked(options &&
                                      (options->Flags40 & EditorOptionsRecord::kSearchContinuesInNextDocument));
}

void SearchCommands::toggleSearchContinuesToNextDocument() {
  if (EditorOptionsRecord* options = appEditorOptions())
    options->Flags40 ^= EditorOptionsRecord::kSearchContinuesInNextDocument;
  updateSearchMenuChecks();
}

// ---- Replace ----

void SearchCommands::replace(QObject*) {
  if (!searchCommandsStarted()) return;
  EditView* view = frame_.focusedEditView();
  if (!view) return;
  if (!frame_.refuseIfReadOnly(&view, 0)) return;
  int result = 2;
  try {
    result = openFindDialog(QStringLiteral("Replace Text"), FindDialogUi::ReplaceMode, view);
  } catch (const EEditReadOnlyError& e) {
    frame_.setStatusBarText(e.message().c_str(), 0x12);
    return;
  }
  std::u16string text;
  int n = 0;
  if (result == 2) {
    text = u"Replace canceled.";
  } else if (result == 1) {
    showSearchNotFound(view, 1);
  } else {
    shareSearchWithOtherView(view);
    n = searchOptions().LastNumberOfReplacements;
    text = counted(n, u"replacement", u" made.");
    if (view->searchStoppedAt() >= 0) text += u" " + stoppedNote(view);
  }
  if (text.empty()) return;
  frame_.setStatusBarText(text.c_str(), 4);
  if (n > 0) frame_.showMessage(text.c_str(), u"Orvane: Replace Results", 0x102, u"Replace results.", nullptr);
}

void SearchCommands::replaceInAllDocuments(QObject*) {
  // Nothing to do before the search commands are ready, nor without an active view.
  if (!searchCommandsStarted() || !frame_.activeEditView()) return;
  EditView* view = frame_.activeEditView();
  // Say what is under way.
  frame_.setStatusBarText(u"NOTE: Replacing in all open documents.", 4);
  // Count the open documents and remember the one the pass starts from.
  RuntimeState* state = appEngineState();
  const int documents = state && state->openDocuments ? int(state->openDocuments->inarray) : 0;
  Document* startDocument = nullptr;
  if (auto* tabs = frame_.currentTabs(); tabs && tabs->count() > 0) {
    if (tabs->currentIndex() < 0) tabs->setCurrentIndex(0);
    startDocument = tabDocument(tabs, tabs->currentIndex());
  }
  // Tallies for the summary; the continue and result boxes carry a tick box that turns them off.
  int visited = 0;
  int replaced = 0;
  int64_t total = 0;
  bool cancelled = false;
  bool first = true;
  EditView::SearchArguments arguments;
  MessageBoxRequest request;
  StrStoreW verification(u"Show these continue/result messages");
  request.verificationText = &verification;
  request.flags |= MessageBoxRequest::kVerifyTicked;
  SearchOptions& options = searchOptions();
  // Each tab once, as far as both the documents and the tabs go: the dialog replaces in the first
  // document, the others repeat its search and replacement.
  auto* strip = frame_.currentTabs();
  const int tabCount = strip ? strip->count() : 0;
  const int rounds = std::min(documents, tabCount);
  for (int i = 0; i < rounds; ++i) {
    frame_.selectTabWithIndex(strip, i, 0x40006);
    Document* document = tabDocument(strip, i);
    if (!document || !document->editDocument) continue;
    EditorSettings* settings = appSettings();
    StrStoreW title;
    document->getDocumentTitle(title, 0x110);
    const std::u16string caption = title.toU16String();
    if (settings && (settings->Flags4 & EditorSettings::kSearchExcludesBrowserSource) && caption == u"WB Source")
      continue;
    // A read-only document (or view) is passed over like the browser's source.
    if (document->editDocument->readOnly() || view->viewReadOnly()) continue;
    options.Start = 1;
    options.Direction = 0;
    options.ReplaceAllBounds = 0;
    int count = 0;
    if (first) {
      first = false;
      int result = 2;
      try {
        result = openFindDialog(QStringLiteral("Replace in All Open Documents"), FindDialogUi::ReplaceAllMode, view);
      } catch (const EEditReadOnlyError& e) {
        frame_.setStatusBarText(e.message().c_str(), 0x12);
        result = 2;
      }
      if (result == 2) cancelled = true;
      count = cancelled ? 0 : options.LastNumberOfReplacements;
      arguments.text = options.Searches.empty() ? std::u16string() : options.Searches.front();
      arguments.replace = options.Replaces.empty() ? std::u16string() : options.Replaces.front();
      arguments.options = options.Options;
      arguments.backward = false;
      arguments.fromCaret = false;
    } else {
      try {
        count = view->replaceAll(arguments, false);
      } catch (const EEditReadOnlyError&) {
        continue;
      }
    }
    if (count != 0) ++replaced;
    total += count;
    ++visited;
    std::u16string message = counted(count, u"replacement", u" made in \"") + caption + u"\".";
    if (!cancelled && view->searchStoppedAt() >= 0) message += u" " + stoppedNote(view);
    frame_.setStatusBarText(message.c_str(), 4);
    if (cancelled) {
      frame_.setStatusBarText(u"Replace in all open documents canceled.", 4);
      break;
    }
    if (settings && (settings->Flags3 & EditorSettings::kSearchContinueMessage)) {
      bool stop = false;
      if (i + 1 < rounds) {
        const std::u16string content = message + u"\r\n\r\nContinue to next document?";
        const int answer =
            showMessageBox(frame_.frameWidget(), content.c_str(), u"Orvane: Continue to Next Document",
                           mb::kQuestionBox, u"Continue to next document?", &request);
        stop = answer != mb::kIdYes;
      } else {
        showMessageBox(frame_.frameWidget(), message.c_str(), u"Orvane: Last Document Replace Results",
                       mb::kInformationBox, u"Last document replace results...", &request);
      }
      if (!(request.flags & MessageBoxRequest::kVerifyTicked)) settings->Flags3 &= ~EditorSettings::kSearchContinueMessage;
      if (stop) break;
    }
  }
  request.verificationText = nullptr;
  // Unless cancelled, the summary over all documents, also kept for showing again later.
  if (!cancelled) {
    auto line = [](int64_t n, const char16_t* noun, const char16_t* rest) {
      return decimal(n) + u" " + pluralizeWord(noun, int(n)).toU16String() + rest;
    };
    const std::u16string summary = line(documents, u"open document", u"\r\n") +
                                   line(visited, u"visited document", u"\r\n") +
                                   line(replaced, u"document", u" with replacements\r\n") +
                                   line(documents - replaced, u"document", u" with no replacements\r\n") +
                                   line(total, u"total replacement", u"");
    lastReplaceAllResults = StrStoreW(summary);
    frame_.showMessage(summary.c_str(), u"Orvane: Replace Results", 0x102, u"The replace results are...", nullptr);
  }
  // Back to the document the pass started from.
  if (startDocument) frame_.bringDocumentToFront(startDocument, 6);
}

// ---- Histories and the search panel ----

void SearchCommands::clearFindReplaceHistory() {
  SearchOptions& options = searchOptions();
  // The emptied list is written at once, as the five-minute timer writes it (and, like it, not
  // before the stored lists have been loaded).
  auto clear = [this](std::vector<std::u16string>& history, int which) {
    history.clear();
    frame_.idleTaskRunner().saveSearchHistory(which);
  };
  bool any = false;
  if (showMessageBox(frame_.frameWidget(), u"", u"Orvane: Clear Find History?", mb::kQuestionBox,
                     u"Clear the find history strings?", nullptr) == mb::kIdYes) {
    clear(options.Searches, 1);
    frame_.setStatusBarText(u"Cleared find history.", 4);
    any = true;
  }
  if (showMessageBox(frame_.frameWidget(), u"", u"Orvane: Clear Replace History?", mb::kQuestionBox,
                     u"Clear the replace history strings?", nullptr) == mb::kIdYes) {
    clear(options.Replaces, 2);
    frame_.setStatusBarText(u"Cleared replace history.", 4);
    any = true;
  }
  if (!any) frame_.setStatusBarText(u"Nothing cleared.", 8);
}

void SearchCommands::closeSearchBar() {
  RuntimeState* state = appEngineState();
  if (state && state->startupFinished.load() && searchBar_) searchBar_->hide();
}

// The panel's search controls have no behaviour: nothing shows the panel.
void SearchCommands::searchBarTextChanged() {}
void SearchCommands::findNextFromSearchBar() {}
void SearchCommands::findPreviousFromSearchBar() {}

// ---- The last replace results and the continue message ----

void SearchCommands::viewLastReplaceAllResults() {
  if (lastReplaceAllResults.length > 0)
    frame_.showMessage(lastReplaceAllResults.c_str(), u"Orvane: Replace Results", 0x102, u"Replace results.", nullptr);
  else
    frame_.showMessage(u"", u"Orvane: Not Available", 2, u"No results available.", nullptr);
}

void SearchCommands::toggleReplaceContinueMessage() {
  if (EditorSettings* settings = appSettings()) settings->Flags3 ^= EditorSettings::kSearchContinueMessage;
}

// ---- Go to Line/Char ----

void SearchCommands::goToLine() {
  // Nothing to do before the search commands are ready, nor without a document in the active view.
  if (!searchCommandsStarted() || !frame_.activeEditView() || !frame_.activeEditView()->editDocument()) return;
  EditView* view = frame_.activeEditView();
  EditDocument* document = view->editDocument();
  // An empty document has no line to go to.
  const int lines = document->charsCount() == 0 ? 0 : document->linesCount();
  if (lines < 1) {
    frame_.showMessage(u"This document is empty. Can't go to a line.", u"Orvane: Document Empty", 2,
                u"This document is empty.", nullptr);
    return;
  }
  // Ask for a line and a character position; a cancel ends here.
  const QString label = QStringLiteral("Go to &line (1-%1):").arg(lines);
  std::u16string lineText;
  std::u16string charText;
  if (!goToLineDialog->ask(frame_.frameWidget(), label, &lineText, &charText)) return;
  // A whole number in the text, or false (a text that is no integer, however long).
  auto toInt = [](const std::u16string& text, int64_t* value) {
    bool converted = false;
    const qlonglong n = QString::fromStdU16String(text).trimmed().toLongLong(&converted);
    *value = converted ? n : 0;
    return converted;
  };
  // The line's start; a number outside 1 to the line count is invalid.
  int lineStart = -1;
  bool lineValid = true;
  int64_t n = 0;
  if (!lineText.empty()) {
    if (!toInt(lineText, &n) || n < 1 || n > lines) {
      lineValid = false;
    } else {
      document->getLine(int(n - 1), &lineStart, nullptr);
    }
  }
  // The character on that line (else on the caret's line), kept to just past the line's end.
  bool charValid = true;
  int target = lineStart;
  if (!charText.empty()) {
    int64_t c = 0;
    if (!toInt(charText, &c) || c < 1) {
      charValid = false;
    } else {
      const int line = lineStart >= 0 ? int(n - 1) : document->lineByOffset(view->cursorOffset());
      int start = 0;
      int length = 0;
      document->getLine(line, &start, &length);
      if (c > length) c = length + 1;
      target = start + int(c) - 1;
    }
  }
  // Jump to the target, when there is one.
  if (target >= 0) {
    // The jump drops the selection: keeping its anchor would select everything up to the target.
    editGoToOffset(view, target, 3);
    view->scrollToCursor();
    setFocusIfAllowed(view);
  }
  // An invalid entry is reported after any jump.
  if (!lineValid) {
    const std::u16string content = u"Valid line numbers are 1 to " + decimal(lines) + u".";
    frame_.showMessage(content.c_str(), u"Orvane: Invalid Line Number", 1, u"The line number entered is invalid.", nullptr);
  } else if (!charValid) {
    frame_.showMessage(u"You've entered an invalid character position.", u"Orvane: Invalid Character Position", 1,
                u"The character position is invalid.", nullptr);
  }
}

// ---- Position markers ----

void dropPositionMarkers(EditView* view) {
  RuntimeState* state = appEngineState();
  if (auto* store = state ? dynamic_cast<TimedEditorMarkerStore*>(state->editorMarkers) : nullptr)
    if (store->count() > 0) store->removeByKey(view);
}
