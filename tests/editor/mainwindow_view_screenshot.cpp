// Screenshots of the main window: the Shell 1 pane shown over a small folder, the split view on and
// the Message Window docked at the side of the results window; the line-number bar of a document
// of 222787 lines; the window on a dark palette: its toolbar icons, and its own texts (status text, the
// results hint, the long-line notice) on a dark and a light palette.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QToolBar>
#include <QToolButton>
#include <QDockWidget>
#include <QFileSystemModel>
#include <QLabel>
#include <QStatusBar>
#include <QTabWidget>
#include <QMainWindow>
#include <QTreeView>

#include <chrono>
#include <algorithm>
#include <map>
#include <memory>
#include <utility>

#include <Qsci/qsciscintillabase.h>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "app/splashwindow.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/filebrowser/filebrowsercommands.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "editor/noticebar.h"
#include "tests/app/appfakes.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/fakeengine.h"
#include "tests/support/screenshot.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

TEST(MainWindowViewScreenshot, ShellSplitViewAndMessageWindow) {
  ScopedXdgHome home;
  qtApp();
  FakeEngine engine;
  RecordingPresenter boxes;
  auto app = makeSettingsApplication();
  installDocumentLayer();
  TempDir folder;
  for (const char* name : {"index.html", "about.html", "site.css", "script.js"})
    writeFileBytes(folder.path() / name, "<p>x</p>");
  EditorSettings* settings = appSettings();
  settings->Flags40 |= 0x8000 | EditorSettings::kResultsWindow;
  settings->Flags3 |= EditorSettings::kMessageWindow;
  settings->Flags4 |= EditorSettings::kFirstShellPane;
  settings->SelectedFolder.setString(folder.path().u16string().c_str());
  settings->HorzSplit1Position = 220;
  MainWindow::setEngineLoaderForTesting([](RuntimeState* state, QWidget*) {
    state->engineModule = reinterpret_cast<void*>(uintptr_t(0x1000));
    return 0;
  });
  {
    MainWindow window;
    destroySplashWindow();
    window.resize(1100, 760);
    waitForStartUp(window);
    ASSERT_NE(window.fileBrowserCommands().firstList, nullptr);
    auto* list = qobject_cast<QTreeView*>(window.fileBrowserCommands().firstList);
    auto* model = qobject_cast<QFileSystemModel*>(list->model());
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWindowEventWaitMs);
    while (model->rowCount(list->rootIndex()) < 4 && std::chrono::steady_clock::now() < end)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_GE(model->rowCount(list->rootIndex()), 4) << "gave up waiting for the folder list to read its folder";
    EXPECT_TRUE(window.fileBrowserDock1->isVisible());
    EXPECT_TRUE(window.secondaryTabsContainer->isVisible());
    EXPECT_TRUE(window.messageDock->isVisible());
    EXPECT_EQ(window.ResultsWindow->dockWidgetArea(window.messageDock), Qt::RightDockWidgetArea);
    EXPECT_FALSE(saveScreenshot(&window, "main-window-view-settings").empty());
    app->engineState->engineModule = nullptr;
  }
  MainWindow::setEngineLoaderForTesting({});
}

// A started window of its own, built on the fake engine, its start-up stages run.
class OwnWindow {
 public:
  OwnWindow() {
    qtApp();
    app = makeSettingsApplication();
    installDocumentLayer();
    MainWindow::setEngineLoaderForTesting([](RuntimeState* state, QWidget*) {
      state->engineModule = reinterpret_cast<void*>(uintptr_t(0x1000));
      return 0;
    });
    appSettings()->Flags5 &= ~EditorSettings::kStartupTipsShown;
    appSettings()->TipFlags &= ~EditorSettings::kStartupTips;
    window = std::make_unique<MainWindow>();
    destroySplashWindow();
    window->resize(1000, 700);
    waitForStartUp(*window);
  }
  ~OwnWindow() {
    app->engineState->engineModule = nullptr;
    window.reset();
    MainWindow::setEngineLoaderForTesting({});
  }
  Document* open(const std::u16string& text) {
    NewFileTabRequest request;
    request.text = text.c_str();
    EXPECT_EQ(window->windowTabs().addNewFileTab(&request), 0);
    QCoreApplication::processEvents();
    return request.newDocument;
  }
  ScopedXdgHome home;
  FakeEngine engine;
  RecordingPresenter boxes;
  std::unique_ptr<EditorApplication> app;
  std::unique_ptr<MainWindow> window;
};

TEST(MainWindowViewScreenshot, LineNumbersOfALongDocument) {
  OwnWindow own;
  appSettings()->Flags40 |= EditorSettings::kLineNumbers;
  own.window->applyViewSettings(0);
  std::u16string text;
  for (int i = 1; i < 222787; ++i) text += u"<p>line</p>\n";
  text += u"<p>the last line</p>";
  Document* document = own.open(text);
  ASSERT_NE(document, nullptr);
  EditView* view = own.window->primaryView;
  ASSERT_EQ(view->editDocument(), document->editDocument);
  view->setFocus();
  view->setCursorOffset(int(text.size()));
  view->ensureCursorVisible();
  QCoreApplication::processEvents();
  const std::string six = "222787";
  EXPECT_GE(view->marginWidth(0), int(view->SendScintilla(QsciScintillaBase::SCI_TEXTWIDTH,
                                                          QsciScintillaBase::STYLE_LINENUMBER, six.c_str())));
  EXPECT_FALSE(saveScreenshot(own.window.get(), "main-window-line-numbers-222787").empty());
}

// The lightness of the icon's drawn pixels, on average (0 dark to 255 light).
int iconLightness(const QIcon& icon) {
  const QImage image = icon.pixmap(22, 22).toImage().convertToFormat(QImage::Format_ARGB32);
  long sum = 0, count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor color = image.pixelColor(x, y);
      if (color.alpha() < 128) continue;
      sum += color.lightness();
      ++count;
    }
  return count ? int(sum / count) : -1;
}

TEST(MainWindowViewScreenshot, DarkPaletteToolbarIconsReadable) {
  qtApp();
  const QPalette before = QApplication::palette();
  const QString styleBefore = QApplication::style()->name();
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(45, 45, 48));
  dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
  dark.setColor(QPalette::Base, QColor(30, 30, 30));
  dark.setColor(QPalette::AlternateBase, QColor(50, 50, 50));
  dark.setColor(QPalette::Text, QColor(230, 230, 230));
  dark.setColor(QPalette::Button, QColor(53, 53, 56));
  dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
  dark.setColor(QPalette::PlaceholderText, QColor(160, 160, 160));
  dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
  dark.setColor(QPalette::HighlightedText, Qt::white);
  QApplication::setPalette(dark);
  {
    OwnWindow own;
    own.window->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(QIcon::themeName(), QStringLiteral("breeze-dark"));
    // Every themed toolbar button's glyph is lighter than the toolbar it stands on.
    const int toolbar = own.window->mainToolbar->palette().color(QPalette::Window).lightness();
    int checked = 0;
    for (QToolBar* bar : {own.window->mainToolbar, own.window->editorToolbar}) {
      for (QAction* action : bar->actions()) {
        if (action->icon().isNull() || !bar->widgetForAction(action)) continue;
        const int glyph = iconLightness(action->icon());
        if (glyph < 0) continue;
        ++checked;
        EXPECT_GT(glyph, toolbar + 60) << action->objectName().toStdString();
      }
    }
    EXPECT_GT(checked, 5);
    EXPECT_FALSE(saveScreenshot(own.window.get(), "main-window-dark-palette").empty());
    // Back to a light palette: the light icons return.
    QApplication::setPalette(before);
    QCoreApplication::processEvents();
    EXPECT_NE(QIcon::themeName(), QStringLiteral("breeze-dark"));
  }
  QApplication::setStyle(styleBefore);
  QApplication::setPalette(before);
}

// The contrast of what a widget draws: its most frequent colour (the background) against the
// drawn colour that stands out most from it (where the text is drawn whole, the text's colour).
double drawnContrast(QWidget* widget) {
  const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
  std::map<QRgb, int> counts;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y)];
  if (counts.empty()) return 0;
  const QRgb background =
      std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
  double best = 1;
  for (const auto& [colour, count] : counts) best = std::max(best, contrastRatio(QColor(colour), QColor(background)));
  return best;
}

// On a dark palette (one whose shades are set too, and one that sets only the main roles) and on a
// light one the window's own texts read: the status text in
// its emphasised navy ("Thanks for updating!"), the results page's hint where a document has no
// results yet, and the long-line notice above the text.
TEST(MainWindowViewScreenshot, WindowTextsReadOnDarkAndLightPalettes) {
  qtApp();
  const QPalette before = QApplication::palette();
  const QString styleBefore = QApplication::style()->name();
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  // A dark palette whose shades (light, mid, dark) are made from its button colour, as a desktop's are.
  QPalette dark(QColor(53, 53, 56), QColor(45, 45, 48));
  dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
  dark.setColor(QPalette::Base, QColor(30, 30, 30));
  dark.setColor(QPalette::AlternateBase, QColor(50, 50, 50));
  dark.setColor(QPalette::Text, QColor(230, 230, 230));
  dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
  dark.setColor(QPalette::BrightText, Qt::white);
  dark.setColor(QPalette::PlaceholderText, QColor(160, 160, 160));
  dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
  dark.setColor(QPalette::HighlightedText, Qt::white);
  dark.setColor(QPalette::ToolTipBase, QColor(60, 60, 64));
  dark.setColor(QPalette::ToolTipText, QColor(230, 230, 230));
  // A dark palette that sets only the main roles: its shades stay those of a light palette.
  QPalette partlyDark;
  for (QPalette::ColorRole role : {QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::AlternateBase,
                                   QPalette::Text, QPalette::Button, QPalette::ButtonText, QPalette::Highlight,
                                   QPalette::HighlightedText})
    partlyDark.setColor(role, dark.color(role));
  const QPalette light = QApplication::style()->standardPalette();
  for (const auto& [palette, name] : {std::pair{dark, "main-window-dark-palette-texts"},
                                      std::pair{partlyDark, "main-window-partly-dark-palette-texts"},
                                      std::pair{light, "main-window-light-palette-texts"}}) {
    SCOPED_TRACE(name);
    QApplication::setPalette(palette);
    OwnWindow own;
    appSettings()->Flags40 |= EditorSettings::kResultsWindow;
    appSettings()->EditorMaxLineLengthToParse = 2000;
    own.window->applyViewSettings(0);
    own.window->show();
    Document* document = own.open(u"<p>a page not validated yet</p>\n<p>" + std::u16string(3000, u'x') + u"</p>\n");
    ASSERT_NE(document, nullptr);
    own.window->ResultsPageControl->setCurrentWidget(own.window->MessagesSheet);
    own.window->refreshResultsForDocument(document, 0x27, 0);
    own.window->primaryView->setFocus();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWindowEventWaitMs);
    while (!own.window->LongLineNoticeBar->isVisible() && std::chrono::steady_clock::now() < end)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(own.window->LongLineNoticeBar->isVisible()) << "gave up waiting for the long-line notice to show";
    own.window->setStatusBarText(u"Thanks for updating!", 8);
    QCoreApplication::processEvents();
    ASSERT_TRUE(own.window->MessagesPanel->isVisible());
    EXPECT_TRUE(own.window->MessagesPanel->text().startsWith(QStringLiteral("You must first validate")))
        << own.window->MessagesPanel->text().toStdString();
    EXPECT_EQ(own.window->StatusTextStatusBarLabel->text(), QStringLiteral("Thanks for updating!"));
    for (QWidget* text : std::initializer_list<QWidget*>{own.window->StatusTextStatusBarLabel, own.window->MessagesPanel,
                                                         own.window->LongLineNoticeBar->TextLabel})
      EXPECT_GE(drawnContrast(text), 4.5) << text->objectName().toStdString();
    EXPECT_FALSE(saveScreenshot(own.window.get(), name).empty());
  }
  QApplication::setStyle(styleBefore);
  QApplication::setPalette(before);
}

}  // namespace
}  // namespace orvane::test
