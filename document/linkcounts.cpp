// The counts of a link list: its links by status (good, bad, not checked, warning), counted once
// after each filling from a result, or again on request.
#include "core/exceptions.h"
#include "document/fileinfoclass.h"

void fileinfoclass::updateLinkArray(EditorLinkList* list, int countFlags) {
  if (!list) return;
  if (!(countFlags & 2) &&
      (!list->counts || (*list->counts)[kLinkCountFilled] == 0 || (*list->counts)[kLinkCountsValid] != 0))
    return;
  int32_t good = 0, bad = 0, notChecked = 0, warnings = 0;
  const PointerArrayManagerT<EditorLinkLocation>& slots = list->items;
  const uint32_t n = slots.indexedMode ? slots.allocated : slots.inarray;
  for (uint32_t i = 0; i < n; ++i) {
    const EditorLinkLocation* location = slots.items[i];
    if (!location) throw Exception(u"fileinfoclass::updateLinkArray(): linklocptr is NULL");
    if (!location->link) throw Exception(u"fileinfoclass::updateLinkArray(): linkptr is NULL");
    switch (location->link->status) {
      case EditorLinkStore::kGood: ++good; break;
      case EditorLinkStore::kBad: ++bad; break;
      case EditorLinkStore::kNotChecked: case -1: ++notChecked; break;
      case EditorLinkStore::kWarning: ++warnings; break;
      default: break;
    }
  }
  if (!list->counts) list->counts = std::make_unique<IntStoreW>();
  list->counts->ensureCount(6, 0);
  (*list->counts)[kLinkCountGood] = good;
  (*list->counts)[kLinkCountBad] = bad;
  (*list->counts)[kLinkCountNotChecked] = notChecked;
  (*list->counts)[kLinkCountWarnings] = warnings;
  (*list->counts)[kLinkCountsValid] = 1;
}
