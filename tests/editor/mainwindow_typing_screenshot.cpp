// The started main window under the virtual X server, typed into: a UTF-8 file without a charset
// declaration opened, shown as UTF-8 and saved as UTF-8 after typing; and live spelling still
// underlining a word typed after several tab changes. Each ends in a screenshot.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTest>

#include <filesystem>
#include <string>

#include "app/editorsettings.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/mainwindow.h"
#include "editor/spellcheckcomponent.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/screenshot.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

void startUp(MainWindow* window) {
  window->resize(900, 560);
  ASSERT_TRUE(waitForStartUp(*window, StartShow::Activated));
}

TEST(TypingScreenshot, Utf8WithoutDeclarationOpensAndSavesAsUtf8) {
  TempDir dir;
  StartedWindow<MainWindow> started;
  MainWindow* window = started.window;
  startUp(window);
  const fs::path path = dir.path() / "cafe.txt";
  const std::string bytes = "caf\xC3\xA9 \xE2\x80\x94 \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\n";
  Document* document = openFileInNewTab(*window, path, bytes);
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->editDocument->lineText(0), u"café — 日本語");
  EditView* view = window->activeEditView();
  ASSERT_NE(view, nullptr);
  view->setFocus();
  view->SendScintilla(QsciScintillaBase::SCI_LINEEND);
  // A key that types a letter outside ASCII, as the keyboard delivers it.
  QTest::keyClicks(view, QStringLiteral(" na"));
  QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf16(u"ï"));
  QApplication::sendEvent(view, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf16(u"ï"));
  QApplication::sendEvent(view, &release);
  QTest::keyClicks(view, QStringLiteral("ve"));
  window->FileSaveClick(window->FileSave);
  EXPECT_EQ(readFileBytes(path), "caf\xC3\xA9 \xE2\x80\x94 \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E na\xC3\xAFve\n");
  QApplication::processEvents();
  EXPECT_FALSE(saveScreenshot(window, "utf8-opened-typed-saved").empty());
  window->CloseALLFiles(0x2 | 0x8);
}

TEST(TypingScreenshot, LiveSpellingAfterTabChanges) {
  StartedWindow<MainWindow> started;
  MainWindow* window = started.window;
  startUp(window);
  appSettings()->Flags3 |= EditorSettings::kLiveSpellCheck;
  window->updateInterface(0x1000000);
  window->registerLiveSpelling();
  ASSERT_NE(window->AddictSpell, nullptr);
  for (const char16_t* text : {u"<p>The first page.</p>", u"<p>The second page.</p>"}) {
    NewFileTabRequest request;
    request.codePage = -1;
    request.text = text;
    ASSERT_EQ(window->AddNewFileTab(&request), 0);
  }
  EditView* view = window->primaryView;
  for (int i = 0; i < 5; ++i) {
    view->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    QTest::keyClick(window->MainPageControl, Qt::Key_Tab, Qt::ControlModifier);
  }
  EXPECT_TRUE(window->AddictSpell->liveSpelling());
  view->setFocus();
  view->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
  const long at = view->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS) + 1;
  QTest::keyClick(view, Qt::Key_Return);
  QTest::keyClicks(view, QStringLiteral("Thiss is a tset "));
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return view->SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT, SpellCheckComponent::kSpellIndicator, at) !=
               0;
      },
      60000));
  QApplication::processEvents();
  EXPECT_FALSE(saveScreenshot(window, "live-spelling-after-tab-changes").empty());
  window->CloseALLFiles(0x2 | 0x8);
}

}  // namespace
}  // namespace orvane::test
