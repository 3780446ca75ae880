// The main window's spelling commands: Spell Check (F7), Spell Check All (Shift+F7), the editor
// pop-up's Spell Check of the selection, the spelling options and the Live Spelling switch. They
// choose the view to check, refuse documents that cannot be checked, keep the user's word list out
// of a dialog check unless the user wants it, walk the documents of a tab strip with a question
// after a cancelled check, and keep the live-spelling setting and the checker in step.
#include <QAction>
#include <QMenu>
#include <QRandomGenerator>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>

#include <exception>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/enginebinding.h"
#include "app/errorreporters.h"
#include "app/runtimestate.h"
#include "app/waits.h"
#include "document/editadapter.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/documenttabs.h"
#include "editor/mainwindow.h"
#include "editor/spellcheckcomponent.h"

namespace {

constexpr uint32_t kKeepUserListInDialogCheck = 0x80;  // EditorSettings::Flags4
constexpr uint32_t kLiveSpellingOption = orvane::platform::SpellCheckerConfig::soLiveSpelling;
constexpr uint32_t kDualCapitalsOption = orvane::platform::SpellCheckerConfig::soDUalCaps;
constexpr const char16_t* kCannotCheckCaption = u"Orvane: Cannot Spell Check";
constexpr const char16_t* kSpellingTip =
    u"In the 'Spelling' dialog for misspelled words, you can type over (or edit) the red misspelled word and then "
    u"click 'Change' to change it.";

std::function<int()> spellingTipDraw;

// A number from 0 to 4 (the tests' draw when set).
int drawSpellingTip() { return spellingTipDraw ? spellingTipDraw() : int(QRandomGenerator::global()->bounded(5)); }

}  // namespace

void MainWindow::setSpellingTipDrawForTesting(std::function<int()> draw) { spellingTipDraw = std::move(draw); }

DialogSpellChecker* MainWindow::dialogSpellChecker() {
  if (spellCheckerForTesting) return spellCheckerForTesting;
  return AddictSpell;
}

void MainWindow::setUpSpellingCommands() {
  const auto item = [this](QWidget* place, const char* name, const QString& caption, const QString& hint) {
    auto* action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(hint);
    action->setStatusTip(hint);
    if (place) place->addAction(action);
    return action;
  };
  // The Tools menu's items come first in it.
  QAction* first = ToolsMenu->actions().value(0);
  ToolsSpellCheck = item(nullptr, "ToolsSpellCheck", tr("S&pell Check..."), tr("Spell check the current document. (F7)"));
  ToolsSpellCheck->setShortcut(QKeySequence(Qt::Key_F7));
  ToolsSpellCheckAll = item(nullptr, "ToolsSpellCheckAll", tr("Spell Check All..."),
                            tr("Spell check every open document. (Shift+F7)"));
  ToolsSpellCheckAll->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F7));
  ToolsMenu->insertActions(first, {ToolsSpellCheck, ToolsSpellCheckAll});
  if (first) ToolsMenu->insertSeparator(first);
  connect(ToolsSpellCheck, &QAction::triggered, this, [this] { ToolsSpellCheckClick(ToolsSpellCheck); });
  connect(ToolsSpellCheckAll, &QAction::triggered, this, [this] { ToolsSpellCheckAllClick(ToolsSpellCheckAll); });

  // The Options menu: Live Spelling, and the spelling options (reached from the toolbar).
  OptionsLiveSpell = item(OptionsMenu, "OptionsLiveSpell", tr("Live Spelling"),
                          tr("Underline misspelled words while you type."));
  OptionsLiveSpell->setCheckable(true);
  const EditorSettings* settings = appSettings();
  OptionsLiveSpell->setChecked(settings && (settings->Flags3 & EditorSettings::kLiveSpellCheck));
  connect(OptionsLiveSpell, &QAction::triggered, this, [this] { OptionsLiveSpellClick(OptionsLiveSpell); });
  OptionsSpellChecker = item(OptionsMenu, "OptionsSpellChecker", tr("S&pelling Options..."),
                             tr("Choose the dictionaries and options of the spell checker."));
  OptionsSpellChecker->setVisible(false);
  connect(OptionsSpellChecker, &QAction::triggered, this, [this] { OptionsSpellCheckerClick(OptionsSpellChecker); });

  // The main toolbar's split button: a click checks the current document, its drop-down offers
  // the three commands.
  QAction* checkItem = commandItem("SpellCheckBtnItem");
  checkItem->setText(tr("Spell Check..."));
  checkItem->setToolTip(tr("Spell check the current document. (F7)"));
  checkItem->setStatusTip(checkItem->toolTip());
  MainToolbarSPX->removeAction(checkItem);
  auto* dropDown = new QMenu(MainToolbarSPX);
  dropDown->setObjectName(QStringLiteral("SpellCheckBigBtnMenu"));
  dropDown->addAction(checkItem);
  QAction* allItem = item(dropDown, "SpellCheckAllBtnItem", tr("Spell Check All..."),
                          tr("Spell check every open document. (Shift+F7)"));
  QAction* optionsItem = item(dropDown, "SpellingOptions", tr("Spelling Options"),
                              tr("Choose the dictionaries and options of the spell checker."));
  SpellCheckBigBtn = new QAction(tr("Spell Check"), this);
  SpellCheckBigBtn->setObjectName(QStringLiteral("SpellCheckBigBtn"));
  SpellCheckBigBtn->setToolTip(tr("Spell check the current document. (F7)"));
  SpellCheckBigBtn->setMenu(dropDown);
  // In the drop-down's place on the toolbar: before the External Viewer button when it is there.
  QAction* after = commandItem("ViewExternalBtn");
  if (MainToolbarSPX->actions().contains(after))
    MainToolbarSPX->insertAction(after, SpellCheckBigBtn);
  else
    MainToolbarSPX->addAction(SpellCheckBigBtn);
  if (auto* button = qobject_cast<QToolButton*>(MainToolbarSPX->widgetForAction(SpellCheckBigBtn)))
    button->setPopupMode(QToolButton::MenuButtonPopup);
  connect(SpellCheckBigBtn, &QAction::triggered, this, [this] { ToolsSpellCheckClick(SpellCheckBigBtn); });
  connect(checkItem, &QAction::triggered, this, [this, checkItem] { ToolsSpellCheckClick(checkItem); });
  connect(allItem, &QAction::triggered, this, [this, allItem] { ToolsSpellCheckAllClick(allItem); });
  connect(optionsItem, &QAction::triggered, this, [this, optionsItem] { OptionsSpellCheckerClick(optionsItem); });

  QAction* small = commandItem("SpellCheckSmallBtn");
  small->setToolTip(tr("Spell Check (F7)"));
  small->setStatusTip(tr("Spell check the current document."));
  connect(small, &QAction::triggered, this, [this, small] { ToolsSpellCheckClick(small); });
  if (auto* popup = findChild<QAction*>(QStringLiteral("EditorPopupSpellCheck"))) {
    popup->setToolTip(tr("Spell check selected text."));
    popup->setStatusTip(tr("Spell check selected text."));
    connect(popup, &QAction::triggered, this, [this, popup] { EditorPopupSpellCheckClick(popup); });
  }
}

void MainWindow::ToolsSpellCheckClick(QObject* sender) { runSpellCheck(sender, 1); }
void MainWindow::ToolsSpellCheckAllClick(QObject* sender) { runSpellCheck(sender, 2); }
void MainWindow::EditorPopupSpellCheckClick(QObject* sender) { runSpellCheck(sender, 9); }

void MainWindow::runSpellCheck(QObject* sender, int flags) {
  RuntimeState* state = appEngineState();
  if (!state || state->shuttingDown.load() || isApplicationTerminating() || !state->startupFinished.load()) return;
  DialogSpellChecker* checker = dialogSpellChecker();
  // Where a failure arose: the check, putting the word list back, or anywhere else.
  enum { kElsewhere, kCheck, kPutBack } stage = kElsewhere;
  try {
    if (flags == 1 || (flags & 2)) {
      if (drawSpellingTip() == 3 && !spellingTipShown) {
        spellingTipShown = true;
        EditorSettings* settings = appSettings();
        showTip(kSpellingTip, settings ? &settings->TipFlags2 : nullptr, 2, 2);
      }
    }
    std::shared_ptr<orvane::platform::CustomDictionary> taken;
    std::shared_ptr<orvane::platform::CustomDictionary> userList = findCustomDictionary(u"autocorrect.adu");
    const EditorSettings* settings = appSettings();
    if (userList && checker && !(settings && (settings->Flags4 & kKeepUserListInDialogCheck)))
      taken = checker->takeCustomDictionary(userList.get());
    stage = kCheck;
    std::exception_ptr failure;
    try {
      spellCheckInWindow(sender, flags);
    } catch (...) {
      failure = std::current_exception();
    }
    if (taken) {
      stage = kPutBack;
      checker->addCustomDictionary(taken);
      taken->SetLoaded(true);
      stage = kCheck;
    }
    if (failure) std::rethrow_exception(failure);
  } catch (...) {
    if (stage != kElsewhere) {
      try {
        setStatusBarText(stage == kCheck ? u"Something went wrong (2018041301)." : u"Something went wrong (2018041302).", 2);
        return;
      } catch (...) {
      }
    }
    setStatusBarText(u"Something went wrong (2018041300).", 2);
  }
}

std::shared_ptr<orvane::platform::CustomDictionary> MainWindow::findCustomDictionary(const char16_t* name) {
  DialogSpellChecker* checker = dialogSpellChecker();
  if (!checker || !name) return nullptr;
  const std::string wanted = QString::fromStdU16String(name).toStdString();
  for (const auto& dictionary : checker->activeCustomDictionaries()) {
    if (dictionary && dictionary->fileName().find(wanted) != std::string::npos) return dictionary;
  }
  return nullptr;
}

EditView* MainWindow::spellCheckTargetView() {
  QWidget* focused = focusWidget();
  auto* view = qobject_cast<EditView*>(focused);
  if (!view && focused) {
    // The focus may rest on an edit view's text area.
    auto* owner = qobject_cast<EditView*>(focused->parentWidget());
    if (owner && owner->viewport() == focused) view = owner;
  }
  if (!view || !view->editDocument() || view->window() != this) return activeEditView_;
  if (view != activeEditView_ && view->editDocument()->readOnly()) return activeEditView_;
  return view;
}

namespace {

// The state bits of a view's document: 2 read-only, 1 only blank lines; 0 for none.
int editViewState(EditView* view) {
  if (!view || !view->editDocument()) return 0;
  int state = 0;
  if (view->editDocument()->readOnly()) state |= 2;
  if (editIsBlank(view)) state |= 1;
  return state;
}

}  // namespace

bool MainWindow::queryEditViewState(EditView* view, int flags, int* state) {
  if (state) *state = editViewState(view);
  bool answer = false;
  if (flags & 1) answer = view && view->editDocument() && editViewState(view) == 0;
  if (flags & 2) {
    EditView* target = spellCheckTargetView();
    answer = target && target->editDocument() && editViewState(target) == 0;
  }
  return answer;
}

int MainWindow::spellCheckInWindow(QObject* sender, int flags) {
  DialogSpellChecker* checker = dialogSpellChecker();
  if (!checker) {
    setStatusBarText(u"The spell checker is not available.", 2);
    return 0;
  }
  // Words beginning with two capitals are not reported during the check; the user's options come
  // back however the call ends.
  struct OptionsGuard {
    DialogSpellChecker* checker;
    uint32_t saved;
    ~OptionsGuard() { checker->setSpellOptions(saved); }
  } guard{checker, checker->spellOptions()};
  checker->setSpellOptions(guard.saved & ~kDualCapitalsOption);
  int result = 0;
  if (flags & 2) {
    QWidget* strip = getCurrentTabControl();
    if (!strip) return reportFunctionError(-3, u"getCurrentTabControl", u"retval is NULL");
    if (!tabSetOf(strip)) return reportFunctionError(-1, u"QZSpellCheckInForm", u"tabinfo is NULL");
    const int count = tabCount(strip);
    for (int i = 0; i < count; ++i) {
      selectTabWithIndex(strip, i, 2);
      const bool more = i + 1 < count;
      runSpellCheck(sender, more ? 5 : 1);
      if (more && checker->Canceled() &&
          showMessage(u"Cancel all remaining spell checks?", u"Orvane: Cancel Remaining Spell Checks?", 4,
                      u"Cancel spell checks?", nullptr) == 6)
        break;
    }
    return result;
  }
  if (flags & 1) {
    if (checker->Checking()) checker->StopCheck(true);
    EditView* view = spellCheckTargetView();
    const char16_t* refusal = nullptr;
    if (!view || !view->editDocument())
      refusal = u"Can't spell check this document.";
    else if (editIsBlank(view))
      refusal = u"Can't spell check an empty document.";
    else if (view->editDocument()->readOnly())
      refusal = u"Can't spell check a read only document.";
    if (refusal) {
      showMessage(nullptr, kCannotCheckCaption, 1, refusal, nullptr);
      return result;
    }
    checker->DialogShowModal = true;
    checker->DialogSelectionAvoid = DialogSpellChecker::saNone;
    checker->EndMessageWordCount = true;
    checker->EndMessage = (flags & 4) ? DialogSpellChecker::emNever : DialogSpellChecker::emAlways;
    if (flags & 8) {
      setStatusBarText(u"Beginning spell check for selected text only...", 0);
      checker->CheckWinControl(view, DialogSpellChecker::ctSelected);
    } else {
      setStatusBarText(u"Beginning smart spell check...", 0);
      checker->CheckWinControl(view, DialogSpellChecker::ctSmart);
    }
  }
  return result;
}

void MainWindow::OptionsSpellCheckerClick(QObject*) {
  RuntimeState* state = appEngineState();
  if (!state || state->shuttingDown.load() || isApplicationTerminating()) return;
  DialogSpellChecker* checker = dialogSpellChecker();
  EditorSettings* settings = appSettings();
  if (checker && settings) {
    const bool wanted = settings->Flags3 & EditorSettings::kLiveSpellCheck;
    const uint32_t options = checker->spellOptions();
    if (wanted != bool(options & kLiveSpellingOption))
      checker->setSpellOptions(wanted ? options | kLiveSpellingOption : options & ~kLiveSpellingOption);
  }
  if (!QEL.QELSpellCheckW) {
    setStatusBarText(u"The spelling options are not available: the validator engine is not loaded.", 2);
    return;
  }
  {
    // A modal window of the engine's is open meanwhile.
    ++engineDialogCount();
    struct Count {
      int& count;
      ~Count() { --count; }
    } open{engineDialogCount()};
    QEL.QELSpellCheckW(31000);
  }
  if (checker && settings) {
    if (checker->spellOptions() & kLiveSpellingOption)
      settings->Flags3 |= EditorSettings::kLiveSpellCheck;
    else
      settings->Flags3 &= ~EditorSettings::kLiveSpellCheck;
    if (OptionsLiveSpell) OptionsLiveSpell->setChecked(settings->Flags3 & EditorSettings::kLiveSpellCheck);
  }
}

void MainWindow::OptionsLiveSpellClick(QObject*) {
  RuntimeState* state = appEngineState();
  EditorSettings* settings = appSettings();
  if (!state || state->shuttingDown.load() || isApplicationTerminating() || !settings) return;
  settings->Flags3 ^= EditorSettings::kLiveSpellCheck;
  updateInterface(0x1000000);
  if (OptionsLiveSpell) OptionsLiveSpell->setChecked(settings->Flags3 & EditorSettings::kLiveSpellCheck);
}
