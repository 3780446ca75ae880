// The program without a main window, as the documents see it: what documentWindowServices answers while no
// window is installed (tools that work on documents alone, and the time before the window exists and
// after it is gone). There is nothing to show a document, its results or a status text in, so those
// requests go nowhere; an edit document handed over for release is freed at once, since no view can
// be showing it; new edit documents still come, owned by nobody; message boxes have no owner.
#include <QIcon>

#include "app/messagebox.h"
#include "app/printeroptions.h"
#include "document/document.h"
#include "document/editdocument.h"

namespace {

class NoDocumentWindow final : public DocumentWindowServices {
 public:
  // MainWindowServices.
  bool mainWindowExists() const override { return false; }
  QWidget* mainWidget() override { return nullptr; }
  int& engineDialogCount() override { return engineDialogCount_; }
  std::unique_ptr<PrinterComponent>& printerSlot() override { return printer_; }
  std::unique_ptr<EditViewPrintTask>& printTaskSlot() override { return printTask_; }
  int setStatusBarText(const char16_t*, int) override { return 0; }
  bool isMainWindowActive() const override { return false; }
  int showMessage(const char16_t* text, const char16_t* caption, int flags, const char16_t* instruction,
                  MessageBoxRequest* request) override {
    return showOwnerlessMessage(text, caption, flags, instruction, request);
  }

  // Views, panes and pages: none.
  QTreeWidget* resultView(ResultView) override { return nullptr; }
  QTreeWidget* openedListView() override { return nullptr; }
  EditView* resultsMessageEdit() override { return nullptr; }
  EditView* documentView(int) override { return nullptr; }
  EditView* activeEditView() override { return nullptr; }
  Document* currentDocument() override { return nullptr; }
  void queueDocumentForFree(EditDocument* document) override { delete document; }
  int updateTabCaption(Document*, QTabBar*, int) override { return -1; }
  bool encodingDescription(int, std::u16string*) override { return false; }
  void removeEditorMarkers(EditDocument*) override {}
  void documentChanged(EditDocument*) override {}
  void documentModifiedChanged(EditDocument* document) override { markDocumentModifiedState(document); }
  MainPage mainPageShown() override { return MainPage::Other; }
  ResultsPage resultsPageShown() override { return ResultsPage::Other; }
  bool resultsPageTabVisible(ResultsPage) override { return false; }
  void stepMessage(QObject*, int) override {}
  EditDocument* createEditDocument(int setupFlags) override { return newEditDocument(nullptr, setupFlags); }
  QWidget* mainWindowWidget() override { return nullptr; }
  QWidget* batchWizardWindow() override { return nullptr; }
  QObject* batchWizardHelpAbout() override { return nullptr; }
  QMenu* popupMenu(PopupMenu) override { return nullptr; }
  EditDocument* scratchPadDocument(int) override { return nullptr; }
  EditDocument* resultsMessageDocument() override { return nullptr; }
  int updateInterface(int) override { return 2; }
  void clearTypingRecord() override {}
  void attachLineAttributes(EditView*, int) override {}
  void EditEnter(EditView*) override {}
  void viewStatusChanged(EditView*) override {}
  bool viewBeforeCommand(EditView*, QKeyEvent*) override { return false; }
  void viewAfterCommand(EditView*, int) override {}
  void TabControlChange(QTabBar*) override {}
  void tabBarMousePressed(QTabBar*, QMouseEvent*) override {}
  void openFromFileList(QTreeView*, const QModelIndex&) override {}
  void ShellTreeChange(QTreeView*) override {}
  void resultsTreeSelectionChanged(QTreeWidget*) override {}
  void resultsTreeClicked(QTreeWidget*) override {}
  void groupedTreeDoubleClicked(QTreeWidget*) override {}
  intptr_t ownerWindow() override { return 0; }
  void showResultCounts() override {}
  void setMessagesPanelCaption(const char16_t*) override {}
  void showEditorPage() override {}
  void showUnavailableMessage(int) override {}
  QLabel* messagesPanel() override { return nullptr; }
  QLabel* linkInfoLabel(LinkInfoLabel) override { return nullptr; }
  EditView* structureView(int) override { return nullptr; }
  QSplitter* structureSplitter() override { return nullptr; }
  QIcon listImage(QTreeWidget*, int) override { return QIcon(); }
  void updateLinkCheckCommands() override {}
  ResultsSheet activeResultsSheet() override { return ResultsSheet::None; }
  void setActiveResultsSheet(ResultsSheet) override {}
  void setResultsTabCaption(ResultsSheet, const char16_t*) override {}
  void setResultsTabImage(ResultsSheet, int) override {}
  bool structurePanelVisible() override { return false; }
  int jumpToSelectedMessage(EditorMessageRecord*, int) override { return 0; }
  void invalidateEditViews(EditDocument*) override {}

 private:
  int engineDialogCount_ = 0;
  std::unique_ptr<PrinterComponent> printer_;
  std::unique_ptr<EditViewPrintTask> printTask_;
};

}  // namespace

DocumentWindowServices* noDocumentWindow() {
  static NoDocumentWindow none;
  return &none;
}
