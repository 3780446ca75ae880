// The Links page, the link summary and the first-validate hint. See linkspage.h.
#include "document/linkspage.h"

#include <QLabel>
#include <QLayout>
#include <QSplitter>
#include <QString>
#include <QTreeWidget>
#include <QVariant>
#include <algorithm>
#include <string>

#include "app/cursorguard.h"
#include "app/enginebinding.h"
#include "app/windowplacement.h"
#include "app/runtimestate.h"
#include "app/tips.h"
#include "core/exceptions.h"
#include "core/strcut.h"
#include "document/document.h"
#include "document/documentexports.h"
#include "document/documentlist.h"
#include "document/editadapter.h"
#include "document/editview.h"
#include "document/linkrecords.h"
#include "engine/include/qelvalidator.h"

namespace {

constexpr uint32_t kShowOnlyBadLinks = 0x40000;  // Flags4: "Show Only Bad Links When >500"
constexpr uint32_t kLinkListTipBit = 0x10000;    // TipFlags: the tips about lists over 500 links
constexpr int kLinksHourglassAbove = 200;
constexpr int kManyLinksAbove = 500;
constexpr int kClearQuietlyUpTo = 1000;

const char16_t* const kBadLinksOnlyTip =
    u"Because there are more than 500 links, only the known bad links will be shown. This is to improve performance "
    u"when populating the link list.\n\nTo change this so that all links are shown: 1) go to the Links tab in the "
    u"Results Window, 2) right-click to show the context menu, and 3) uncheck the 'Links->Show Only Bad Links When "
    u">500' option. Note that showing too many links could cause performance issues.";
const char16_t* const kAllLinksTip =
    u"There are more than 500 links that will be shown. This could create a slow-down while the list is populated "
    u"with all the links.\n\nTo improve performance and show only the known bad links: 1) go to the Links tab in the "
    u"Results Window, 2) right-click to show the context menu, and 3) check the 'Links->Show Only Bad Links When "
    u">500' option.";

// Set once one of the two tips was shown; it stays set for the run.
bool gLinkListTipShown = false;

LinkTipShower& tipShower() {
  static LinkTipShower shower;
  return shower;
}

bool showLinkListTip(const char16_t* text) {
  uint32_t* word = documentTipFlags();
  if (tipShower()) return tipShower()(text, word, kLinkListTipBit);
  return showDidYouKnowTip(nullptr, text, word, kLinkListTipBit, 0);
}

std::u16string decimal(long long value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

QString plain(std::u16string_view text) { return QString::fromUtf16(text.data(), qsizetype(text.size())); }

// An entry of a count table; entries beyond its end read as 0.
int32_t countEntry(const IntStoreW& counts, unsigned entry) { return entry < counts.count ? counts[entry] : 0; }

// The image of a row by its link's check state: bad 0, warning 1, good 3, otherwise "not checked" 2.
int linkStateImage(int8_t state) {
  switch (state) {
    case EditorLinkStore::kGood: return 3;
    case EditorLinkStore::kBad: return 0;
    case EditorLinkStore::kWarning: return 1;
    default: return 2;
  }
}

void setInfoLabel(DocumentWindowServices::LinkInfoLabel which) {
  if (QLabel* label = documentWindowServices()->linkInfoLabel(which)) {
    label->setTextFormat(Qt::PlainText);
    label->setText(QStringLiteral("NA"));
  }
}

// The hint panel in the view's place: on the view's parent, filling it, in front.
void placeHintPanel(QLabel* panel, QWidget* view) {
  QWidget* parent = view ? view->parentWidget() : nullptr;
  if (parent && panel->parentWidget() != parent) {
    panel->setParent(parent);
    if (QLayout* layout = parent->layout()) layout->addWidget(panel);
  }
  if (parent && !parent->layout() && !qobject_cast<QSplitter*>(parent)) panel->setGeometry(parent->rect());
  panel->raise();
  panel->setTextFormat(Qt::PlainText);
  panel->setText(plain(getValidateFirstHint(1)));
  panel->setAlignment(Qt::AlignCenter);
  panel->setWordWrap(true);
  panel->show();
}

}  // namespace

// ---- Rows ----

void setRowImage(QTreeWidgetItem* item, int index) {
  if (!item) return;
  item->setData(0, kRowImageRole, index);
  QIcon icon = index >= 0 ? documentWindowServices()->listImage(item->treeWidget(), index) : QIcon();
  item->setIcon(0, icon);
}

int rowImage(const QTreeWidgetItem* item) {
  if (!item) return -1;
  const QVariant value = item->data(0, kRowImageRole);
  return value.isValid() ? value.toInt() : -1;
}

EditorLinkStore* linkOfListItem(const QTreeWidgetItem* item) {
  if (!item) return nullptr;
  return reinterpret_cast<EditorLinkStore*>(item->data(0, Qt::UserRole).value<quintptr>());
}

// ---- The hint ----

void showViewOrFirstValidateHint(QWidget* view, bool hasResult, bool endItemUpdate) {
  DocumentWindowServices* form = documentWindowServices();
  QLabel* panel = form->messagesPanel();
  if (hasResult) {
    if (panel) panel->hide();
    if (view) view->show();
    return;
  }
  if (view) {
    if (endItemUpdate) view->setUpdatesEnabled(true);
    view->hide();
  }
  if (panel) placeHintPanel(panel, view);
  if (EditView* pane = form->resultsMessageEdit()) {
    editBeginUpdate(pane);
    editClear(pane);
    editAppendLine(pane, u"---");
    editEndUpdate(pane);
  }
}

void Document::showResultListOrHint(QTreeWidget* view) { showViewOrFirstValidateHint(view, resultHandle >= 0, true); }

void Document::showResultViewOrHint(QWidget* view) { showViewOrFirstValidateHint(view, resultHandle >= 0, false); }

// ---- Tips ----

bool linkListTipShown() { return gLinkListTipShown; }
void resetLinkListTipShownForTesting() { gLinkListTipShown = false; }
void setLinkTipShowerForTesting(LinkTipShower shower) { tipShower() = std::move(shower); }

// ---- The Links list ----

int Document::updateLinksResults(int what) {
  QTreeWidget* list = linksView;
  if (!list) return -1;
  if (what & 0x02) setResultViewTag(list, nullptr);
  if (resultViewTag(list) == this) return 2;
  DocumentWindowServices* form = documentWindowServices();
  form->updateLinkCheckCommands();

  list->setUpdatesEnabled(false);
  bool updateOpen = true;
  auto endUpdate = [&] {
    if (updateOpen) list->setUpdatesEnabled(true);
    updateOpen = false;
  };
  try {
    const int rowsBefore = list->topLevelItemCount();
    if (rowsBefore > kClearQuietlyUpTo) {
      CursorStateGuard hourglass(nullptr, CursorStateGuard::kScreenCursor);
      hourglass.showWaitCursor();
      form->setStatusBarText(
          (u"Clearing " + decimal(rowsBefore) + u" links in the 'Links' tab... this could take awhile...").c_str(), 8);
      list->clear();
    } else {
      list->clear();
    }
    setInfoLabel(DocumentWindowServices::LinkInfoLabel::Link);
    setInfoLabel(DocumentWindowServices::LinkInfoLabel::Absolute);
    setResultViewTag(list, nullptr);
    showResultListOrHint(list);
    if (resultHandle < 0) {
      updateOpen = false;  // the hint ended it
      return 1;
    }

    CursorStateGuard hourglass(nullptr, CursorStateGuard::kScreenCursor);
    if (linkCount > kLinksHourglassAbove) hourglass.showWaitCursor();
    if (documentMessageReader()->collectEngineMessages(this, 1) < 0) {
      endUpdate();
      return -3;
    }
    updateLinkArray(linkList.get(), 1);

    const DocumentSettings settings = documentSettings();
    const bool manyLinks = linkCount > kManyLinksAbove;
    const bool badOnly = (settings.Flags4 & kShowOnlyBadLinks) && manyLinks;
    const uint32_t* tipWord = documentTipFlags();
    if (!gLinkListTipShown && tipWord && (*tipWord & kLinkListTipBit) && manyLinks) {
      showLinkListTip(badOnly ? kBadLinksOnlyTip : kAllLinksTip);
      gLinkListTipShown = true;
    }
    if (manyLinks && !badOnly)
      form->setStatusBarText(
          (u"Populating " + decimal(uint32_t(linkCount)) + u" links... this could take awhile...").c_str(), 0x28);
    // The tip window may have changed the cursor.
    if (gLinkListTipShown) setScreenCursor(hourglass.currentScreenCursor);

    int commented = 0;
    if (linkList) {
      const auto& items = linkList->items;
      const uint32_t length = items.indexedMode ? items.allocated : items.inarray;
      const uint32_t n = std::min<uint32_t>(length, uint32_t(std::max<int32_t>(linkCount, 0)));
      StrStoreW comment(0, size_t(0));
      for (uint32_t i = 1; i <= n; ++i) {
        const EditorLinkLocation* location = items.at(i - 1);
        EditorLinkStore* link = location ? location->link : nullptr;
        if (!link) throw Exception(u"fileinfoclass::updateLinksResults(): linkptr is NULL");
        if (!link->asWritten) continue;
        if (badOnly && (link->status == EditorLinkStore::kNotChecked || link->status == EditorLinkStore::kGood)) continue;
        auto* row = new QTreeWidgetItem(list);
        row->setText(kLinksOrder, plain(decimal(i)));
        row->setText(kLinksLink, plain(link->asWritten->view()));
        row->setText(kLinksAbsolute, plain(link->text.view()));
        row->setText(kLinksStatus, link->statusText ? plain(link->statusText->text.view()) : QStringLiteral("[error]"));
        row->setText(kLinksType, link->typeText ? plain(link->typeText->text.view()) : QStringLiteral("[error]"));
        row->setText(kLinksBytes, link->byteCount ? plain(decimal(link->byteCount)) : QStringLiteral("-"));
        row->setText(kLinksContentType, link->contentType ? plain(link->contentType->view()) : QString());
        link->joinTexts(comment);
        row->setText(kLinksComment, plain(comment.view()));
        if (!comment.isEmpty()) ++commented;
        row->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(link)));
        setRowImage(row, linkStateImage(link->status));
      }
    }
    list->setColumnWidth(kLinksComment, commented > 0 ? scaleForDpi(600) : 0);

    setResultViewTag(list, this);
    DocumentResultViews* views = documentResultViews();
    const int sortBy = linksSortColumn;
    sortListRows(list, [&](QTreeWidgetItem* a, QTreeWidgetItem* b) { return views->compareLinkItems(a, b, sortBy); });
    endUpdate();
  } catch (...) {
    endUpdate();
    throw;
  }
  showLinkSummary();
  return 0;
}

// ---- The summary ----

void Document::showLinkSummary() {
  // A table that is missing, empty or not marked as read means the links were not read: nothing
  // to tell (an empty table is not read past its end).
  if (!linkList || !linkList->isFilled()) return;
  const IntStoreW& counts = *linkList->counts;
  const int32_t good = countEntry(counts, kLinkCountGood);
  const int32_t bad = countEntry(counts, kLinkCountBad);
  const int32_t notChecked = countEntry(counts, kLinkCountNotChecked);
  const int32_t warning = countEntry(counts, kLinkCountWarnings);
  const auto& items = linkList->items;
  const uint32_t total = items.indexedMode ? items.allocated : items.inarray;

  std::u16string text;
  if (QEL.QELGetInteger3EZ && QEL.QELGetInteger3EZ(qel::kEngCheckerBusy) > 0) text += u"[Still checking links...] ";
  text += decimal(bad) + u" bad " + pluralizeWord(u"link", bad).toU16String() + u", ";
  text += decimal(warning) + u" warning " + pluralizeWord(u"link", warning).toU16String() + u", ";
  text += decimal(good) + u" good " + pluralizeWord(u"link", good).toU16String() + u", ";
  text += decimal(notChecked) + pluralizeWord(u" link", notChecked).toU16String() + u" not checked, ";
  text += decimal(total) + u" total " + pluralizeWord(u"link", int(total)).toU16String() + u".";
  documentWindowServices()->setStatusBarText(text.c_str(), 4);
}
