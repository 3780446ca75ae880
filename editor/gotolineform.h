// The go-to-line dialog as the Go to Line/Char command uses it: a label in, the line and character
// texts and OK out. The form here is a plain one (two edits that take digits as typed); the tests
// script it.
#pragma once

#include <QString>

#include <memory>
#include <string>

class QWidget;

class TGoToLineForm {
 public:
  virtual ~TGoToLineForm() = default;
  // Shows the dialog modally with the label's caption; true for OK, with the two texts as entered
  // (pasted text may hold anything).
  virtual bool ask(QWidget* owner, const QString& label, std::u16string* lineText, std::u16string* charText) = 0;
};

std::unique_ptr<TGoToLineForm> makeGoToLineForm();
