// The file type dialog: one row of the file-type table (its extensions, delimiters and whether
// syntax highlighting is on) edited in place on OK. The dialog's width is remembered for the run.
#pragma once

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
struct FileTypeEntry;

class FileTypeDialog : public QDialog {
 public:
  explicit FileTypeDialog(QWidget* owner);

  // Remembers the entry (owned by the caller, which keeps it while the dialog lives) and fills
  // the dialog from it.
  void setFileTypeEntry(FileTypeEntry* entry);
  // Writes the boxes back into the entry (texts exactly as typed; the highlighting and
  // live-spelling bits from their boxes, every other bit kept) and closes with OK.
  void OKBtnClick();
  // While shown, remembers the dialog's width for the next file type dialog of the run.
  void onResized();

  // The width the next dialog opens with (0: the layout's own).
  static int rememberedWidth();

  QGroupBox* ParserOptionsGroupBox = nullptr;
  QLabel* FileExtensionsLabel = nullptr;
  QLineEdit* FileExtEdit = nullptr;
  QLabel* DelimitersLabel = nullptr;
  QLineEdit* DelimitersEdit = nullptr;
  QCheckBox* EnableParserCheckBox = nullptr;
  QCheckBox* LiveSpellCheckBox = nullptr;  // hidden: carries the live-spelling bit unchanged
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  FileTypeEntry* entry_ = nullptr;
  static int rememberedWidth_;
};
