// The inserter items chosen from their toolbars: the item becomes the Repeat Last command, starts
// its program, closes its inserter, opens or reloads its configuration, or inserts its texts into
// the focused edit view. Programs are started directly with an argument list, never by a shell.
#include <QAction>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QToolBar>
#include <QUrl>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/enginebinding.h"
#include "app/runtimestate.h"
#include "document/editadapter.h"
#include "document/editview.h"
#include "document/inserteritemrun.h"
#include "document/insertermenus.h"
#include "document/inserters.h"
#include "editor/mainwindow.h"
#include "engine/include/qelvalidator.h"

namespace {

MainWindow::InserterProgramStarter& programStarter() {
  static MainWindow::InserterProgramStarter starter;
  return starter;
}

QString qs(std::u16string_view text) { return QString::fromUtf16(text.data(), qsizetype(text.size())); }

bool isWebAddress(const QString& text) {
  return text.startsWith(QLatin1String("http:"), Qt::CaseInsensitive) ||
         text.startsWith(QLatin1String("https:"), Qt::CaseInsensitive);
}

// Why a program cannot start: 2 no such file, 5 not executable, 0 anything else.
int startFailureCode(const QString& program) {
  const QString found = program.contains(QLatin1Char('/')) ? program : QStandardPaths::findExecutable(program);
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

void MainWindow::setInserterProgramStarter(InserterProgramStarter starter) { programStarter() = std::move(starter); }

void MainWindow::runInserterItem(QAction* item, InserterItem* record) {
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
  QWidget* control = focusWidget();
  auto* view = qobject_cast<EditView*>(control);
  const bool memo = qobject_cast<QPlainTextEdit*>(control) != nullptr;
  if (!record->insertText || record->insertText->length == 0) {
    setFocusIfAllowed(this);
    return;
  }
  Document* document = currentDocument();
  const bool xhtml = document && document->getInfo(1) != 0;
  const bool shift = QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
  if (!view && !memo) return;
  if ((record->flags & InserterItem::kSwitchToUtf8) && document) document->setCodePage(65001, false);
  const InserterInsertPlan plan = planInserterInsertion(*record, xhtml, shift, editIsSelectionAvailable(control));
  // The item's prepend and append texts apply to the selected lines only when its text had a "|".
  insertTextPair(plan.start.c_str(), plan.end.c_str(), plan.withRecord ? record : nullptr, plan.options);
  setFocusIfAllowed(this);
}

void MainWindow::runInserterProgram(InserterItem* record) {
  if (!record || !record->extra || !record->extra->shellExecute) return;
  const InserterItemExtra& extra = *record->extra;
  Document* document = currentDocument();
  QWidget* control = focusWidget();
  InserterProgramInput input;
  input.hasDocument = document != nullptr;
  if (const StrStoreW* path = document ? document->getPathOrUrl() : nullptr) input.documentPath = path->toU16String();
  // The selection is read from edit views only.
  auto* view = qobject_cast<EditView*>(control);
  input.canReadSelection = view != nullptr;
  input.selectedText = [view] { return editGetSelectedText(view); };
  input.rootFolder = [](const std::u16string& path) {
    const char16_t* folder = QEL.QELGetString5W ? QEL.QELGetString5W(qel::kPathRootFolder, path.c_str()) : nullptr;
    return std::u16string(folder ? folder : u"");
  };
  input.fileExists = [](const std::u16string& path) { return QFileInfo(qs(path)).isFile(); };
  const InserterProgramPlan plan = buildInserterProgramArguments(extra, input);
  if (!plan.error.empty()) {
    setStatusBarText((u"shellexecute failed; reason: " + plan.error).c_str(), 0x12);
    return;
  }
  QStringList arguments;
  for (const std::u16string& argument : plan.arguments) arguments << qs(argument);
  const std::u16string program = extra.shellExecute->toU16String();
  const int code = startProgram(qs(program), arguments);
  if (code != 0) setStatusBarText(inserterStartFailedText(code, program).c_str(), 0x12);
}
