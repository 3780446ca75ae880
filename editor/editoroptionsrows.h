// The Editor Options dialog's option controls as one table: for every control its page (the tree
// node's caption), object name, caption, the flag bit or field it edits, its default and its kind.
// The dialog builds, shows and stores its controls from these rows; the defaults are those of the
// settings and options records.
#pragma once

#include <cstdint>
#include <span>

// How a row's control looks and is read.
enum class OptionKind : uint8_t {
  kCheck,   // a check box that edits one bit of a flag word at once
  kDigits,  // a 40-pixel box that takes digits only, read on OK
  kText,    // a text box, read on OK
  kRadio,   // a group of three radio buttons mapped onto a field's values
  kFontBox, // the results window's font box
  kChoice,  // the file type assumed for files without extension
};

// The flag word a check box edits: the options record's own word, or the dialog's copy of a
// settings word.
enum class OptionWord : uint8_t {
  kNone,
  kOptionsFlags40,
  kFlags40,
  kFlags2V45,
  kFlags3,
  kFlags4,
  kFlags5,
  kTipFlags,
};

// The field a row other than a check box edits.
enum class OptionField : uint8_t {
  kNone,
  kClipboardWatchTags,
  kMaxDocsWithMultilineTabs,
  kEditorFocusTime,
  kTabWidth,
  kIndentWidth,
  kRightMargin,
  kMaxLineLengthToParse,
  kSaveFileFormat,
  kDocChangeAction,
  kNoExtensionFileTypeID,
  kDefaultFileExtension,
  kResultsWindowFontName,
  kBrowserPreviewExtensions,
};

struct OptionRow {
  const char* page;     // caption of the tree node whose page holds the control
  const char* name;     // the control's object name; a check box's handler is name + "Click"
  const char* caption;  // the box's caption, or the label beside an edit or list box
  OptionKind kind;
  OptionWord word;     // check boxes
  uint32_t bit;        // check boxes
  OptionField field;   // other kinds
  int defaultValue;    // check box 0 or 1; digits the number; radio the item
  const char16_t* defaultText;  // text boxes
  const char* heading;          // a fixed text shown above the control, or null
  const char* items[3];         // radio items
  int values[3];                // the field's value of each radio item
};

// Every option control, page by page in tree order and top to bottom on each page.
std::span<const OptionRow> editorOptionRows();
// The row of the control with that object name; null when none.
const OptionRow* findOptionRow(const char* name);
// The item of a radio row that shows value; -1 when no item maps to it.
int radioItemOf(const OptionRow& row, int value);
