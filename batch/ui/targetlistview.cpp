#include "batch/ui/targetlistview.h"

#include <unicode/ucol.h>
#include <unicode/uloc.h>

#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QMimeDatabase>
#include <QTabWidget>
#include <QThread>
#include <cassert>
#include <memory>

#include "app/batchjoboptions.h"
#include "app/editorsettings.h"
#include "app/waits.h"
#include "core/charclass.h"
#include "core/exceptions.h"

namespace {

uint32_t fallbackSortWord = 0x21;

QString qs(const StrStoreW& text) { return QString::fromStdU16String(text.toU16String()); }

int rankOf(const BatchTarget* t) {
  if (!t) return 0;
  if (t->flags & BatchTarget::kUrl) return 1;
  if (t->flags & BatchTarget::kFolder) return 2;
  if (t->flags & BatchTarget::kFile) return 3;
  return 0;
}

// The user's locale's order (case and accents count); an empty text first.
int localeCompare(const QString& a, const QString& b) {
  if (a.isEmpty() || b.isEmpty()) return a.isEmpty() ? (b.isEmpty() ? 0 : -1) : 1;
  static UCollator* collator = [] {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* c = ucol_open(uloc_getDefault(), &status);
    if (U_FAILURE(status)) {
      status = U_ZERO_ERROR;
      c = ucol_open("", &status);
    }
    return U_SUCCESS(status) ? c : nullptr;
  }();
  if (!collator) return a < b ? -1 : (b < a ? 1 : 0);
  const UCollationResult r = ucol_strcoll(collator, reinterpret_cast<const UChar*>(a.utf16()), a.size(),
                                          reinterpret_cast<const UChar*>(b.utf16()), b.size());
  if (r != UCOL_EQUAL) return r == UCOL_LESS ? -1 : 1;
  // Texts the collator calls equal still differ by their units: keep the order strict.
  return a < b ? -1 : (b < a ? 1 : 0);
}

std::u16string u16(const QString& s) { return s.toStdU16String(); }

}  // namespace

int compareTargetItems(const TargetRowItem& item1, const TargetRowItem& item2, uint32_t word) {
  const bool ascending = word & 0x01;
  const TargetRowItem& first = ascending ? item1 : item2;
  const TargetRowItem& second = ascending ? item2 : item1;
  if (word & 0x02) {
    const int r1 = rankOf(item1.target), r2 = rankOf(item2.target);
    if (r1 != r2) return ascending ? r1 - r2 : r2 - r1;
    return localeCompare(first.text(TargetListView::kTarget), second.text(TargetListView::kTarget));
  }
  if (word & 0x04) return localeCompare(first.text(TargetListView::kProc), second.text(TargetListView::kProc));
  if (word & 0x08) return localeCompare(first.text(TargetListView::kFlags), second.text(TargetListView::kFlags));
  if (word & 0x10) {
    // Rows without results come last in both directions.
    const QString none = ascending ? QStringLiteral("zzzzzz") : QStringLiteral("000000");
    QString a = first.text(TargetListView::kResults), b = second.text(TargetListView::kResults);
    if (a.isEmpty()) a = none;
    if (b.isEmpty()) b = none;
    const int c = compareNoCase(u16(a).c_str(), u16(b).c_str());
    return (c > 0) - (c < 0);
  }
  if (word & 0x20) {
    if (!first.target || !second.target) return (first.target != nullptr) - (second.target != nullptr);
    return first.target->compareTargets(*second.target, 0);
  }
  return 0;
}

bool TargetRowItem::operator<(const QTreeWidgetItem& other) const {
  const auto* view = dynamic_cast<const TargetListView*>(treeWidget());
  const auto* row = dynamic_cast<const TargetRowItem*>(&other);
  if (!view || !row) return QTreeWidgetItem::operator<(other);
  return compareTargetItems(*this, *row, view->sortWord()) < 0;
}

TargetListView::TargetListView(QWidget* parent) : QTreeWidget(parent) {
  setObjectName(QStringLiteral("TargetListView"));
  setColumnCount(5);
  setHeaderLabels({QStringLiteral("Target"), QStringLiteral("Proc"), QStringLiteral("Flags"), QStringLiteral("Results"),
                   QStringLiteral("Full Target")});
  const int widths[] = {125, 40, 45, 55, 300};
  for (int c = 0; c < 5; ++c) setColumnWidth(c, widths[c]);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setUniformRowHeights(true);
  setIconSize(QSize(16, 16));
  header()->setSectionsClickable(true);
  connect(header(), &QHeaderView::sectionClicked, this, [this](int column) { sortTargetList(column, 1); });
  setTargetIconSource(this);
  setBatchTargetListView(this);
}

TargetListView::~TargetListView() {
  if (targetIconSource() == this) setTargetIconSource(nullptr);
  if (batchTargetListView() == this) setBatchTargetListView(nullptr);
  // Targets that outlive the view forget their rows first (the list lives in the engine state).
  // While the program ends the targets may be gone already, and nothing asks for rows any more.
  if (!isApplicationTerminating())
    for (int i = 0; i < topLevelItemCount(); ++i)
    if (auto* item = static_cast<TargetRowItem*>(topLevelItem(i)); item && item->target && item->target->row) {
      item->target->row->item = nullptr;
      item->target->row->view = nullptr;
    }
}

void TargetListView::setOwnerPage(QTabWidget* tabs, QWidget* page) {
  tabs_ = tabs;
  page_ = page;
}

uint32_t TargetListView::sortWord() const {
  const BatchWizardJobOptions* options = appBatchJobOptions();
  return options ? options->sortWord : fallbackSortWord;
}

void TargetListView::sortNow() {
  // The order is the items' own (operator< with the sort word); Qt's ascending sort applies it.
  setSortingEnabled(false);
  sortItems(kTarget, Qt::AscendingOrder);
}

int TargetListView::sortTargetList(int column, int options) {
  if (options & 1) {
    if (column < 0) return -1;
    static const uint32_t bits[] = {0x02, 0x04, 0x08, 0x10, 0x20};
    static const uint32_t fresh[] = {0x03, 0x04, 0x09, 0x10, 0x21};
    if (column <= 4) {
      BatchWizardJobOptions* o = appBatchJobOptions();
      uint32_t& word = o ? o->sortWord : fallbackSortWord;
      word = (word & bits[column]) ? (word ^ 0x01) : fresh[column];
    }
  }
  sortNow();
  return 0;
}

void TargetListView::fillRow(TargetRowItem& item, BatchTarget& target) {
  StrStoreW text(0, size_t(0));
  const int icon = target.getResultCount(1);
  item.setIcon(kTarget, iconAt(icon));
  QString name = qs(target.getStringAux(text, 1));
  if (name.isEmpty() && (target.flags & BatchTarget::kFolder) && !target.hasDocument()) {
    // A folder written with its closing "/" has no name after it: its last folder shows.
    const QString path = qs(target.text);
    name = path.section(u'/', -1, -1, QString::SectionSkipEmpty);
    if (name.isEmpty()) name = path;
  }
  item.setText(kTarget, name);
  item.setText(kProc, target.hasDocument() ? QString() : QString((target.flags & BatchTarget::kProcess) ? "Yes" : "No"));
  item.setText(kFlags, target.hasDocument() ? QString() : qs(target.formatFlags(text, 1)));
  item.setText(kResults, qs(target.getStringAux(text, 8)));
  item.setText(kFullTarget, qs(target.getDisplayName(text)));
}

void TargetListView::updateListItem(BatchTarget* t, unsigned flags) {
  assert(QThread::currentThread() == thread());  // rows change on the GUI thread only
  try {
    if (!t || !t->row) return;
    BatchWizTargetRow& row = *t->row;
    if (row.view && row.view != this) return row.view->updateTargetRow(*t, static_cast<int>(flags));
    if (row.view == this && tabs_ && page_ && !(flags & kKeepPage)) tabs_->setCurrentWidget(page_);
    bool sortPending = flags & kSort;
    auto* item = static_cast<TargetRowItem*>(row.item);
    if (flags & kAdd) {
      delete item;
      row.item = item = nullptr;
      if (row.view) {
        auto fresh = std::make_unique<TargetRowItem>(t);
        fillRow(*fresh, *t);
        item = fresh.release();
        addTopLevelItem(item);
        row.item = item;
        if (sortPending) sortNow();
      }
      sortPending = false;
    }
    if (flags & kRemove) {
      delete item;
      row.item = item = nullptr;
    }
    if (flags & kRefresh) {
      if (item) {
        fillRow(*item, *t);
      } else {
        updateListItem(t, (flags & kAddUnsorted) ? kAdd : (kAdd | kSort));
        sortPending = false;
        item = static_cast<TargetRowItem*>(row.item);
      }
      if (sortPending) {
        sortNow();
        sortPending = false;
      }
    }
    StrStoreW text(0, size_t(0));
    if ((flags & kProcCell) && item)
      item->setText(kProc, t->hasDocument() ? QString()
                                            : QString((t->flags & BatchTarget::kProcess) ? "Yes" : "No"));
    if ((flags & kFlagsCell) && item) item->setText(kFlags, t->hasDocument() ? QString() : qs(t->formatFlags(text, 1)));
    if ((flags & kResultsCell) && item) item->setText(kResults, qs(t->getStringAux(text, 8)));
  } catch (const Exception& e) {
    StrStoreW message(u"2018011514 (with flags ");
    const std::string digits = std::to_string(flags);
    message.appendA(digits.c_str(), static_cast<int>(digits.size()));
    message += u"): ";
    message.appendObjectText(e);
    throw Exception(message.toU16String());
  }
}

void TargetListView::refillTargetList(const PointerArrayManagerT<BatchTarget>& targets, int mode) {
  const uint32_t slotCount = targets.indexedMode ? targets.allocated : targets.inarray;
  bool bracket = false;
  try {
    if (mode & 1) {
      beginUpdate();
      bracket = true;
      for (uint32_t i = 0; i < slotCount; ++i)
        if (BatchTarget* t = targets.items[i]) {
          t->ensureRow().view = this;
          updateListItem(t, kRefresh | kKeepPage | kAddUnsorted);
        }
      sortNow();
      bracket = false;
      endUpdate();
    } else if (mode & 2) {
      for (uint32_t i = 0; i < slotCount; ++i)
        if (BatchTarget* t = targets.items[i]) updateListItem(t, kResultsCell | kKeepPage | kAddUnsorted);
      const uint32_t word = sortWord();
      if ((word & 0x10) && !(word & 0x0E)) sortNow();
    }
  } catch (const Exception& e) {
    if (bracket) endUpdate();
    StrStoreW message(u"2018011513: ");
    message.appendObjectText(e);
    throw Exception(message.toU16String());
  }
}

void TargetListView::removeItem(TargetRowItem* item) {
  if (item && indexOfTopLevelItem(item) >= 0) delete item;
}

void TargetListView::beginUpdate() {
  if (updateDepth_++ == 0) setUpdatesEnabled(false);
}

void TargetListView::endUpdate() {
  if (updateDepth_ > 0 && --updateDepth_ == 0) setUpdatesEnabled(true);
}

int TargetListView::remember(const std::string& key, const QIcon& icon) {
  if (icon.isNull()) return -1;
  auto found = iconIndex_.find(key);
  if (found != iconIndex_.end()) return found->second;
  icons_.push_back(icon);
  const int index = static_cast<int>(icons_.size()) - 1;
  iconIndex_.emplace(key, index);
  return index;
}

int TargetListView::iconIndexOfPath(const char16_t* path) {
  static QFileIconProvider provider;
  const QString p = QString::fromUtf16(path);
  const QFileInfo info(p);
  QIcon icon = provider.icon(info);
  if (icon.isNull())  // a path that is not there (yet): the icon of its kind
    icon = provider.icon(info.isDir() || p.endsWith(u'/') ? QFileIconProvider::Folder : QFileIconProvider::File);
  return remember("path:" + p.toStdString(), icon);
}

int TargetListView::iconIndexOfFileType(const char16_t* pattern) {
  // By the name alone: the media type of "x." and the extension, never a file or the network.
  QString extension = QString::fromUtf16(pattern);
  if (extension.startsWith(QStringLiteral("*."))) extension = extension.mid(2);
  static QMimeDatabase mimes;
  const QMimeType type = mimes.mimeTypeForFile(QStringLiteral("x.") + extension, QMimeDatabase::MatchExtension);
  QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
  if (icon.isNull()) {
    static QFileIconProvider provider;
    icon = provider.icon(QFileIconProvider::File);
  }
  return remember("type:" + type.name().toStdString(), icon);
}

QIcon TargetListView::iconAt(int index) const {
  return index >= 0 && static_cast<size_t>(index) < icons_.size() ? icons_[index] : QIcon();
}
