// The go-to-line dialog of the Go to Line/Char command: a line number and a character position,
// each in a box that takes digits only (typed or pasted). The command sets the label's line range
// and reads, checks and applies the numbers; it asks through GoToLineAsker, which tests script.
#pragma once

#include <QDialog>
#include <QString>

#include <memory>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

class GoToLineDialog : public QDialog {
 public:
  explicit GoToLineDialog(QWidget* owner);

  QLabel* GoToLineLabel = nullptr;  // "Go to &line (1-1000):" until the caller sets its range
  QLineEdit* GoToLineEdit = nullptr;
  QLabel* GoToCharLabel = nullptr;
  QLineEdit* GoToCharEdit = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
};

// How the command asks for the two numbers.
class GoToLineAsker {
 public:
  virtual ~GoToLineAsker() = default;
  // Shows a new dialog owned by owner, modally, with the line label's caption; true for OK, with
  // the two boxes' texts (empty: not given).
  virtual bool ask(QWidget* owner, const QString& label, std::u16string* lineText, std::u16string* charText) = 0;
};

// The asker over a new GoToLineDialog for every use.
std::unique_ptr<GoToLineAsker> makeGoToLineDialog();
