// EditorOptionsRecord: the editor options that the Editor Options dialog edits (font and colours,
// tab and indent widths, right margin, line-end format, changed-on-disk action, default and
// assumed file types, preview extensions, clipboard-monitor tags, scratch-pad files, option and
// print bits). One instance lives in the application object; the settings loader and saver fill
// and write it. The font is kept as name, size and style, without a toolkit object.
#pragma once

#include <cstdint>

#include "app/appservices.h"
#include "core/stringarraystorew.h"
#include "core/strstorew.h"

// The editor font as the settings keep it: name, size in points and style bits.
struct EditorFontRecord {
  static constexpr int32_t kBold = 1;
  static constexpr int32_t kItalic = 2;
  static constexpr int32_t kUnderline = 4;
  static constexpr int32_t kStrikeOut = 8;

  StrStoreW name{0, size_t(0)};
  int32_t size = 10;
  int32_t style = 0;
  uint32_t color = 0;  // set from EditorFontColor when the font is applied
};

class EditorOptionsRecord : public AppOwned {
 public:
  // Bits of Flags40.
  static constexpr uint32_t kValidateDroppedFiles = 0x00000001;
  static constexpr uint32_t kToolOnDroppedFiles = 0x00000002;
  static constexpr uint32_t kUppercaseTags = 0x00000400;
  static constexpr uint32_t kAutoSaveBeforeViewing = 0x00000800;
  static constexpr uint32_t kWatchClipboard = 0x00001000;
  static constexpr uint32_t kValidateClipboardDocuments = 0x00002000;
  static constexpr uint32_t kClipboardBringsToFront = 0x00004000;
  static constexpr uint32_t kClipboardOwnClipTagOnly = 0x00008000;
  static constexpr uint32_t kSearchContinuesInNextDocument = 0x00010000;
  static constexpr uint32_t kHighlightMessageLines = 0x00100000;
  static constexpr uint32_t kSyntaxHighlighting = 0x00200000;
  static constexpr uint32_t kReopenLastDocuments = 0x00400000;
  static constexpr uint32_t kLoadScratchPads = 0x00800000;
  static constexpr uint32_t kHighlightErrorLines = 0x01000000;
  static constexpr uint32_t kHighlightWarningLines = 0x02000000;
  static constexpr uint32_t kCheckForNewVersion = 0x08000000;
  static constexpr uint32_t kLineHighlighting = 0x20000000;
  // Bits of PrintFlags.
  static constexpr uint32_t kPrintLineNumbers = 0x1;
  static constexpr uint32_t kPrintHiddenText = 0x2;
  static constexpr uint32_t kPrintSpecialSymbols = 0x10000;

  uint32_t Flags40 = 0x3FF003FD;
  uint32_t PrintFlags = 0x0000FFFF;
  int32_t RightMargin = 80;
  int32_t SaveFileFormat = 2;   // 1 CR LF, 2 LF (the default here, as on Linux), 3 CR; others act as 1
  int32_t DocChangeAction = 1;  // 1 ask, 2 reload, 3 neither
  int32_t EditorFocusTime = 500;
  StrStoreW DefaultFileExtension{u"html"};
  int32_t TabWidth = 4;
  int32_t IndentWidth = 1;
  EditorFontRecord EditorFont;
  StrStoreW ScratchPad1File{0, size_t(128)};
  StrStoreW ScratchPad2File{0, size_t(128)};
  StrStoreW BrowserPreviewExtensions{u"htm,html,cfm,cfml,php,php3,php4,shtm,shtml,txt,xhtml"};
  uint32_t EditorBackgroundColor = 0x00FFFFFF;  // colours are 0x00BBGGRR
  uint32_t EditorFontColor = 0x00800000;
  uint32_t EditorLineNumberColor = 0x00000000;
  uint32_t EditorSelectedLineBgColor = 0x00CEFFFC;
  uint32_t EditorFocusLineBgColor = 0x00008000;
  StrStoreW NoExtensionFileTypeID{0, size_t(0)};
  StrStoreW ClipboardWatchTags{u"body,head,html"};
  // The split form of ClipboardWatchTags, built on first use; not stored.
  StringArrayStoreW ClipboardWatchTagList;

  EditorOptionsRecord() = default;
  EditorOptionsRecord(const EditorOptionsRecord&) = delete;
  EditorOptionsRecord& operator=(const EditorOptionsRecord&) = delete;

  // Copies every stored option of other; the split tag list is emptied only when the tag text
  // changes, and each record keeps its own font.
  EditorOptionsRecord& assign(const EditorOptionsRecord& other);
  // Whether name is one of the clipboard-watch tags (the same length and letters, case ignored).
  bool isClipboardWatchTag(const StrStoreW& name);
};
