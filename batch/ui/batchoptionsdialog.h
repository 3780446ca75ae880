// BatchOptionsDialog: the Batch Wizard options dialog, which edits the application's default job options
// (limits, tool and validation mode, report files and contents, what happens when a job is done
// and while it runs) on a working copy that OK writes back; its pages are chosen in a tree.
#pragma once

#include <QDialog>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/batchjoboptions.h"

class FileChooser;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

class BatchOptionsDialog : public QDialog {
  Q_OBJECT

 public:
  // Bits of openPageFlags.
  static constexpr uint32_t kOpenToolPage = 0x1;    // "Tool to Use", the focus in the tool list
  static constexpr uint32_t kOpenLimitsPage = 0x2;  // "Limits"

  explicit BatchOptionsDialog(QWidget* owner);
  ~BatchOptionsDialog() override;

  BatchWizardJobOptions workingOptions;
  uint32_t openPageFlags = kOpenLimitsPage;
  // The file dialogs of the three pickers (the program's own unless a caller sets another).
  FileChooser* fileChooser = nullptr;

  // The tool list's texts and the codes Tool holds; a text or code of none gives the first.
  static const char16_t* toolText(int code);
  static int toolCode(const QString& text);

  QTreeWidget* WizardOptionsTreeView = nullptr;
  QStackedWidget* WizardOptionsPageControl = nullptr;
  QLabel* BWOTopLabel = nullptr;
  QPushButton* VEOButton = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QPushButton* HelpBtn = nullptr;

  QWidget* LimitsSheet = nullptr;
  QWidget* MiscellaneousSheet = nullptr;
  QWidget* BlankSheet = nullptr;
  QWidget* ReportingFileOptionsSheet = nullptr;
  QWidget* ReportingLinksSheet = nullptr;
  QWidget* ReportFormatSheet = nullptr;
  QWidget* IncludeReportsSheet = nullptr;
  QWidget* ToolSheet = nullptr;
  QWidget* JobDoneSheet = nullptr;
  QWidget* JobRunningSheet = nullptr;

  // Limits.
  QLineEdit* DefaultLinkFollowExtensionsEdit = nullptr;
  QLineEdit* MaximumTargetsEdit = nullptr;
  QLineEdit* MaximumHTTPRequests = nullptr;
  QLineEdit* URLTimeout = nullptr;
  QLineEdit* PreRequestWait = nullptr;
  // Miscellaneous.
  QCheckBox* AutoSetIFlagCheckBox = nullptr;
  QCheckBox* AutoFollowLinksCheckbox = nullptr;
  QCheckBox* AutoAutoSizeCheckBox = nullptr;
  QCheckBox* DCOpenInEditorCheckBox = nullptr;
  // Tool to Use.
  QComboBox* ToolComboBox = nullptr;
  QComboBox* ToolSubtypeComboBox = nullptr;
  QCheckBox* EnableLinkCheckingCheckBox = nullptr;
  QLabel* ToolToUseLabel = nullptr;
  // File Options.
  QLineEdit* HTMLReportFilenameEdit = nullptr;
  QLineEdit* HTMLReportCSSFilenameEdit = nullptr;
  QLineEdit* HTMLReportFooterFilenameEdit = nullptr;
  QToolButton* BrowseHTMLReportFilenameSpeedBtn = nullptr;
  QToolButton* BrowseHTMLCSSReportFilenameSpeedBtn = nullptr;
  QToolButton* footerFileButton = nullptr;
  QCheckBox* AutoDeleteReportFiles = nullptr;
  // Link Report.
  QCheckBox* MasterLinkReportCheckBox = nullptr;
  QCheckBox* AlwaysGenerateLinkReportCheckBox = nullptr;
  QCheckBox* ActuallyLinkCheckBox = nullptr;
  QCheckBox* IncludeFailedLinksCheckBox = nullptr;
  QCheckBox* IncludeWarningLinksCheckBox = nullptr;
  QCheckBox* IncludeNotCheckedLinksCheckBox = nullptr;
  QCheckBox* IncludePassedLinksCheckBox = nullptr;
  QCheckBox* IncludeOrderColumnCheckBox = nullptr;
  QCheckBox* IncludeLineCharColumnCheckBox = nullptr;
  QCheckBox* IncludeBytesColumnCheckBox = nullptr;
  QCheckBox* IncludeResponseTimeColumnCheckBox = nullptr;
  QCheckBox* IncludeContentTypeColumnCheckBox = nullptr;
  // Report Format.
  QCheckBox* IncludeErrorsCheckBox = nullptr;
  QCheckBox* IncludeWarningsCheckBox = nullptr;
  QCheckBox* IncludeMessagesCheckBox = nullptr;
  QLineEdit* SourceSpreadEdit = nullptr;
  QCheckBox* MultipleHTMLPageReport = nullptr;
  QLabel* NavSpreadLabel = nullptr;
  QLineEdit* NavSpreadEdit = nullptr;
  QLabel* ReportsPerPageLabel = nullptr;
  QLineEdit* ReportsPerPageEdit = nullptr;
  QCheckBox* AppendMSGID = nullptr;
  QCheckBox* CombineMessagesCheckBox = nullptr;
  // Include Reports.
  QCheckBox* IncludeGrandTotalReportCheckBox = nullptr;
  QCheckBox* IncludeSummaryCheckBox = nullptr;
  QCheckBox* IncludeNoErrorsWarningsDocsInSummaryCheckBox = nullptr;
  QCheckBox* OnlyErrorOrWarningResultsCheckBox = nullptr;
  QCheckBox* IncludeByMsgCheckBox = nullptr;
  QCheckBox* IncludeDupMetaDescsCheckBox = nullptr;
  QCheckBox* IncludeDupPageTitlesCheckBox = nullptr;
  QCheckBox* IncludeImpMessagesCheckBox = nullptr;
  // When Done.
  QCheckBox* AutoDeselectCheckBox = nullptr;
  QCheckBox* AutoOpenHTMLReportCheckBox = nullptr;
  // When Running.
  QGroupBox* VerbosityRadioGroup = nullptr;
  QButtonGroup* verbosityItems = nullptr;
  QCheckBox* RedirectedLinkErrorMessageCheckbox = nullptr;
  QCheckBox* CheckMemoryCheckBox = nullptr;
  QCheckBox* ShowProgressCheckBox = nullptr;

  // Options to controls (each showing); controls to options and the copy over the application's,
  // false when the dialog was destroyed meanwhile (an exit while one of its boxes was open).
  void onShown();
  bool applyToOptions();
  // Shows the page of node (null: the tree's current node).
  void WizardOptionsTreeViewChange(QTreeWidgetItem* node);
  void ToolComboBoxChange();
  void MultipleHTMLPageReportClick();
  void BrowseHTMLReportFilenameSpeedBtnClick();
  void BrowseHTMLCSSReportFilenameSpeedBtnClick();
  void footerFileButtonClick();
  void HelpBtnClick();
  void VEOButtonClick();
  void OKBtnClick();
  void CancelBtnClick();
  // The help topic of the page shown.
  const char16_t* helpTopic() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  struct BitBox {
    QCheckBox* box;
    bool secondWord;  // Flags2, else Flags40
    uint32_t bit;
  };
  std::vector<BitBox> bitBoxes_;
  std::unique_ptr<FileChooser> ownChooser_;

  void buildPages();
  QCheckBox* bitBox(QWidget* page, const char* name, const QString& caption, bool secondWord, uint32_t bit);
  void fillToolLists();
  void setMultiplePageFieldsEnabled(bool enabled);
  // One picker: its record (working copy or the application's), selectors, dialog texts.
  void pick(QLineEdit* field, BatchWizardJobOptions* record, int readSelector, int writeSelector,
            const char16_t* title, const char16_t* filter, const char16_t* extension);
};

// The Batch Wizard window's options command over its dialog slot: makes the dialog (owned by owner)
// on first use; when it is shown already, only brings it to the front; otherwise shows it modally,
// on "Tool to Use" when the request came from the tool controls. True when the dialog was shown.
bool showWizardOptions(QWidget* owner, BatchOptionsDialog*& dialog, bool toolRequest);
