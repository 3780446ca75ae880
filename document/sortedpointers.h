// Sorted insertion into the program's pointer arrays: the one template for every list kept in
// order by a comparison function (message groups, template names).
#pragma once

#include "core/pointerarray.h"

// Inserts item at its sorted place (before an equal item already present), growing the array when
// it is full; without a comparison the item is appended. The index at which it was stored, or -1
// when it was not stored (a null list, or a null item with a comparison).
template <class T>
int insertSortedPointer(PointerArrayManagerT<T>* list, T* item, typename PointerArrayManagerT<T>::CompareFn compare) {
  if (!list) return -1;
  return list->add(item, compare);
}
