// The validation job: one open document, or one file on disk, turned into an engine validation
// job whose result goes to the document; the lines of an edit document handed to any job; the
// revalidation of the last validated file; and the progress text on the results window.
//
// Result codes of validateDocument: 0 the job ran (document mode: its result went to the
// document; file mode: it was released), -1 no job handle, -2 the job kind or the configuration
// was refused, -3 the run failed, -6 a later flag or text was refused, -7 neither a document nor
// file mode.
#pragma once

#include <cstdint>
#include <functional>

class EditDocument;
class QWidget;
class Document;

namespace validate_flags {
constexpr int kQuiet = 0x2;            // no status texts and no result counts
constexpr int kFileMode = 0x4;         // validate the engine state's toolFileName
constexpr int kNoCounts = 0x8;         // no result counts after a success
constexpr int kNoInteractiveHints = 0x20;
constexpr int kValidateCommand = 0x40;
constexpr int kDeferStructure = 0x80;
constexpr int kRememberConfiguration = 0x100;
// A large document, or a large file in file mode, is validated on a worker thread: the keys are
// set and a copy of the text is taken here, and the answer is kValidationStarted; the run's
// continuation takes it up.
constexpr int kInBackground = 0x200;
}  // namespace validate_flags

// What follows a validation that went on on a worker thread, called on the GUI thread once it has
// ended: with the code validateDocument would have answered once the result went to the document
// (0, or a failure's code), kValidationTextChanged, or kValidationDropped. A result is taken in over
// a few turns of the event loop (the messages and their marks, then the links) before it is called
// with 0.
using ValidationDone = std::function<void(int code)>;

// configuration: an engine validation mode number; -1 the document's remembered one, else the
// settings' default mode; -2 the job kind that reads only the links. `done` is called only for a
// run that answered kValidationStarted, exactly once, whatever became of the document meanwhile.
int validateDocument(Document* document, int configuration, int flags, ValidationDone done = {});

// validateDocument's answer when the run goes on on a worker thread (kInBackground).
constexpr int kValidationStarted = 1;
// The code of an arrival whose document's text changed while its copy was validated: the result is
// dropped and the status bar and the results window say so.
constexpr int kValidationTextChanged = -8;
// The code of an arrival whose document was closed or validated again meanwhile: the result is
// dropped unseen.
constexpr int kValidationDropped = -9;
// What the status bar and the results window say of kValidationTextChanged.
inline constexpr const char16_t* kValidationTextChangedText =
    u"The document was changed while it was validated: validate it again to see its messages.";
// Whether the document waits for a result from a worker thread, or for the rest of one being taken
// in (the run's continuation is called once it is all in).
bool validationAwaited(const Document* document);
// How many documents wait so.
int validationsAwaited();
// The validation job kind (5001) of a document type: CSS 10, JavaScript 14, JSON 19, plain text
// 20, any other 6.
int validationJobKindForType(int documentType);
// Keys 5003 and (with a document) 5011, then each line as key 8002; the engine's answers are not
// looked at.
void sendDocumentLinesToEngine(EditDocument* lines, int32_t job, Document* document);
// Validates the last validated file again in file mode: 0 started, 1 nothing remembered (the user
// is told).
int revalidateLastDocument();
// Flag 1: the results window's messages panel (whatever control is passed); flag 2: the problem
// text; flag 4: kValidationTextChangedText. The text is drawn at once.
void setValidatingStatus(QWidget* control, int flags);
