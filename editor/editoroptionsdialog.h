// The Editor Options dialog: a tree of page names beside the pages of option controls, working on
// copies of the editor options record and of the settings words it edits. Each showing copies the
// live records; check boxes change the copies at once; OK writes them back.
#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>
#include <string_view>

#include "app/editoroptionsdialogbase.h"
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
class EditDocument;
class EditView;
struct FileTypeEntry;

// What a sample line of the Fonts and Colors page is coloured as: a line that holds " line" (so, in
// lower case, after a space) and, reduced to its letters, "errorline", "warningline" or
// "messageline" in any case.
enum class SampleLineKind { kNone, kError, kWarning, kMessage };
SampleLineKind sampleLineKind(std::u16string_view text);

// The facilities outside the dialog that its actions use; the program's are set when the dialog is
// made, tests replace them.
struct EditorOptionsServices {
  // The spell checker's live spelling (its options' live-spelling member).
  std::function<bool()> liveSpelling;
  std::function<void(bool on)> setLiveSpelling;
  // The engine's options window at a page, and its spelling options.
  std::function<void(QWidget* owner, int page)> openEngineOptions;
  std::function<void()> openSpellingOptions;
  // Deletes the stored Open From Web passwords without a message.
  std::function<void()> deleteStoredPasswords;
  // The once-only tip of the live tip word's bit.
  std::function<void(const char16_t* text, uint32_t* tipFlags, uint32_t bit)> showTip;
  // The font and colour dialogs: true with the choice made, false when canceled.
  std::function<bool(QWidget* owner, QFont& font)> chooseFont;
  std::function<bool(QWidget* owner, QColor& color)> chooseColor;
};

class EditorOptionsDialog : public EditorOptionsDialogBase {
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
  void onShown();
  // Shows the page of node, or of the selected node when node is null.
  void EditorOptionsTreeViewChange(QTreeWidgetItem* node);
  // The first-time set-up of the page just made active.
  void EditorOptionsPageControlChange();
  // The handler of a check box row: stores its state in its bit at once.
  void checkBoxClick(const OptionRow& row);
  // The clipboard page's enabling rule.
  void applyClipboardEnabling();

  // OK: applies the dialog's values to the live records; false, with a box and the focus on the
  // field, when a numeric box does not hold a whole number (then nothing is applied).
  bool applyToSettings();
  void OKBtnClick();
  void CancelBtnClick();
  void HelpBtnClick();
  // The help topic of the active page.
  const char16_t* helpTopic() const;
  void VEOButtonClick();
  void MoreLinkCheckingOptionsBtnClick();
  void VEOSpellingOptionsButtonClick();
  void MoreSpellingOptionsButtonClick();
  void LiveSpellingCheckBoxClick();
  void ChangeFontBtnClick();
  void ChangeColorBtnClick();
  void BackgroundColorBtnClick();
  void LineNumberColorBtnClick();
  void HighlightColorBtnClick();
  void FocusColorBtnClick();
  // Edits the selected row of the File Types list in the file type dialog (none: asks for one).
  void EditRowBtnClick();
  void FAAddBtnClick();
  void FARemoveBtnClick();
  void updateFontPreview();

  EditorOptionsServices services;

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
  EditView* sampleView = nullptr;
  EditDocument* sampleDocument = nullptr;
  QLabel* FontLabel = nullptr;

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
  // A click on the font label chooses the font.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildPages();
  QWidget* addPage(const char* sheetName);
  QVBoxLayout* pageLayout(const char* sheetName) const;
  void addRowControl(const OptionRow& row);
  void showRow(const OptionRow& row);
  void setRadio(const OptionRow& row, int item);
  // The selected item of a radio row; -1 for none.
  int radioItem(const OptionRow& row) const;
  // A button on a page, placed at the layout's position at (-1: below what is there).
  QPushButton* addPageButton(const char* sheetName, const char* name, const char* caption, int at = -1);
  // Connects the bottom strip's and the pages' buttons to their actions.
  void wireActions();
  // The File Types page's list and no-extension box, filled once per run.
  void fillFileTypesPage();
  void showFileTypeRow(QTreeWidgetItem* item);
  // Selects the no-extension box's item of the working record's file type, once the box is filled.
  void selectNoExtensionFileType();
  void buildFontsAndColorsPage();
  void setUpFontsAndColorsPage();
  // Live-spelling synchronisation around an engine dialog (null: none).
  void synchronizeLiveSpelling(const std::function<void()>& engineDialog);
  // Reads back the checker's live spelling into the copy, the live word and the box.
  void readBackLiveSpelling();
  // Asks to enable a highlighting option the chosen colour needs.
  void offerHighlighting(uint32_t bit, const char* boxName, const char16_t* content, const char16_t* caption);

  QWidget* noPage_ = nullptr;
  QHash<QString, QWidget*> pages_;     // sheet object name -> page
  QHash<QString, QWidget*> controls_;  // row object name -> control
  QHash<QString, QButtonGroup*> radioGroups_;
};

// The Editor Options dialog for the program: installs its factory (the main window makes the
// dialog on first use and keeps it).
void installEditorOptionsDialog();
