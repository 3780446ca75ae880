#include "editor/documenttabs.h"

#include <QTabBar>
#include <QTreeWidget>

#include "core/exceptions.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/documenttabbar.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"

namespace {

struct TabTexts {
  QString caption, hint;
};

TabTexts textsOf(Document* document) {
  StrStoreW caption(0, size_t(0)), hint(0, size_t(0));
  document->getDocumentTitle(caption, 0x10);
  document->getDocumentTitle(hint, 0x0A);
  return {QString::fromUtf16(caption.c_str()), QString::fromUtf16(hint.c_str())};
}

// A colour in the engine's blue-green-red order; the button face means none.
QColor tabColorOf(uint32_t value) {
  if (value == Document::kButtonFace || (value & 0xFF000000u)) return QColor();
  return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

void setTabColor(QTabBar* tabs, int index, uint32_t value) {
  if (auto* strip = qobject_cast<DocumentTabBar*>(tabs)) strip->setTabColor(index, tabColorOf(value));
}

bool isModified(const Document* document) {
  return document && document->editDocument && document->editDocument->modified();
}

// The sets of a documents array, in order (null sets and sets of other arrays are skipped).
template <class Fn>
int forEachSet(ControlPairList* sets, AppOwnedList* documents, Fn fn) {
  for (uint32_t i = 0; i < sets->inarray; ++i) {
    ControlPairRecord* set = sets->items[i];
    if (!set || set->documents != documents) continue;
    const int rc = fn(set);
    if (rc != 0) return rc;
  }
  return 0;
}

}  // namespace

QTabBar* tabStripOf(const ControlPairRecord* set) { return set ? qobject_cast<QTabBar*>(set->tabControl) : nullptr; }

ControlPairRecord* tabSetOf(const QWidget* tabStrip) {
  return tabStrip ? static_cast<ControlPairRecord*>(tabStrip->property("tag").value<void*>()) : nullptr;
}

bool isSameEditDocument(const ControlPairRecord* set, const Document* document) {
  if (!document || !set) return false;
  auto* view = qobject_cast<EditView*>(set->editView);
  if (!view) return document->editDocument == nullptr;
  return view->editDocument() == document->editDocument;
}

int DocumentTabs::AddNewTabNew(ControlPairList* sets, AppOwnedList* documents, Document* document) {
  if (!sets || !documents || !document) return -2;
  const TabTexts texts = textsOf(document);
  bool selectionNeeded = false;
  int rc = forEachSet(sets, documents, [&](ControlPairRecord* set) {
    QTabBar* tabs = tabStripOf(set);
    if (!tabs) return -3;
    const int index = tabs->addTab(texts.caption);
    if (index < 0) return -5;
    // The data first: the tab's colour is kept with it.
    setTabDocument(tabs, index, document);
    setTabColor(tabs, index, document->getTabColor());
    tabs->setTabToolTip(index, texts.hint);
    if (tabs->currentIndex() < 0) selectionNeeded = true;
    return 0;
  });
  if (rc != 0 || !selectionNeeded) return rc;
  return forEachSet(sets, documents, [&](ControlPairRecord* set) {
    QTabBar* tabs = tabStripOf(set);
    if (!tabs) return -3;
    if (tabs->currentIndex() < 0) tabs->setCurrentIndex(tabs->count() - 1);
    return 0;
  });
}

void DocumentTabs::DeleteTab(ControlPairList* sets, Document* document, AppOwnedList* documents, unsigned flags) {
  if (!sets || !document || !documents)
    throw Exception(u"tabinfoclass::DeleteTab(PointerArrayManagerW(): a needed parameter is NULL");
  MainWindow* window = mainWindowInstance();
  const bool savedFocus = window ? window->windowTabs().focusEditorOnTabChange : true;
  const bool savedReady = window ? window->windowTabs().tabsReady : true;
  auto restore = [&] {
    if (!window) return;
    window->windowTabs().focusEditorOnTabChange = savedFocus;
    window->windowTabs().tabsReady = savedReady;
  };
  if (window) {
    window->windowTabs().focusEditorOnTabChange = false;
    window->windowTabs().tabsReady = false;
  }
  try {
    struct Pending {
      QTabBar* tabs;
      int index;
    };
    std::vector<Pending> pending;
    forEachSet(sets, documents, [&](ControlPairRecord* set) {
      QTabBar* tabs = tabStripOf(set);
      if (!tabs) return 0;
      const int old = tabs->currentIndex();
      const int index = tabIndexOfDocument(tabs, document);
      if (index < 0) return 0;
      tabs->removeTab(index);
      const int n = tabs->count();
      int select = old > index ? old - 1 : old;
      if (select >= n) {
        tabs->setCurrentIndex(0);
        select = n - 1;
      }
      pending.push_back({tabs, select});
      return 0;
    });
    if (window && !(flags & kSelectNothing)) window->windowTabs().tabsReady = savedReady;
    if (flags & kDestroyDocument) {
      for (uint32_t i = 0; i < documents->inarray; ++i) {
        if (documents->items[i] != document) continue;
        documents->items[i] = nullptr;  // the document is destroyed below, not by the array
        documents->removeAt(i);
        break;
      }
    }
    if (!(flags & kSelectNothing) && window) {
      for (const Pending& p : pending)
        if (p.tabs->count() > 0) window->selectTabWithIndex(p.tabs, p.index, int((flags & 0x1004) | 0x40));
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
  if (!(flags & kDestroyDocument)) return;
  // A view still showing the text of the document that goes (no selection ran, e.g. during Close
  // All, or the split view's other pane) shows its strip's current document instead: typing into
  // a closed document's text would be lost.
  if (document->editDocument) {
    forEachSet(sets, documents, [&](ControlPairRecord* set) {
      auto* view = qobject_cast<EditView*>(set->editView);
      if (!view || view->editDocument() != document->editDocument) return 0;
      Document* shown = tabDocument(tabStripOf(set), -1);
      EditDocument* text = shown && shown->editDocument ? shown->editDocument : window ? window->MasterEditDocument : nullptr;
      if (text) {
        view->clearHighlight();
        view->setEditDocument(text);
      }
      return 0;
    });
  }
  deleteDocument(document);
}

int DocumentTabs::updateForDocumentChange(ControlPairList* sets, Document* newDocument,
                                          Document* oldDocument, AppOwnedList* documents, unsigned flags) {
  if (!sets || !newDocument || !oldDocument || !documents) return -2;
  if (flags & kRepointListRow) {
    // The old document's row of the open-documents list now shows the new document.
    if (QTreeWidget* list = documentWindowServices()->openedListView()) {
      for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = list->topLevelItem(i);
        if (documentOfListItem(row) != oldDocument) continue;
        row->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(newDocument)));
        newDocument->fillDocumentListItem(row);
      }
    }
  }
  if (flags & kReplaceInArray) {
    bool found = false;
    for (uint32_t i = 0; i < documents->inarray && !found; ++i) {
      if (documents->items[i] != oldDocument) continue;
      documents->items[i] = newDocument;
      found = true;
    }
    if (!found) throw Exception(u"tabinfoclass::UpdateForFileInfoChange(): index is negative, flag 1 set");
  }
  const int rc = forEachSet(sets, documents, [&](ControlPairRecord* set) {
    QTabBar* tabs = tabStripOf(set);
    if (!tabs) return -3;
    const int index = tabIndexOfDocument(tabs, oldDocument);
    if (index >= 0) {
      setTabDocument(tabs, index, newDocument);
      if (!(flags & kNoSelect))
        if (MainWindow* window = mainWindowInstance()) window->windowTabs().selectTab(tabs, newDocument, 1);
    }
    return 0;
  });
  if (rc != 0) return rc;
  if (flags & kRefreshCaption) updateTabCaption(sets, newDocument, documents, 1);
  return 0;
}

int DocumentTabs::updateTabCaption(ControlPairList* sets, Document* document, AppOwnedList* documents,
                                   unsigned flags) {
  if (!sets || !documents) return -2;
  if (!document) return (flags & 1) ? 1 : -4;
  const TabTexts texts = textsOf(document);
  const bool modified = isModified(document);
  return forEachSet(sets, documents, [&](ControlPairRecord* set) {
    QTabBar* tabs = tabStripOf(set);
    if (!tabs) return -3;
    const int index = tabIndexOfDocument(tabs, document);
    if (index < 0) return 0;
    tabs->setTabText(index, texts.caption);
    tabs->setTabToolTip(index, texts.hint);
    MainWindow* window = mainWindowInstance();
    const QIcon mark = modified && window && window->ResultsWindowTabImages
                           ? window->ResultsWindowTabImages->images.value(kModifiedImage)
                           : QIcon();
    tabs->setTabIcon(index, mark);
    if (auto* strip = qobject_cast<DocumentTabBar*>(tabs)) strip->setTabImageIndex(index, modified ? kModifiedImage : -1);
    setTabColor(tabs, index, document->getTabColor());
    return 0;
  });
}
