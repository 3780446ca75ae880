// The Structure page. See structurepage.h.
#include "document/structurepage.h"

#include <QSplitter>
#include <QString>
#include <QTreeWidget>
#include <algorithm>
#include <string>

#include "app/cursorguard.h"
#include "app/enginebinding.h"
#include "core/strcut.h"
#include "document/document.h"
#include "document/documentlist.h"
#include "document/editview.h"
#include "document/editviewsetup.h"
#include "document/linkspage.h"
#include "engine/include/qelvalidator.h"

namespace {

QString unsignedText(int32_t value) { return QString::number(uint32_t(value)); }

// The views show the structure document unwrapped, or with none (an empty view) wrapped.
void showStructureDocument(EditView* view, EditDocument* document) {
  if (!view) return;
  if (document) {
    editSetViewDocument(view, document);
    view->setWrapMode(QsciScintilla::WrapNone);
  } else {
    view->setEditDocument(nullptr);
    view->setWrapMode(QsciScintilla::WrapWord);
  }
}

void setSplitterPercent(QSplitter* splitter, int percent) {
  if (!splitter || splitter->count() < 2) return;
  percent = std::clamp(percent, 0, 100);
  splitter->setSizes({percent * 100, (100 - percent) * 100});
}

}  // namespace

StrStoreW structurePercentText(uint32_t start, uint32_t end) {
  StrStoreW out(0, size_t(0));
  if (start == 0)
    out.setString(u"-");
  else
    formatDoubleInto(out, double(end) / double(start) * 100.0, u"%.2f");
  return out;
}

void Document::showStructureViewOrHint(QWidget* view) {
  if (!view) return;
  DocumentWindowServices* form = documentWindowServices();
  const bool hasResult = resultHandle >= 0;
  showViewOrFirstValidateHint(view, hasResult, false);
  if (!hasResult) return;
  if (view == form->structureSplitter())
    setSplitterPercent(form->structureSplitter(), documentSettings().StructureSplitPositionV16);
  view->raise();
}

int Document::fillStructurePage(int flags) {
  QTreeWidget* list = tagCountView;
  if (!list) return -1;
  if (flags & 2) setResultViewTag(list, nullptr);
  if (resultViewTag(list) == this) return 2;
  DocumentWindowServices* form = documentWindowServices();

  list->setUpdatesEnabled(false);
  try {
    list->clear();
    setResultViewTag(list, nullptr);
    applyEngineOutputText(resultHandle, 6);
    EditDocument* shown = (structureDocument && resultHandle >= 0) ? structureDocument : nullptr;
    showStructureDocument(form->structureView(1), shown);
    showStructureDocument(form->structureView(2), shown);
    showStructureViewOrHint(form->structureSplitter());
    if (resultHandle < 0) {
      list->setUpdatesEnabled(true);
      return 1;
    }

    list->repaint();
    CursorStateGuard hourglass(nullptr, CursorStateGuard::kScreenCursor);
    hourglass.showWaitCursor();
    if (QEL.QELSetInteger) QEL.QELSetInteger(resultHandle, qel::kResComputeStatistics, 1);
    const int32_t entries = QEL.QELGetIntegerEZ ? QEL.QELGetIntegerEZ(resultHandle, qel::kResStatisticsEntries) : -1;
    for (int32_t i = 0; i < entries; ++i) {
      const char16_t* name = QEL.QELGetString2W ? QEL.QELGetString2W(resultHandle, qel::kResStatisticsElement, i) : nullptr;
      if (!name) continue;
      const QString element = QString::fromUtf16(name);  // copied before the next engine call
      const int32_t start = QEL.QELGetInteger2EZ ? QEL.QELGetInteger2EZ(resultHandle, qel::kStatStartTags, i) : 0;
      const int32_t end = QEL.QELGetInteger2EZ ? QEL.QELGetInteger2EZ(resultHandle, qel::kStatEndTags, i) : 0;
      const int32_t used = QEL.QELGetInteger2EZ ? QEL.QELGetInteger2EZ(resultHandle, qel::kStatUsed, i) : 0;
      auto* row = new QTreeWidgetItem(list);
      row->setText(0, element);
      row->setText(1, unsignedText(used));
      row->setText(2, unsignedText(start));
      row->setText(3, unsignedText(end));
      row->setText(4, QString::fromStdU16String(structurePercentText(uint32_t(start), uint32_t(end)).toU16String()));
    }
    setResultViewTag(list, this);
    DocumentResultViews* views = documentResultViews();
    const int sortBy = tagCountSortColumn;
    sortListRows(list, [&](QTreeWidgetItem* a, QTreeWidgetItem* b) { return views->compareTagCountItems(a, b, sortBy); });
  } catch (...) {
    list->setUpdatesEnabled(true);
    throw;
  }
  list->setUpdatesEnabled(true);
  return 0;
}
