// The spelling dialog over the document it checks, in the program run for real: a page opened from
// the command line, coloured by its scheme, F7 pressed in it, the misspelled word red in its line
// with the checker's suggestions; tags and the document type declaration are not asked about.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <filesystem>

#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/mainwindow.h"
#include "editor/spelling/spellingcommands.h"
#include "editor/spellcheckcomponent.h"
#include "editor/spellcheckdialog.h"
#include "tests/editor/realprogram.h"
#include "tests/support/screenshot.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

TEST(SpellingScreenshot, TheSpellingDialogOverTheDocument) {
  ScopedXdgHome home;
  const TempDir folder;
  const std::filesystem::path page = folder.path() / "spelling.html";
  writeFileBytes(page, "<!DOCTYPE html>\n<html lang=\"en\">\n<head><title>Spelling</title></head>\n<body>\n"
                       "<p>Thiss is a tset of the spell checker.</p>\n</body>\n</html>\n");
  SpellingCommands::setSpellingTipDrawForTesting([] { return 0; });
  std::vector<std::u16string> words;
  runRealProgram(
      {page.string()},
      [&](MainWindow* window, RecordingPresenter&) {
        processDeferredCommands();
        window->resize(1100, 700);
        QApplication::processEvents();
        ASSERT_NE(window->spellCheckComponent, nullptr);
        ASSERT_NE(window->primaryView->lexer(), nullptr);
        window->spellCheckComponent->dialogRunner = [&](SpellCheckDialog& dialog) {
          words.push_back(dialog.word());
          if (words.size() == 1) {
            dialog.show();
            for (int i = 0; i < 20; ++i) QApplication::processEvents();
            QImage image = window->grab().toImage();
            QPainter painter(&image);
            painter.drawPixmap(dialog.mapToGlobal(QPoint(0, 0)) - window->mapToGlobal(QPoint(0, 0)), dialog.grab());
            painter.end();
            EXPECT_FALSE(saveScreenshotImage(image, "spelling_dialog_over_document").empty());
            dialog.button(SpellCheckDialog::Ignore)->click();
            return;
          }
          dialog.button(SpellCheckDialog::Cancel)->click();
        };
        window->primaryView->setFocus();
        window->idlePass().run();
        QTest::keyClick(window->primaryView, Qt::Key_F7);
        QApplication::processEvents();
        window->spellCheckComponent->dialogRunner = nullptr;
      },
      [](const PresentedBox& box) { return box.instruction == u"The spell check was canceled."; });
  SpellingCommands::setSpellingTipDrawForTesting({});
  EXPECT_EQ(words, (std::vector<std::u16string>{u"Thiss", u"tset"}));
}

}  // namespace
}  // namespace orvane::test
