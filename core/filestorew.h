// FileStoreW: a text held as an ordered array of UTF-16 lines, with what its last load found out
// (file name, code page, byte-order mark, kind of line break), an error record for failed load and
// save steps, and a line/column read cursor for scanners such as the node-tree reader.
//
// The members live in several source files: the line store itself (filestorew.cpp), loading and
// the text-kind sniffers (fileload.cpp), decoding, charset detection and writing (filewrite.cpp),
// and the cursor with the markup tokens (filestorecursor.cpp).
//
// Files are read and written through POSIX calls with UTF-8 file names; sizes are 64-bit. A save
// never replaces a file in place: the text goes to a new file in the same folder, which is flushed
// and renamed over the old one, so a failed save keeps the old file and is reported as a failure.
//
// The Windows UTF-16 test of the decoder (IsTextUnicode with IS_TEXT_UNICODE_ASCII16,
// IS_TEXT_UNICODE_SIGNATURE and IS_TEXT_UNICODE_NULL_BYTES) is answered by textUnicodeTests()
// below, whose comment says exactly what each test checks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/errorstorew.h"
#include "core/intstorew.h"
#include "core/pointerarray.h"
#include "core/strstoreexw.h"
#include "core/strstorew.h"

class FileStoreW {
 public:
  // Result of the load and decode steps.
  static constexpr int kSuccess = 1;
  static constexpr int kFailure = -1000000000;

  // clear
  static constexpr unsigned kClearKeepErrors = 0x01;

  // addText
  static constexpr unsigned kAddLeaveOpen = 0x01;         // the next addText continues the last line
  static constexpr unsigned kAddUnescapeBasic = 0x02;     // "&amp;", "&lt;", "&gt;" in every piece
  static constexpr unsigned kAddOpenUnlessLf = 0x04;      // leave open unless the text ends with LF
  static constexpr unsigned kAddDecodeReferences = 0x08;  // decode character references first
  static constexpr unsigned kAddJoinWithSpace = 0x10;     // one space between an open line and the piece
  static constexpr unsigned kAddStartNewLine = 0x20;      // never continue an open line

  // getText
  static constexpr unsigned kTextCrLf = 0x02;
  static constexpr unsigned kTextReturnBuffer = 0x04;
  static constexpr unsigned kTextAppend = 0x08;

  // Load and decode flags.
  static constexpr unsigned kLoadCrCrLfToCr = 0x01;
  static constexpr unsigned kLoadSkipUtf16Test = 0x02;
  static constexpr unsigned kLoadDetectCharset = 0x04;
  static constexpr unsigned kLoadRetryOpen = 0x08;
  static constexpr unsigned kLoadAnsiAsUtf8 = 0x10;
  static constexpr unsigned kLoadFirst2048 = 0x20;
  static constexpr unsigned kLoadRefuseBinary = 0x40;
  static constexpr unsigned kLoadSkipDocumentCheck = 0x2000;
  static constexpr unsigned kLoadDecoderMask = 0x2077;  // what loadFileEx passes on

  // Writer flags.
  static constexpr unsigned kWriteUtf16Le = 0x01;
  static constexpr unsigned kWriteAnsi = 0x02;
  static constexpr unsigned kWriteAppend = 0x04;
  static constexpr unsigned kWriteUtf8 = 0x08;
  static constexpr unsigned kWriteUtf16Be = 0x10;
  static constexpr unsigned kWriteUtf8IfNone = 0x20;
  static constexpr unsigned kWriteUtf16LeIfNone = 0x40;
  static constexpr unsigned kWriteClearAfter = 0x80;
  static constexpr unsigned kWriteNoMark = 0x100;
  static constexpr unsigned kWriteUtf8NoMarkIfNone = 0x200;

  // The largest file the loader takes (its text must fit the converters' 32-bit counts).
  static constexpr uint64_t kMaxLoadBytes = 0x3FFFFFFDull;

  // Error codes recorded in `errors`.
  static constexpr int32_t kErrOpen = 2006040600;
  static constexpr int32_t kErrNullFile = 9805261;
  static constexpr int32_t kErrSeekEnd = 2006040601;
  static constexpr int32_t kErrTell = 2006040602;
  static constexpr int32_t kErrSeekStart = 2006040603;
  static constexpr int32_t kErrRead = 2006040604;
  static constexpr int32_t kErrNoMemory = 2006040605;
  static constexpr int32_t kErrTooLarge = 2006040606;
  static constexpr int32_t kErrBinary = 2016103100;
  static constexpr int32_t kErrUtf8Check = 2017022700;
  static constexpr int32_t kErrAnsiCheck = 2017030305;
  static constexpr int32_t kErrCodePage = 2012072400;
  static constexpr int32_t kErrSaveOpen = 2016062100;
  static constexpr int32_t kErrSaveWrite = 2016062101;
  static constexpr int32_t kErrSaveReplace = 2016062102;
  static constexpr int32_t kErrUnrepresentable = 2016062103;
  static constexpr int32_t kErrOpenWithMode = 2011072604;

  PointerArrayManagerT<StrStoreW> lines;      // owning, count mode; inarray = line count
  const char16_t* currentLineText = nullptr;  // characters of the line last fetched with getLine
  ErrorStoreW* errors = nullptr;              // owned; null until a load or save step fails
  IntStoreW settings;  // [0] decoded length of the last load, [1] 1-based line last fetched, [2] open-line flag
  StrStoreW fileName;        // path of the file last opened by loadFile
  StrStoreExW decodedText;   // whole decoded text of the last load
  StrStoreExW pieceScratch;  // working text of addText
  LocationRecord position;   // read cursor {length -1, line, column}, both 1-based
  int32_t codePage = 0;
  int32_t documentTypeHint = 0;  // document type handed to the charset detection
  int32_t lineBreakKind = 0;     // break after the first loaded line: 1 CR, 2 LF, 3 CR LF, 0 none
  bool hasByteOrderMark = true;

  FileStoreW();
  FileStoreW(const FileStoreW& other);  // an empty store assigned from other
  ~FileStoreW();
  FileStoreW& operator=(const FileStoreW& other);

  // --- The line store ---
  void clear(unsigned flags = 0);
  // Appends a text that may hold line breaks (CR, LF, CR LF, LF CR). Takes *text over (null reads
  // as the empty text), always deletes it and sets *text to null, also when an exception leaves.
  void addText(StrStoreW** text, unsigned flags);
  // Convenience: addText of a copy of text.
  void addText(const char16_t* text, unsigned flags = 0);
  FileStoreW& appendLinesFrom(const PointerArrayManagerT<StrStoreW>& source);
  bool deleteLine(unsigned index);
  unsigned removeDuplicateLines();
  int replaceAll(const char16_t* find, const char16_t* replacement);
  void trimLines();
  void sortLines();
  void sortLinesDescending();
  void sortLinesNoCase();
  void sortLinesNoCaseDescending();
  // The line's characters (null for an empty line held without a buffer, or a bad index); moves
  // the cursor to the start of that line.
  const char16_t* getLine(unsigned index, LocationRecord* out = nullptr);
  unsigned getLineCount() const;
  const char16_t* getText(StrStoreW& out, unsigned flags = 0) const;
  bool containsLine(const StrStoreW& text) const;

  // --- Loading (codePage -1 = find out) ---
  int loadFile(const char16_t* path, const char16_t* mode, int codePage, unsigned flags);
  int loadFileEx(FILE** file, bool closeFile, int codePage, unsigned flags);
  int loadWholeFile(FILE* file, int codePage, unsigned flags);
  void splitLoadedText();

  // --- Text-kind tests ---
  bool containsHtmlStart() const;
  bool startsWithFunctionKeyword() const;
  bool startsWithXmlDeclaration() const;

  // --- Decoding: bytes = the data followed by two zero bytes; byteCount = data length + 2 ---
  int setFromBytes(const unsigned char* bytes, size_t byteCount, int codePage, unsigned flags);

  // --- Writing: 0 on success, -1 on failure with the reason in `errors` ---
  int writeFileEx(FILE* file, int codePage, int byteOrderMark, const char16_t* lineBreak, unsigned flags);
  int writeFile(FILE* file, const char16_t* lineBreak, unsigned flags);
  int saveFile(const StrStoreW& path, const char16_t* lineBreak, unsigned flags);
  int writeFileWithMode(const StrStoreW& path, int codePage, int byteOrderMark, const char16_t* lineBreak,
                        unsigned flags);

  // --- The read cursor ---
  char16_t getCurrentChar() const;
  const char16_t* getCurrentCharPtr() const;
  char16_t peekNextChar(unsigned flags) const;
  bool isAtEnd() const;
  int skipWhitespace();
  void setCursorToPointer(const char16_t* p);
  bool restOfLineContains(char16_t ch, unsigned flags) const;
  bool restOfLineContainsText(const char16_t* text, unsigned flags) const;
  bool advanceIfMatches(const char16_t* text, unsigned flags);
  int readUntilChar(StrStoreExW* out, char16_t stop, unsigned flags);
  int readUntilText(StrStoreExW& out, const char16_t* terminator, unsigned flags);
  int readUntilText(StrStoreExW* out, const char16_t* terminator, unsigned flags);
  int readLinesUntilChar(FileStoreW* out, char16_t stop, unsigned flags);
  int readLinesUntilText(FileStoreW* out, const char16_t* terminator, unsigned flags);
  void readMarkupToken(StrStoreW& out, int mode);
  // Puts the cursor at the start of the first line.
  void rewind() { position = LocationRecord{-1, 1, -1}; }

  // The names the node-tree reader knows these operations by.
  bool getCursorState() const { return isAtEnd(); }
  bool matchesAtCursor(const char16_t* text, unsigned flags) const { return restOfLineContainsText(text, flags); }
  int appendLinesInRange(FileStoreW* out, char16_t stop, unsigned flags) {
    return readLinesUntilChar(out, stop, flags);
  }
  int appendLinesWithPrefix(FileStoreW* out, const char16_t* terminator, unsigned flags) {
    return readLinesUntilText(out, terminator, flags);
  }

  // The error record, created empty when there is none.
  ErrorStoreW& errorRecord();

 private:
  // Set by loadWholeFile when it read only the start of a longer file, so that the decoder drops
  // a UTF-8 sequence cut at the end instead of refusing the bytes.
  static constexpr unsigned kInternalDataCutShort = 0x80000000u;

  void recordError(int32_t code, const std::u16string& text);
  const StrStoreW* cursorLine(int lineNumber) const;
  void sortWith(int (*compare)(const void*, const void*));
  int writeLines(FILE* file, int codePage, bool mark, const char16_t* lineBreak, unsigned flags);
  int saveAtomically(const StrStoreW& path, bool append, const char16_t* modeText, int openErrorCode,
                     int tries, int codePage, int byteOrderMark, const char16_t* lineBreak, unsigned flags,
                     bool chooseFromFlags);
  int saveInPlace(const StrStoreW& path, const std::string& target, int codePage, int byteOrderMark,
                  const char16_t* lineBreak, unsigned flags, bool chooseFromFlags);
};

// Global list of the file extensions that count as HTML (read only).
extern const StrStoreW htmlFileExtensions;

// Document type codes: 1 HTML, 7 unknown, 10 for an empty extension.
int documentTypeFromExtension(const StrStoreW& extension);
int documentTypeFromMediaType(const StrStoreW& mediaType);
// 4 for 1200, 2 for 1201, 1 for 65001, 0 otherwise.
void encodingFlagFromCodePage(int codePage, int* out);

// Size of a file in bytes (64-bit). False for a null path or when the file cannot be examined.
bool getFileSize(const char16_t* path, uint64_t* size);
// Loads the first 2048 bytes of a file and tells whether it looks like HTML ("<!doctype" or
// "<html" anywhere, any case). *flags gets 0x01 when the load failed because the data is binary.
bool detectFileKind(const char16_t* path, unsigned* flags);

// The kind scan: HTML, script, CSS, JSON evidence in a store's lines.
struct TextKindSniffer {
  static constexpr unsigned kJson = 0x01;
  static constexpr unsigned kScanned = 0x02;
  static constexpr unsigned kCss = 0x04;
  static constexpr unsigned kScript = 0x08;
  static constexpr unsigned kHtml5Doctype = 0x10;
  static constexpr unsigned kDoctypeOrHtml = 0x20;

  const char16_t* current = nullptr;
  bool decided = false;
  FileStoreW* text = nullptr;
  unsigned lineIndex = 0;
  unsigned lineCount = 0;
  unsigned kindFlags = 0;

  void scanLines();
  // mode 0: general scan; 1: at-rule test only. True when CSS evidence was found.
  bool detect(unsigned mode);
};

// The decoder's UTF-16 test, standing in for the Windows IsTextUnicode. `tests` selects among:
//   0x0001 ASCII16: the data has an even length of at least 2 and every 16-bit unit, read
//          little-endian, lies in U+0000..U+007F (zero-extended ASCII) and at least one is not zero;
//   0x0008 SIGNATURE: the data starts with the bytes FF FE (U+FEFF read little-endian);
//   0x1000 NULL_BYTES: some byte of the data is zero.
// Returns the selected tests that hold.
unsigned textUnicodeTests(const unsigned char* data, size_t length, unsigned tests);
constexpr unsigned kTextUnicodeAscii16 = 0x0001;
constexpr unsigned kTextUnicodeSignature = 0x0008;
constexpr unsigned kTextUnicodeNullBytes = 0x1000;

// Declared or marked code page of a text's bytes: byte-order marks (markKind 1 UTF-8, 2 UTF-16BE,
// 4 UTF-16LE, 8 none, 0 not examined), then an XML declaration's encoding (double or single
// quotes), an HTML meta charset, or "@charset". flags 1: the bytes are UTF-16 without a mark.
bool detectTextCodePage(const char* bytes, size_t byteCount, int* codePage, int documentType, int* markKind,
                        unsigned flags);
// detectTextCodePage over the first 1024 bytes of a file; -1 when nothing is found.
int detectFileCodePage(const char16_t* path, int documentType, int* markKind, unsigned flags);
int detectBufferCodePage(const char* bytes, size_t byteCount, int documentType);
// The code page of a text that names none (no byte-order mark, no declared charset): UTF-8 (65001)
// when its bytes are well-formed UTF-8 without a zero byte, plain ASCII included, else the system
// ANSI code page (0). Linux texts are UTF-8 unless they cannot be; the legacy default is the
// fallback for bytes that are not.
int undeclaredTextCodePage(const unsigned char* bytes, size_t byteCount);

// Waits between open attempts (200 ms each); tests replace it to count the waits instead of
// sleeping. Pass nullptr to restore the real wait.
using FileRetryWaitHook = void (*)(unsigned milliseconds);
void setFileRetryWaitHook(FileRetryWaitHook hook);

// Whether saving may create a new file's content unnamed (O_TMPFILE) before it gets its name (on
// by default; off, or where the file system cannot, it is written under a hidden temporary name).
void setUnnamedTempFilesAllowed(bool allowed);

// The folder in which a save that writes a file in place keeps the copy of the old bytes while it
// writes (the running instance's temporary folder; empty: $TMPDIR, else /tmp).
void setSaveBackupFolder(const std::string& folder);
std::string saveBackupFolder();  // as set ("" when not)
