// ListEditorDialog: the dialog that edits a one-line list (entries joined by one separator) as a
// multi-line text, one entry a line, either as plain entries or as the name=value pairs of a
// URL-encoded POST body, shown decoded with backslash escapes; and the two ways callers hand it a
// text (editList for a POST body, editControlList for a line edit's list).
#pragma once

#include <QDialog>

#include <cstdint>

#include "core/stringarraystorew.h"
#include "core/strstorew.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class ListEditorDialog : public QDialog {
  Q_OBJECT

 public:
  // List modes.
  static constexpr uint32_t kPlainList = 0;
  static constexpr uint32_t kNameValueList = 1;

  explicit ListEditorDialog(QWidget* owner);
  ~ListEditorDialog() override;

  char16_t separator = u';';
  StringArrayStoreW workList;
  StrStoreW listText{0, size_t(0)};  // the list the next showing puts into the memo
  uint32_t listMode = kPlainList;
  StrStoreW captionText{0, size_t(0)};  // empty: the mode's own caption

  QPlainTextEdit* listEdit = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QPushButton* HelpBtn = nullptr;
  QPushButton* ClearButton = nullptr;

  // No caption of the caller's, a plain list with ';'.
  void resetOptions();
  // Mode 1 is a name=value list joined by '&'; mode 0 a plain list joined by ';'.
  void setMode(uint32_t mode);
  // out := the memo's lines, trimmed, encoded in a name=value list, empty ones dropped, joined.
  void getListText(StrStoreW& out);
  // The caption, and the memo filled from listText, one entry a line.
  void onShown();
  void HelpBtnClick();
  void ClearButtonClick();

 protected:
  void showEvent(QShowEvent* event) override;
};

// Edits the POST body in text as a name=value list ("(none)" stands for none); the dialog is made
// in dialog (owned by owner) when there is none yet. True when OK changed the text.
bool editList(QWidget* owner, ListEditorDialog*& dialog, StrStoreW& text);
// Edits control's text as a list joined by separator, in the dialog's current mode (a plain list
// for a dialog made here), and writes a changed result back. A null control does nothing.
void editControlList(QWidget* owner, ListEditorDialog*& dialog, QLineEdit* control, char16_t separator);

// Puts the list editor behind the Open From the Web dialog's POST data Edit button.
void installListEditor();
