// Screenshot of live spelling: an HTML document whose misspelled words carry their squiggles.
#include <gtest/gtest.h>

#include <Qsci/qscilexerhtml.h>
#include <Qsci/qsciscintilla.h>

#include <QApplication>

#include "editor/spellcheckcomponent.h"
#include "tests/support/screenshot.h"
#include "tests/support/testsupport.h"

TEST(EditorScreenshots, LiveSpelling) {
  orvane::test::ScopedXdgHome home;
  static int argc = 1;
  static char name[] = "orvane-editor-screenshots";
  static char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  SpellCheckComponent component((home.root() / "data").string(), (home.root() / "program").string());
  QsciScintilla view;
  QsciLexerHTML lexer;
  view.setLexer(&lexer);
  view.resize(640, 200);
  view.setText(QString::fromUtf8("<p class=\"intro\">Thiss is a tset of live speling.</p>\n"
                                 "<p>Tags and &nbsp; references are skipped.</p>\n"));
  view.show();
  component.AddControl(&view);
  component.checkNow();
  EXPECT_FALSE(orvane::test::saveScreenshot(&view, "live-spelling").empty());
}
