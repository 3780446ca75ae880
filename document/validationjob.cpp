// The validation job. See validationjob.h.
//
// The keys go out in one fixed order: the document's own options, the job kind (5001) and the mode
// (5004), the option flags, then either the file's path (file mode) or the lines and the name
// (document mode). A refused kind or mode stops the job before anything else is sent; a refused
// later key is reported and the remaining keys are still sent, so that every refusal is seen, and
// the job then does not run. The job handle is freed and the screen cursor restored on every path.
#include "document/validationjob.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QString>
#include <Qsci/qsciscintillabase.h>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <QVariant>
#include <QWidget>

#include "app/cursorguard.h"
#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/enginebackground.h"
#include "app/enginebinding.h"
#include "app/enginecalls.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/linkreader.h"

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

namespace {

// The links of a result taken in from a worker thread are read this many in a turn of the event
// loop.
constexpr int32_t kLinksPerTurn = 2000;

// A document of at least this many characters is validated on a worker thread when the caller
// takes the result later; a smaller one takes a moment and is validated at once.
constexpr int kBackgroundCharacters = 256 * 1024;

uint64_t lastBackgroundValidation = 0;

// A job handle freed when it goes out of scope, unless handed on (set to -1).
struct JobHandle {
  int32_t handle;
  ~JobHandle() { free(); }
  void free() { engineFreeHandleAndReset(handle, 0); }
};

// The run whose result each document (by its id) waits for from a worker thread.
std::unordered_map<uint64_t, uint64_t>& awaitedRuns() {
  static std::unordered_map<uint64_t, uint64_t> runs;
  return runs;
}

// The text's bytes (UTF-8) as they stand.
std::string textBytes(const EditDocument* text) {
  const long length = text->send(QsciScintillaBase::SCI_GETLENGTH);
  const auto* bytes = reinterpret_cast<const char*>(text->send(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
  return bytes && length > 0 ? std::string(bytes, size_t(length)) : std::string();
}

// Whether the text's bytes (UTF-8) are `bytes`, compared where the text holds them (no copy).
bool textHolds(const EditDocument* text, const std::string& bytes) {
  const long length = text->send(QsciScintillaBase::SCI_GETLENGTH);
  if (length < 0 || size_t(length) != bytes.size()) return false;
  if (length == 0) return true;
  const auto* held = reinterpret_cast<const char*>(text->send(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
  return held && std::memcmp(held, bytes.data(), bytes.size()) == 0;
}

// The lines of UTF-8 text as the editor counts them (ended by CR LF, LF or CR), sent to the job as
// sendDocumentLinesToEngine sends a document's.
void sendTextLinesToEngine(const std::string& text, int32_t lineEnds, int32_t job) {
  if (QEL.QELSetInteger) {
    QEL.QELSetInteger(job, qel::kJobStartLines, 0);
    QEL.QELSetInteger(job, qel::kJobLineEnds, lineEnds);
  }
  if (!QEL.QELSetStringW) return;
  auto send = [&](size_t from, size_t to) {
    const QString line = QString::fromUtf8(text.data() + from, qsizetype(to - from));
    QEL.QELSetStringW(job, qel::kJobLine, reinterpret_cast<const char16_t*>(line.utf16()));
  };
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    send(start, i);
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  send(start, text.size());  // the last line (empty after a final line break)
}

void setStatus(bool quiet, const char16_t* text, int panel) {
  if (!quiet) documentWindowServices()->setStatusBarText(text, panel);
}

// Sets every key of the job: the document's options, the kind, the mode, the option flags, then
// the file's path or (with `lines`) the document's lines, and the name. 0, or the result code.
int setUpJob(Document* document, int configuration, int flags, int32_t h, const std::u16string& toolFile,
             bool lines) {
  using namespace validate_flags;
  const bool fileMode = (flags & kFileMode) != 0;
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
    if (lines) sendDocumentLinesToEngine(document->editDocument, h, document);
    flag(qel::kFlagsJob, qel::kJobDocumentMode, 1);
    StrStoreW title(0, size_t(0));
    document->getDocumentTitle(title, 0x12a);
    text(qel::kJobName, title.isEmpty() ? u"Not Available" : title.c_str());
  }
  if (flags & kDeferStructure) flag(qel::kFlagsJob, qel::kJobDeferStructure, 1);
  return failed ? -6 : 0;
}

// A successful run's result goes to the document (file mode: it is released), the counts follow.
void takeResult(Document* document, int32_t result, int flags, const std::u16string& toolFile, JobHandle& job) {
  using namespace validate_flags;
  ToolSettings* tools = toolSettings();
  if (flags & kFileMode) {
    if (tools) tools->LastValidateToolFile.setString(toolFile.c_str());
    engineFreeHandle(result, 0);
  } else {
    if (document->hasFilePath && tools) {
      StrStoreW path(0, size_t(0));
      tools->LastValidateToolFile = document->getDocumentTitle(path, 0x402);
    }
    document->setResultHandle(result, 0);
  }
  job.free();
  if (!(flags & kNoCounts) && !(flags & kQuiet)) documentWindowServices()->showResultCounts();
  if (document) document->updateDocumentType();
}

void runLater(std::function<void()> step) {
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(step), Qt::QueuedConnection);
}

// One turn of reading the links: a copy of itself is queued for the next turn while links are
// left, then `show`.
struct LinksTurn {
  std::function<Document*()> current;
  std::function<void()> show;
  std::shared_ptr<int32_t> next = std::make_shared<int32_t>(0);

  void operator()() const {
    Document* target = current();
    if (!target) return;
    if (*next == 0) {
      const StrStoreW* base = target->getLinkBaseAddress();
      if (!base || base->isEmpty())
        target->baseAddress.setString(u"");
      else if (base != &target->baseAddress)
        target->baseAddress = *base;
    }
    const int read = fillLinkStoreFromEngine(target->resultHandle, target->linkList, target->linkLists,
                                             target->webOptions.get(), &target->linkCount,
                                             target->baseAddress.c_str(), linkEngineCallsFrom(), next.get(),
                                             kLinksPerTurn);
    runLater(read == kLinksUnfinished ? std::function<void()>(*this) : show);
  }
};

// The rest of a result from a worker thread is taken in over further turns of the event loop, so
// that the window answers between them: the links, then the results window shown and filled as a
// validation at once shows it. Each turn goes on only while the document is open, still holds the
// result and still awaits this run (a close or a new validation meanwhile stops the intake; what
// the document then shows is filled from its own state, as any change of page fills it).
// The continuation hears of an intake that stopped so (kValidationDropped).
void takeInRestOfResult(uint64_t id, uint64_t run, int32_t result, const ValidationDone& done) {
  // Called at most once, whichever turn ends the intake.
  auto told = std::make_shared<bool>(false);
  auto tell = [done, told](int code) {
    if (*told) return;
    *told = true;
    if (done) done(code);
  };
  auto current = [id, run, result, tell]() -> Document* {
    Document* target = documentById(id);
    const auto awaited = awaitedRuns().find(id);
    if (awaited == awaitedRuns().end() || awaited->second != run) {
      tell(kValidationDropped);
      return nullptr;
    }
    if (target && target->resultHandle == result) return target;
    awaitedRuns().erase(awaited);
    tell(kValidationDropped);
    return nullptr;
  };
  auto show = [current, id, tell] {
    Document* target = current();
    if (!target) return;
    awaitedRuns().erase(id);
    tell(0);
  };
  // The links' states and counts from the checker, in a turn of their own before the results are
  // shown: the results window's refresh then finds them counted.
  auto count = [current, show] {
    Document* target = current();
    if (!target) return;
    if (target->linkList) Document::updateLinkArray(target->linkList.get(), 5);
    runLater(show);
  };
  // The links in parts; the rest of what the results window's refresh reads of them (the walk
  // that hands them on) is done by that refresh, as after a validation at once.
  runLater(LinksTurn{current, count});
}

// Whether a validation with kInBackground goes to a worker thread: a document of at least
// kBackgroundCharacters, or a file of at least as many bytes.
bool validatedInBackground(const Document* document, int flags, const std::u16string& toolFile) {
  using namespace validate_flags;
  if (!(flags & kInBackground) || !QCoreApplication::instance()) return false;
  if (flags & kFileMode) {
    std::error_code error;
    const auto bytes = std::filesystem::file_size(std::filesystem::path(toolFile), error);
    return !error && bytes >= uintmax_t(kBackgroundCharacters);
  }
  return document && document->editDocument && document->editDocument->charsCount() >= kBackgroundCharacters;
}

int runValidation(Document* document, int configuration, int flags, ValidationDone done) {
  using namespace validate_flags;
  const bool fileMode = (flags & kFileMode) != 0;
  if (!document && !fileMode) return -7;
  const bool quiet = (flags & kQuiet) != 0;
  DocumentWindowServices* form = documentWindowServices();
  RuntimeState* state = appEngineState();
  const std::u16string toolFile = state ? state->toolFileName.toU16String() : std::u16string();
  // Whatever this validation gives replaces a result still awaited from a worker thread.
  if (document) awaitedRuns().erase(document->documentId);
  const bool background = validatedInBackground(fileMode ? nullptr : document, flags, toolFile);

  StrStoreW name(0, size_t(0));
  if (fileMode)
    name.setString(toolFile.c_str());
  else
    document->getDocumentTitle(name, 10);
  setStatus(quiet, (u"Validating " + name.toU16String() + u"...").c_str(), 4);

  CursorStateGuard cursor(nullptr, CursorStateGuard::kScreenCursor);
  if (!background) cursor.showWaitCursor();

  JobHandle job{engineGetNewHandle(2)};
  if (job.handle < 0) return -1;
  const int32_t h = job.handle;
  if (const int refused = setUpJob(document, configuration, flags, h, toolFile, !background)) return refused;

  const int32_t configurationHandle = RuntimeState::editorJobHandleOrNew(state);
  const intptr_t owner = reinterpret_cast<intptr_t>(form->ownerWindow());
  if (background && fileMode) {
    // The engine reads the file on the worker; its result is released when it arrives.
    auto work = [h, configurationHandle, owner]() -> int32_t {
      return QEL.QELRunJob ? QEL.QELRunJob(owner, configurationHandle, h, 0) : -1;
    };
    auto arrived = [h, flags, quiet, toolFile, done](int32_t result) {
      JobHandle finished{h};
      int code = 0;
      if (result < 0) {
        if (result != qel::kRunCancelled && result != qel::kRunStopped) reportEngineFailure(engine_failure::kRunJob, h);
        setStatus(quiet, u"Validation failed.", 2);
        code = -3;
      } else {
        takeResult(nullptr, result, flags, toolFile, finished);
      }
      if (done) done(code);
    };
    job.handle = -1;  // the handle goes with the run and is freed once its answer is in
    return runEngineWorkInBackground(std::move(work), std::move(arrived)) ? kValidationStarted : -1;
  }
  if (background) {
    // The worker reads a copy of the text (its bytes, split into lines there); the result comes
    // back to the document only while it is still open, still awaits this run and still holds the
    // text that was read.
    auto copy = std::make_shared<const std::string>(textBytes(document->editDocument));
    const int32_t lineEnds = getEngineTextFormatCode(document);
    const uint64_t run = ++lastBackgroundValidation;
    const uint64_t id = document->documentId;
    auto work = [copy, lineEnds, h, configurationHandle, owner]() -> int32_t {
      sendTextLinesToEngine(*copy, lineEnds, h);
      return QEL.QELRunJob ? QEL.QELRunJob(owner, configurationHandle, h, 0) : -1;
    };
    auto arrived = [copy, h, run, id, flags, quiet, toolFile, done](int32_t result) {
      JobHandle finished{h};
      Document* target = documentById(id);
      const auto awaited = awaitedRuns().find(id);
      const bool stands = target && awaited != awaitedRuns().end() && awaited->second == run;
      if (awaited != awaitedRuns().end() && (!target || stands)) awaitedRuns().erase(awaited);
      int code = 0;
      if (!stands) {
        // Closed, or validated again meanwhile: the newer state stands.
        if (result >= 0) engineFreeHandle(result, 0);
        code = kValidationDropped;
      } else if (result < 0) {
        if (result != qel::kRunCancelled && result != qel::kRunStopped) reportEngineFailure(engine_failure::kRunJob, h);
        setStatus(quiet, u"Validation failed.", 2);
        code = -3;
      } else if (!target->editDocument || !textHolds(target->editDocument, *copy)) {
        engineFreeHandle(result, 0);
        setStatus(quiet, kValidationTextChangedText, 2);
        code = kValidationTextChanged;
      } else {
        // The finished job (with its copy of the text) is freed in a turn of its own, so that
        // the window answers between that and taking in the result.
        const int32_t finishedJob = finished.handle;
        finished.handle = -1;
        runLater([finishedJob] { engineFreeHandle(finishedJob, 0); });
        takeResult(target, result, flags, toolFile, finished);
        // The messages and their marks are read while the text is still the one validated.
        target->collectEngineMessages(8);
        awaitedRuns()[id] = run;
        takeInRestOfResult(id, run, result, done);
        return;
      }
      if (done) done(code);
    };
    job.handle = -1;  // the handle goes with the run and is freed once its answer is in
    if (runEngineWorkInBackground(std::move(work), std::move(arrived))) {
      awaitedRuns()[id] = run;
      return kValidationStarted;
    }
    return -1;  // not reached with an application object, which the window always has
  }
  const int32_t result = engineRunJob(reinterpret_cast<QWidget*>(owner), configurationHandle, h, 0);
  if (result < 0) {
    setStatus(quiet, u"Validation failed.", 2);
    return -3;
  }
  takeResult(document, result, flags, toolFile, job);
  return 0;
}

}  // namespace

int validateDocument(Document* document, int configuration, int flags, ValidationDone done) {
  return runValidation(document, configuration, flags, std::move(done));
}

bool validationAwaited(const Document* document) {
  return document && awaitedRuns().count(document->documentId) != 0;
}

int validationsAwaited() { return int(awaitedRuns().size()); }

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
  validateDocument(nullptr, 0, validate_flags::kFileMode | validate_flags::kInBackground);
  return 0;
}

void setValidatingStatus(QWidget* control, int flags) {
  const char16_t* caption = (flags & 4)   ? kValidationTextChangedText
                            : (flags & 2) ? u"A problem occurred."
                                          : u"Validating...";
  if (flags & 1) {
    documentWindowServices()->setMessagesPanelCaption(caption);
    return;
  }
  if (!control) return;
  control->setProperty("text", QString::fromStdU16String(caption));
  control->repaint();
}
