// The dock table: which dock takes which bar and the size a panel takes there, over the edge cases
// of the docks (the browser refused at the top of the window, shells never above or below the
// editors, the Message Window only in the results window, its least height below the editors).
#include <gtest/gtest.h>

#include "editor/docktable.h"

namespace {

struct Case {
  const char* what;
  DockSite site;
  DockBar bar;
  bool accepted;
  int size;
};

TEST(DockTable, AnswersAndDockedSizes) {
  DockGeometry g;
  g.windowHeight = 800;
  g.editorsWidth = 1000;
  g.editorsHeight = 600;
  g.resultsWidth = 900;
  const Case cases[] = {
      {"browser refused at the top of the window", DockSite::MenuBar, DockBar::WebBrowser, false, 0},
      {"a panel at the top takes a quarter of the window", DockSite::MenuBar, DockBar::Structure, true, 200},
      {"a toolbar at the top keeps its size", DockSite::MenuBar, DockBar::MainToolbar, true, 0},
      {"browser below takes half the editors' height", DockSite::Bottom, DockBar::WebBrowser, true, 300},
      {"browser above the editors too", DockSite::Top, DockBar::WebBrowser, true, 300},
      {"shell 1 never below", DockSite::Bottom, DockBar::FileBrowser1, false, 0},
      {"shell 2 never above", DockSite::Top, DockBar::FileBrowser2, false, 0},
      {"shell on the left", DockSite::Left, DockBar::FileBrowser1, true, 250},
      {"shell on the right", DockSite::Right, DockBar::FileBrowser2, true, 250},
      {"browser on the right takes half the width", DockSite::Right, DockBar::WebBrowser, true, 500},
      {"another panel below takes a quarter", DockSite::Bottom, DockBar::OpenDocuments, true, 150},
      {"Message Window below: 0.15 of the height, at least 100", DockSite::Bottom, DockBar::InstanceChannel,
       true, 100},
      {"Message Window in the results window: a quarter of its width", DockSite::ResultsRight,
       DockBar::InstanceChannel, true, 225},
      {"results left dock too", DockSite::ResultsLeft, DockBar::InstanceChannel, true, 225},
      {"nothing else in the results window", DockSite::ResultsLeft, DockBar::Structure, false, 0},
      {"the editor toolbar's dock takes only the editor toolbar", DockSite::EditorToolbar,
       DockBar::EditorToolbar, true, 0},
      {"and no other toolbar", DockSite::EditorToolbar, DockBar::FileToolbar, false, 0},
      {"preview page takes the browser", DockSite::Preview, DockBar::WebBrowser, true, 0},
      {"browser page refuses other panels", DockSite::Browser, DockBar::Structure, false, 0},
  };
  for (const Case& c : cases) {
    const DockAnswer answer = answerDockRequest(c.site, c.bar, g);
    EXPECT_EQ(answer.accepted, c.accepted) << c.what;
    EXPECT_EQ(answer.dockedSize, c.size) << c.what;
  }
}

TEST(DockTable, MessageWindowBelowOnlyRaisedInATallEditorArea) {
  DockGeometry g;
  // 0.15 of 1000 is above the least size: kept.
  g.editorsHeight = 1000;
  EXPECT_EQ(answerDockRequest(DockSite::Bottom, DockBar::InstanceChannel, g).dockedSize, 150);
  // Exactly twice the least size: raised to it.
  g.editorsHeight = 200;
  EXPECT_EQ(answerDockRequest(DockSite::Bottom, DockBar::InstanceChannel, g).dockedSize, 100);
  // Below that the fraction stands (truncated).
  g.editorsHeight = 199;
  EXPECT_EQ(answerDockRequest(DockSite::Bottom, DockBar::InstanceChannel, g).dockedSize, 29);
  // The least size scales with the screen: 150 at 144 pixels per inch.
  g.pixelsPerInch = 144;
  g.editorsHeight = 300;
  EXPECT_EQ(answerDockRequest(DockSite::Bottom, DockBar::InstanceChannel, g).dockedSize, 150);
}

TEST(DockTable, AllowedAreasFollowTheAnswers) {
  EXPECT_EQ(allowedDockAreas(DockBar::FileBrowser1), Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
  EXPECT_EQ(allowedDockAreas(DockBar::WebBrowser), Qt::AllDockWidgetAreas);
  EXPECT_EQ(allowedResultsDockAreas(DockBar::InstanceChannel), Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
  EXPECT_EQ(allowedResultsDockAreas(DockBar::OpenDocuments), Qt::DockWidgetAreas());
  EXPECT_EQ(allowedToolBarAreas(DockBar::EditorToolbar), Qt::TopToolBarArea | Qt::LeftToolBarArea);
  EXPECT_EQ(allowedToolBarAreas(DockBar::FileToolbar), Qt::ToolBarAreas(Qt::TopToolBarArea));
}

}  // namespace
