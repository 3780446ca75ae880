// The three tabs of the Batch Wizard window that edit the current target list's own options
// ("Target List Options", "Exclusions", "Advanced"): their edits, browse and list-edit buttons, the
// "All" button and the two check boxes; transferOptions between the tabs and the list's options
// record; and the window's options command over the Batch Wizard options dialog.
#pragma once

#include <QTabWidget>

#include <functional>
#include <memory>

class FileChooser;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class ListEditorDialog;
class BatchOptionsDialog;

class TargetListOptionTabs : public QTabWidget {
  Q_OBJECT

 public:
  explicit TargetListOptionTabs(QWidget* parent = nullptr);
  ~TargetListOptionTabs() override;

  // The file dialogs of the browse buttons (the program's own unless a caller sets another).
  FileChooser* fileChooser = nullptr;
  // The list editor of the five edit buttons, made on first use.
  ListEditorDialog* listEditorDialog = nullptr;

  QWidget* TargetListOptionsTab = nullptr;
  QWidget* ExclusionsTab = nullptr;
  QWidget* AdvancedTab = nullptr;

  QLineEdit* HTMLReportFilenameEdit = nullptr;
  QLineEdit* HTMLReportScriptsEdit = nullptr;
  QLineEdit* HTMLReportCSSFilenameEdit = nullptr;
  QLineEdit* FunctionsFilenameEdit = nullptr;
  QLineEdit* VEOFilenameEdit = nullptr;
  QLineEdit* HTMLReportFooterFilenameEdit = nullptr;
  QLineEdit* ProcessOnlyTargetsEdit = nullptr;
  QLineEdit* CheckOnlyLinkStringsEdit = nullptr;
  QLineEdit* CITargetStringsEdit = nullptr;
  QLineEdit* ExcludeStringsEdit = nullptr;
  QLineEdit* ExcludeLinkStringsEdit = nullptr;
  QCheckBox* DisableLinkMediaTypeChecking = nullptr;
  QCheckBox* IgnoreQueryStringsWhenFollowingLinks = nullptr;

  QToolButton* BrowseHTMLReportFilenameSpeedBtn = nullptr;
  QToolButton* BrowseHTMLReportCSSFilenameSpeedBtn = nullptr;
  QToolButton* BrowseHTMLFooterFilenameSpeedBtn = nullptr;
  QToolButton* BrowseFunctionsFilenameSpeedBtn = nullptr;
  QToolButton* BrowseVEOFilenameSpeedBtn = nullptr;
  QToolButton* ExcludeTargetsEditButton = nullptr;
  QToolButton* ExcludeLinksEditButton = nullptr;
  QToolButton* ProcessOnlyTargetsEditButton = nullptr;
  QToolButton* CheckOnlyLinksEditButton = nullptr;
  QToolButton* HTMLReportScriptsEditButton = nullptr;
  QPushButton* CIAllButton = nullptr;

  void BrowseHTMLReportFilenameSpeedBtnClick();
  void BrowseHTMLReportCSSFilenameSpeedBtnClick();
  void BrowseHTMLFooterFilenameSpeedBtnClick();
  // The functions and engine-options buttons, told apart by the sender.
  void BrowseFilenameSpeedBtnClick(QObject* sender);
  void ExcludeTargetsEditButtonClick();
  void ExcludeLinksEditButtonClick();
  void ProcessOnlyTargetsEditButtonClick();
  void CheckOnlyLinksEditButtonClick();
  void HTMLReportScriptsEditButtonClick();
  void CIAllButtonClick();
  void DisableLinkMediaTypeCheckingClick();
  void IgnoreQueryStringsWhenFollowingLinksClick();
  // Edits edit's ";" list in the list editor (mode 0) with the caption given (null: its own); a
  // changed result goes into the edit and marks the list unsaved.
  void runListEditor(QLineEdit* edit, int listMode, const char16_t* caption);

 private:
  std::unique_ptr<FileChooser> ownChooser_;
  void browseReportFile(QLineEdit* edit, int readSelector, int storeSelector, const char16_t* title,
                        const char16_t* filter, const char16_t* extension);
  void optionFlagClicked(QCheckBox* box, uint32_t bit);
};

// Bits of transferOptions' mode.
constexpr int kTransferNewRecord = 1;     // first replace the record by a default one
constexpr int kTransferToRecord = 2;      // controls to record; without it, record to controls
// Copies between the tabs and currentTargetListOptions as mode says. Modes 1 and 2 leave a new
// record object in currentTargetListOptions.
void transferOptions(TargetListOptionTabs* tabs, int mode);

// The window's options command: the options dialog in dialog (made with window as owner), on its
// "Tool to Use" page when fromToolControls; refreshSummary runs after it closes, whatever the
// result, unless the window was destroyed meanwhile (an exit while the dialog was open). False in
// that case: the caller then touches neither the window nor dialog. An exception comes out as
// "2018031900: <class>: <message>".
bool OptionsWizardClick(QWidget* window, BatchOptionsDialog*& dialog, bool fromToolControls,
                        const std::function<void()>& refreshSummary);
