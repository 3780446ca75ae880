// The integrated browser where Qt WebEngine cannot start: the reasons found before anything of it
// is made, and, in a process of the root user (whose browser sandbox Chromium refuses by ending
// the process), the real main window refusing the panel with a box while a modified document stays
// open and modified.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPainter>

#include <unistd.h>

#include "app/editorsettings.h"
#include "app/messagebox.h"
#include "app/taskdialog.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "editor/browser/qtwebbrowser.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "tests/editor/scriptedboxes.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/screenshot.h"

namespace orvane::test {
namespace {

TEST(WebEngineStartProblem, FoundBeforeTheBrowserIsMade) {
  const QString helper = QStringLiteral("/bin/sh");  // any program that can run
  struct Case {
    const char* what;
    unsigned euid;
    QByteArray disableSandbox, flags;
    QString helper;
    const char* reasonStart;  // empty: the browser may start
  };
  const Case cases[] = {
      {"an ordinary user", 1000, "", "", helper, ""},
      {"root", 0, "", "--disable-gpu", helper, "Orvane is running as the root user"},
      {"root, sandbox switched off", 0, "1", "", helper, ""},
      {"root, sandbox variable 0", 0, "0", "", helper, "Orvane is running as the root user"},
      {"root, --no-sandbox among the flags", 0, "", "--disable-gpu --no-sandbox", helper, ""},
      {"root, a flag that only starts with it", 0, "", "--no-sandboxing", helper, "Orvane is running as the root user"},
      {"no helper program", 1000, "", "", QStringLiteral("/nonexistent/QtWebEngineProcess"),
       "The browser's helper program"},
  };
  for (const Case& c : cases) {
    const QString reason = webEngineStartProblem(c.euid, c.disableSandbox, c.flags, c.helper);
    if (!*c.reasonStart)
      EXPECT_TRUE(reason.isEmpty()) << c.what << ": " << reason.toStdString();
    else
      EXPECT_TRUE(reason.startsWith(QString::fromUtf8(c.reasonStart))) << c.what << ": " << reason.toStdString();
  }
}

// Takes the picture of the box drawn over the main window, and answers it.
class RefusalPresenter : public MessageBoxPresenter {
 public:
  QWidget* window = nullptr;
  std::vector<std::u16string> captions, footers;
  RefusalPresenter() { setMessageBoxPresenter(this); }
  ~RefusalPresenter() override {
    if (messageBoxPresenter() == this) setMessageBoxPresenter(nullptr);
  }
  int present(QWidget*, const char16_t* content, const char16_t* caption, unsigned type, const char16_t* instruction,
              MessageBoxRequest* request) override {
    captions.push_back(caption ? caption : u"");
    footers.push_back(request && request->footerText ? request->footerText->toU16String() : u"");
    MessageBoxModel model = buildMessageBoxModel(content, caption, type, instruction, request);
    TaskDialog box(model, nullptr, request);
    box.adjustSize();
    QImage picture = window->grab().toImage();
    {
      QPainter painter(&picture);
      const QImage boxPicture = box.grab().toImage();
      painter.drawImage(QPoint(std::max(0, (picture.width() - boxPicture.width()) / 2),
                               std::max(0, (picture.height() - boxPicture.height()) / 3)),
                        boxPicture);
    }
    saveScreenshotImage(picture, "browser_refused_as_root_document_kept");
    return mb::kIdOk;
  }
};

TEST(BrowserAsRoot, ThePanelIsRefusedAndTheModifiedDocumentStays) {
  if (::geteuid() != 0) GTEST_SKIP() << "the refusal is for the root user";
  if (!qgetenv("QTWEBENGINE_DISABLE_SANDBOX").isEmpty()) GTEST_SKIP() << "the sandbox was switched off";
  // Boxes other than the refusal (this test process has no colour schemes) are answered unseen,
  // up to the window's end.
  ScriptedPresenter quietBoxes;
  StartedWindow<MainWindow> started;
  setMessageBoxPresenter(&quietBoxes);
  MainWindow* window = started.window;
  window->resize(1100, 700);
  window->show();
  BrowserPreview::setWebBrowserFactory(createQtWebBrowser);
  TempDir dir;
  const auto path = dir.path() / "notes.html";
  writeFileBytes(path, "<p>saved text</p>\n");
  NewFileTabRequest open;
  open.codePage = -1;
  open.hasFileName = true;
  open.fileName = path.u16string();
  open.flags = 0x40;
  ASSERT_EQ(window->windowTabs().addNewFileTab(&open), 0);
  Document* document = open.newDocument;
  ASSERT_NE(document, nullptr);
  document->editDocument->setText(u"<p>saved text</p>\n<p>typed, not saved yet</p>\n");
  ASSERT_TRUE(document->editDocument->modified());
  QCoreApplication::processEvents();

  RefusalPresenter boxes;
  boxes.window = window;
  QAction* item = window->findChild<QAction*>(QStringLiteral("ViewWebBrowser"));
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(item->isEnabled());
  // Had the browser been made, Chromium would have ended this process here.
  item->trigger();
  QCoreApplication::processEvents();
  setMessageBoxPresenter(&quietBoxes);

  ASSERT_EQ(boxes.captions.size(), 1u);
  EXPECT_EQ(boxes.captions[0], u"Orvane: Can't Create Web Browser Object");
  EXPECT_EQ(boxes.footers[0].rfind(u"Orvane is running as the root user", 0), 0u);
  EXPECT_EQ(window->browserPreview().webBrowser, nullptr);
  EXPECT_FALSE(item->isChecked());
  EXPECT_FALSE(appSettings()->Flags40 & 0x100000u);
  EXPECT_EQ(window->currentDocument(), document);
  EXPECT_TRUE(document->editDocument->modified());
  EXPECT_NE(QString::fromStdU16String(document->editDocument->text()).indexOf(QStringLiteral("typed, not saved yet")),
            -1);
  saveScreenshot(window, "browser_refused_as_root_window_after");
  BrowserPreview::setWebBrowserFactory({});
  document->editDocument->setModified(false);
}

}  // namespace
}  // namespace orvane::test
