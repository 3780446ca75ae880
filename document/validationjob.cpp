// The validation job. See validationjob.h.
//
// The keys go out in one fixed order: the document's own options, the job kind (5001) and the mode
// (5004), the option flags, then either the file's path (file mode) or the lines and the name
// (document mode). A refused kind or mode stops the job before anything else is sent; a refused
// later key is reported and the remaining keys are still sent, so that every refusal is seen, and
// the job then does not run. The job handle is freed and the screen cursor restored on every path.
#include "document/validationjob.h"

#include <QString>
#include <QVariant>
#include <QWidget>

#include "app/cursorguard.h"
#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/enginebinding.h"
#include "app/enginecalls.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "document/document.h"
#include "document/editdocument.h"

namespace {

ToolSettings* toolSettings() {
  EditorApplication* app = editorApplication;
  return app ? app->toolSettings : nullptr;
}

// The job kind for a document's effective type (or none, in file mode).
int jobKind(Document* document, int configuration) {
  if (configuration == -2) return 8;
  if (!document) return 6;
  return validationJobKindForType(document->getEffectiveType(3));
}

int configurationNumber(Document* document, int configuration) {
  if (configuration != -1) return configuration;
  if (document && document->getConfigNumber() >= 0) return document->getConfigNumber();
  EditorSettings* settings = appSettings();
  return settings ? settings->getEngineConfigInteger() : -1;
}

}  // namespace

int validationJobKindForType(int documentType) {
  switch (documentType) {
    case 11: return 10;
    case 13: return 14;
    case 38: return 19;
    case 39: return 20;
    default: return 6;
  }
}

int validateDocument(Document* document, int configuration, int flags) {
  using namespace validate_flags;
  const bool fileMode = (flags & kFileMode) != 0;
  if (!document && !fileMode) return -7;
  const bool quiet = (flags & kQuiet) != 0;
  MainFormServices* form = mainFormServices();
  RuntimeState* state = appEngineState();
  const std::u16string toolFile = state ? state->toolFileName.toU16String() : std::u16string();

  StrStoreW name(0, size_t(0));
  if (fileMode)
    name.setString(toolFile.c_str());
  else
    document->getDocumentTitle(name, 10);
  if (!quiet) form->setStatusBarText((u"Validating " + name.toU16String() + u"...").c_str(), 4);

  CursorStateGuard cursor(nullptr, CursorStateGuard::kScreenCursor);
  cursor.showWaitCursor();

  EngineHandleGuard job(engineGetNewHandle(2));
  if (job.handle() < 0) return -1;
  const int32_t h = job.handle();
  if (document) document->setEngineOptions(h);

  bool refused = engineSetInteger(h, qel::kJobKind, jobKind(document, configuration)) < 0;
  if (document && (flags & kRememberConfiguration) && !refused) document->setConfigNumber(configuration);
  const int mode = configurationNumber(document, configuration);
  if (mode >= 0 && engineSetInteger(h, qel::kJobMode, mode) < 0) refused = true;
  if (refused) return -2;

  // Each refusal is reported by the checked call; the rest still go out.
  bool failed = false;
  auto flag = [&](int32_t set, uint32_t mask, int32_t on) { failed |= engineSetFlag(h, set, mask, on) < 0; };
  auto text = [&](int32_t key, const char16_t* value) { failed |= engineSetStringW(h, key, value) < 0; };
  if (flags & kValidateCommand) flag(qel::kFlagsJobOptions, qel::kJobOptionsValidateCommand, 1);
  if (flags & kNoInteractiveHints) flag(qel::kFlagsJob, qel::kJobInteractiveHints, 0);
  flag(qel::kFlagsJob, 0x4000, 1);
  flag(qel::kFlagsJob, 0x8000, 1);
  if (fileMode) {
    text(qel::kJobName, toolFile.c_str());
    flag(qel::kFlagsJob, 0x10, 1);
    flag(qel::kFlagsJob, 0x800, 1);
    flag(qel::kFlagsJob, 0x2, 1);
  } else {
    sendDocumentLinesToEngine(document->editDocument, h, document);
    flag(qel::kFlagsJob, qel::kJobDocumentMode, 1);
    StrStoreW title(0, size_t(0));
    document->getDocumentTitle(title, 0x12a);
    text(qel::kJobName, title.isEmpty() ? u"Not Available" : title.c_str());
  }
  if (flags & kDeferStructure) flag(qel::kFlagsJob, qel::kJobDeferStructure, 1);
  if (failed) return -6;

  const int32_t configurationHandle = RuntimeState::editorJobHandleOrNew(state);
  const int32_t result =
      engineRunJob(reinterpret_cast<QWidget*>(form->ownerWindow()), configurationHandle, h, 0);
  if (result < 0) {
    if (!quiet) form->setStatusBarText(u"Validation failed.", 2);
    return -3;
  }

  ToolSettings* tools = toolSettings();
  if (fileMode) {
    if (tools) tools->LastValidateToolFile.setString(toolFile.c_str());
    engineFreeHandle(result, 0);
  } else {
    if (document->hasFilePath && tools) {
      StrStoreW path(0, size_t(0));
      tools->LastValidateToolFile = document->getDocumentTitle(path, 0x402);
    }
    document->setResultHandle(result, 0);
  }
  job.release();
  if (!(flags & kNoCounts) && !quiet) form->showResultCounts();
  if (document) document->updateDocumentType();
  return 0;
}

void sendDocumentLinesToEngine(EditDocument* lines, int32_t job, Document* document) {
  const int count = lines ? lines->linesCount() : 0;
  if (QEL.QELSetInteger) {
    QEL.QELSetInteger(job, qel::kJobStartLines, 0);
    if (document) QEL.QELSetInteger(job, qel::kJobLineEnds, getEngineTextFormatCode(document));
  }
  if (!QEL.QELSetStringW) return;
  for (int i = 0; i < count; ++i) QEL.QELSetStringW(job, qel::kJobLine, lines->lineText(i).c_str());
}

int revalidateLastDocument() {
  ToolSettings* tools = toolSettings();
  if (!tools || tools->LastValidateToolFile.isEmpty()) {
    MainWindowServices* window = mainWindowServices();
    if (window && window->mainWindowExists()) {
      MessageBoxRequest request;
      request.setFooterInfo(u"Validate a document first.", 0);
      window->showMessage(u"There is no previous document to validate. Please validate a document first.",
                        u"Orvane: No Previous Document", 2, nullptr, &request);
      destroyMessageBoxRequest(&request);
    }
    return 1;
  }
  if (RuntimeState* state = appEngineState()) state->toolFileName = tools->LastValidateToolFile;
  validateDocument(nullptr, 0, validate_flags::kFileMode);
  return 0;
}

void setValidatingStatus(QWidget* control, int flags) {
  const char16_t* caption = (flags & 2) ? u"A problem occurred." : u"Validating...";
  if (flags & 1) {
    mainFormServices()->setMessagesPanelCaption(caption);
    return;
  }
  if (!control) return;
  control->setProperty("text", QString::fromStdU16String(caption));
  control->repaint();
}
