// The main window as the result pages see it, as a recording fake over real widgets: a Links page
// (its two labels, the list and a status line), the hint panel, the Structure page's splitter with
// its view and element list, the Document Structure view, the Message Window and the Open
// Documents pane in a dock; the list images are five coloured squares.
#pragma once

#include <QColor>
#include <QDockWidget>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QPixmap>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "app/cursorguard.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "document/linkrecords.h"
#include "tests/support/recordingwindows.h"

namespace orvane::test {

inline std::string narrow(const QString& text) { return text.toStdString(); }
inline std::string narrow(const std::u16string& text) { return QString::fromStdU16String(text).toStdString(); }

struct StatusLine {
  std::string text;
  int flags;
  int16_t cursor;
};

// The main window as a recording fake over real widgets: a results page with the Links list and the
// hint panel, the structure page's splitter and views, the Open Documents pane in a dock.
class PagesWindow : public orvane::test::RecordingDocumentWindowServices {
 public:
  PagesWindow() {
    linksSheet = new QWidget(&window);
    auto* layout = new QVBoxLayout(linksSheet);
    linkLabel = new QLabel(linksSheet);
    absoluteLabel = new QLabel(linksSheet);
    links = new QTreeWidget(linksSheet);
    links->setHeaderLabels({"Order", "Link", "Absolute URL", "Status", "Type", "Bytes", "Content-Type", "Comment"});
    layout->addWidget(linkLabel);
    layout->addWidget(absoluteLabel);
    layout->addWidget(links);
    statusLabel = new QLabel(linksSheet);
    statusLabel->setTextFormat(Qt::PlainText);
    layout->addWidget(statusLabel);
    panel = new QLabel(&window);
    structureSheet = new QWidget(&window);
    auto* structureLayout = new QVBoxLayout(structureSheet);
    splitter = new QSplitter(structureSheet);
    structureLayout->addWidget(splitter);
    structure1 = new EditView(splitter);
    tagCount = new QTreeWidget(splitter);
    tagCount->setHeaderLabels({"Element", "Used", "Start", "End", "Percent"});
    structure2 = new EditView(&window);
    messagePane = new EditView(&window);
    messagePane->setEditDocument(&messages);
    dock = new QDockWidget("Open Documents", &window);
    opened = new QTreeWidget(dock);
    opened->setHeaderLabels({"Name", "Results", "Parser", "Full Name"});
    dock->setWidget(opened);
    window.addDockWidget(Qt::RightDockWidgetArea, dock);
    window.setCentralWidget(linksSheet);
    for (int i = 0; i < 5; ++i) {
      QPixmap image(12, 12);
      image.fill(QColor::fromHsv(i * 70, 200, 220));
      images.push_back(QIcon(image));
    }
  }
  int setStatusBarText(const char16_t* text, int flags) override {
    status.push_back({narrow(std::u16string(text)), flags, getScreenCursor()});
    statusLabel->setText(QString::fromStdU16String(text));
    return 0;
  }
  QTreeWidget* openedListView() override { return opened; }
  EditView* resultsMessageEdit() override { return messagePane; }
  QLabel* messagesPanel() override { return panel; }
  QLabel* linkInfoLabel(LinkInfoLabel which) override {
    return which == LinkInfoLabel::Link ? linkLabel : absoluteLabel;
  }
  EditView* structureView(int which) override { return which == 1 ? structure1 : which == 2 ? structure2 : nullptr; }
  QSplitter* structureSplitter() override { return splitter; }
  QIcon listImage(QTreeWidget*, int index) override { return index >= 0 && index < 5 ? images[index] : QIcon(); }
  void updateLinkCheckCommands() override { ++linkCommandUpdates; }

  std::vector<std::string> statusTexts() const {
    std::vector<std::string> out;
    for (const auto& s : status) out.push_back(s.text);
    return out;
  }

  QMainWindow window;
  QWidget* linksSheet;
  QLabel* linkLabel;
  QLabel* absoluteLabel;
  QTreeWidget* links;
  QLabel* statusLabel;
  QLabel* panel;
  QWidget* structureSheet;
  QSplitter* splitter;
  EditView* structure1;
  QTreeWidget* tagCount;
  EditView* structure2;
  EditDocument messages;
  EditView* messagePane;
  QDockWidget* dock;
  QTreeWidget* opened;
  std::vector<QIcon> images;
  std::vector<StatusLine> status;
  int linkCommandUpdates = 0;
};

struct LinkRowFacts {
  int8_t status = EditorLinkStore::kGood;
  bool written = true;  // has a link-text object
  const char16_t* statusText = u"200 OK";
  const char16_t* type = u"a";
  uint32_t bytes = 0;
  const char16_t* contentType = nullptr;
  const char16_t* comment = nullptr;
};

// Gives the document a canned link list read from its result; the links are local, so that the
// refresh from the checker leaves them as they are.
inline void giveLinks(Document& document, const std::vector<LinkRowFacts>& rowFacts) {
  resetLinkEntryList(document.linkList, document.linkLists);
  int n = 0;
  for (const LinkRowFacts& facts : rowFacts) {
    ++n;
    auto* location = new EditorLinkLocation();
    auto* link = new EditorLinkStore(u"https://site.example/page" + QString::number(n).toStdU16String(),
                                     document.linkLists.get());
    location->link = link;
    link->isLocal = true;
    link->status = facts.status;
    if (facts.written) link->asWritten = std::make_unique<StrStoreW>(u"page" + QString::number(n).toStdU16String());
    link->statusText = facts.statusText
                           ? document.linkLists->pooledText(LinkListsRecord::linkStatusPool, facts.statusText)
                           : nullptr;
    link->typeText = facts.type ? document.linkLists->pooledText(LinkListsRecord::linkTypePool, facts.type) : nullptr;
    link->byteCount = facts.bytes;
    if (facts.contentType) link->contentType = std::make_unique<StrStoreW>(std::u16string(facts.contentType));
    if (facts.comment) link->comments = std::make_unique<StrStoreW>(std::u16string(facts.comment));
    document.linkList->items.add(location);
  }
  document.linkList->newCounts(1);
  document.linkCount = n;
}

}  // namespace orvane::test
