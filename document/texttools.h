// The text tools: a document (or a file on disk) run through an engine text-tool job, the output
// put into the editor as a new document object whose major-change undo copy is the old one, and
// the conversion of a copy of a document's lines that the file writer asks for before it writes.
//
// Result codes: 0 done (the engine reported no error), 1 the user declined the engine's question
// before HTML Tidy, -1 no job handle, -2 the tool number was refused, -3 the run failed, -5 no
// current document, -6 a key of the file-mode input was refused, -7 the engine reported an error
// or gave no output to load.
#pragma once

#include <cstdint>
#include <functional>

class EditDocument;
class Document;

namespace text_tool_flags {
constexpr int kApply = 0x1;     // put the output into the current document
constexpr int kQuiet = 0x2;     // no status texts
constexpr int kFileMode = 0x4;  // the engine state's toolFileName; nothing applied, no question
}  // namespace text_tool_flags

// owner: the window handed to the engine run (0: the main window's).
int runTextTool(intptr_t owner, int tool, int flags);
// Passes the edit document's lines through the tool and loads the output back into it; name (may be
// null) goes out as the job's name.
int convertDocumentForSave(intptr_t owner, EditDocument* document, const char16_t* name, int tool);

// How the new document of a tool takes the old one's place: the tabs and the list of open
// documents that held the old one hold the new one, and the tab is selected. The document tabs
// install theirs; without one the open-documents list, the old document's tab and the active view
// are switched over.
using TextToolDocumentSwap = std::function<void(Document* replacement, Document* old)>;
void setTextToolDocumentSwap(TextToolDocumentSwap swap);
