// The document tab list: the two tab sets of the main window (a tab strip with the edit view under
// it, both showing the same documents) and the operations that keep their tabs in step with the
// documents: adding a document's tab to every set, deleting it, repointing tabs when a document
// object is replaced, and refreshing a tab's caption, hint, colour and modified mark. A tab holds its
// document as its data; tabs may be moved, so a document's tab is always found by its data.
#pragma once

#include <cstdint>

#include "app/editorapplication.h"
#include "app/runtimestate.h"

class EditDocument;
class QTabBar;
class Document;

struct DocumentTabs {
  // Bits of DeleteTab.
  static constexpr unsigned kDestroyDocument = 0x1;
  static constexpr unsigned kSelectNothing = 0x2;
  // Bits of updateForDocumentChange.
  static constexpr unsigned kReplaceInArray = 0x1;
  static constexpr unsigned kRepointListRow = 0x2;
  static constexpr unsigned kRefreshCaption = 0x4;
  static constexpr unsigned kNoSelect = 0x8;
  // The modified mark's image of the tab strips' image list.
  static constexpr int kModifiedImage = 5;

  // 0; -2 an argument null; -3 a tab set without tab strip; -5 no tab created.
  static int AddNewTabNew(ControlPairList* sets, AppOwnedList* documents, Document* document);
  // Removes the document's tab from every set (flags above; 0x4 and 0x1000 go on to the selection).
  // Raises when an argument is null.
  static void DeleteTab(ControlPairList* sets, Document* document, AppOwnedList* documents, unsigned flags);
  // 0; -2 an argument null; -3 a tab set without tab strip.
  static int updateForDocumentChange(ControlPairList* sets, Document* newDocument, Document* oldDocument,
                                     AppOwnedList* documents, unsigned flags);
  // 0; 1 a null document with flag 1; -4 a null document otherwise; -2 no list; -3 a set without strip.
  static int updateTabCaption(ControlPairList* sets, Document* document, AppOwnedList* documents, unsigned flags);
};

// True when the set's edit view shows the document's editor document (a set without edit view
// matches only a document without one).
bool isSameEditDocument(const ControlPairRecord* set, const Document* document);
// The tab strip of a set, or null.
QTabBar* tabStripOf(const ControlPairRecord* set);
// The set record a tab strip carries, or null.
ControlPairRecord* tabSetOf(const QWidget* tabStrip);
