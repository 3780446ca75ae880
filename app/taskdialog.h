// Our task dialog: the window that shows one message box as worked out by buildMessageBoxModel,
// with plain text only (with links allowed, <a href="..."> anchors alone become links), icon, main
// instruction, content, expandable details, verification check box, marquee bar, footer, custom
// buttons (push buttons or command links), common buttons and an optional input field. exec()
// answers the pressed button's id; Escape and the close button close the box only while it allows
// cancelling, and then answer the model's escape answer (Cancel).
#pragma once

#include <QDialog>
#include <string>

#include "app/messagebox.h"

class QCheckBox;
class QLabel;
class QPushButton;

class TaskDialog : public QDialog {
 public:
  // request (may be null) receives the verification box's state while the box is open.
  TaskDialog(const MessageBoxModel& model, QWidget* parent, MessageBoxRequest* request);

  bool verificationTicked() const;
  std::u16string inputText() const;
  // The button that answers id, or null.
  QPushButton* buttonFor(int id) const;

  // Labels of a text: plain, or rich text whose only markup is the anchors of the links.
  static QString labelMarkup(const std::u16string& text, bool links);

  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QLabel* addTextLabel(const std::u16string& text, const char* name);

  MessageBoxModel model_;
  MessageBoxRequest* request_;
  QCheckBox* verification_ = nullptr;
  QWidget* input_ = nullptr;
};
