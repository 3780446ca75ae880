// The drag-and-drop window in the started main window with the program's factories: shown from the
// View menu, a file dropped on it validated, its pop-up menu open and the default tool dialog, with
// screenshots of both.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QUrl>

#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/enginedialogs.h"
#include "editor/defaulttooldialog.h"
#include "editor/dropwindow.h"
#include "editor/mainwindow.h"
#include "editor/dragdrop/dragdropcommands.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/screenshot.h"

namespace orvane::test {
namespace {

void settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// The small window with its open pop-up menu, on a plain backdrop as they stand on the screen.
QImage windowWithPopup(QWidget* form, QMenu* menu) {
  const QRect area = form->frameGeometry().united(menu->geometry()).adjusted(-20, -20, 20, 20);
  QImage image(area.size(), QImage::Format_ARGB32);
  image.fill(QColor(210, 214, 220));
  QPainter painter(&image);
  painter.drawPixmap(form->pos() - area.topLeft(), form->grab());
  painter.drawPixmap(menu->pos() - area.topLeft(), menu->grab());
  return image;
}

TEST(DragDropWindowScreenshot, ShownFromTheViewMenuValidatesADropAndOffersItsMenuAndToolDialog) {
  installDragDropWindows();
  {
    StartedWindow<MainWindow> started;
    MainWindow* window = started.window;
    FakeEngine& engine = *started.engine;
    ScriptedPresenter boxes;
    window->move(0, 0);
    window->show();
    settle();

    // View > Drag and Drop > View Drag and Drop Window.
    EditorSettings* settings = appSettings();
    settings->Flags40 &= ~EditorSettings::kDragDropWindow;
    settings->DragDropWindowLeft = 700;
    settings->DragDropWindowTop = 200;
    QAction* view = window->findChild<QAction*>(QStringLiteral("DragDropViewDragDropWindow"));
    ASSERT_NE(view, nullptr);
    view->trigger();
    auto* form = qobject_cast<DropWindow*>(window->dragDropWindow());
    ASSERT_NE(form, nullptr);
    settle();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(dragDropWindows()->dragDropWindow(), form);
    EXPECT_TRUE(view->isChecked() || (settings->Flags40 & EditorSettings::kDragDropWindow));

    // No item and no key twice among the window's commands; the Batch Wizard says what it waits for.
    QSet<QString> names;
    QSet<QKeySequence> keys;
    for (QAction* action : form->DragDropPopupMenu->actions()) {
      if (action->isSeparator()) continue;
      EXPECT_FALSE(names.contains(action->objectName())) << action->objectName().toStdString();
      names.insert(action->objectName());
      if (action->shortcut().isEmpty()) continue;
      EXPECT_FALSE(keys.contains(action->shortcut())) << action->shortcut().toString().toStdString();
      keys.insert(action->shortcut());
    }
    EXPECT_EQ(names.size(), 8);
    QAction* wizard = window->findChild<QAction*>(QStringLiteral("ToolsBatchWizard"));
    ASSERT_NE(wizard, nullptr);
    // The Batch Wizard item follows the main window's: available, with its hint.
    EXPECT_TRUE(form->DragDropBatchWizard->isEnabled());
    EXPECT_EQ(form->DragDropBatchWizard->toolTip(), wizard->toolTip());

    // A file dropped on it is validated by its path.
    for (const char* setter : {"QELSetInteger", "QELSetFlag", "QELSetStringW", "QELFreeHandle"})
      engine.answer(setter, FakeEngine::kAny, 0);
    engine.answer("QELGetNewHandle", 2, 5);
    engine.answer("QELRunJob", FakeEngine::kAny, 9);
    appEditorOptions()->Flags40 = (appEditorOptions()->Flags40 & ~3u) | EditorOptionsRecord::kValidateDroppedFiles;
    const TempDir folder;
    const std::filesystem::path page = folder.path() / "dropped page.html";
    writeFileBytes(page, "<p>dropped</p>");
    engine.clearCalls();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(page.string()))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form, &drop);
    settle();
    EXPECT_EQ(engine.callsOf("QELRunJob").size(), 1u);
    EXPECT_EQ(started.app->toolSettings->LastValidateToolFile.toU16String(), page.u16string());
    EXPECT_TRUE(boxes.boxes.empty());

    // Its pop-up menu, ticks and all.
    form->DragDropPopupMenu->popup(form->mapToGlobal(QPoint(form->width() / 2, form->height() / 2)));
    settle();
    EXPECT_TRUE(form->DragDropUseZarerizuzPopup->isChecked());
    EXPECT_TRUE(form->RevalidateLastDocumentPopup->isEnabled());
    EXPECT_FALSE(saveScreenshotImage(windowWithPopup(form, form->DragDropPopupMenu), "dragdrop-window-popup").empty());
    form->DragDropPopupMenu->hide();

    // Drag and Drop Options... shows the default tool dialog over the window.
    started.app->toolSettings->DefaultDragAndDropTool = 11;
    QWidget* owner = nullptr;
    bool shot = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<DefaultToolDialog*>(dragDropToolDialog());
      ASSERT_NE(dialog, nullptr);
      owner = dialog->parentWidget();
      settle();
      shot = !saveScreenshot(dialog, "dragdrop-default-tool-dialog").empty();
      dialog->ToolSelectButtons->button(6)->click();
      dialog->OKBtn->click();
    });
    form->DragDropOptionsPopup->trigger();
    EXPECT_TRUE(shot);
    EXPECT_EQ(owner, form);
    EXPECT_EQ(started.app->toolSettings->DefaultDragAndDropTool, 12);

    // Hide Window hides it and clears the setting.
    form->HideDragDropWindowPopup->trigger();
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(settings->Flags40 & EditorSettings::kDragDropWindow);
  }
  setDragDropWindows(nullptr);
  DragDropCommands::setDragDropWindowFactory({});
}

}  // namespace
}  // namespace orvane::test
