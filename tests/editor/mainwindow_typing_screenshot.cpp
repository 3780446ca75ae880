// The started main window under the virtual X server, typed into: a UTF-8 file without a charset
// declaration opened, shown as UTF-8 and saved as UTF-8 after typing; and live spelling still
// drawing its squiggles after tab changes, read from the view's pixels. Each ends in a screenshot.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QTest>

#include <filesystem>
#include <string>

#include "app/editorsettings.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/files/savecommands.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "editor/spelling/spellingcommands.h"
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
  window->saveCommands().save(window->saveCommands().FileSave);
  EXPECT_EQ(readFileBytes(path), "caf\xC3\xA9 \xE2\x80\x94 \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E na\xC3\xAFve\n");
  QApplication::processEvents();
  EXPECT_FALSE(saveScreenshot(window, "utf8-opened-typed-saved").empty());
  window->CloseALLFiles(0x2 | 0x8);
}

// The red pixels of the squiggle drawn under the text between two byte positions of one line, as
// the view shows it now.
int squigglePixels(EditView* view, long from, long to) {
  using Base = QsciScintillaBase;
  const QImage image = view->viewport()->grab().toImage();
  const qreal scale = image.devicePixelRatio();
  const long line = view->SendScintilla(Base::SCI_LINEFROMPOSITION, from);
  const int left = int(view->SendScintilla(Base::SCI_POINTXFROMPOSITION, 0UL, from));
  const int right = int(view->SendScintilla(Base::SCI_POINTXFROMPOSITION, 0UL, to));
  const int top = int(view->SendScintilla(Base::SCI_POINTYFROMPOSITION, 0UL, from));
  const int height = int(view->SendScintilla(Base::SCI_TEXTHEIGHT, line));
  int red = 0;
  for (int y = int(top * scale); y < int((top + height) * scale) && y < image.height(); ++y)
    for (int x = int(left * scale); x < int(right * scale) && x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      red += c.red() >= 160 && c.green() <= 100 && c.blue() <= 100;
    }
  return red;
}

// The byte position of text in the view's document (-1 when it is not there).
long positionOf(EditView* view, const QByteArray& text) {
  const QByteArray all = view->text().toUtf8();
  return long(all.indexOf(text));
}

// Waits for the live check to have marked the word at pos (the check runs shortly after a change).
bool waitForMark(EditView* view, long pos) {
  return QTest::qWaitFor(
      [&] {
        return view->SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT, SpellCheckComponent::kSpellIndicator,
                                   pos) != 0;
      },
      180000);
}

TEST(TypingScreenshot, LiveSpellingIsDrawnAfterTabChanges) {
  // What the view draws, not only the marks the check sets: the squiggle under a misspelled word
  // before any tab change, after one, after coming back, after ten more, under a word typed after
  // them, and after live spelling is switched off and on again.
  StartedWindow<MainWindow> started;
  MainWindow* window = started.window;
  startUp(window);
  appSettings()->Flags3 |= EditorSettings::kLiveSpellCheck;
  window->updateInterface(0x1000000);
  window->registerLiveSpelling();
  ASSERT_NE(window->spellCheckComponent, nullptr);
  ASSERT_TRUE(window->spellCheckComponent->liveSpelling());
  for (const char16_t* text : {u"<p>Thiss first page.</p>", u"<p>Whatt second page.</p>"}) {
    NewFileTabRequest request;
    request.codePage = -1;
    request.text = text;
    ASSERT_EQ(window->windowTabs().addNewFileTab(&request), 0);
  }
  EditView* view = window->primaryView;
  auto changeTab = [&] {
    QTest::keyClick(window->MainPageControl, Qt::Key_Tab, Qt::ControlModifier);
    QApplication::processEvents();
  };
  // Where a word stands in the document shown and whether the squiggle is drawn under it.
  auto drawnUnder = [&](const QByteArray& word) {
    const long at = positionOf(view, word);
    EXPECT_GE(at, 0) << word.constData();
    return at < 0 ? 0 : squigglePixels(view, at, at + long(word.size()));
  };

  // The second page is in front: its word is marked and drawn, a known word is not.
  ASSERT_GE(positionOf(view, "Whatt"), 0);
  ASSERT_TRUE(waitForMark(view, positionOf(view, "Whatt"))) << "the live check of the page opened last";
  EXPECT_GT(drawnUnder("Whatt"), 0) << "before any tab change";
  EXPECT_EQ(drawnUnder("second"), 0);

  // One tab change: the first page, checked after the change.
  changeTab();
  ASSERT_GE(positionOf(view, "Thiss"), 0) << "the first page after one tab change";
  ASSERT_TRUE(waitForMark(view, positionOf(view, "Thiss"))) << "the live check after one tab change";
  EXPECT_GT(drawnUnder("Thiss"), 0) << "after one tab change";
  EXPECT_EQ(drawnUnder("first"), 0);

  // Back to the second page: the squiggle drawn there before is drawn again at once.
  changeTab();
  ASSERT_GE(positionOf(view, "Whatt"), 0);
  EXPECT_GT(drawnUnder("Whatt"), 0) << "coming back to the page";

  // Ten more changes end on the second page again.
  for (int i = 0; i < 10; ++i) changeTab();
  ASSERT_GE(positionOf(view, "Whatt"), 0);
  EXPECT_GT(drawnUnder("Whatt"), 0) << "after ten tab changes";

  // A word typed after them.
  view->setFocus();
  view->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
  QTest::keyClick(view, Qt::Key_Return);
  QTest::keyClicks(view, QStringLiteral("Typedd words "));
  const long typed = positionOf(view, "Typedd");
  ASSERT_GE(typed, 0);
  ASSERT_TRUE(waitForMark(view, typed)) << "the live check of the typed word";
  EXPECT_GT(drawnUnder("Typedd"), 0) << "a word typed after the tab changes";
  EXPECT_EQ(drawnUnder("words"), 0);
  QApplication::processEvents();
  EXPECT_FALSE(saveScreenshot(window, "live-spelling-after-tab-changes").empty());

  // Live Spelling switched off takes the squiggles away; on again, they come back.
  ASSERT_NE(window->spellingCommands().OptionsLiveSpell, nullptr);
  window->spellingCommands().OptionsLiveSpell->trigger();
  ASSERT_FALSE(window->spellCheckComponent->liveSpelling());
  EXPECT_EQ(drawnUnder("Typedd"), 0) << "live spelling off";
  window->spellingCommands().OptionsLiveSpell->trigger();
  ASSERT_TRUE(window->spellCheckComponent->liveSpelling());
  ASSERT_TRUE(waitForMark(view, typed)) << "the live check after live spelling is on again";
  EXPECT_GT(drawnUnder("Typedd"), 0) << "live spelling on again";
  EXPECT_GT(drawnUnder("Whatt"), 0) << "live spelling on again";
  window->CloseALLFiles(0x2 | 0x8);
}

}  // namespace
}  // namespace orvane::test
