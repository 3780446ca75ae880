// The text inserters' commands: the View > Inserters items that show and hide the inserter
// toolbars, the Options items that open an inserter's configuration file or rebuild its toolbar
// from it, and the inserter items chosen from their toolbars: the item becomes the Repeat Last
// command, starts its program, closes its inserter, opens or reloads its configuration, or inserts
// its texts into the focused edit view. Programs are started directly with an argument list, never
// by a shell.
#include "editor/inserters/insertercommands.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QToolBar>
#include <QUrl>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/enginebinding.h"
#include "app/runtimestate.h"
#include "document/document.h"
#include "document/editadapter.h"
#include "document/editview.h"
#include "document/inserteritemrun.h"
#include "document/insertermenus.h"
#include "document/inserters.h"
#include "engine/include/qelvalidator.h"

namespace {

struct InserterRow {
  int32_t id;
  const char* name;  // the inserter's part of the item names
  const char* caption;
  const char* hint;
};

constexpr InserterRow kInserterRows[] = {
    {EditorSettings::kHtmlInserter, "Tag", "&HTML", "The HTML tag inserter."},
    {EditorSettings::kCssInserter, "CSS", "&CSS", "The CSS property/value inserter."},
    {EditorSettings::kPhpInserter, "PHP", "&PHP", nullptr},
    {EditorSettings::kUserInserter, "User", "&User", nullptr},
    {EditorSettings::kJavaScriptInserter, "JavaScript", "&JavaScript", nullptr},
};

constexpr uint32_t kAllInserters = EditorSettings::kHtmlInserter | EditorSettings::kCssInserter |
                                   EditorSettings::kPhpInserter | EditorSettings::kUserInserter |
                                   EditorSettings::kJavaScriptInserter;

// The inserter with that id while the program may act on it; null otherwise.
TextInserter* actingInserter(int32_t id) {
  RuntimeState* state = appEngineState();
  if (!programMayAct() || !QCoreApplication::instance()) return nullptr;
  return findInserterById(state->inserters, id, 1);
}

// Menu commands wait for the start-up to finish.
bool inserterCommandsStarted() {
  RuntimeState* state = appEngineState();
  return programMayAct() && state->startupFinished.load();
}

// Sets the bits given by set and clears those given by clear, then makes every toolbar match its
// bit and gives the window the focus back.
void applyInserterBits(QWidget* window, uint32_t set, uint32_t clear, uint32_t flip) {
  if (!inserterCommandsStarted()) return;
  EditorSettings* settings = appSettings();
  if (!settings) return;
  settings->TextInserterFlags = ((settings->TextInserterFlags | set) & ~clear) ^ flip;
  loadInserterConfigs(appEngineState()->inserters, 2);
  setFocusIfAllowed(window);
}

InserterCommands::InserterProgramStarter& programStarter() {
  static InserterCommands::InserterProgramStarter starter;
  return starter;
}

QString qs(std::u16string_view text) {
  return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

bool isWebAddress(const QString& text) {
  return text.startsWith(QLatin1String("http:"), Qt::CaseInsensitive) ||
         text.startsWith(QLatin1String("https:"), Qt::CaseInsensitive);
}

// Why a program cannot start: 2 no such file, 5 not executable, 0 anything else.
int startFailureCode(const QString& program) {
  const QString found =
      program.contains(QLatin1Char('/')) ? program : QStandardPaths::findExecutable(program);
  if (found.isEmpty() || !QFileInfo::exists(found)) return 2;
  const QFileInfo info(found);
  if (!info.isExecutable() || info.isDir()) return 5;
  return 0;
}

// 0 started; otherwise the failure code.
int startProgram(const QString& program, const QStringList& arguments) {
  if (programStarter()) return programStarter()(program, arguments);
  // Without parameters a web address or a document opens with the desktop's program for it.
  if (arguments.isEmpty()) {
    if (isWebAddress(program)) return QDesktopServices::openUrl(QUrl(program)) ? 0 : -1;
    const QFileInfo info(program);
    if (info.isFile() && !info.isExecutable())
      return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath())) ? 0 : -1;
  }
  if (QProcess::startDetached(program, arguments)) return 0;
  return startFailureCode(program);
}

// The inserter whose shown toolbar holds the item, directly or in one of its menus.
TextInserter* inserterHolding(QAction* item) {
  RuntimeState* state = appEngineState();
  if (!programMayAct() || !state->inserters || !state->inserters->items || !item) return nullptr;
  AppOwnedList* list = state->inserters;
  const uint32_t slotCount = list->indexedMode ? list->allocated : list->inarray;
  for (uint32_t i = 0; i < slotCount; ++i) {
    auto* inserter = dynamic_cast<TextInserter*>(list->items[i]);
    if (!inserter || !inserter->toolbar || inserter->toolbar->isHidden()) continue;
    for (const QObject* o = item; o; o = o->parent())
      if (o == inserter->toolbar) return inserter;
  }
  return nullptr;
}

}  // namespace

InserterCommands::InserterCommands(WindowFrame& frame) : CommandFamily(frame, "InserterCommands") {}

// ==== The View and Options menus' inserter items ====

void InserterCommands::makeInserterMenus(QMenu* configurationFiles) {
  ViewInserters = frame_.containerMenu(Container::ViewMenu)->addMenu(tr("&Inserters"));
  ViewInserters->setObjectName(QStringLiteral("ViewInserters"));
  connect(ViewInserters, &QMenu::aboutToShow, this, &InserterCommands::checkShownInserters);
  OptionsInserters = configurationFiles->addMenu(tr("&Inserters"));
  OptionsInserters->setObjectName(QStringLiteral("OptionsInserters"));
  void (InserterCommands::*const toggles[])() = {
      &InserterCommands::toggleHtmlInserter, &InserterCommands::toggleCssInserter,
      &InserterCommands::togglePhpInserter, &InserterCommands::toggleUserInserter,
      &InserterCommands::toggleJavaScriptInserter};
  const auto add = [](QMenu* menu, const QString& name, const QString& caption, const char* hint) {
    QAction* item = menu->addAction(caption);
    item->setObjectName(name);
    if (hint) {
      item->setToolTip(tr(hint));
      item->setStatusTip(tr(hint));
    }
    return item;
  };
  int index = 0;
  for (const InserterRow& row : kInserterRows) {
    const QString part = QString::fromLatin1(row.name);
    QAction* view = add(ViewInserters, QStringLiteral("View%1Inserter").arg(part), tr(row.caption), row.hint);
    view->setCheckable(true);
    inserterToggles_[index] = view;
    connect(view, &QAction::triggered, this, toggles[index++]);
    QMenu* options = OptionsInserters->addMenu(tr(row.caption));
    options->setObjectName(QStringLiteral("Options%1Inserter").arg(part));
    const int32_t id = row.id;
    connect(
        add(options, QStringLiteral("Options%1InserterEdit").arg(part), tr("&Edit Configuration"), nullptr),
        &QAction::triggered, this, [this, id] { editInserterConfiguration(id); });
    connect(add(options, QStringLiteral("Options%1InserterReload").arg(part), tr("&Reload Configuration"),
                nullptr),
            &QAction::triggered, this, [this, id] { reloadInserterConfiguration(id); });
  }
  ViewInserters->addSeparator();
  connect(add(ViewInserters, QStringLiteral("ViewInsertersAll"), tr("All"), "View all inserters."),
          &QAction::triggered, this, &InserterCommands::showAllInserters);
  connect(add(ViewInserters, QStringLiteral("ViewInsertersNone"), tr("None"), "Hide all inserters."),
          &QAction::triggered, this, &InserterCommands::hideAllInserters);

  // The inserters' items run through the family while it exists.
  QPointer<InserterCommands> self(this);
  setInserterItemRunner([self](QAction* action, InserterItem* item) {
    if (self) self->runInserterItem(action, item);
  });
}

int InserterCommands::openOrReloadInserter(int32_t id, int flags) {
  TextInserter* inserter = actingInserter(id);
  if (!inserter) return 0;
  if (flags & 1) {
    // An inserter not yet shown has not loaded its file, so in a fresh home the file is not there
    // yet: the shipped one is copied first, as loading would.
    copyShippedStandardFile(*inserter);
    frame_.openFileInNewTab(inserter->configFile.toU16String());
  }
  if (flags & 2) {
    inserter->refreshToolbar(4);
    inserter->refreshToolbar(1);
  }
  if (flags & 0x10) {
    if (EditorSettings* settings = appSettings()) settings->TextInserterFlags &= ~static_cast<uint32_t>(id);
    inserter->refreshToolbar(0x10);
    frame_.updateViewToggleChecks();
    setFocusIfAllowed(frame_.frameWidget());
  }
  return 0;
}

void InserterCommands::editInserterConfiguration(int32_t id) {
  if (inserterCommandsStarted()) openOrReloadInserter(id, 1);
}

void InserterCommands::reloadInserterConfiguration(int32_t id) {
  if (inserterCommandsStarted()) openOrReloadInserter(id, 2);
}

void InserterCommands::toggleHtmlInserter() {
  applyInserterBits(frame_.frameWidget(), 0, 0, EditorSettings::kHtmlInserter);
}

void InserterCommands::toggleCssInserter() {
  applyInserterBits(frame_.frameWidget(), 0, 0, EditorSettings::kCssInserter);
}

void InserterCommands::togglePhpInserter() {
  applyInserterBits(frame_.frameWidget(), 0, 0, EditorSettings::kPhpInserter);
}

void InserterCommands::toggleUserInserter() {
  applyInserterBits(frame_.frameWidget(), 0, 0, EditorSettings::kUserInserter);
}

void InserterCommands::toggleJavaScriptInserter() {
  applyInserterBits(frame_.frameWidget(), 0, 0, EditorSettings::kJavaScriptInserter);
}

void InserterCommands::showAllInserters() {
  applyInserterBits(frame_.frameWidget(), kAllInserters, 0, 0);
}

void InserterCommands::hideAllInserters() {
  applyInserterBits(frame_.frameWidget(), 0, kAllInserters, 0);
}

void InserterCommands::checkShownInserters() {
  EditorSettings* settings = appSettings();
  if (!settings || !ViewInserters) return;
  int index = 0;
  for (const InserterRow& row : kInserterRows)
    if (QAction* item = inserterToggles_[index++])
      item->setChecked(settings->TextInserterFlags & static_cast<uint32_t>(row.id));
}

// ==== The inserter items ====

void InserterCommands::setInserterProgramStarter(InserterProgramStarter starter) {
  programStarter() = std::move(starter);
}

void InserterCommands::runInserterItem(QAction* item, InserterItem* record) {
  if (!record) return;
  TextInserter* inserter = inserterHolding(item);
  if (!inserter) return;
  inserter->toolbar->setWindowTitle(qs(inserter->caption.view()));

  // The item is the Repeat Last command from now on; choosing it twice offers the F4 tip once.
  rememberForRepeatLast(item, 0);

  if (record->extra && record->extra->shellExecute && record->extra->shellExecute->length != 0)
    runInserterProgram(record);
  if (record->flags & InserterItem::kSeparator) return;
  const int32_t id = inserter->id;
  if (record->flags & InserterItem::kClosesToolbar) {
    openOrReloadInserter(id, 16);
    return;
  }
  if (record->command == 1) {
    openOrReloadInserter(id, 1);
    return;
  }
  if (record->command == 2) {
    // The rebuild destroys the items, this one included: nothing of it is used afterwards.
    repeatLastKind = -1;
    repeatLastItem = nullptr;
    if (programMayAct())
      if (TextInserter* again = findInserterById(appEngineState()->inserters, id, 1)) {
        again->refreshToolbar(4);
        again->refreshToolbar(1);
      }
    return;
  }
  if (record->command > 0) return;

  // The insertion.
  QWidget* window = frame_.frameWidget();
  QWidget* control = window->focusWidget();
  auto* view = qobject_cast<EditView*>(control);
  const bool memo = qobject_cast<QPlainTextEdit*>(control) != nullptr;
  if (!record->insertText || record->insertText->length == 0) {
    setFocusIfAllowed(window);
    return;
  }
  Document* document = frame_.currentDocument();
  const bool xhtml = document && document->getInfo(1) != 0;
  const bool shift = QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
  if (!view && !memo) return;
  if ((record->flags & InserterItem::kSwitchToUtf8) && document) document->setCodePage(65001, false);
  const InserterInsertPlan plan =
      planInserterInsertion(*record, xhtml, shift, editIsSelectionAvailable(control));
  // The item's prepend and append texts apply to the selected lines only when its text had a "|".
  frame_.insertTextPair(plan.start.c_str(), plan.end.c_str(), plan.withRecord ? record : nullptr,
                        plan.options);
  setFocusIfAllowed(window);
}

void InserterCommands::runInserterProgram(InserterItem* record) {
  if (!record || !record->extra || !record->extra->shellExecute) return;
  const InserterItemExtra& extra = *record->extra;
  Document* document = frame_.currentDocument();
  QWidget* control = frame_.frameWidget()->focusWidget();
  InserterProgramInput input;
  input.hasDocument = document != nullptr;
  if (const StrStoreW* path = document ? document->getPathOrUrl() : nullptr)
    input.documentPath = path->toU16String();
  // The selection is read from edit views only.
  auto* view = qobject_cast<EditView*>(control);
  input.canReadSelection = view != nullptr;
  input.selectedText = [view] { return editGetSelectedText(view); };
  input.rootFolder = [](const std::u16string& path) {
    const char16_t* folder =
        QEL.QELGetString5W ? QEL.QELGetString5W(qel::kPathRootFolder, path.c_str()) : nullptr;
    return std::u16string(folder ? folder : u"");
  };
  input.fileExists = [](const std::u16string& path) { return QFileInfo(qs(path)).isFile(); };
  const InserterProgramPlan plan = buildInserterProgramArguments(extra, input);
  if (!plan.error.empty()) {
    frame_.setStatusBarText((u"shellexecute failed; reason: " + plan.error).c_str(), 0x12);
    return;
  }
  QStringList arguments;
  for (const std::u16string& argument : plan.arguments) arguments << qs(argument);
  const std::u16string program = extra.shellExecute->toU16String();
  const int code = startProgram(qs(program), arguments);
  if (code != 0) frame_.setStatusBarText(inserterStartFailedText(code, program).c_str(), 0x12);
}
