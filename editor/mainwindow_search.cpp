// The main window's find and replace commands (Find, Find in All Open Documents, Next, Previous,
// Replace, Replace in All Open Documents, the search option items and the queue's "-SearchNext"),
// the clearing of the find and replace histories, the hidden search panel, Go to Line/Char and the
// timed position markers that light the line a jump lands on.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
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
#include "editor/mainwindow.h"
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
  explicit PositionClickFilter(MainWindow* form) : QObject(form), window_(form) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      window_->EditGoToLineClick();
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  MainWindow* window_;
};

}  // namespace

SearchOptions& MainWindow::searchDlgOptions() { return idleTasks->searchDlgOptions; }

EditView* MainWindow::focusedEditView() {
  QWidget* focused = focusWidget();
  if (focused == primaryView || focused == secondaryView) return static_cast<EditView*>(focused);
  return qobject_cast<EditView*>(focused);
}

// ---- Building the items ----

void MainWindow::buildSearchCommands() {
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

  QMenu* search = commandMenu("SearchMenu");
  auto wire = [this](QAction* item, const QString& caption, const QString& hint, const QKeySequence& keys) {
    if (!item) return;
    item->setText(caption);
    item->setToolTip(hint);
    item->setStatusTip(hint);
    if (!keys.isEmpty()) {
      item->setShortcut(keys);
      item->setShortcutContext(Qt::WindowShortcut);
    }
  };
  QAction* find = commandItem("SearchFind");
  wire(find, tr("&Find..."), tr("Find text in current document. (Ctrl+F)"), QKeySequence(Qt::CTRL | Qt::Key_F));
  connect(find, &QAction::triggered, this, [this, find] { SearchFindClick(find); });
  QAction* findBtn = commandItem("SearchFindBtn");
  wire(findBtn, tr("Find"), tr("Find"), {});
  connect(findBtn, &QAction::triggered, this, [this, findBtn] { SearchFindClick(findBtn); });
  QAction* again = commandItem("SearchFindAgain");
  wire(again, tr("&Next"), tr("Find/replace again/next in current document. (F3)"), QKeySequence(Qt::Key_F3));
  connect(again, &QAction::triggered, this, [this, again] { SearchFindAgainClick(again); });
  QAction* replace = commandItem("SearchReplace");
  wire(replace, tr("&Replace..."), tr("Replace text in current document. (Ctrl+H)"), QKeySequence(Qt::CTRL | Qt::Key_H));
  connect(replace, &QAction::triggered, this, [this, replace] { SearchReplaceClick(replace); });
  QAction* replaceBtn = commandItem("SearchReplaceBtn");
  wire(replaceBtn, tr("Replace"), tr("Replace"), {});
  connect(replaceBtn, &QAction::triggered, this, [this, replaceBtn] { SearchReplaceClick(replaceBtn); });
  if (search) {
    QAction* before = replace;
    auto insert = [this, search, &before, &wire](const char* name, const QString& caption, const QString& hint,
                                                  const QKeySequence& keys, bool afterReplace) {
      auto* item = new QAction(caption, this);
      item->setObjectName(QString::fromLatin1(name));
      wire(item, caption, hint, keys);
      if (afterReplace) {
        const QList<QAction*> items = search->actions();
        const qsizetype at = items.indexOf(before);
        search->insertAction(at >= 0 && at + 1 < items.size() ? items[at + 1] : nullptr, item);
        before = item;
      } else {
        search->insertAction(before, item);
      }
      return item;
    };
    SearchFindPrevious = insert("SearchFindPrevious", tr("&Previous"),
                                tr("Reverse search direction then find/replace again. (Shift+F3)"),
                                QKeySequence(Qt::SHIFT | Qt::Key_F3), false);
    connect(SearchFindPrevious, &QAction::triggered, this, [this] { SearchFindAgainClick(SearchFindPrevious); });
    search->insertAction(SearchFindPrevious, again);
    SearchFindAllOpen = insert("SearchFindAllOpen", tr("Fin&d in All Open Documents..."),
                               tr("Find text in all open documents."), {}, false);
    search->insertAction(SearchFindAllOpen, find);
    search->insertAction(again, SearchFindAllOpen);
    connect(SearchFindAllOpen, &QAction::triggered, this, [this] { SearchFindClick(SearchFindAllOpen); });
    QAction* all = insert("SearchReplaceAllOpen", tr("Replace in &All Open Documents..."),
                          tr("Replace text in all open documents."), {}, true);
    connect(all, &QAction::triggered, this, [this, all] { SearchReplaceAllOpenClick(all); });
    // Ctrl+R, the older Replace shortcut, as a hidden item.
    auto* oldReplace = new QAction(tr("Replace..."), this);
    oldReplace->setObjectName(QStringLiteral("SpTBXItem11"));
    wire(oldReplace, tr("Replace..."), tr("To support old Ctrl+R shortcut."), QKeySequence(Qt::CTRL | Qt::Key_R));
    addAction(oldReplace);
    connect(oldReplace, &QAction::triggered, this, [this, oldReplace] { SearchReplaceClick(oldReplace); });
    connect(search, &QMenu::aboutToShow, this, &MainWindow::Search1Popup);

    if (QMenu* options = findChild<QMenu*>(QStringLiteral("SearchOptions"))) {
      SearchSearchContinues = new QAction(tr("Search continues to &next document"), this);
      SearchSearchContinues->setObjectName(QStringLiteral("SearchSearchContinues"));
      SearchSearchContinues->setCheckable(true);
      wire(SearchSearchContinues, SearchSearchContinues->text(),
           tr("Switch to and continue searching the next document after searching the current document."), {});
      options->insertAction(options->actions().value(0), SearchSearchContinues);
      connect(SearchSearchContinues, &QAction::triggered, this, &MainWindow::SearchSearchContinuesClick);
      QAction* exclude = addCommandItem(options, "SearchExcludeWBSource", tr("Replace &excludes WB Source document"));
      exclude->setCheckable(true);
      connect(exclude, &QAction::triggered, this, [] {
        if (EditorSettings* settings = appSettings()) settings->Flags4 ^= EditorSettings::kSearchExcludesBrowserSource;
      });
      connect(options, &QMenu::aboutToShow, this, [exclude] {
        const EditorSettings* settings = appSettings();
        exclude->setChecked(settings && (settings->Flags4 & EditorSettings::kSearchExcludesBrowserSource));
      });
      options->addSeparator();
      QAction* clear = addCommandItem(options, "ClearFindReplaceHistory", tr("Clear Find and/or Replace &History"),
                                      tr("Clear 'find' and/or 'replace' history."));
      connect(clear, &QAction::triggered, this, &MainWindow::ClearFindReplaceHistoryClick);
    }
  }

  // Go to Line/Char: the Edit menu, the editor's pop-up menu and the status bar's caret position.
  EditGoToLine = new QAction(tr("Go to Line/Char..."), this);
  EditGoToLine->setObjectName(QStringLiteral("EditGoToLine"));
  wire(EditGoToLine, EditGoToLine->text(), tr("Enter a line and/or character position to go to. (Ctrl+G)"),
       QKeySequence(Qt::CTRL | Qt::Key_G));
  EditMenu->addAction(EditGoToLine);
  connect(EditGoToLine, &QAction::triggered, this, &MainWindow::EditGoToLineClick);
  // The editor pop-up's item: the pop-up takes the window's item of that name when it is built.
  QAction* popupItem = findChild<QAction*>(QStringLiteral("TBXItem5"));
  if (!popupItem) {
    popupItem = new QAction(tr("Go to Line/Char..."), this);
    popupItem->setObjectName(QStringLiteral("TBXItem5"));
  }
  popupItem->setStatusTip(tr("Enter a line and/or character position to go to. (Ctrl+G)"));
  popupItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
  // The Edit menu's item holds the shortcut; the pop-up only shows it.
  popupItem->setShortcutContext(Qt::WidgetShortcut);
  connect(popupItem, &QAction::triggered, this, &MainWindow::EditGoToLineClick);
  if (DocLocationStatusBarLabel) {
    DocLocationStatusBarLabel->setCursor(Qt::PointingHandCursor);
    DocLocationStatusBarLabel->installEventFilter(new PositionClickFilter(this));
  }

  // The search panel: built hidden; nothing shows it.
  if (SearchPanelMain) {
    auto* row = new QHBoxLayout(SearchPanelMain);
    row->setContentsMargins(2, 2, 2, 2);
    auto* left = new QWidget(SearchPanelMain);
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
    auto* right = new QWidget(SearchPanelMain);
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
    connect(close, &QToolButton::clicked, this, &MainWindow::SearchPanelCloseSpeedButtonClick);
    connect(text, &QComboBox::editTextChanged, this, &MainWindow::SearchTextComboBoxChange);
    connect(next, &QToolButton::clicked, this, &MainWindow::SearchNextSpeedButtonClick);
    connect(previous, &QToolButton::clicked, this, &MainWindow::SearchPreviousSpeedButtonClick);
    SearchPanelMain->hide();
  }
}

// ---- Find ----

int MainWindow::openFindDialog(const QString& caption, int mode, EditView* view) {
  FindDialogServices services;
  services.reportBadPattern = [this](const std::u16string& message) {
    showMessage(message.c_str(), u"Orvane: Regular Expression", 0x801, u"The regular expression is invalid.",
                nullptr);
  };
  services.confirmReplace = [this](EditView*, int, int) {
    MessageBoxRequest request;
    request.addButton(u"All");
    const int answer = QZTaskDialogMBW(this, u"Replace this match?", u"Orvane: Replace?",
                                       mb::kYesNoCancel | mb::kIconQuestion | mb::kSetForeground,
                                       u"Replace this match?", &request);
    if (answer == mb::kIdYes) return 0;
    if (answer == mb::kIdNo) return 1;
    if (answer == mb::kIdFirstCustom) return 2;
    return 3;
  };
  return runFindReplaceDialog(*findDialogUi, this, caption, FindDialogUi::Mode(mode), view, searchDlgOptions(),
                              services);
}

void MainWindow::shareSearchWithOtherView(EditView* view) {
  EditView* other = view == primaryView ? secondaryView : primaryView;
  if (!other || other == view) return;
  const EditView::SearchArguments& mine = view->lastSearchArguments();
  const EditView::SearchArguments& theirs = other->lastSearchArguments();
  if (mine.text != theirs.text || mine.replace != theirs.replace || mine.options != theirs.options ||
      mine.backward != theirs.backward)
    other->assignSearchReplaceArgs(mine, view->searchState());
}

void MainWindow::SearchFindClick(QObject* sender) {
  // Nothing to do before the search commands are ready, nor without a focused control.
  if (!searchCommandsStarted() || !focusWidget()) return;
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
    if (!(mainWindowFlags & kFindAllExplained)) {
      mainWindowFlags |= kFindAllExplained;
      EditorSettings* settings = appSettings();
      if (settings && (settings->TipFlags2 & kFindAllTipBit))
        showTip(kFindAllExplanation, &settings->TipFlags2, kFindAllTipBit);
    }
    auto* tabs = qobject_cast<QTabBar*>(getCurrentTabControl());
    if (tabs && tabs->count() > 0) {
      if (tabs->currentIndex() < 0) tabs->setCurrentIndex(0);
      Document* current = tabDocument(tabs, tabs->currentIndex());
      if (current != findAllStartDocument) {
        findAllStartDocument = current;
        findAllMatchCount = 0;
        findAllStop_.clear();
      }
    }
    ViewFirstDocumentClick(sender);
    searchDlgOptions().Direction = 0;
    searchDlgOptions().Start = 1;
    caption = QStringLiteral("Find in All Open Documents");
  }
  // The focused view; a search over all documents falls back to the active one.
  EditView* view = focusedEditView();
  if (!view && all) view = activeEditView_;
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
  if (result == 0) {
    if (findAllStartDocument) ++findAllMatchCount;
  } else if (findAllStartDocument) {
    noteFindAllStop(view);
    continueFindInAllDocuments(sender);
  } else {
    showSearchNotFound(view, 1);
  }
  // The other edit view takes the same search.
  shareSearchWithOtherView(view);
}

void MainWindow::SearchFindAgainClick(QObject* sender) {
  if (!searchCommandsStarted()) return;
  EditView* view = focusedEditView();
  if (!view && !focusWidget() && activeEditView_) view = activeEditView_;  // the queue's call after a tab change
  if (!view) return;
  EditView::SearchArguments arguments = view->lastSearchArguments();
  EditView::SearchState state = view->searchState();
  // Previous turns backward, anything else forward; each turn restarts at the caret.
  const bool previous = sender && sender == SearchFindPrevious;
  if (previous != arguments.backward) {
    arguments.backward = previous;
    arguments.fromCaret = true;
    setStatusBarText(previous ? u"Reversing direction; now going backwards." : u"Reversing direction; now going forwards.",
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
        setStatusBarText(u"Cannot do this with a read-only document or view.", 0x12);
        return;
      }
      break;
    case EditView::SearchState::InSearch:
      found = view->searchNext();
      if (found && findAllStartDocument) ++findAllMatchCount;
      break;
    case EditView::SearchState::Idle:
      if (!arguments.text.empty()) {
        view->searchFirst(arguments);
      } else {
        SearchFindClick(sender);
      }
      return;
  }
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

void MainWindow::noteFindAllStop(EditView* view) {
  if (!view || view->searchStoppedAt() < 0 || !findAllStop_.empty()) return;
  std::u16string caption;
  if (auto* tabs = qobject_cast<QTabBar*>(getCurrentTabControl()); tabs && tabs->currentIndex() >= 0) {
    if (Document* document = tabDocument(tabs, tabs->currentIndex())) {
      StrStoreW title;
      document->getDocumentTitle(title, 0x110);
      caption = title.toU16String();
    }
  }
  findAllStop_ = u"\"" + caption + u"\" at " + stopPlace(view);
}

void MainWindow::continueFindInAllDocuments(QObject* sender) {
  auto* tabs = qobject_cast<QTabBar*>(getCurrentTabControl());
  if (!tabs || tabs->count() == 0) return;
  const int last = lastVisibleTab(tabs);
  const int selected = tabs->currentIndex();
  RuntimeState* state = appEngineState();
  if (selected < last) {
    ViewNextDocumentClick(sender);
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
    showMessage(u"", u"Orvane: Find in All", 2, instruction.c_str(), nullptr);
    if (tabsReady && tabSelectionDepth == 0) {
      ++tabSelectionDepth;
      selectTabWork(nullptr, findAllStartDocument, 2);
      --tabSelectionDepth;
    }
    findAllStartDocument = nullptr;
    findAllMatchCount = 0;
    findAllStop_.clear();
    return;
  }
  const EditorOptionsRecord* options = appEditorOptions();
  if (!options || !(options->Flags40 & EditorOptionsRecord::kSearchContinuesInNextDocument)) return;
  if (firstVisibleTab(tabs) == selected) return;
  const int answer = showMessage(u"", u"Orvane: Continue Searching?", 4,
                                 u"Go to first document and continue searching?", nullptr);
  if (answer != mb::kIdYes) return;
  ViewFirstDocumentClick(sender);
  searchFromDocumentStart();
  RuntimeState::postCommand(state, u"-SearchNext", 0);
}

void MainWindow::searchFromDocumentStart() {
  // A document keeps its caret across tab changes: a search carried on into it starts at its
  // beginning (its end, searching backward), not wherever its caret was left.
  EditView* view = activeEditView_;
  EditDocument* text = view ? view->editDocument() : nullptr;
  if (!text) return;
  view->setCursorOffset(view->lastSearchArguments().backward ? text->charsCount() : 0);
}

void MainWindow::showSearchNotFound(EditView* view, int kind) {
  if (kind != 1 || !view) return;
  if (view->searchStoppedAt() >= 0) {
    // Nothing was found before the search gave up: that is no answer that the text is absent.
    const std::u16string content = u"The search for '" + view->lastSearchArguments().text + u"' stopped at its limit at " +
                                   stopPlace(view) + u"; the rest of the document was not searched.";
    showMessage(content.c_str(), u"Orvane: Search Stopped", 0x802, u"Search stopped at its limit.", nullptr);
  } else {
    const std::u16string content = u"Search string '" + view->lastSearchArguments().text + u"' not found";
    showMessage(content.c_str(), u"Orvane: Not Found", 0x802, u"Search string not found.", nullptr);
  }
  // The box had the keyboard: it goes back to the text, also where the window was not activated
  // again when the box closed.
  if (view->window() == this && isVisible() && !isActiveWindow()) activateWindow();
  setFocusIfAllowed(view);
}

void MainWindow::Search1Popup() {
  const EditorOptionsRecord* options = appEditorOptions();
  if (SearchSearchContinues)
    SearchSearchContinues->setChecked(options &&
                                      (options->Flags40 & EditorOptionsRecord::kSearchContinuesInNextDocument));
}

void MainWindow::SearchSearchContinuesClick() {
  if (EditorOptionsRecord* options = appEditorOptions())
    options->Flags40 ^= EditorOptionsRecord::kSearchContinuesInNextDocument;
  Search1Popup();
}

void MainWindow::searchFindAgain() { SearchFindAgainClick(nullptr); }

// ---- Replace ----

void MainWindow::SearchReplaceClick(QObject*) {
  if (!searchCommandsStarted()) return;
  EditView* view = focusedEditView();
  if (!view) return;
  if (!refuseIfReadOnly(&view, 0)) return;
  int result = 2;
  try {
    result = openFindDialog(QStringLiteral("Replace Text"), FindDialogUi::ReplaceMode, view);
  } catch (const EEditReadOnlyError& e) {
    setStatusBarText(e.message().c_str(), 0x12);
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
    n = searchDlgOptions().LastNumberOfReplacements;
    text = counted(n, u"replacement", u" made.");
    if (view->searchStoppedAt() >= 0) text += u" " + stoppedNote(view);
  }
  if (text.empty()) return;
  setStatusBarText(text.c_str(), 4);
  if (n > 0) showMessage(text.c_str(), u"Orvane: Replace Results", 0x102, u"Replace results.", nullptr);
}

void MainWindow::SearchReplaceAllOpenClick(QObject*) {
  // Nothing to do before the search commands are ready, nor without an active view.
  if (!searchCommandsStarted() || !activeEditView_) return;
  EditView* view = activeEditView_;
  // Say what is under way.
  setStatusBarText(u"NOTE: Replacing in all open documents.", 4);
  // Count the open documents and remember the one the pass starts from.
  RuntimeState* state = appEngineState();
  const int documents = state && state->openDocuments ? int(state->openDocuments->inarray) : 0;
  Document* startDocument = nullptr;
  if (auto* tabs = qobject_cast<QTabBar*>(getCurrentTabControl()); tabs && tabs->count() > 0) {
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
  SearchOptions& options = searchDlgOptions();
  // Each tab once, as far as both the documents and the tabs go: the dialog replaces in the first
  // document, the others repeat its search and replacement.
  auto* strip = qobject_cast<QTabBar*>(getCurrentTabControl());
  const int tabCount = strip ? strip->count() : 0;
  const int rounds = std::min(documents, tabCount);
  for (int i = 0; i < rounds; ++i) {
    selectTabWithIndex(strip, i, 0x40006);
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
        setStatusBarText(e.message().c_str(), 0x12);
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
    setStatusBarText(message.c_str(), 4);
    if (cancelled) {
      setStatusBarText(u"Replace in all open documents canceled.", 4);
      break;
    }
    if (settings && (settings->Flags3 & EditorSettings::kSearchContinueMessage)) {
      bool stop = false;
      if (i + 1 < rounds) {
        const std::u16string content = message + u"\r\n\r\nContinue to next document?";
        const int answer = QZTaskDialogMBW(this, content.c_str(), u"Orvane: Continue to Next Document",
                                           mb::kQuestionBox, u"Continue to next document?", &request);
        stop = answer != mb::kIdYes;
      } else {
        QZTaskDialogMBW(this, message.c_str(), u"Orvane: Last Document Replace Results", mb::kInformationBox,
                        u"Last document replace results...", &request);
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
    showMessage(summary.c_str(), u"Orvane: Replace Results", 0x102, u"The replace results are...", nullptr);
  }
  // Back to the document the pass started from.
  if (startDocument && tabsReady && tabSelectionDepth == 0) {
    ++tabSelectionDepth;
    selectTabWork(nullptr, startDocument, 6);
    --tabSelectionDepth;
  }
}

// ---- Histories and the search panel ----

void MainWindow::ClearFindReplaceHistoryClick() {
  SearchOptions& options = searchDlgOptions();
  // The emptied list is written at once, as the five-minute timer writes it (and, like it, not
  // before the stored lists have been loaded).
  auto clear = [this](std::vector<std::u16string>& history, int which) {
    history.clear();
    idleTasks->saveSearchHistory(which);
  };
  bool any = false;
  if (QZTaskDialogMBW(this, u"", u"Orvane: Clear Find History?", mb::kQuestionBox, u"Clear the find history strings?",
                      nullptr) == mb::kIdYes) {
    clear(options.Searches, 1);
    setStatusBarText(u"Cleared find history.", 4);
    any = true;
  }
  if (QZTaskDialogMBW(this, u"", u"Orvane: Clear Replace History?", mb::kQuestionBox,
                      u"Clear the replace history strings?", nullptr) == mb::kIdYes) {
    clear(options.Replaces, 2);
    setStatusBarText(u"Cleared replace history.", 4);
    any = true;
  }
  if (!any) setStatusBarText(u"Nothing cleared.", 8);
}

void MainWindow::SearchPanelCloseSpeedButtonClick() {
  RuntimeState* state = appEngineState();
  if (state && state->startupFinished.load() && SearchPanelMain) SearchPanelMain->hide();
}

// The panel's search controls have no behaviour: nothing shows the panel.
void MainWindow::SearchTextComboBoxChange() {}
void MainWindow::SearchNextSpeedButtonClick() {}
void MainWindow::SearchPreviousSpeedButtonClick() {}

// ---- Go to Line/Char ----

void MainWindow::EditGoToLineClick() {
  // Nothing to do before the search commands are ready, nor without a document in the active view.
  if (!searchCommandsStarted() || !activeEditView_ || !activeEditView_->editDocument()) return;
  EditView* view = activeEditView_;
  EditDocument* document = view->editDocument();
  // An empty document has no line to go to.
  const int lines = document->charsCount() == 0 ? 0 : document->linesCount();
  if (lines < 1) {
    showMessage(u"This document is empty. Can't go to a line.", u"Orvane: Document Empty", 2,
                u"This document is empty.", nullptr);
    return;
  }
  // Ask for a line and a character position; a cancel ends here.
  const QString label = QStringLiteral("Go to &line (1-%1):").arg(lines);
  std::u16string lineText;
  std::u16string charText;
  if (!goToLineDialog->ask(this, label, &lineText, &charText)) return;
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
    showMessage(content.c_str(), u"Orvane: Invalid Line Number", 1, u"The line number entered is invalid.", nullptr);
  } else if (!charValid) {
    showMessage(u"You've entered an invalid character position.", u"Orvane: Invalid Character Position", 1,
                u"The character position is invalid.", nullptr);
  }
}

// ---- Position markers ----

void dropPositionMarkers(EditView* view) {
  RuntimeState* state = appEngineState();
  if (auto* store = state ? dynamic_cast<TimedEditorMarkerStore*>(state->editorMarkers) : nullptr)
    if (store->count() > 0) store->removeByKey(view);
}
