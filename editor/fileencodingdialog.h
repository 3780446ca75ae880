// The file encoding dialog: the code page with which files are opened or saved (and, for saving,
// whether an encoding signature is written), with the caller's file dialog behind its browse
// button; and the encoding chooser that the main window's open and save commands use over it.
#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/filechooser.h"

class QCheckBox;
class QComboBox;
class QFileDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// The caller's file dialog as the browse button runs it: the chooser that shows it, the dialog,
// how it is set up, and the files it holds chosen (in its order).
struct FileDialogRun {
  FileChooser* chooser = nullptr;
  QFileDialog* dialog = nullptr;
  FileDialogSetup setup;
  std::vector<std::u16string> selection;
};

class FileEncodingDialog : public QDialog {
 public:
  // The code-page values of the list that are not code pages.
  static constexpr int kAutodetect = -1;  // "Unicode (autodetect)", the first entry when opening
  static constexpr int kNotChoosable = -2;  // choosing it chooses the entry above it

  explicit FileEncodingDialog(QWidget* owner);

  // Shows the dialog for opening (no signature box). The path box starts from the open dialog's
  // selection. On OK: path := the path box's text, *codePage := the chosen one (0 for the
  // autodetect entry or code page 0), *autodetect := whether the autodetect entry was chosen.
  // False on Cancel, with the outputs untouched. The open dialog (may be null) must outlive the call.
  bool executeForOpen(FileDialogRun* openDialog, std::u16string* path, int* codePage, bool* autodetect);
  // Shows the dialog for saving. On OK: *codePage := the chosen one, *signature := the signature
  // box's tick (also when the box is disabled). The path box is the caller's to fill and read.
  bool executeForSave(FileDialogRun* saveDialog, int* codePage, bool* signature);

  void resetModes();
  // The "..." button and a double click on the path box: runs the caller's open or save dialog.
  void btnBrowseClick();
  // The user chose an entry of the list.
  void cbEncodingsChange();

  QFrame* fieldsPanel = nullptr;
  QFrame* TipPanel = nullptr;
  QLabel* tipLabel = nullptr;
  QLabel* filePathLabel = nullptr;
  QLineEdit* edPath = nullptr;
  QPushButton* btnBrowse = nullptr;
  QLabel* encodingLabel = nullptr;
  QComboBox* cbEncodings = nullptr;
  QCheckBox* cbPreamble = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

  // One code page per entry of cbEncodings, in its order.
  std::vector<int> codePages;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class ListMode { kNone, kOpen, kSave };
  void buildList(ListMode mode);
  void selectCodePage(int codePage);
  void fillPathFromSelection();
  void enablePreambleForSelection();
  int selectedCodePage() const;

  FileDialogRun* openDialog_ = nullptr;
  FileDialogRun* saveDialog_ = nullptr;
  bool saveMode_ = false;
  // Which list the combo box holds, for the whole program (one dialog is made and reused).
  static ListMode listBuilt_;
};

// The encoding chooser over one FileEncodingDialog owned by the owner window (made on the first use
// and centred on its owner before each use). chooser answers the owner's file chooser of the
// moment; openDialog and saveDialog are the owner's file dialogs.
class FileEncodingChooser : public EncodingChooser {
 public:
  FileEncodingChooser(QWidget* owner, std::function<FileChooser*()> chooser, QFileDialog* openDialog,
                      QFileDialog* saveDialog);
  ~FileEncodingChooser() override;
  bool executeForOpen(const FileDialogSetup& setup, int codePage, FileDialogAnswer& answer,
                      int& chosenCodePage) override;
  bool executeForSave(const std::u16string& caption, const FileDialogSetup& browse, std::u16string& path,
                      int& codePage, bool& signature) override;
  // The dialog, made on first need.
  FileEncodingDialog* dialog();

 private:
  QWidget* owner_;
  std::function<FileChooser*()> chooser_;
  QFileDialog* openDialog_;
  QFileDialog* saveDialog_;
  QPointer<FileEncodingDialog> dialog_;
};
