// The main window's line colours: the document views colour message lines by kind while message
// lines are coloured, a position marker wins over a message line (and its timer starts), the
// structure views colour only position markers, and the handlers are attached to the right views.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "document/document.h"
#include "document/editadapter.h"
#include "document/editview.h"
#include "document/linepainting.h"
#include "editor/results/resultswindowside.h"
#include "tests/editor/startedwindow.h"

namespace {

using orvane::test::StartedWindow;

// A marker store with one marker per (view, line) and a log of started timers.
class OneMarkerStore : public EditorMarkerStore {
 public:
  bool addMarker(std::unique_ptr<EditorPositionMarker> marker) override {
    markers.push_back(std::move(marker));
    return true;
  }
  void removeByDocument(EditDocument*) override {}
  EditorPositionMarker* findForView(EditView* view, int line) override {
    for (auto& m : markers)
      if (m->view == view && m->document && m->document->lineByOffset(m->offset) == line) return m.get();
    return nullptr;
  }
  void startTimer(EditorPositionMarker* marker) override { started.push_back(marker); }
  std::vector<std::unique_ptr<EditorPositionMarker>> markers;
  std::vector<EditorPositionMarker*> started;
};

class MainWindowLinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    document = std::make_unique<Document>(nullptr);
    for (int i = 0; i < 4; ++i) document->editDocument->appendLine(u"<p>text</p>");
    window()->primaryView->setEditDocument(document->editDocument);
    document->setLineMarker(1, 1);
    document->setLineMarker(2, 2);
    document->setLineMarker(3, 3);
    window()->resultsWindowSide().messageLineColouring = true;
  }
  void TearDown() override {
    window()->primaryView->setEditDocument(nullptr);
    window()->structurePageView->setEditDocument(nullptr);
    document.reset();
  }
  MainWindow* window() { return started.window; }
  LineAttributes documentLine(int line, EditView* view = nullptr) {
    LineAttributes a;
    window()->resultsWindowSide().documentLineAttributes(view ? view : window()->primaryView, line, a);
    return a;
  }
  void addMarker(EditView* view, int offset) {
    auto* store = new OneMarkerStore;
    storeOf = store;
    delete started.app->engineState->editorMarkers;
    started.app->engineState->editorMarkers = store;
    auto marker = std::make_unique<EditorPositionMarker>();
    marker->view = view;
    marker->document = view->editDocument();
    marker->offset = offset;
    marker->lineBackground = QColor(0, 128, 0);
    marker->lineText = Qt::white;
    store->addMarker(std::move(marker));
  }

  StartedWindow<MainWindow> started;
  std::unique_ptr<Document> document;
  OneMarkerStore* storeOf = nullptr;
};

TEST_F(MainWindowLinesTest, MessageLinesByKindWhileColouring) {
  struct Case {
    int line;
    QColor background, text;
  } cases[] = {{1, QColor(128, 0, 0), Qt::white}, {2, QColor(255, 255, 0), Qt::black}, {3, QColor(0, 0, 128), Qt::white}};
  for (const Case& c : cases) {
    const LineAttributes a = documentLine(c.line);
    EXPECT_TRUE(a.handled) << c.line;
    EXPECT_EQ(a.background, c.background) << c.line;
    EXPECT_EQ(a.text, c.text) << c.line;
  }
  EXPECT_FALSE(documentLine(0).handled);
  // A kind this window does not colour, and colouring off.
  document->setLineMarker(0, 7);
  EXPECT_FALSE(documentLine(0).handled);
  window()->resultsWindowSide().messageLineColouring = false;
  EXPECT_FALSE(documentLine(1).handled);
  // A view without a document colours nothing.
  EXPECT_FALSE(documentLine(1, window()->secondaryView).handled);
}

TEST_F(MainWindowLinesTest, PositionMarkerWinsOverAnErrorLine) {
  addMarker(window()->primaryView, 14);  // on line 1, an error line
  const LineAttributes a = documentLine(1);
  EXPECT_TRUE(a.handled);
  EXPECT_EQ(a.background, QColor(0, 128, 0));
  EXPECT_EQ(a.text, QColor(Qt::white));
  ASSERT_EQ(storeOf->started.size(), 1u);
  // Other lines keep their message colours.
  EXPECT_EQ(documentLine(2).background, QColor(255, 255, 0));
}

TEST_F(MainWindowLinesTest, StructureViewsColourOnlyPositionMarkers) {
  EditView* structure = window()->structurePageView;
  structure->setEditDocument(document->editDocument);
  LineAttributes a;
  window()->resultsWindowSide().resultsLineAttributes(structure, 1, a);
  EXPECT_FALSE(a.handled);  // an error line, but structure views do not colour messages
  addMarker(structure, 14);
  window()->resultsWindowSide().resultsLineAttributes(structure, 1, a);
  EXPECT_TRUE(a.handled);
  EXPECT_EQ(a.background, QColor(0, 128, 0));
}

TEST_F(MainWindowLinesTest, AttachedHandlersPaintTheLinesOnRepaint) {
  // The views' set-up attaches the handlers: 1 the document views', 2 the structure views'.
  window()->attachLineAttributes(window()->primaryView, 1);
  window()->attachLineAttributes(window()->structurePageView, 2);
  EXPECT_TRUE(hasLineAttributesHandler(window()->primaryView));
  EXPECT_TRUE(hasLineAttributesHandler(window()->structurePageView));
  window()->show();
  window()->invalidateEditViews(document->editDocument);
  const long bits = document->editDocument->send(QsciScintillaBase::SCI_MARKERGET, 1UL);
  EXPECT_TRUE(bits & (1L << kFirstLineColourMarker));
  // Highlighting switched off in the options: no repaint is asked for.
  window()->resultsWindowSide().messageLineColouring = false;
  appEditorOptions()->Flags40 &= ~EditorOptionsRecord::kLineHighlighting;
  window()->invalidateEditViews(document->editDocument);
  EXPECT_TRUE(document->editDocument->send(QsciScintillaBase::SCI_MARKERGET, 1UL) & (1L << kFirstLineColourMarker));
  appEditorOptions()->Flags40 |= EditorOptionsRecord::kLineHighlighting;
  window()->invalidateEditViews(nullptr);
  EXPECT_FALSE(document->editDocument->send(QsciScintillaBase::SCI_MARKERGET, 1UL) & (1L << kFirstLineColourMarker));
}

}  // namespace
