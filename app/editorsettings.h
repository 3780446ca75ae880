// EditorSettings: the editor's main settings record, one instance owned by the application
// object: window and dialog placements, splitter positions, the option flag words, tip flags,
// file-browser folders and filters, the recent lists, the Open From Web histories, the file-dialog
// filter list with the filter text built from it, the update-notice state and the editor limits.
// Its fields carry the names of the settings values that hold them. Also the day number of the
// local date, with a clock that tests replace.
#pragma once

#include <cstdint>
#include <functional>

#include "app/appservices.h"
#include "core/stringarraystorew.h"
#include "core/strstoreexw.h"
#include "core/strstorew.h"

class RegistryKeyChain;
class ScreenFacts;
class RuntimeState;

// The settings tree's root and its file-filter key, below HKEY_CURRENT_USER.
inline constexpr char16_t kSettingsRootKey[] = u"Software\\Kestrune\\Tarnwick v4";
inline constexpr char16_t kFileFiltersKey[] = u"Software\\Kestrune\\Tarnwick v4\\Editor\\Shell\\FileFilters";

class EditorSettings : public AppOwned {
 public:
  // Bits of Flags40.
  static constexpr uint32_t kWordWrap = 0x00000002;
  static constexpr uint32_t kMainToolbar = 0x00000004;
  static constexpr uint32_t kStatusBar = 0x00000008;
  static constexpr uint32_t kLineNumbers = 0x00000080;
  static constexpr uint32_t kGutter = 0x00000100;
  static constexpr uint32_t kRightMargin = 0x00000200;
  static constexpr uint32_t kResultsWindow = 0x00000400;
  static constexpr uint32_t kFullScreen = 0x00000800;
  static constexpr uint32_t kDragDropWindow = 0x00001000;
  static constexpr uint32_t kResourcePaneAtTop = 0x00002000;
  static constexpr uint32_t kMainWindowMaximized = 0x00004000;
  static constexpr uint32_t kCursorBoundToChars = 0x00020000;
  static constexpr uint32_t kOpenFromWebUseCredentials = 0x00080000;
  static constexpr uint32_t kWrapAtMargin = 0x00200000;
  static constexpr uint32_t kAutoIndent = 0x00800000;
  static constexpr uint32_t kBackUnindents = 0x04000000;
  static constexpr uint32_t kUseTabCharacter = 0x20000000;
  // Bits of Flags2V45.
  static constexpr uint32_t kLinkCredentialsWholeSite = 0x00000001;
  static constexpr uint32_t kValidateWhenOpened = 0x00000002;
  static constexpr uint32_t kSymbolsButton = 0x00000008;
  static constexpr uint32_t kListOtherCategorisedMessages = 0x00000010;
  static constexpr uint32_t kMessagesSortedBy7 = 0x00000020;
  static constexpr uint32_t kListStyleMessages = 0x00000040;
  static constexpr uint32_t kDynamicRefresh = 0x00000100;
  static constexpr uint32_t kResultsToolTips = 0x00000400;
  static constexpr uint32_t kListAccessibilityMessages = 0x00001000;
  static constexpr uint32_t kResultsSelect = 0x00002000;
  static constexpr uint32_t kLinkInfoPanel = 0x00010000;
  static constexpr uint32_t kBrowserPreviewMode = 0x00040000;
  static constexpr uint32_t kBrowserAutoRefresh = 0x00080000;
  static constexpr uint32_t kBrowserAutoValidate = 0x00100000;
  static constexpr uint32_t kBrowserRefreshWhenSaved = 0x00200000;
  static constexpr uint32_t kAutoLinkCheck = 0x00800000;
  static constexpr uint32_t kJumpToFirstMessage = 0x02000000;
  static constexpr uint32_t kEditorToolbar = 0x08000000;
  static constexpr uint32_t kAskRunAnotherInstance = 0x10000000;
  static constexpr uint32_t kRevalidateOnReload = 0x20000000;
  // Bits of Flags3.
  static constexpr uint32_t kLeaveTrailingSpaces = 0x00000001;
  static constexpr uint32_t kHorzRuler = 0x00000002;
  static constexpr uint32_t kVertRuler = 0x00000004;
  static constexpr uint32_t kLinksContentTypeColumn = 0x00000008;
  static constexpr uint32_t kMessageWindow = 0x00000020;
  static constexpr uint32_t kPasswordSecurity = 0x00000040;
  static constexpr uint32_t kLiveSpellCheck = 0x00000080;
  static constexpr uint32_t kWrapBookmarks = 0x00000100;
  static constexpr uint32_t kAutoTypeEndTags = 0x00000400;
  static constexpr uint32_t kLargeToolbarIcons = 0x00002000;
  static constexpr uint32_t kFileToolbar = 0x00004000;
  static constexpr uint32_t kSearchContinueMessage = 0x00008000;
  static constexpr uint32_t kScratchPage = 0x00010000;
  static constexpr uint32_t kStructurePage = 0x00020000;
  static constexpr uint32_t kLinksPage = 0x00040000;
  static constexpr uint32_t kStylesPage = 0x00080000;
  static constexpr uint32_t kAccessibilityPage = 0x00100000;
  static constexpr uint32_t kGroupedPage = 0x00200000;
  static constexpr uint32_t kStructureView = 0x02000000;
  static constexpr uint32_t kStrongAndEm = 0x04000000;
  static constexpr uint32_t kOpenDocumentsPane = 0x08000000;
  static constexpr uint32_t kBrowserStatusBar = 0x10000000;
  static constexpr uint32_t kBrowserHiddenWhileInactive = 0x20000000;
  // Bits of Flags4.
  static constexpr uint32_t kToolbarsLocked = 0x00000004;
  static constexpr uint32_t kSecondShellPane = 0x00000010;
  static constexpr uint32_t kHideBrowserSourceTab = 0x00000020;
  static constexpr uint32_t kLargerResultsFont = 0x00000040;
  static constexpr uint32_t kAutoCorrect = 0x00000080;
  static constexpr uint32_t kSearchExcludesBrowserSource = 0x00000100;
  static constexpr uint32_t kLinePage = 0x00000200;
  static constexpr uint32_t kFoldBar = 0x00000400;
  static constexpr uint32_t kBookmarkGutter = 0x00000800;
  static constexpr uint32_t kLinksOrderColumn = 0x00001000;
  static constexpr uint32_t kLinksLinkColumn = 0x00002000;
  static constexpr uint32_t kLinksAbsoluteUrlColumn = 0x00004000;
  static constexpr uint32_t kLinksTypeColumn = 0x00008000;
  static constexpr uint32_t kLinksBytesColumn = 0x00010000;
  static constexpr uint32_t kLinksCommentColumn = 0x00020000;
  static constexpr uint32_t kQuickUpdateCheck = 0x00080000;
  static constexpr uint32_t kHighlightCurrentLine = 0x00100000;
  static constexpr uint32_t kHighlightFocusLine = 0x00400000;
  static constexpr uint32_t kValidateAllMessage = 0x00800000;
  static constexpr uint32_t kFirstShellPane = 0x01000000;
  static constexpr uint32_t kEditorMainTabs = 0x02000000;
  static constexpr uint32_t kSmartIndent = 0x04000000;
  static constexpr uint32_t kTagMenu = 0x08000000;
  static constexpr uint32_t kAutoCompleteEndTags = 0x10000000;
  // Bits of Flags5.
  static constexpr uint32_t kOutOfDate = 0x00000010;
  static constexpr uint32_t kShowSplash = 0x00000100;
  static constexpr uint32_t kOneClickStructure = 0x00000200;
  static constexpr uint32_t kDynamicHelp = 0x00001000;
  static constexpr uint32_t kMessageWindowShowsAll = 0x00002000;
  static constexpr uint32_t kMultiLineTabs = 0x00004000;
  static constexpr uint32_t kCheckAllOnFocus = 0x00008000;
  static constexpr uint32_t kLinesOnlyWithResults = 0x00010000;
  static constexpr uint32_t kColouredTabs = 0x00020000;
  static constexpr uint32_t kStartupTipsShown = 0x00040000;
  static constexpr uint32_t kWarningsPage = 0x00200000;
  static constexpr uint32_t kAutoUpdate = 0x00400000;
  // Bits of TipFlags.
  static constexpr uint32_t kStartupTips = 0x00000002;
  // Bits of TextInserterFlags (the inserters' ids).
  static constexpr uint32_t kHtmlInserter = 0x00000001;
  static constexpr uint32_t kCssInserter = 0x00000002;
  static constexpr uint32_t kPhpInserter = 0x00001000;
  static constexpr uint32_t kUserInserter = 0x00002000;
  static constexpr uint32_t kJavaScriptInserter = 0x00004000;

  // The most entries of the file-dialog filter list.
  static constexpr int kMaxFileFilters = 20;

  int32_t MaxDocsWithMultilineTabs = 100;
  int32_t MainFormLeft = 0;
  int32_t MainFormTop = 0;
  int32_t MainFormHeight = 0;
  int32_t MainFormWidth = 0;
  int32_t HorzSplit2PositionV16 = 40;
  int32_t HorzSplit2Position2V16 = 40;
  int32_t HorzSplit1Position = 150;
  int32_t EditorSplitPositionV16 = 50;
  uint32_t Flags40 = 0x0DC2058F;
  uint32_t Flags2V45 = 0x3AB70200;
  uint32_t Flags3 = 0x35FFCBF1;
  uint32_t Flags4 = 0x3EFFFF00;
  uint32_t Flags5 = 0x7FFFFF01;
  uint32_t TextInserterFlags = 0x00000FFD;
  int32_t DragDropWindowTop = 20;
  int32_t DragDropWindowLeft = 20;
  StringArrayStoreW Reopen;
  StringArrayStoreW OpenFromWeb;
  StringArrayStoreW OpenFromWebAgents;
  StringArrayStoreW OpenFromWebAcceptLanguages;
  StringArrayStoreW OpenFromWebUsernames;  // stored scrambled
  StringArrayStoreW OpenFromWebPasswords;  // stored scrambled
  StringArrayStoreW OpenFromWebPOSTData;
  StringArrayStoreW ReopenFolders;
  StrStoreW SelectedFolder{0, size_t(0)};
  StrStoreW SelectedFolder2{0, size_t(0)};
  StrStoreExW BatchWizardFormPosition;
  StrStoreExW BatchWizardPropertiesFormPosition;
  StrStoreExW BatchWizardOptionsFormPosition;
  StrStoreExW fileList1ColumnWidths;
  StrStoreExW fileList2ColumnWidths;
  int32_t ScratchPadSplitPositionV16 = 50;
  int32_t StructureSplitPositionV16 = 40;
  int32_t fileBrowserFilter1 = 0;
  int32_t fileBrowserFilter2 = 0;
  int32_t OpenedFilesSortBy = 3;
  StringArrayStoreW OpenInWebBrowser;
  int32_t WebFilesFilterIndex = 1;
  int32_t CSSFilesFilterIndex = 1;
  int32_t CSVFilesFilterIndex = 1;
  int32_t HTMLFilesFilterIndex = 1;
  int32_t JavaScriptFilesFilterIndex = 1;
  int32_t PHPFilesFilterIndex = 1;
  int32_t TextFilesFilterIndex = 1;
  int32_t XMLFilesFilterIndex = 1;
  StrStoreW FileDialogFilter{0, size_t(2048)};
  StringArrayStoreW FileFilters;
  StrStoreW LastOpenFileFolder{0, size_t(0)};
  StrStoreW LastSaveFileFolder{0, size_t(0)};
  StrStoreW ResultsWindowFontName{0, size_t(0)};
  uint32_t TipFlags = 0x3FFFFFFF;
  uint32_t TipFlags2 = 0x7FFFFFFF;
  int32_t TipCurrentIndex = -1;
  int32_t QuickUpdateCheckLastDate_proV180 = 0;
  int32_t QuickUpdateCheckDays = 7;
  StrStoreExW OpenFromWebProgressFormPosition;
  StrStoreExW OpenFromWebFormPosition;
  StrStoreExW PrintPreviewFormPosition;
  StrStoreExW EditorOptionsFormPosition;
  StrStoreExW EditorSearchDlgOptions;
  int32_t EditorMaxLineLengthToParse = 2000;
  int32_t EditorPreciseScrollbarsMaxSize = 200000;
  StrStoreW DefaultValidationMode{u"Errors only"};
  StrStoreW QuickUpdateCheckLastMessage_proV180{0, size_t(0)};
  int32_t QuickUpdateCheckLastMessageDays_proV180 = 0;
  // The tip window's placement text (written as "TipFormPosition"); the tip window keeps it here.
  StrStoreExW TipFormPosition;

  // Builds the record with its defaults, the main window placement from the screen, the
  // file-dialog filter list (loaded, merged with the built-in filters and written back through
  // registry), the filter text with its indexes, and the start folders. A write-back of the
  // filter list that fails shows one error box and asks state to quit.
  EditorSettings(RegistryKeyChain* registry, RuntimeState* state);
  EditorSettings(RegistryKeyChain* registry, RuntimeState* state, const ScreenFacts& screen);
  EditorSettings(const EditorSettings&) = delete;
  EditorSettings& operator=(const EditorSettings&) = delete;

  // The engine's number of DefaultValidationMode; -1 when it is empty (without an engine call).
  int getEngineConfigInteger();
  // Sets DefaultValidationMode to the engine's name of mode; empties it for mode 0 or less.
  void getEngineConfigString(int mode);
  // 0x10; +1 for the results font "Segoe UI" (any case); +2 below 192 pixels per inch; +2 for the
  // larger results font.
  int getInterfaceStyleFlags() const;
  int getInterfaceStyleFlags(int pixelsPerInch) const;
  bool isAutoUpdateEnabled() const { return (Flags5 & kAutoUpdate) != 0; }
  // The one-based filter to preselect in the save dialog for a document type and file name.
  int getFileDialogFilterIndex(int documentType, const StrStoreW& fileName) const;

  // Builds FileDialogFilter and the eight indexes from FileFilters.
  void buildFileDialogFilter();

 private:
  void setDefaultPlacement(const ScreenFacts& screen);
  void setUpLists();
  void mergeFileFilters(RegistryKeyChain* registry, RuntimeState* state);
};

// The built-in file-dialog filters in the order the merge leaves them.
extern const char16_t* const kBuiltInFileFilters[17];

// A local calendar date.
struct LocalDate {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
};
// trunc(year * 365.24 + month * 30.44 + day + 0.5).
int dayNumberOf(const LocalDate& date);
// Today's day number from the local date of the date source.
int todayDayNumber();
// Replaces the date source (empty: the system's local date). Main thread.
void setLocalDateSource(std::function<LocalDate()> source);

// Remembers a notice text with today's day number; an equal text (a null one never is) changes
// nothing, so the day stays the one on which the text was first stored.
void stampStatusText(EditorSettings* settings, const char16_t* text);

// The application object's records, as the settings code reaches them (null while missing).
class EditorOptionsRecord;
class BatchWizardJobOptions;
EditorSettings* appSettings();
EditorOptionsRecord* appEditorOptions();
BatchWizardJobOptions* appBatchJobOptions();
// The factories of the settings record, the editor options and the Batch Wizard's default job
// options, for the application object; others are left as they are.
void addSettingsFactories(AppFactories& factories);
