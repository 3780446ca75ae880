// The integrated browser for real (Qt WebEngine under a virtual X server): a fixture page previewed
// through the main window, waited for until it is shown (loaded, its title read back), and
// screenshots of the window after two files were dropped and of the reload question.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <unistd.h>

#include "app/editorsettings.h"
#include "app/messagebox.h"
#include "app/taskdialog.h"
#include "app/waits.h"
#include "document/document.h"
#include "editor/browser/qtwebbrowser.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "tests/editor/scriptedboxes.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/screenshot.h"

namespace orvane::test {
namespace {

// Before the application object exists: the browser's renderer runs without its sandbox when the
// tests run as root (the sandbox refuses root), and without the GPU of the virtual X server.
const bool kBrowserEnvironment = [] {
  if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  return true;
}();

// Answers every box with a fixed button after taking its picture.
class PicturePresenter : public MessageBoxPresenter {
 public:
  std::string name;
  int answer = mb::kIdOk;
  std::filesystem::path shot;
  PicturePresenter() { setMessageBoxPresenter(this); }
  ~PicturePresenter() override { setMessageBoxPresenter(nullptr); }
  int present(QWidget*, const char16_t* content, const char16_t* caption, unsigned type, const char16_t* instruction,
              MessageBoxRequest* request) override {
    MessageBoxModel model = buildMessageBoxModel(content, caption, type, instruction, request);
    TaskDialog dialog(model, nullptr, request);
    if (shot.empty() && !name.empty()) shot = saveScreenshot(&dialog, name);
    return answer;
  }
};

class BrowserSmoke : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(kBrowserEnvironment);
    started = new StartedWindow<MainWindow>;
    started->window->resize(1100, 760);
  }
  static void TearDownTestSuite() {
    BrowserPreview::setWebBrowserFactory({});
    delete started;
    started = nullptr;
  }
  MainWindow* window() { return started->window; }
  static inline StartedWindow<MainWindow>* started = nullptr;
  TempDir dir;
  // Boxes a test does not take itself are answered without being shown.
  ScriptedPresenter quietBoxes;
};

TEST_F(BrowserSmoke, PreviewsAFixturePage) {
  BrowserPreview::setWebBrowserFactory(createQtWebBrowser);
  EditorSettings* settings = appSettings();
  settings->Flags5 &= ~0xC00u;  // no path mapping: the page is shown from its file
  const auto page = dir.path() / "smoke page.html";
  writeFileBytes(page, "<!DOCTYPE html><html><head><title>Orvane Smoke Page</title></head>"
                       "<body><h1>Preview works</h1><p>A fixture page shown by the integrated browser.</p></body></html>");
  window()->show();
  const std::u16string address = page.u16string();
  EXPECT_EQ(window()->updatePreview(address.c_str(), 0x2), 0);
  ASSERT_NE(window()->browserPreview().webBrowser, nullptr);
  QPointer<WebBrowserControl> browser(window()->browserPreview().webBrowser);
  QElapsedTimer clock;
  clock.start();
  while (browser && (browser->isBusy() || browser->title() != QLatin1String("Orvane Smoke Page")) &&
         clock.elapsed() < 300000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  ASSERT_TRUE(browser);
  EXPECT_EQ(browser->title(), QLatin1String("Orvane Smoke Page"));
  EXPECT_EQ(browser->location().toLocalFile().toStdU16String(), address);
  EXPECT_TRUE(browser->isPageComplete());
  EXPECT_TRUE(window()->browserPreview().browserNavigated);
  EXPECT_FALSE(saveScreenshot(window(), "browser-preview").empty());
}

// The preview of an unsaved document shows its text through the document's preview copy.
TEST_F(BrowserSmoke, PreviewsAnUnsavedDocument) {
  EditorSettings* settings = appSettings();
  settings->Flags2V45 |= EditorSettings::kBrowserPreviewMode;
  NewFileTabRequest request;
  request.codePage = -1;
  request.text = u"<!DOCTYPE html><html><head><title>Unsaved Preview</title></head><body><p>Not saved yet.</p></body></html>";
  ASSERT_EQ(window()->windowTabs().addNewFileTab(&request), 0);
  ASSERT_NE(window()->browserPreview().webBrowser, nullptr);
  window()->updatePreview(nullptr, 0x0f);
  QPointer<WebBrowserControl> browser(window()->browserPreview().webBrowser);
  QElapsedTimer clock;
  clock.start();
  while (browser && (browser->isBusy() || browser->title() != QLatin1String("Unsaved Preview")) &&
         clock.elapsed() < 300000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  ASSERT_TRUE(browser);
  EXPECT_EQ(browser->title(), QLatin1String("Unsaved Preview"));
  const std::u16string copy = request.newDocument->previewCopyPath.toU16String();
  EXPECT_FALSE(copy.empty());
  EXPECT_EQ(browser->location().toLocalFile().toStdU16String(), copy);
  settings->Flags2V45 &= ~EditorSettings::kBrowserPreviewMode;
}

TEST_F(BrowserSmoke, TwoFilesDropped) {
  const auto a = dir.path() / "first.html";
  const auto b = dir.path() / "second.html";
  writeFileBytes(a, "<!DOCTYPE html>\n<title>first</title>\n<p>The first dropped file.</p>\n");
  writeFileBytes(b, "<!DOCTYPE html>\n<title>second</title>\n<p>The second dropped file.</p>\n");
  window()->setAcceptDrops(true);  // as the start-up wiring sets it
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(a.string())), QUrl::fromLocalFile(QString::fromStdString(b.string()))});
  QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window(), &enter);
  QDropEvent event(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window(), &event);
  ASSERT_NE(window()->currentDocument(), nullptr);
  EXPECT_EQ(window()->currentDocument()->filePath.toU16String(), b.u16string());
  EXPECT_FALSE(saveScreenshot(window(), "main-window-two-files-dropped").empty());
}

TEST_F(BrowserSmoke, ReloadQuestion) {
  const auto file = dir.path() / "changed.html";
  writeFileBytes(file, "<p>before</p>");
  NewFileTabRequest request;
  request.codePage = -1;
  request.hasFileName = true;
  request.fileName = file.u16string();
  ASSERT_EQ(window()->windowTabs().addNewFileTab(&request), 0);
  writeFileBytes(file, "<p>after the change</p>");
  request.newDocument->lastDiskCheck = 0;
  PicturePresenter boxes;
  boxes.name = "reload-question";
  boxes.answer = mb::kIdFirstCustom + 1;  // "&No"
  window()->checkFilesChangedOnDisk(0x04 | 0x20, nullptr);
  EXPECT_FALSE(boxes.shot.empty());
}

}  // namespace
}  // namespace orvane::test
