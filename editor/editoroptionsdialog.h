// The Editor Options dialog: a tree of page names beside the pages of option controls, working on
// copies of the editor options record and of the settings words it edits. Each showing copies the
// live records; check boxes change the copies at once; OK writes them back.
#pragma once

#include <QHash>
#include <QString>

#include <cstdint>

#include "app/editoroptionsform.h"
#include "app/editoroptionsrecord.h"
#include "core/strstorew.h"
#include "editor/editoroptionsrows.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
struct FileTypeEntry;

class EditorOptionsDialog : public TEditorOptionsForm {
 public:
  // Bits of initFlags.
  static constexpr uint32_t kFileTypesFilled = 0x1;
  static constexpr uint32_t kFontsAndColorsSetUp = 0x2;

  explicit EditorOptionsDialog(QWidget* owner);
  ~EditorOptionsDialog() override;

  uint32_t initFlags = 0;
  EditorOptionsRecord workingOptions;
  uint32_t copyFlags40 = 0;
  uint32_t copyFlags2V45 = 0;
  uint32_t copyFlags3 = 0;
  uint32_t copyFlags4 = 0;
  uint32_t copyFlags5 = 0;
  uint32_t copyTipFlags = 0;
  int32_t copyMaxLineLength = 0;
  StrStoreW resultsFontName{0, size_t(0)};
  uint8_t liveSpellingAtShow = 0;
  uint32_t maxDocsWithMultilineTabs = 100;

  // Fills every control from the live records (run by each showing).
  void FormShow();
  // Shows the page of node, or of the selected node when node is null.
  void EditorOptionsTreeViewChange(QTreeWidgetItem* node);
  // The first-time set-up of the page just made active.
  void EditorOptionsPageControlChange();
  // The handler of a check box row: stores its state in its bit at once.
  void checkBoxClick(const OptionRow& row);
  // The clipboard page's enabling rule.
  void applyClipboardEnabling();

  // The word a check box row edits (null for none).
  uint32_t* wordOf(OptionWord word);
  // The control of a row by its object name (null when none).
  QWidget* control(const char* name) const;
  QCheckBox* checkBox(const char* name) const;
  QLineEdit* lineEdit(const char* name) const;

  QTreeWidget* EditorOptionsTreeView = nullptr;
  QStackedWidget* EditorOptionsPageControl = nullptr;
  QLabel* EOTopLabel = nullptr;
  QFontComboBox* ResultsFontComboBox = nullptr;
  QComboBox* NoExtensionFileTypeComboBox = nullptr;
  QTreeWidget* FileTypesListView = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QPushButton* HelpBtn = nullptr;
  QPushButton* VEOButton = nullptr;

  // The page shown (null for none).
  QWidget* activePage() const;
  // The file-type entry of a row of the File Types list (null for none).
  static FileTypeEntry* fileTypeOf(QTreeWidgetItem* item);

 public:
  // Esc and the Cancel button: result 2.
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  // The close box: result 2, without Cancel's own step.
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildPages();
  QWidget* addPage(const char* sheetName);
  QVBoxLayout* pageLayout(const char* sheetName) const;
  void addRowControl(const OptionRow& row);
  void showRow(const OptionRow& row);
  void setRadio(const OptionRow& row, int item);
  // A button on a page, placed at the layout's position at (-1: below what is there).
  QPushButton* addPageButton(const char* sheetName, const char* name, const char* caption, int at = -1);
  // Connects the bottom strip's and the pages' buttons to their actions.
  void wireActions();
  // The File Types page's list and no-extension box, filled once per run.
  void fillFileTypesPage();
  void showFileTypeRow(QTreeWidgetItem* item);
  // Selects the no-extension box's item of the working record's file type, once the box is filled.
  void selectNoExtensionFileType();

  QWidget* noPage_ = nullptr;
  QHash<QString, QWidget*> pages_;     // sheet object name -> page
  QHash<QString, QWidget*> controls_;  // row object name -> control
  QHash<QString, QButtonGroup*> radioGroups_;
};

// The Editor Options dialog for the program: installs its factory (the main window makes the
// dialog on first use and keeps it).
void installEditorOptionsDialog();
