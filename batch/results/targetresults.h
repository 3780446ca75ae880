// What a batch job keeps of each processed target: its counts, page title and meta description,
// the result line, and its section of the report (the heading, then the table of its messages
// with their descriptions and source excerpts), written on the engine work thread.
#pragma once

#include <cstdint>
#include <string_view>

class BatchTarget;
class BatchJob;
class EditorLinkStore;
struct EditorLinkLocation;
class StrStoreW;

// The last step of a target's engine run: "onTargetProcessed", the counts, the page texts, the
// result line, the section, then the handles freed and the request options released. A failure
// marks the target (flags2 0x400), is logged and passed on.
void processValResults(BatchTarget* target);
// Opens the target's section once: a new fragment with its heading, and its report page.
void report_Prepare(BatchTarget* target);
// Appends the table of the result's messages to the target's fragment (none without messages, or
// without errors and warnings when the report asks for those only), entering every error and
// warning in the job's By Message list.
void writeMessageTable(BatchJob& job, BatchTarget& target);
// out = the description of a message: the text escaped, its web addresses linked (new window),
// with flag 2 the identifier suffix, invalid characters replaced.
void appendMsgId(StrStoreW& out, const char16_t* const& text, int32_t messageId, unsigned flags);
// out = the escaped part of a source line behind its highlight: the a = n - (c - 1 + m) units
// behind the marked text (n the line's length), cut to the first s of them and "..." when a >= s.
void getSourceLineTail(StrStoreW& out, std::u16string_view line, int32_t c, int32_t m, int32_t s);
// Appends the source excerpt of a message to row: at most s units either side of the marked text
// are read, so its cost does not grow with the line.
void appendSourceExcerpt(StrStoreW& row, std::u16string_view line, int32_t c, int32_t m, int32_t s);
// Whether a link found in parent may become a followed target; outFlags bit 0x1: the new target
// is followed only when its download's media type is one of parent's MIME types.
bool filterFollowLink(BatchTarget& parent, EditorLinkStore* link, uint32_t* outFlags);

// What every row of one link-check table uses: the optional columns, whether addresses become
// links, and the engine's fast and slow response-time limits (milliseconds).
struct LinkCheckRowSettings {
  bool orderColumn = true;
  bool lineCharColumn = true;
  bool bytesColumn = true;
  bool timeColumn = true;
  bool contentTypeColumn = false;
  bool linkAddresses = true;
  int32_t fastLimit = 0;
  int32_t slowLimit = 0;
};
// Appends the cells of one link-check row for the entry at position (its index plus 1). address is
// the link's address as stored (it is escaped here); comment is a buffer reused between rows.
void appendLinkCheckCells(StrStoreW& table, const EditorLinkLocation& entry, uint32_t position,
                          const LinkCheckRowSettings& settings, const StrStoreW& address, StrStoreW& comment);
