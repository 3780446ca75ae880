// The text tools. See texttools.h.
//
// Nothing in the editor changes before the run has succeeded and its output has been loaded into
// a new document object: a failed or empty run leaves the user's text as it was.
#include "document/texttools.h"

#include <QTabBar>
#include <QWidget>

#include <string>

#include "app/cursorguard.h"
#include "app/editorapplication.h"
#include "app/enginebinding.h"
#include "app/enginecalls.h"
#include "app/runtimestate.h"
#include "document/document.h"
#include "document/editadapter.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "document/engineoutput.h"
#include "document/validationjob.h"

namespace {

constexpr int kToolConvertFile = 5;
constexpr int kToolQuoteValues = 11;
constexpr int kToolTidyDialog = 12;
constexpr int kToolTidy = 13;
// The flag word bit of a document that HTML Tidy produced.
constexpr uint32_t kTidyOutput = 0x10;

TextToolDocumentSwap& documentSwap() {
  static TextToolDocumentSwap swap;
  return swap;
}

QWidget* ownerWidget(intptr_t owner) {
  if (!owner) owner = documentWindowServices()->ownerWindow();
  return reinterpret_cast<QWidget*>(owner);
}

int32_t runJob(intptr_t owner, int32_t job) {
  return engineRunJob(ownerWidget(owner), RuntimeState::editorJobHandleOrNew(appEngineState()), job, 0);
}

// A flag of a result read as 0 or 1; a refused read (reported) answers refused.
int resultFlag(int32_t result, int32_t set, uint32_t mask, int refused) {
  const int32_t answer = engineGetFlag(result, set, mask);
  if (answer < 0) return refused;
  return answer != 0 ? 1 : 0;
}

// The default swap: the open-documents list and the old document's tabs hold the new document,
// and the active view that showed the old text shows the new one.
void swapDocuments(Document* replacement, Document* old) {
  if (RuntimeState* state = appEngineState(); state && state->openDocuments) {
    AppOwnedList* list = state->openDocuments;
    for (uint32_t i = 0; i < list->inarray; ++i)
      if (list->items[i] == old) list->items[i] = replacement;  // the old one lives on as the undo copy
  }
  if (QTabBar* tabs = old->tabControl) {
    for (int i = 0; i < tabs->count(); ++i)
      if (tabDocument(tabs, i) == old) setTabDocument(tabs, i, replacement);
    replacement->tabControl = tabs;
    old->tabControl = nullptr;
  }
  // Every strip of the split view shows the new object, not only the one the old object knew.
  repointDocumentTabs(old, replacement);
  EditView* view = documentWindowServices()->activeEditView();
  if (view && view->editDocument() == old->editDocument) view->setEditDocument(replacement->editDocument);
}

// The caret and top line of the view that shows a document, kept across the replacement.
struct ViewPosition {
  EditView* view = nullptr;
  int topLine = -1;
  int line = 0;
  int column = 0;
};

ViewPosition rememberPosition(Document* document) {
  ViewPosition position;
  EditView* view = documentWindowServices()->activeEditView();
  if (!view || !document->editDocument || view->editDocument() != document->editDocument) return position;
  try {
    const int offset = view->cursorOffset();
    position.topLine = view->topLine();
    position.line = document->editDocument->lineByOffset(offset);
    int start = 0;
    int length = 0;
    document->editDocument->getLine(position.line, &start, &length);
    position.column = offset - start;
  } catch (const std::exception&) {
    // Without a position the caret simply stays where the new text puts it.
  }
  position.view = view;
  view->setUpdatesEnabled(false);
  return position;
}

void restorePosition(const ViewPosition& position, bool restore) {
  if (!position.view) return;
  try {
    if (restore) {
      if (position.topLine >= 0) position.view->setTopLine(position.topLine);
      editGoToLine(position.view, position.line, position.column, 0);
    }
  } catch (const std::exception&) {
    // A position past the new text is not restored.
  }
  position.view->setUpdatesEnabled(true);
}

bool keepsPosition(int tool) { return tool == 1 || tool == 2 || tool == 4 || tool == kToolQuoteValues; }

// Replaces the current document by a new object holding the output. False when the output could
// not be loaded: the current document is then left as it was.
bool applyToolOutput(Document* current, int32_t result, int tool, const std::u16string& toolName) {
  auto* replacement = new Document(nullptr);
  const ViewPosition position = keepsPosition(tool) ? rememberPosition(current) : ViewPosition{};
  replacement->assignFrom(current, 7);
  if (replacement->applyEngineOutputText(result, 1) != 0) {
    delete replacement;
    restorePosition(position, false);
    return false;
  }
  // The old object becomes the new one's undo copy under the tool's name.
  replacement->setMajorChangeUndoCopy(current, toolName.c_str());
  replacement->markSaved(false);
  if (tool == kToolTidyDialog || tool == kToolTidy) replacement->flags |= kTidyOutput;
  const TextToolDocumentSwap& swap = documentSwap();
  if (swap)
    swap(replacement, current);
  else
    swapDocuments(replacement, current);
  replacement->updateDocumentType();
  current->updateDocumentListEntry(2);
  restorePosition(position, true);
  // The new object was marked modified before any view showed it: the status bar, the tab's mark
  // and the caption learn of its state now that the view shows it.
  if (replacement->editDocument) documentWindowServices()->documentModifiedChanged(replacement->editDocument);
  return true;
}

}  // namespace

void setTextToolDocumentSwap(TextToolDocumentSwap swap) { documentSwap() = std::move(swap); }

int runTextTool(intptr_t owner, int tool, int flags) {
  using namespace text_tool_flags;
  const bool quiet = (flags & kQuiet) != 0;
  const bool fileMode = (flags & kFileMode) != 0;
  DocumentWindowServices* form = documentWindowServices();
  auto status = [&](const std::u16string& text, int level) {
    if (!quiet) form->setStatusBarText(text.c_str(), level);
  };

  const char16_t* nameText = QEL.QELGetString6W ? QEL.QELGetString6W(qel::kTextToolName, tool) : nullptr;
  const std::u16string toolName = nameText ? nameText : u"";
  status(u"Processing...", 4);
  Document* current = form->currentDocument();
  if (!current) return -5;

  if ((tool == kToolTidyDialog || tool == kToolTidy) && !fileMode && !current->acceptsTextTools()) {
    const int32_t answer = QEL.QELDisplayMessage ? QEL.QELDisplayMessage(0, qel::kMessageTidyQuestion, 0) : -1;
    if (answer != 1) {
      status(u"Processing not done.", 2);
      return 1;
    }
  }

  CursorStateGuard cursor(nullptr, CursorStateGuard::kScreenCursor);
  cursor.showWaitCursor();

  EngineHandleGuard job(engineGetNewHandle(2));
  if (job.handle() < 0) return -1;
  const int32_t h = job.handle();
  if (engineSetInteger(h, qel::kJobKind, tool) < 0) return -2;
  current->setEngineOptions(h);

  RuntimeState* state = appEngineState();
  const std::u16string toolFile = state ? state->toolFileName.toU16String() : std::u16string();
  if (fileMode) {
    bool refused = engineSetStringW(h, qel::kJobName, toolFile.c_str()) < 0;
    for (uint32_t bit : {0x10u, 0x800u, 0x2u}) refused |= engineSetFlag(h, qel::kFlagsJob, bit, 1) < 0;
    if (refused) return -6;
  } else {
    sendDocumentLinesToEngine(current->editDocument, h, current);
    if (current->hasFilePath) {
      StrStoreW path(0, size_t(0));
      current->getDocumentTitle(path, 0x402);
      engineSetStringW(h, qel::kJobName, path.c_str());
    } else {
      const bool hasAddress = current->webOptions && !current->webOptions->url.isEmpty();
      engineSetStringW(h, qel::kJobAddress, hasAddress ? current->webOptions->url.c_str() : nullptr);
    }
  }

  EngineHandleGuard result(runJob(owner, h));
  if (result.handle() < 0) {
    status(u"Processing not done.", 2);
    return -3;
  }
  if (fileMode && tool == kToolConvertFile) {
    if (EditorApplication* app = editorApplication; app && app->toolSettings)
      app->toolSettings->LastToolFile.setString(toolFile.c_str());
  }

  bool replaced = false;
  bool outputLost = false;
  const int32_t r = result.handle();
  if ((flags & kApply) && !fileMode) {
    const int notToApply = resultFlag(r, qel::kFlagsToolOutput, qel::kToolOutputNotToApply, 1);
    const int unchanged = resultFlag(r, qel::kFlagsToolOutput, qel::kToolOutputUnchanged, 1);
    if (notToApply == 0 && unchanged == 0) {
      replaced = applyToolOutput(current, r, tool, toolName);
      outputLost = !replaced;
    }
  }

  const bool error = outputLost || resultFlag(r, qel::kFlagsToolStatus, qel::kToolStatusError, 1) != 0;
  bool changed = false;
  if (!error) changed = resultFlag(r, qel::kFlagsToolOutput, qel::kToolOutputUnchanged, 1) == 0;
  if (replaced && changed) {
    if (Document* now = form->currentDocument()) now->clearResultViews(3);
  }

  if (error) {
    status(toolName + u" processing encountered an error.", 2);
  } else if (!changed) {
    status(toolName + u" did not change anything.", 4);
  } else if (tool == kToolQuoteValues) {
    const int32_t count = QEL.QELGetInteger2EZ ? QEL.QELGetInteger2EZ(r, qel::kToolChangedValues, 0) : 0;
    std::u16string text = QString::number(count).toStdU16String() + u" attribute value";
    if (count != 1) text += u"s";
    status(text + u" quoted or changed.", 4);
  } else {
    status(toolName + u" processing completed successfully.", 4);
  }
  return error ? -7 : 0;
}

int convertDocumentForSave(intptr_t owner, EditDocument* document, const char16_t* name, int tool) {
  EngineHandleGuard job(engineGetNewHandle(2));
  if (job.handle() < 0) return -1;
  const int32_t h = job.handle();
  if (engineSetInteger(h, qel::kJobKind, tool) < 0) return -2;
  sendDocumentLinesToEngine(document, h, nullptr);
  if (name) engineSetStringW(h, qel::kJobName, name);

  EngineHandleGuard result(runJob(owner, h));
  if (result.handle() < 0) return -3;
  // Without output the copy would be left empty and written as an empty file.
  if (!loadEngineOutputIntoDocument(document, nullptr, result.handle())) return -7;
  return resultFlag(result.handle(), qel::kFlagsToolStatus, qel::kToolStatusError, 1) != 0 ? -7 : 0;
}
