// Spell checking: Spell Check (F7), Spell Check All (Shift+F7), the editor pop-up's Spell Check of
// the selection, the spelling options and the Live Spelling switch. They choose the view to check,
// refuse documents that cannot be checked, keep the user's word list out of a dialog check unless
// the user wants it, walk the documents of a tab strip with a question after a cancelled check, and
// keep the live-spelling setting and the checker in step.
#include "editor/spelling/spellingcommands.h"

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

// A toolbar button for the item that runs it on a click and opens its drop-down from the arrow.
void makeSplitButton(QAction* item) {
  for (QObject* place : item->associatedObjects())
    if (auto* bar = qobject_cast<QToolBar*>(place))
      if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(item)))
        button->setPopupMode(QToolButton::MenuButtonPopup);
}

}  // namespace

SpellingCommands::SpellingCommands(WindowFrame& frame) : CommandFamily(frame, "SpellingCommands") {}

void SpellingCommands::setSpellingTipDrawForTesting(std::function<int()> draw) { spellingTipDraw = std::move(draw); }

DialogSpellChecker* SpellingCommands::dialogSpellChecker() {
  if (spellCheckerForTesting) return spellCheckerForTesting;
  return frame_.spellChecker();
}

void SpellingCommands::makeItems() {
  const QString checkHint = tr("Spell check the current document. (F7)");
  const QString allHint = tr("Spell check every open document. (Shift+F7)");
  const QString optionsHint = tr("Choose the dictionaries and options of the spell checker.");
  // The Tools menu's items come first in it.
  QMenu* tools = frame_.containerMenu(Container::ToolsMenu);
  QAction* first = tools->actions().value(0);
  ToolsSpellCheck = makeMenuItem(tools, "ToolsSpellCheck", tr("S&pell Check..."), checkHint, QKeySequence(Qt::Key_F7));
  tools->insertAction(first, ToolsSpellCheck);
  connect(ToolsSpellCheck, &QAction::triggered, this, &SpellingCommands::checkSpelling);
  ToolsSpellCheckAll = makeMenuItem(tools, "ToolsSpellCheckAll", tr("Spell Check All..."), allHint,
                                    QKeySequence(Qt::SHIFT | Qt::Key_F7));
  tools->insertAction(first, ToolsSpellCheckAll);
  connect(ToolsSpellCheckAll, &QAction::triggered, this, &SpellingCommands::checkSpellingOfAllDocuments);
  if (first) tools->insertSeparator(first);

  // The Options menu: Live Spelling, and the spelling options (reached from the toolbar).
  OptionsLiveSpell = makeItem(Container::OptionsMenu, "OptionsLiveSpell", tr("Live Spelling"),
                              tr("Underline misspelled words while you type."));
  OptionsLiveSpell->setCheckable(true);
  const EditorSettings* settings = appSettings();
  OptionsLiveSpell->setChecked(settings && (settings->Flags3 & EditorSettings::kLiveSpellCheck));
  connect(OptionsLiveSpell, &QAction::triggered, this, &SpellingCommands::toggleLiveSpelling);
  OptionsSpellChecker = makeItem(Container::OptionsMenu, "OptionsSpellChecker", tr("S&pelling Options..."), optionsHint);
  OptionsSpellChecker->setVisible(false);
  connect(OptionsSpellChecker, &QAction::triggered, this, &SpellingCommands::showSpellingOptions);

  // The main toolbar's split button: a click checks the current document, its drop-down offers
  // the three commands.
  auto* dropDown = new QMenu(frame_.frameWidget());
  dropDown->setObjectName(QStringLiteral("SpellCheckBigBtnMenu"));
  SpellCheckBtnItem = makeMenuItem(dropDown, "SpellCheckBtnItem", tr("Spell Check..."), checkHint);
  connect(SpellCheckBtnItem, &QAction::triggered, this, &SpellingCommands::checkSpelling);
  QAction* allItem = makeMenuItem(dropDown, "SpellCheckAllBtnItem", tr("Spell Check All..."), allHint);
  connect(allItem, &QAction::triggered, this, &SpellingCommands::checkSpellingOfAllDocuments);
  QAction* optionsItem = makeMenuItem(dropDown, "SpellingOptions", tr("Spelling Options"), optionsHint);
  connect(optionsItem, &QAction::triggered, this, &SpellingCommands::showSpellingOptions);
  SpellCheckBigBtn = makeItem(Container::MainToolbar, "SpellCheckBigBtn", tr("Spell Check"));
  SpellCheckBigBtn->setToolTip(checkHint);
  SpellCheckBigBtn->setMenu(dropDown);
  makeSplitButton(SpellCheckBigBtn);
  connect(SpellCheckBigBtn, &QAction::triggered, this, &SpellingCommands::checkSpelling);

  SpellCheckSmallBtn = makeItem(Container::EditorToolbar, "SpellCheckSmallBtn", tr("Spell Check"));
  SpellCheckSmallBtn->setToolTip(tr("Spell Check (F7)"));
  SpellCheckSmallBtn->setStatusTip(tr("Spell check the current document."));
  connect(SpellCheckSmallBtn, &QAction::triggered, this, &SpellingCommands::checkSpelling);
}

QAction* SpellingCommands::makeSelectionItem(QMenu* menu) {
  QAction* item = makeMenuItem(menu, "EditorPopupSpellCheck", tr("S&pell Check"), tr("Spell check selected text."));
  connect(item, &QAction::triggered, this, &SpellingCommands::checkSpellingOfSelection);
  return item;
}

void SpellingCommands::updateItems() {
  const bool checkable = queryEditViewState(nullptr, 2, nullptr);
  for (QAction* item : {SpellCheckBtnItem, SpellCheckSmallBtn, ToolsSpellCheck})
    if (item) item->setEnabled(checkable);
}

void SpellingCommands::checkSpelling() { runSpellCheck(1); }
void SpellingCommands::checkSpellingOfAllDocuments() { runSpellCheck(2); }
void SpellingCommands::checkSpellingOfSelection() { runSpellCheck(9); }

void SpellingCommands::runSpellCheck(int flags) {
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
        frame_.showTip(kSpellingTip, settings ? &settings->TipFlags2 : nullptr, 2, 2);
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
      spellCheckInWindow(flags);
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
        frame_.setStatusBarText(stage == kCheck ? u"Something went wrong (2018041301)." : u"Something went wrong (2018041302).", 2);
        return;
      } catch (...) {
      }
    }
    frame_.setStatusBarText(u"Something went wrong (2018041300).", 2);
  }
}

std::shared_ptr<orvane::platform::CustomDictionary> SpellingCommands::findCustomDictionary(const char16_t* name) {
  DialogSpellChecker* checker = dialogSpellChecker();
  if (!checker || !name) return nullptr;
  const std::string wanted = QString::fromStdU16String(name).toStdString();
  for (const auto& dictionary : checker->activeCustomDictionaries()) {
    if (dictionary && dictionary->fileName().find(wanted) != std::string::npos) return dictionary;
  }
  return nullptr;
}

EditView* SpellingCommands::spellCheckTargetView() {
  QWidget* focused = frame_.frameWidget()->focusWidget();
  auto* view = qobject_cast<EditView*>(focused);
  if (!view && focused) {
    // The focus may rest on an edit view's text area.
    auto* owner = qobject_cast<EditView*>(focused->parentWidget());
    if (owner && owner->viewport() == focused) view = owner;
  }
  if (!view || !view->editDocument() || view->window() != frame_.frameWidget()) return frame_.activeEditView();
  if (view != frame_.activeEditView() && view->editDocument()->readOnly()) return frame_.activeEditView();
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

bool SpellingCommands::queryEditViewState(EditView* view, int flags, int* state) {
  if (state) *state = editViewState(view);
  bool answer = false;
  if (flags & 1) answer = view && view->editDocument() && editViewState(view) == 0;
  if (flags & 2) {
    EditView* target = spellCheckTargetView();
    answer = target && target->editDocument() && editViewState(target) == 0;
  }
  return answer;
}

int SpellingCommands::spellCheckInWindow(int flags) {
  DialogSpellChecker* checker = dialogSpellChecker();
  if (!checker) {
    frame_.setStatusBarText(u"The spell checker is not available.", 2);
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
    QTabBar* strip = frame_.currentTabs();
    if (!strip) return reportFunctionError(-3, u"getCurrentTabControl", u"retval is NULL");
    if (!tabSetOf(strip)) return reportFunctionError(-1, u"QZSpellCheckInForm", u"tabinfo is NULL");
    const int count = strip->count();
    for (int i = 0; i < count; ++i) {
      frame_.selectTabWithIndex(strip, i, 2);
      const bool more = i + 1 < count;
      runSpellCheck(more ? 5 : 1);
      if (more && checker->Canceled() &&
          frame_.showMessage(u"Cancel all remaining spell checks?", u"Orvane: Cancel Remaining Spell Checks?", 4,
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
      frame_.showMessage(nullptr, kCannotCheckCaption, 1, refusal, nullptr);
      return result;
    }
    checker->DialogShowModal = true;
    checker->DialogSelectionAvoid = DialogSpellChecker::saNone;
    checker->EndMessageWordCount = true;
    checker->EndMessage = (flags & 4) ? DialogSpellChecker::emNever : DialogSpellChecker::emAlways;
    if (flags & 8) {
      frame_.setStatusBarText(u"Beginning spell check for selected text only...", 0);
      checker->CheckWinControl(view, DialogSpellChecker::ctSelected);
    } else {
      frame_.setStatusBarText(u"Beginning smart spell check...", 0);
      checker->CheckWinControl(view, DialogSpellChecker::ctSmart);
    }
  }
  return result;
}

void SpellingCommands::showSpellingOptions() {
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
    frame_.setStatusBarText(u"The spelling options are not available: the validator engine is not loaded.", 2);
    return;
  }
  {
    // A modal window of the engine's is open meanwhile.
    ++frame_.engineDialogCount();
    struct Count {
      int& count;
      ~Count() { --count; }
    } open{frame_.engineDialogCount()};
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

void SpellingCommands::toggleLiveSpelling() {
  RuntimeState* state = appEngineState();
  EditorSettings* settings = appSettings();
  if (!state || state->shuttingDown.load() || isApplicationTerminating() || !settings) return;
  settings->Flags3 ^= EditorSettings::kLiveSpellCheck;
  frame_.liveSpellingChanged();
  if (OptionsLiveSpell) OptionsLiveSpell->setChecked(settings->Flags3 & EditorSettings::kLiveSpellCheck);
}
