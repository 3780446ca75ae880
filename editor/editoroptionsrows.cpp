#include "editor/editoroptionsrows.h"

#include <cstring>

#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"

namespace {

using K = OptionKind;
using W = OptionWord;
using F = OptionField;
using ES = EditorSettings;
using EO = EditorOptionsRecord;

constexpr OptionRow check(const char* page, const char* name, const char* caption, OptionWord word, uint32_t bit,
                          bool on, const char* heading = nullptr) {
  return {page, name, caption, K::kCheck, word, bit, F::kNone, on ? 1 : 0, nullptr, heading, {}, {}};
}

constexpr OptionRow digits(const char* page, const char* name, const char* caption, OptionField field, int value) {
  return {page, name, caption, K::kDigits, W::kNone, 0, field, value, nullptr, nullptr, {}, {}};
}

constexpr OptionRow text(const char* page, const char* name, const char* caption, OptionField field,
                         const char16_t* value, const char* heading = nullptr) {
  return {page, name, caption, K::kText, W::kNone, 0, field, 0, value, heading, {}, {}};
}

const OptionRow kRows[] = {
    // Clipboard
    check("Clipboard", "ClipboardWatchCheckBox",
          "&Watch the clipboard for HTML documents and open a new tab when detected (default: unchecked)",
          W::kOptionsFlags40, EO::kWatchClipboard, false),
    check("Clipboard", "ClipboardAutoValidateCheckBox",
          "Auto &validate documents from the clipboard (default: unchecked)", W::kOptionsFlags40,
          EO::kValidateClipboardDocuments, false),
    check("Clipboard", "ClipboardSetFocusCheckBox",
          "Bring application to &foreground when opening a new document tab (default: unchecked)",
          W::kOptionsFlags40, EO::kClipboardBringsToFront, false),
    check("Clipboard", "ClipboardLimitToQelclip", "Limit to only documents starting with the special <&qelclip> tag",
          W::kOptionsFlags40, EO::kClipboardOwnClipTagOnly, false),
    text("Clipboard", "ClipboardWatchTags", "Watch for these &start tags", F::kClipboardWatchTags,
         u"body,head,html"),
    // Document Tabs
    check("Document Tabs", "ColorTabsErrorsWarningsCheckBox",
          "&Color tabs based on validation errors and warnings (default: checked)", W::kFlags5, ES::kColouredTabs,
          true),
    check("Document Tabs", "MultilineTabsCheckBox", "Use &multi-line tabs (default: checked)", W::kFlags5,
          ES::kMultiLineTabs, true),
    digits("Document Tabs", "MaxDocsBeforeSingleLineTabsEdit",
           "Max &documents open before switching to single-line tabs (default: 100)", F::kMaxDocsWithMultilineTabs,
           100),
    // HTML/Autotype
    check("HTML/Autotype", "InsertHTMLUppercase",
          "&Insert HTML tags in uppercase (may not change case in XHTML documents) (default: unchecked)",
          W::kOptionsFlags40, EO::kUppercaseTags, false),
    check("HTML/Autotype", "UseStrongAndEmCheckBox",
          "&Use Ctrl+B for <strong> (instead of <b>) and Ctrl+I for <em> (instead of <i>) (default: checked)",
          W::kFlags3, ES::kStrongAndEm, true),
    check("HTML/Autotype", "EndTagCompletion2CheckBox",
          "Auto-&complete end tags (example: automatically type \"p>\" when \"</\" is typed) (default: checked)",
          W::kFlags4, ES::kAutoCompleteEndTags, true, "End tag completion:"),
    check("HTML/Autotype", "EndTagCompletionCheckBox",
          "Auto-&type end tags (example: automatically type \"</p>\" when \"<p>\" is typed) (default: unchecked)",
          W::kFlags3, ES::kAutoTypeEndTags, false),
    // Line Highlighting
    check("Line Highlighting", "HighlightErrorLinesCheckBox", "&Error lines in maroon (default: checked)",
          W::kOptionsFlags40, EO::kHighlightErrorLines, true, "Highlight:"),
    check("Line Highlighting", "HighlightWarningLinesCheckBox", "&Warnings lines in yellow (default: checked)",
          W::kOptionsFlags40, EO::kHighlightWarningLines, true),
    check("Line Highlighting", "HighlightMessageLinesCheckBox",
          "&Message (not errors or warnings) lines in blue (default: checked)", W::kOptionsFlags40,
          EO::kHighlightMessageLines, true),
    check("Line Highlighting", "HighlightLinesWithResultsWindowCheckBox",
          "&Highlight validator message lines only when showing the Results Window (default: checked)", W::kFlags5,
          ES::kLinesOnlyWithResults, true),
    check("Line Highlighting", "HighlightCurrentLineCheckBox",
          "C&urrent line - highlight line that cursor is on (default: checked)", W::kFlags4,
          ES::kHighlightCurrentLine, true),
    check("Line Highlighting", "HighlightFocusLineCheckBox",
          "F&ocus line - highlight line that cursor is moving to (makes the line easier to find) (default: checked)",
          W::kFlags4, ES::kHighlightFocusLine, true),
    digits("Line Highlighting", "FocusTimeEdit",
           "Focus &time for \"focus line\" option (milliseconds) (default: 500)", F::kEditorFocusTime, 500),
    // Other Editor
    check("Other Editor", "AutoIndentCheckBox",
          "&Auto Indent - ENTER puts cursor under first non-whitespace char in previous line (default: checked)",
          W::kFlags40, ES::kAutoIndent, true),
    check("Other Editor", "SmartIndentCheckBox",
          "&Smart Indent/Unindent - consider previous lines when indenting or unindenting (default: checked)",
          W::kFlags4, ES::kSmartIndent, true),
    check("Other Editor", "BackUnindentsCheckBox",
          "&Back Unindents - BACKSPACE aligns the cursor to the previous indentation level (default: checked)",
          W::kFlags40, ES::kBackUnindents, true),
    check("Other Editor", "UseTabCharacterCheckBox",
          "&Use Tab Character - TAB uses the actual tab character instead of spaces (default: unchecked)",
          W::kFlags40, ES::kUseTabCharacter, false),
    check("Other Editor", "LeaveTrailingSpacesCheckBox",
          "L&eave Trailing Spaces - ENTER keeps whitespace at the end of the line (default: checked)", W::kFlags3,
          ES::kLeaveTrailingSpaces, true),
    check("Other Editor", "CursorBountToCharsCheckBox",
          "Cursor B&ound to Chars - cursor passes through tabs and can't go past end of line (default: checked)",
          W::kFlags40, ES::kCursorBoundToChars, true),
    check("Other Editor", "WrapAtMarginCheckBox",
          "&Wrap at Margin - if word wrap is on, wrap at the right margin (default: unchecked)", W::kFlags40,
          ES::kWrapAtMargin, false),
    digits("Other Editor", "TabWidthEdit", "&Tab width (default: 4)", F::kTabWidth, 4),
    digits("Other Editor", "IndentWidthEdit", "I&ndent width (default: 1)", F::kIndentWidth, 1),
    digits("Other Editor", "RightMarginEdit", "&Right margin (default: 80)", F::kRightMargin, 80),
    digits("Other Editor", "MaxLineLengthEdit", "Ma&ximum line length to parse (default: 2000)",
           F::kMaxLineLengthToParse, 2000),
    // Spell Checking
    check("Spell Checking", "LiveSpellingCheckBox",
          "&Live Spelling - underline misspelled words with a squiggly red line (default: checked)", W::kFlags3,
          ES::kLiveSpellCheck, true),
    check("Spell Checking", "EnableAutoCorrectCheckBox",
          "Enable &auto-correct during editor spell check (default: unchecked)", W::kFlags4, ES::kAutoCorrect, false),
    // File Options
    check("File Options", "AutoValidateOnReload", "&Revalidate documents when reloaded (default: checked)",
          W::kFlags2V45, ES::kRevalidateOnReload, true),
    check("File Options", "AutoSaveBeforeViewingCheckBox",
          "&Save documents (don't ask to save) before viewing them with an external viewer (default: unchecked)",
          W::kOptionsFlags40, EO::kAutoSaveBeforeViewing, false),
    check("File Options", "AutoValidateWhenOpenedCheckBox",
          "&Validate documents when opened (recognized document types only) (default: unchecked)", W::kFlags2V45,
          ES::kValidateWhenOpened, false),
    check("File Options", "OnFocusCheckAllCheckBox",
          "&Check ALL opened documents for changes on disk when receiving focus (default: checked)", W::kFlags5,
          ES::kCheckAllOnFocus, true),
    {"File Options", "SaveFileFormatRadioGroup", "Save File Format (default: UNIX)", K::kRadio, W::kNone, 0,
     F::kSaveFileFormat, 0, nullptr, nullptr,
     {"&DOS/Windows (CR/LF)", "&Macintosh (CR)", "UNI&X (LF)"}, {1, 3, 2}},
    {"File Options", "DocumentChangesRadioGroup", "If the Document Being Edited Changes on Disk (default: Prompt)",
     K::kRadio, W::kNone, 0, F::kDocChangeAction, 0, nullptr, nullptr,
     {"&Prompt to reload from disk", "&Automatically reload from disk without prompting",
      "Do not prompt and do &not reload from disk"},
     {1, 2, 3}},
    // File Types
    {"File Types", "NoExtensionFileTypeComboBox", "If a file has no extension, &assume that it is of this type",
     K::kChoice, W::kNone, 0, F::kNoExtensionFileTypeID, 0, u"", "Other File Type Options", {}, {}},
    text("File Types", "DefaultExtEdit", "&Default file extension", F::kDefaultFileExtension, u"html"),
    // Link Checking
    check("Link Checking", "SendUPDomainMatchOnlyCheckBox",
          "&Send usernames and passwords when only domains match (default: unchecked)", W::kFlags2V45,
          ES::kLinkCredentialsWholeSite, false),
    check("Link Checking", "AutoLinkCheckCheckBox", "&Automatically check links in the background (default: checked)",
          W::kFlags2V45, ES::kAutoLinkCheck, true),
    // Miscellaneous
    check("Miscellaneous", "EnableDynamicRefreshCheckBox",
          "Enable &dynamic refresh in the Shell Windows (default: unchecked)", W::kFlags2V45, ES::kDynamicRefresh,
          false),
    check("Miscellaneous", "EnableOneClickStructureCheckBox",
          "Enable &one-click focus on editor in Structure Window (hold Ctrl to reverse behavior) (default: checked)",
          W::kFlags5, ES::kOneClickStructure, true),
    check("Miscellaneous", "EnablePasswordSecurityCheckBox",
          "Enable &password security (don't store passwords) (default: checked)", W::kFlags3, ES::kPasswordSecurity,
          true),
    check("Miscellaneous", "AutoUpdateCheckBox",
          "Enable auto &update (updates are downloaded and ran by Orvane) (default: checked)", W::kFlags5,
          ES::kAutoUpdate, true),
    // Results Window
    check("Results Window", "IncludeGroupedMessagesCheckBox", "&Grouped messages (default: unchecked)",
          W::kFlags2V45, ES::kListOtherCategorisedMessages, false, "Include in Main tab:"),
    check("Results Window", "IncludeAccessibilityCheckBox", "&Accessibility messages (default: unchecked)",
          W::kFlags2V45, ES::kListAccessibilityMessages, false),
    check("Results Window", "IncludeStyleMessagesCheckBox", "&Style messages (default: unchecked)", W::kFlags2V45,
          ES::kListStyleMessages, false),
    check("Results Window", "SortByTypeCheckBox", "So&rt messages in the Main tab by message type (default: unchecked)",
          W::kFlags2V45, ES::kMessagesSortedBy7, false),
    check("Results Window", "AutoJumpCheckBox",
          "Automatically &jump to the first error or warning message after validating (default: checked)",
          W::kFlags2V45, ES::kJumpToFirstMessage, true),
    check("Results Window", "UseLargerFontSizeCheckBox", "&Use a larger font size (default: unchecked)", W::kFlags4,
          ES::kLargerResultsFont, false),
    {"Results Window", "ResultsFontComboBox", "&Font to use in Results Window (default: Verdana)", K::kFontBox,
     W::kNone, 0, F::kResultsWindowFontName, 0, u"", nullptr, {}, {}},
    // Startup
    check("Startup", "SplashScreenCheckBox",
          "Show &splash/status window (disabling may slightly decrease startup time) (default: checked)", W::kFlags5,
          ES::kShowSplash, true),
    check("Startup", "StartUpTipsCheckBox", "Show startup &tips (default: checked)", W::kTipFlags, ES::kStartupTips,
          true),
    check("Startup", "NewVersionCheckBox", "&Periodically check for a new version (default: checked)",
          W::kOptionsFlags40, EO::kCheckForNewVersion, true),
    check("Startup", "NewInstanceQueryCheckBox",
          "&Ask whether to start a separate instance when Orvane is already running (default: checked)",
          W::kFlags2V45, ES::kAskRunAnotherInstance, true),
    check("Startup", "OpenLastCheckBox", "Re&open documents that were open at the last shutdown (default: checked)",
          W::kOptionsFlags40, EO::kReopenLastDocuments, true),
    check("Startup", "LoadScratchPadsCheckBox",
          "&Load scratch pads at startup (and save them at shutdown) (default: checked)", W::kOptionsFlags40,
          EO::kLoadScratchPads, true),
    // Web Browser
    check("Web Browser", "WBAutoRefreshCheckBox", "&Automatically refresh the web browser (default: unchecked)",
          W::kFlags2V45, ES::kBrowserAutoRefresh, false, "When in preview mode:"),
    check("Web Browser", "WBRefreshWhenSavedCheckBox", "&Refresh browser when document is saved (default: checked)",
          W::kFlags2V45, ES::kBrowserRefreshWhenSaved, true),
    check("Web Browser", "WBAutoValidateCheckBox",
          "When not in preview mode, automatically &validate the web browser source (default: checked)",
          W::kFlags2V45, ES::kBrowserAutoValidate, true),
    check("Web Browser", "WBHideWBSourceTabCheckBox", "&Hide WB Source tab when not in use (default: unchecked)",
          W::kFlags4, ES::kHideBrowserSourceTab, false),
    text("Web Browser", "PreviewExtensionsEdit", "E&xtensions to preview:", F::kBrowserPreviewExtensions,
         u"htm,html,cfm,cfml,php,php3,php4,shtm,shtml,txt,xhtml"),
};

}  // namespace

std::span<const OptionRow> editorOptionRows() { return kRows; }

const OptionRow* findOptionRow(const char* name) {
  for (const OptionRow& row : kRows)
    if (std::strcmp(row.name, name) == 0) return &row;
  return nullptr;
}

int radioItemOf(const OptionRow& row, int value) {
  for (int i = 0; i < 3; ++i)
    if (row.items[i] && row.values[i] == value) return i;
  return -1;
}
