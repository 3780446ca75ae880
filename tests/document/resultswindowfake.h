// The results window as the message lists, trees and the results refresh see it: the three message
// lists and three message trees as real views, the hint panel, the page in front (set by the test),
// and every tab caption, tab image and jump noted; the list images are five coloured squares.
#pragma once

#include <QColor>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QTreeWidget>
#include <QWidget>
#include <map>
#include <string>
#include <vector>

#include "tests/document/windowfake.h"

namespace orvane::test {

class ResultsWindowFake : public FakeDocumentWindow {
 public:
  using Sheet = DocumentWindowServices::ResultsSheet;

  ResultsWindowFake() {
    for (QTreeWidget** list : {&main, &errors, &warnings}) {
      *list = new QTreeWidget(&host);
      (*list)->setHeaderLabels({"Type", "Line", "Message"});
    }
    for (QTreeWidget** tree : {&grouped, &accessibility, &styles}) *tree = new QTreeWidget(&host);
    panel = new QLabel(&host);
    for (int i = 0; i < 5; ++i) {
      QPixmap image(12, 12);
      image.fill(QColor::fromHsv(i * 70, 200, 220));
      images.push_back(QIcon(image));
    }
  }

  QTreeWidget* resultView(ResultView which) override {
    switch (which) {
      case ResultView::Messages: return main;
      case ResultView::Errors: return errors;
      case ResultView::Warnings: return warnings;
      case ResultView::Grouped: return grouped;
      case ResultView::Accessibility: return accessibility;
      case ResultView::Styles: return styles;
      default: return nullptr;
    }
  }
  QLabel* messagesPanel() override { return panel; }
  QIcon listImage(QTreeWidget*, int index) override { return index >= 0 && index < 5 ? images[size_t(index)] : QIcon(); }
  Sheet activeResultsSheet() override { return page; }
  void setActiveResultsSheet(Sheet sheet) override { page = sheet; }
  void setResultsTabCaption(Sheet sheet, const char16_t* caption) override {
    captions[sheet] = QString::fromStdU16String(caption).toStdString();
  }
  void setResultsTabImage(Sheet sheet, int image) override { tabImages[sheet] = image; }
  bool structurePanelVisible() override { return structurePanel; }
  int jumpToSelectedMessage(EditorMessageRecord* message, int options) override {
    log.push_back("jump " + std::to_string(options) + (message ? " message" : ""));
    return 0;
  }

  QWidget host;
  QTreeWidget* main;
  QTreeWidget* errors;
  QTreeWidget* warnings;
  QTreeWidget* grouped;
  QTreeWidget* accessibility;
  QTreeWidget* styles;
  QLabel* panel;
  std::vector<QIcon> images;
  Sheet page = Sheet::Messages;
  bool structurePanel = false;
  std::map<Sheet, std::string> captions;
  std::map<Sheet, int> tabImages;
};

}  // namespace orvane::test
