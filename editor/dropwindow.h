// The drag-and-drop window: a small frameless picture above the other windows that runs files
// dropped on it through the default text tool, the validator or both, as the two drop-action bits
// of the editor options say; its pop-up menu switches those bits and reaches the default tool
// dialog, the engine's dialogs and a few main-window commands. Also the program's installation of
// the window and of the default tool dialog's factory.
#pragma once

#include <QPoint>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>

class ImageList;
class QAction;
class QLabel;
class QMenu;
class MainWindow;
class Document;

// The work done on one dropped item, and the pause between validated items; the window uses
// runTextTool, validateDocument and a wait that lets painting go on while user input waits.
struct DroppedFileSteps {
  std::function<int(intptr_t owner, int tool, int flags)> runTool;
  std::function<int(Document* document, int configuration, int flags)> validate;
  std::function<void(int milliseconds)> wait;
};
DroppedFileSteps standardDroppedFileSteps();

class DropWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kValidatedItemPauseMs = 1500;
  // Engine configuration flag whose bit 1 leaves out the pause between validated items.
  static constexpr int32_t kNoPauseFlagSet = 1003;

  explicit DropWindow(MainWindow* owner);

  // Processes one drop of items (full paths, in the order given). Not re-entered: a drop while one
  // is processed is refused.
  void handleDroppedFiles(const QStringList& paths);
  // The progress text of item index (0-based) of count: "[2<>5] index.html".
  static QString progressText(const QString& path, int index, int count);

  void DragPopupMenuPopup();
  void RevalidateLastDocumentPopupClick();
  void HideDragDropWindowPopupClick();
  void DragDropUseToolPopupClick();
  void DragDropUseZarerizuzPopupClick();
  void DragDropOptionsPopupClick();
  void DragDropZarerizuzEngineOptionsClick();
  void DragDropHTMLConfigurationEditorClick();
  void DragDropBatchWizardClick();

  bool processingDrop() const { return processing_; }

  DroppedFileSteps steps;
  QLabel* OrvaneIconImage = nullptr;
  QMenu* DragDropPopupMenu = nullptr;
  ImageList* DragDropMenu16ImageList = nullptr;
  QAction* RevalidateLastDocumentPopup = nullptr;
  QAction* HideDragDropWindowPopup = nullptr;
  QAction* DragDropUseToolPopup = nullptr;
  QAction* DragDropUseZarerizuzPopup = nullptr;
  QAction* DragDropOptionsPopup = nullptr;
  QAction* DragDropZarerizuzEngineOptions = nullptr;
  QAction* DragDropHTMLConfigurationEditor = nullptr;
  QAction* DragDropBatchWizard = nullptr;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void buildPopupMenu();
  // Shows the failure box of one step; true when processing ends here.
  bool stopAfterFailure(bool tool, const QString& path, bool lastItem);

  MainWindow* main_;
  bool processing_ = false;
  bool dragging_ = false;
  QPoint grabOffset_;
};

// The local paths of a drop's addresses, in order; other addresses are left out.
QStringList localPathsOfDrop(const QList<QUrl>& urls);

// The program's drag-and-drop windows: the main window's factory of the drag-and-drop window and
// the default tool dialog's factory.
void installDragDropWindows();
