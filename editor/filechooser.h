// The file dialogs of the open and save commands over QFileDialog, behind one class that tests
// replace with scripted answers, and the seam of the file-encoding dialog.
#pragma once

#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/filedialogs.h"

class QFileDialog;
class QWidget;

// What the user chose.
struct FileDialogAnswer {
  std::vector<std::u16string> files;  // in the dialog's order
  int filterIndex = 1;
};

// Shows the open and save dialogs; a subclass answers from a script in tests.
class FileChooser {
 public:
  virtual ~FileChooser() = default;
  // False when canceled. The dialog's options are restored afterwards.
  virtual bool chooseOpen(QFileDialog* dialog, const FileDialogSetup& setup, FileDialogAnswer& answer);
  virtual bool chooseSave(QFileDialog* dialog, const FileDialogSetup& setup, FileDialogAnswer& answer);
  // A folder: the setup's title, starting in its folder; false when canceled.
  virtual bool chooseFolder(QWidget* owner, const FileDialogSetup& setup, std::u16string& folder);
};

// The file-encoding dialog: a file (or files) and the encoding to read or write them with.
class EncodingChooser {
 public:
  virtual ~EncodingChooser() = default;
  // Asks for the files to open and their code page (-1: detect, as File > Open does). The answer
  // holds the chosen file list, never the edit's placeholder text. False when canceled.
  virtual bool executeForOpen(const FileDialogSetup& setup, int codePage, FileDialogAnswer& answer,
                              int& chosenCodePage) = 0;
  // Asks for the file to save under and its encoding: the dialog is captioned caption, its path
  // edit starts at path, its browse button runs the save dialog as browse describes it. On OK,
  // path holds the edit's text and codePage and signature the chosen encoding. False when
  // canceled (the arguments then keep what they held).
  virtual bool executeForSave(const std::u16string& caption, const FileDialogSetup& browse, std::u16string& path,
                              int& codePage, bool& signature) = 0;
};

// Creates the file-encoding dialog's chooser with its owner window; its browse button runs the
// file chooser that chooser answers at that moment, over openDialog or saveDialog.
std::unique_ptr<EncodingChooser> createEncodingChooser(QWidget* owner, std::function<FileChooser*()> chooser,
                                                       QFileDialog* openDialog, QFileDialog* saveDialog);
