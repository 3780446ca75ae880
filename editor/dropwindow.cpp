#include "editor/dropwindow.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <memory>
#include <optional>

#include "app/cursorguard.h"
#include "app/dropcopy.h"
#include "app/editorapplication.h"
#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/enginedialogs.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "document/texttools.h"
#include "document/validationjob.h"
#include "editor/defaulttooldialog.h"
#include "editor/dragdrop/dragdropcommands.h"
#include "editor/mainenginecalls.h"
#include "editor/mainwindow.h"
#include "editor/statusbar/statustext.h"
#include "editor/tools/toolcommands.h"

namespace {

constexpr int kPictureSize = 48;

uint32_t dropActionBits() {
  const EditorOptionsRecord* options = appEditorOptions();
  return options ? options->Flags40 & (EditorOptionsRecord::kValidateDroppedFiles | EditorOptionsRecord::kToolOnDroppedFiles)
                 : 0;
}

ToolSettings* liveToolSettings() { return editorApplication ? editorApplication->toolSettings : nullptr; }

// The program's icon; a drawn one while the application has none.
QPixmap programPicture() {
  const QIcon icon = QApplication::windowIcon();
  if (!icon.isNull() && !icon.availableSizes().isEmpty()) return icon.pixmap(kPictureSize, kPictureSize);
  QPixmap pixmap(kPictureSize, kPictureSize);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath frame;
  frame.addRoundedRect(QRectF(1.5, 1.5, kPictureSize - 3, kPictureSize - 3), 9, 9);
  painter.fillPath(frame, QColor(28, 94, 168));
  painter.setPen(QPen(QColor(12, 52, 100), 1.5));
  painter.drawPath(frame);
  // A page with a tick: documents dropped here are checked.
  const QRectF page(12, 7, 22, 29);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  painter.drawRect(page);
  painter.setPen(QPen(QColor(150, 170, 200), 1.5));
  for (int line = 0; line < 4; ++line) painter.drawLine(QPointF(16, 13 + line * 5), QPointF(30, 13 + line * 5));
  painter.setPen(QPen(QColor(20, 160, 60), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawPolyline(QPolygonF({QPointF(22, 32), QPointF(28, 38), QPointF(40, 24)}));
  return pixmap;
}

QIcon menuImage(const char* theme, QStyle::StandardPixmap standard) {
  return QIcon::fromTheme(QString::fromLatin1(theme), QApplication::style()->standardIcon(standard));
}

// Waits while painting and timers go on; user input waits until the end, as it would during the
// pause of a busy program.
void waitExcludingInput(int milliseconds) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// Validates a dropped file, a large one on a worker thread while the windows answer (a nested
// event loop that takes input too, so that menus open meanwhile); returns once the result is in,
// with validateDocument's code.
int validateDroppedFile(Document* document, int configuration, int flags) {
  auto answer = std::make_shared<std::optional<int>>();
  QEventLoop loop;
  const int code = validateDocument(document, configuration, flags | validate_flags::kInBackground,
                                    [answer, waiting = QPointer<QEventLoop>(&loop)](int arrived) {
                                      *answer = arrived;
                                      if (waiting) waiting->quit();
                                    });
  if (code != kValidationStarted) return code;
  if (!answer->has_value()) loop.exec();
  return **answer;
}

// Puts the main window's title and status text back when a drop's processing ends.
class MainTitleGuard {
 public:
  explicit MainTitleGuard(MainWindow* window)
      : window_(window), title_(window->windowTitle()), status_(window->StatusTextStatusBarLabel->text()) {}
  ~MainTitleGuard() {
    if (!window_) return;
    window_->setWindowTitle(title_);
    window_->statusText().setLabelText(status_.toStdU16String().c_str());
  }
  MainTitleGuard(const MainTitleGuard&) = delete;
  MainTitleGuard& operator=(const MainTitleGuard&) = delete;

 private:
  QPointer<MainWindow> window_;
  QString title_;
  QString status_;
};

}  // namespace

DroppedFileSteps standardDroppedFileSteps() {
  DroppedFileSteps steps;
  steps.runTool = runTextTool;
  steps.validate = validateDroppedFile;
  steps.wait = waitExcludingInput;
  return steps;
}

QStringList localPathsOfDrop(const QList<QUrl>& urls) {
  QStringList paths;
  for (const QUrl& url : urls)
    if (url.isLocalFile()) paths.append(url.toLocalFile());
  return paths;
}

namespace {

// Destroys the drag-and-drop window with the main window that owns it.
class OwnedWindow : public QObject {
 public:
  OwnedWindow(QObject* owner, QWidget* window) : QObject(owner), window_(window) {}
  ~OwnedWindow() override { delete window_.data(); }

 private:
  QPointer<QWidget> window_;
};

}  // namespace

// A window of its own, not a child of the main window: a tool window's keys would otherwise also
// count in its parent and the parent's in it, which makes the keys they share ambiguous in both.
DropWindow::DropWindow(MainWindow* owner)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      steps(standardDroppedFileSteps()),
      main_(owner) {
  new OwnedWindow(owner, this);
  setObjectName(QStringLiteral("DragDropForm"));
  setWindowTitle(tr("Orvane Drag and Drop Window"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAcceptDrops(true);
  setToolTip(tr("Drag and Drop Window"));

  OrvaneIconImage = new QLabel(this);
  OrvaneIconImage->setObjectName(QStringLiteral("OrvaneIconImage"));
  OrvaneIconImage->setPixmap(programPicture());
  OrvaneIconImage->setAlignment(Qt::AlignCenter);
  // The window takes the picture's mouse events: moving, the pop-up menu and the double click.
  OrvaneIconImage->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(OrvaneIconImage);
  // The window is exactly the picture.
  setFixedSize(OrvaneIconImage->pixmap().deviceIndependentSize().toSize());

  buildPopupMenu();
}

void DropWindow::buildPopupMenu() {
  DragDropMenu16ImageList = new ImageList("DragDropMenu16ImageList", QSize(16, 16), this);
  DragDropMenu16ImageList->images = {
      menuImage("tools-wizard", QStyle::SP_FileDialogListView), menuImage("view-refresh", QStyle::SP_BrowserReload),
      menuImage("configure", QStyle::SP_FileDialogDetailedView), menuImage("window-close", QStyle::SP_TitleBarCloseButton)};

  DragDropPopupMenu = new QMenu(this);
  DragDropPopupMenu->setObjectName(QStringLiteral("DragDropPopupMenu"));
  const auto item = [this](const char* name, const QString& caption, QKeySequence key, int image,
                           void (DropWindow::*handler)()) {
    auto* action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty()) action->setShortcut(key);
    if (image >= 0) action->setIcon(DragDropMenu16ImageList->images.value(image));
    connect(action, &QAction::triggered, this, handler);
    DragDropPopupMenu->addAction(action);
    // The window's own keys: active while it is the active window.
    addAction(action);
    return action;
  };
  const auto separator = [this](const char* name) { DragDropPopupMenu->addSeparator()->setObjectName(QString::fromLatin1(name)); };

  RevalidateLastDocumentPopup = item("RevalidateLastDocumentPopup", tr("&Revalidate Last Document"), Qt::Key_F12, 1,
                                     &DropWindow::RevalidateLastDocumentPopupClick);
  DragDropPopupMenu->setDefaultAction(RevalidateLastDocumentPopup);
  separator("N4");
  HideDragDropWindowPopup =
      item("HideDragDropWindowPopup", tr("&Hide Window"), {}, 3, &DropWindow::HideDragDropWindowPopupClick);
  separator("N1");
  DragDropUseToolPopup = item("DragDropUseToolPopup", tr("Use Selected &Tool on Dropped Files"),
                              QKeySequence(Qt::CTRL | Qt::Key_F1), -1, &DropWindow::DragDropUseToolPopupClick);
  DragDropUseToolPopup->setCheckable(true);
  DragDropUseZarerizuzPopup =
      item("DragDropUseZarerizuzPopup", tr("Use &Zarerizuz on Dropped Files"), QKeySequence(Qt::CTRL | Qt::Key_F2), -1,
           &DropWindow::DragDropUseZarerizuzPopupClick);
  DragDropUseZarerizuzPopup->setCheckable(true);
  separator("N2");
  DragDropOptionsPopup = item("DragDropOptionsPopup", tr("&Drag and Drop Options..."),
                              QKeySequence(Qt::CTRL | Qt::Key_F3), 2, &DropWindow::DragDropOptionsPopupClick);
  DragDropZarerizuzEngineOptions =
      item("DragDropZarerizuzEngineOptions", tr("Zarerizuz &Engine Options..."), QKeySequence(Qt::CTRL | Qt::Key_F4),
           -1, &DropWindow::DragDropZarerizuzEngineOptionsClick);
  DragDropHTMLConfigurationEditor =
      item("DragDropHTMLConfigurationEditor", tr("C&onfiguration Editor..."), QKeySequence(Qt::CTRL | Qt::Key_F5), -1,
           &DropWindow::DragDropHTMLConfigurationEditorClick);
  separator("DragDropBatchWizardSep");
  DragDropBatchWizard =
      item("DragDropBatchWizard", tr("&Batch Wizard"), Qt::Key_F2, 0, &DropWindow::DragDropBatchWizardClick);
  connect(DragDropPopupMenu, &QMenu::aboutToShow, this, &DropWindow::DragPopupMenuPopup);
  // The Batch Wizard item is available exactly when the main window's is, with its reason.
  if (QAction* wizard = main_->findChild<QAction*>(QStringLiteral("ToolsBatchWizard"))) {
    const auto follow = [this, wizard] {
      DragDropBatchWizard->setEnabled(wizard->isEnabled());
      DragDropBatchWizard->setToolTip(wizard->toolTip());
      DragDropBatchWizard->setStatusTip(wizard->statusTip());
    };
    follow();
    connect(wizard, &QAction::changed, this, follow);
  }
}

// ---- The pop-up menu ----

void DropWindow::DragPopupMenuPopup() {
  const uint32_t bits = dropActionBits();
  DragDropUseZarerizuzPopup->setChecked(bits & EditorOptionsRecord::kValidateDroppedFiles);
  DragDropUseToolPopup->setChecked(bits & EditorOptionsRecord::kToolOnDroppedFiles);
  const ToolSettings* tools = liveToolSettings();
  RevalidateLastDocumentPopup->setEnabled(tools && !tools->LastValidateToolFile.isEmpty());
}

void DropWindow::RevalidateLastDocumentPopupClick() { revalidateLastDocument(); }

void DropWindow::HideDragDropWindowPopupClick() { main_->dragDropCommands().hideDragDropWindow(); }

void DropWindow::DragDropUseToolPopupClick() { main_->dragDropCommands().toggleToolOnDroppedFiles(); }

void DropWindow::DragDropUseZarerizuzPopupClick() {
  main_->dragDropCommands().toggleValidateDroppedFiles();
}

void DropWindow::DragDropOptionsPopupClick() { showDragDropToolDialog(this, 0x2); }

void DropWindow::DragDropZarerizuzEngineOptionsClick() {
  openZarerizuzEngineOptions(reinterpret_cast<intptr_t>(static_cast<QWidget*>(this)), 4);
}

void DropWindow::DragDropHTMLConfigurationEditorClick() { openConfigurationEditor(this, 4, 0x2); }

void DropWindow::DragDropBatchWizardClick() {
  main_->toolCommands().openBatchWizard(DragDropBatchWizard);
}

// ---- Mouse and drops ----

void DropWindow::contextMenuEvent(QContextMenuEvent* event) {
  DragDropPopupMenu->popup(event->globalPos());
  event->accept();
}

void DropWindow::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
  RevalidateLastDocumentPopupClick();
}

void DropWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  grabOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
  dragging_ = false;
  event->accept();
}

void DropWindow::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
  event->accept();
  if (dragging_) {
    // The window system does not move it: follow the mouse.
    move(event->globalPosition().toPoint() - grabOffset_);
    return;
  }
  // The window system moves the window while the button is held, where it can.
  if (QWindow* window = windowHandle(); window && window->startSystemMove()) return;
  dragging_ = true;
  move(event->globalPosition().toPoint() - grabOffset_);
}

void DropWindow::mouseReleaseEvent(QMouseEvent* event) {
  dragging_ = false;
  QWidget::mouseReleaseEvent(event);
}

void DropWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (!processing_ && event->mimeData()->hasUrls() && !localPathsOfDrop(event->mimeData()->urls()).isEmpty())
    acceptDropAsCopy(event);
  else
    event->ignore();
}

void DropWindow::dragMoveEvent(QDragMoveEvent* event) {
  if (processing_)
    event->ignore();
  else
    acceptDropAsCopy(event);
}

void DropWindow::dropEvent(QDropEvent* event) {
  if (processing_) return event->ignore();
  const QStringList paths = localPathsOfDrop(event->mimeData()->urls());
  if (!acceptDropAsCopy(event)) return;
  // Processed once the drop has ended, so that the program the files came from is not kept
  // waiting through the boxes and the validations; no other drop is taken meanwhile.
  processing_ = true;
  QTimer::singleShot(0, this, [this, paths] {
    processing_ = false;
    handleDroppedFiles(paths);
  });
}

// ---- Processing a drop ----

QString DropWindow::progressText(const QString& path, int index, int count) {
  const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
  return QStringLiteral("[%1<>%2] %3").arg(unsigned(index + 1)).arg(unsigned(count)).arg(name);
}

bool DropWindow::stopAfterFailure(bool tool, const QString& path, bool lastItem) {
  const std::u16string what = tool ? u"use the tool on" : u"validate";
  const std::u16string caption =
      tool ? u"Orvane: Error Using Tool On Dropped File" : u"Orvane: Error Using Zarerizuz On Dropped File";
  std::u16string content = u"An error occurred attempting to " + what + u" the document \"" + path.toStdU16String() + u"\".";
  if (lastItem) {
    showMessageBox(this, content.c_str(), caption.c_str(), mb::kErrorBox,
                   tool ? u"Error using tool." : u"Error validating document.", nullptr);
    return true;
  }
  content += u"\n\nDo you want to continue processing the rest of the dropped files?";
  const int answer =
      showMessageBox(this, content.c_str(), caption.c_str(), mb::kIconError | mb::kYesNo | mb::kSetForeground,
                     u"Continue processing?", nullptr);
  return answer != mb::kIdYes;
}

void DropWindow::handleDroppedFiles(const QStringList& paths) {
  if (processing_) return;
  processing_ = true;
  // The boxes, the dialog, the engine runs and the pauses all run event loops: the window may go
  // meanwhile, with the main window that owns it.
  QPointer<DropWindow> alive(this);
  struct Done {
    QPointer<DropWindow>& form;
    ~Done() {
      if (form) form->processing_ = false;
    }
  } done{alive};

  CursorStateGuard cursor(this, CursorStateGuard::kScreenCursor);
  cursor.showWaitCursor();
  raise();
  activateWindow();
  const int count = int(paths.size());

  if (!(dropActionBits() & (EditorOptionsRecord::kValidateDroppedFiles | EditorOptionsRecord::kToolOnDroppedFiles))) {
    showMessageBox(
        this,
        u"You must first choose whether you want to use the dragged and dropped file(s) with the validator, "
        u"the default tool, or both. You can choose this from the Drag and Drop Menu.",
        u"Orvane: Drag And Drop Action Not Specified", mb::kInformationBox,
        u"Need to specify drag and drop action.", nullptr);
    return;
  }
  if (dropActionBits() & EditorOptionsRecord::kToolOnDroppedFiles) {
    const ToolSettings* tools = liveToolSettings();
    if (tools && (tools->Flags40 & 0x1)) {
      if (showDragDropToolDialog(this, 0x2) == DefaultToolDialog::kCancel || !alive) return;
    }
  }

  QPointer<MainWindow> mainWindow(main_);
  {
    MainTitleGuard title(main_);
    CursorStateGuard mainCursor(main_, CursorStateGuard::kScreenCursor);
    for (int i = 0; i < count; ++i) {
      // The whole path: a name cut short could name another file, which a tool would then rewrite.
      const QString& path = paths.at(i);
      const QString progress = progressText(path, i, count);
      main_->setWindowTitle(progress);
      main_->statusText().setLabelText(progress.toStdU16String().c_str());
      if (RuntimeState* state = appEngineState()) state->toolFileName.setString(path.toStdU16String().c_str());
      const bool last = i == count - 1;

      // The bits are read again for each item: a box in between may have been answered after a change.
      if (dropActionBits() & EditorOptionsRecord::kToolOnDroppedFiles) {
        const ToolSettings* tools = liveToolSettings();
        const int tool = tools ? tools->DefaultDragAndDropTool : -1;
        const int result = steps.runTool(reinterpret_cast<intptr_t>(static_cast<QWidget*>(this)), tool,
                                         text_tool_flags::kFileMode);
        if (!alive || !mainWindow) return;
        if (result < 0 && stopAfterFailure(true, path, last)) break;
        if (!alive || !mainWindow) return;
      }
      if (dropActionBits() & EditorOptionsRecord::kValidateDroppedFiles) {
        const int result = steps.validate(nullptr, 0, validate_flags::kFileMode);
        if (!alive || !mainWindow) return;
        if (result < 0 && stopAfterFailure(false, path, last)) break;
        if (!alive || !mainWindow) return;
        if (!last && engineOptionFlag(kNoPauseFlagSet, 0x1) <= 0) {
          steps.wait(kValidatedItemPauseMs);
          if (!alive || !mainWindow) return;
        }
      }
    }
    // A document that a tool rewrote can be reloaded.
    main_->checkFilesChangedOnDisk(0, nullptr);
  }
}

// ---- The program's installation ----

namespace {

class ProgramDragDropWindows : public DragDropWindows {
 public:
  QWidget* dragDropWindow() override { return window_; }
  QDialog* createDragDropToolDialog(QWidget* owner) override { return new DefaultToolDialog(owner); }
  QWidget* makeWindow(QWidget* owner) {
    auto* main = qobject_cast<MainWindow*>(owner);
    if (!main) return nullptr;
    window_ = new DropWindow(main);
    return window_;
  }

 private:
  QPointer<DropWindow> window_;
};

}  // namespace

void installDragDropWindows() {
  static ProgramDragDropWindows windows;
  setDragDropWindows(&windows);
  DragDropCommands::setDragDropWindowFactory([](QWidget* owner) { return windows.makeWindow(owner); });
}
