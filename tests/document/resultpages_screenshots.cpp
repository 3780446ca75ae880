// Screenshots of the result pages filled by the documents: the Links page with good, bad, warning
// and unchecked rows and the link summary, the Open Documents pane with three documents, and the
// Structure page with its element statistics beside the structure text.
#include <gtest/gtest.h>

#include "app/editorapplication.h"
#include "app/filetypes.h"
#include "app/runtimestate.h"
#include "document/document.h"
#include "document/documentlist.h"
#include "document/linkspage.h"
#include "engine/include/qelvalidator.h"
#include "tests/app/appfakes.h"
#include "tests/document/pageswindow.h"
#include "tests/support/fakeengine.h"
#include "tests/support/screenshot.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

TEST(ResultPageScreenshots, LinksOpenDocumentsAndStructure) {
  ScopedXdgHome xdg;
  qtApp();
  FakeEngine engine;
  EditorApplication app(&editorApplication);
  addBuiltInFileTypes(app.engineState->fileTypes);
  PagesWindow form;
  setDocumentWindowServices(&form);
  {
    Document page(nullptr), style(nullptr), notes(nullptr);
    page.linksView = form.links;
    page.tagCountView = form.tagCount;
    page.filePath.setString(u"/home/user/site/index.html");
    page.hasFilePath = true;
    page.documentType = 1;
    style.filePath.setString(u"/home/user/site/style.css");
    style.hasFilePath = true;
    style.documentType = 11;
    notes.documentType = 8;

    // The Links page.
    page.resultHandle = 3;
    engine.answer("QELGetIntegerEZ", qel::kResErrors, 2);
    engine.answer("QELGetIntegerEZ", qel::kResWarnings, 1);
    LinkRowFacts good;
    good.bytes = 5120;
    good.contentType = u"text/html; charset=utf-8";
    LinkRowFacts bad;
    bad.status = EditorLinkStore::kBad;
    bad.statusText = u"404 Not Found";
    bad.contentType = u"text/html";
    bad.bytes = 312;
    bad.comment = u"The server answered 404";
    LinkRowFacts css;
    css.status = EditorLinkStore::kBad;
    css.statusText = u"Check Media Type";
    css.type = u"link";
    css.contentType = u"text/plain";
    css.comment = u"Expected a CSS media type like \"text/css\" but got \"text/plain\" instead (link was specified as CSS)";
    LinkRowFacts warning;
    warning.status = EditorLinkStore::kWarning;
    warning.statusText = u"301 Moved Permanently";
    LinkRowFacts unchecked;
    unchecked.status = EditorLinkStore::kNotChecked;
    unchecked.statusText = u"[not checked]";
    unchecked.type = u"img";
    giveLinks(page, {good, bad, css, warning, unchecked, good});
    form.links->setColumnWidth(kLinksLink, 90);
    form.links->setColumnWidth(kLinksAbsolute, 190);
    ASSERT_EQ(page.updateLinksResults(2), 0);
    form.window.resize(1100, 320);
    form.window.show();
    form.dock->hide();
    EXPECT_FALSE(saveScreenshot(form.linksSheet, "links-page").empty());

    // The Open Documents pane with three documents.
    AppOwnedList& open = *app.engineState->openDocuments;
    open.ownsItems = false;
    open.add(&page);
    open.add(&style);
    open.add(&notes);
    notes.editDocument->setText(u"draft");
    notes.editDocument->setModified(true);
    fillOpenedDocumentsList(1);
    form.dock->show();
    form.opened->setColumnWidth(0, 110);
    form.opened->resize(520, 120);
    EXPECT_FALSE(saveScreenshot(form.opened, "open-documents").empty());

    // The Structure page.
    engine.answer("QELGetIntegerEZ", qel::kResStructureLines, 6);
    for (const char16_t* line : {u"html", u"  head", u"    title", u"  body", u"    h1", u"    p (2)"})
      engine.answerText("QELGetString2W", qel::kResStructureLine, line);
    engine.answer("QELGetIntegerEZ", qel::kResStatisticsEntries, 5);
    struct Element {
      const char16_t* name;
      int used, start, end;
    } elements[] = {{u"html", 1, 1, 1}, {u"head", 1, 1, 1}, {u"title", 1, 1, 1}, {u"p", 4, 4, 3}, {u"br", 2, 0, 0}};
    for (const Element& e : elements) {
      engine.answerText("QELGetString2W", qel::kResStatisticsElement, e.name);
      engine.answer("QELGetInteger2EZ", qel::kStatUsed, e.used);
      engine.answer("QELGetInteger2EZ", qel::kStatStartTags, e.start);
      engine.answer("QELGetInteger2EZ", qel::kStatEndTags, e.end);
    }
    ASSERT_EQ(page.fillStructurePage(2), 0);
    form.structureSheet->resize(800, 240);
    EXPECT_FALSE(saveScreenshot(form.structureSheet, "structure-page").empty());

    open.clear();
    form.structure1->setEditDocument(nullptr);
    form.structure2->setEditDocument(nullptr);
    page.resultHandle = -1;
  }
  setDocumentWindowServices(nullptr);
}

}  // namespace
}  // namespace orvane::test
