// Sorted pointer arrays: finding an item equal to a key and inserting an item at its sorted place,
// with a caller's comparison, over the program's pointer array.
#pragma once

#include <exception>
#include <string>

#include "core/exceptions.h"
#include "core/pointerarray.h"

// The index of the item that compares equal to the key, else PointerArrayManagerT's kNotFound
// (-1000000001). An exception from the comparison comes back as an Exception "20120817128: " +
// class name + ": " + message.
template <class T>
int findSortedIndex(const PointerArrayManagerT<T>* array, const void* key,
                    typename PointerArrayManagerT<T>::CompareFn compare) {
  if (!array) return PointerArrayManagerT<T>::kNotFound;
  try {
    return array->findSorted(key, compare);
  } catch (const Exception&) {
    throw;  // already under the guard code
  } catch (const std::exception& e) {
    std::u16string message(u"20120817128: std::exception: ");
    for (const char* c = e.what(); *c; ++c) message += static_cast<char16_t>(static_cast<unsigned char>(*c));
    throw Exception(std::move(message));
  }
}

// Inserts the item at its sorted place (appends it without a comparison) and returns its index; -1
// for a null item with a comparison. A full array first grows by 10 slots.
template <class T>
int insertSortedPointer(PointerArrayManagerT<T>* array, T* item, typename PointerArrayManagerT<T>::CompareFn compare) {
  if (!array) return -1;
  if (array->inarray == array->allocated) array->updateArrayLength(array->inarray + 10);
  return array->add(item, compare);
}
