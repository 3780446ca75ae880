// Exports of a document's results: its links as plain text or CSV, and its messages as plain text
// (composed here from the message records) or as the XML and CSV texts the engine composes (read
// line by line from the result), into a document or onto the clipboard.
//
// The exports read the document's messages and links through the message collection's share of
// the document (DocumentMessageReader below), so that the records are collected the first time an
// export needs them. An export into a document leaves that document without an undo step.
#pragma once

#include <cstdint>

#include "app/enginebinding.h"
#include "core/filestorew.h"
#include "core/strstorew.h"

class Document;
struct EditorMessageRecord;

// What the exports read of the message collection: collectEngineMessages of a document (bit 1 the
// links, 8 the messages), and a message record's type name and its category text ("(Grouped->X) "
// and the like, then the message text). The default reads the document's own collection; tests
// install their own.
class DocumentMessageReader {
 public:
  virtual ~DocumentMessageReader() = default;
  virtual int collectEngineMessages(Document* document, int what);
  virtual void typeName(const EditorMessageRecord& record, StrStoreW& out);
  virtual void categoryText(const EditorMessageRecord& record, StrStoreW& out, bool append);
};
// Installs the reader (null: the default); the caller keeps it alive while installed.
void setDocumentMessageReader(DocumentMessageReader* reader);
DocumentMessageReader* documentMessageReader();

// Bits of the message export's flag word.
constexpr int kMessageExportXml = 0x02;
constexpr int kMessageExportCurrent = 0x08;
constexpr int kMessageExportCsv = 0x20;

// Bits of the link exports' flag word.
constexpr uint32_t kLinkExportLinks = 0x0001;
constexpr uint32_t kLinkExportBadOnly = 0x0002;
constexpr uint32_t kLinkExportCsv = 0x0020;

// The header row of the CSV link export.
inline constexpr const char16_t* kLinkCsvHeader = u"Order,Link,Absolute URL,Status,Type,Bytes,Content-Type,Comment";

// The engine's message export lines of a result: mode 1 XML (key 12005), 2 CSV (key 12007), read
// until the first null; any other mode reads nothing. -2 for a negative handle, -1 without out,
// else 0. The program's bound engine by default.
int readEngineMessageExport(FileStoreW* out, int32_t handle, int mode, const EngineEntryPoints& engine = QEL);

// One message as export text: "N. " (number + 1) and its type name, " in line L", " at character
// C", ": ", its category text, then two line feeds; a negative number writes it alone, without the
// number and with one line feed. A null record empties out.
void formatMessageExportLine(const EditorMessageRecord* record, StrStoreW& out, int number);
