// The main window as the document layer's validation and message code sees it: status texts,
// result counts, the messages panel's caption, message boxes and the editor page, noted in a log;
// the active edit view and the Message Window's pane are real views.
#pragma once

#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "app/messagebox.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "tests/support/recordingwindows.h"

namespace orvane::test {

class FakeDocumentWindow : public orvane::test::RecordingDocumentWindowServices {
 public:
  FakeDocumentWindow() {
    messagePane.setEditDocument(&messageDocument);
    setDocumentWindowServices(this);
  }
  ~FakeDocumentWindow() override {
    setDocumentWindowServices(nullptr);
    messagePane.setEditDocument(nullptr);
    view.setEditDocument(nullptr);
  }
  int setStatusBarText(const char16_t* text, int flags) override {
    log.push_back("status " + std::to_string(flags) + " " + QString::fromStdU16String(text).toStdString());
    return 0;
  }
  void showResultCounts() override { log.push_back("counts"); }
  void setMessagesPanelCaption(const char16_t* text) override {
    log.push_back("panel " + QString::fromStdU16String(text).toStdString());
  }
  void showEditorPage() override { log.push_back("editor page"); }
  void showUnavailableMessage(int flags) override { log.push_back("unavailable " + std::to_string(flags)); }
  int showMessage(const char16_t* text, const char16_t* caption, int flags, const char16_t* instruction,
                  MessageBoxRequest* request) override {
    std::string line = "box " + std::to_string(flags) + " " + QString::fromStdU16String(caption).toStdString();
    if (instruction) line += " [" + QString::fromStdU16String(instruction).toStdString() + "]";
    line += " | " + QString::fromStdU16String(text).toStdString();
    if (request && request->footerText)
      line += " | " + QString::fromStdU16String(request->footerText->toU16String()).toStdString();
    log.push_back(line);
    return 1;
  }
  EditView* activeEditView() override { return activeView ? &view : nullptr; }
  EditView* resultsMessageEdit() override { return &messagePane; }

  // The Message Window's lines.
  std::vector<std::u16string> messageWindowLines() const {
    std::vector<std::u16string> out;
    if (messagePane.editDocument()) out = messagePane.editDocument()->lines();
    return out;
  }

  std::vector<std::string> log;
  bool activeView = true;
  EditDocument messageDocument;
  EditView messagePane;
  EditView view;
};

}  // namespace orvane::test
