// The Drag and Drop Default Tool Select dialog: which of the eight text tools processes dropped files
// and whether the dialog is asked again on every drop that uses the tool. It works on a private
// copy of the tool settings and writes the copy back only on OK.
#pragma once

#include <QDialog>

#include <cstdint>

#include "core/strstorew.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QPushButton;

class DefaultToolDialog : public QDialog {
  Q_OBJECT

 public:
  // Modal results.
  static constexpr int kOk = 1;
  static constexpr int kCancel = 2;
  static constexpr int kItemCount = 8;
  // The text tool code of a radio item, -1 outside 0 to 7; the item of a tool code, -1 for none.
  static int toolCodeOfItem(int item);
  static int itemOfToolCode(int code);

  // owner null: the window the engine state names for the next dialog, if any.
  explicit DefaultToolDialog(QWidget* owner);

  void onShown();
  void ShowDragDropToolDialogCheckBoxClick();
  void OKBtnClick();
  void HelpBtnClick();

  QGroupBox* ToolSelectRadioGroup = nullptr;
  QButtonGroup* ToolSelectButtons = nullptr;  // ids are the item numbers
  QGroupBox* DragDropToolOptionsGroupBox = nullptr;
  QCheckBox* ShowDragDropToolDialogCheckBox = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QPushButton* HelpBtn = nullptr;

  // The private copy of the tool settings.
  int32_t toolCode = 1;
  uint32_t toolFlags = 0x3FFF0001;
  StrStoreW lastToolFile{0, size_t(0)};
  StrStoreW lastValidateToolFile{0, size_t(0)};

  // Closing the dialog is Cancel.
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
};
