// What a document does with the output of an engine job: the text a text tool produced, loaded
// into an edit document with its code page; the structure document built from a validation's
// structure lines; the step to the first new message after a validation; the tab redraw. The
// members are Document's (Document.h); this header holds the free parts.
#pragma once

#include <cstdint>
#include <functional>

class EditDocument;
class Document;

// Replaces the edit document's lines by the output text of the result handle, with the output's code
// page and byte-order mark (on the owner, when given, else on the edit document). False when
// nothing was loaded: no edit document, or no line count (the edit document is then left empty).
bool loadEngineOutputIntoDocument(EditDocument* target, Document* owner, int32_t handle);

// The document's message counts by Document::getInteger's codes (0x2000 collected messages,
// 0x4000 grouped, 0x10000 style, 0x20000 accessibility messages) come from the document itself;
// tests may install counts of their own (null: the document's again).
using DocumentCountQuery = std::function<int(Document* document, int code)>;
void setDocumentCountQuery(DocumentCountQuery query);
