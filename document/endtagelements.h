// The set of HTML element names whose end tag the editor types by itself after the '>' of a start
// tag: built once into the engine state's set, looked up without regard to case.
#pragma once

#include "core/pointerarray.h"
#include "core/smallstrw.h"
#include "core/strstorew.h"

// The number of names in the set.
constexpr unsigned kEndTagElementCount = 110;

// Empties the set, then appends the names in their fixed (alphabetical) order.
void buildEndTagElementSet(PointerArrayManagerT<SmallStrW>* set);
// Appends a new entry holding a copy of name (null reads as empty); the entry, or null without a
// set. A failure frees the half-built entry and passes on.
SmallStrW* addElementNameEntry(PointerArrayManagerT<SmallStrW>* set, const char16_t* name);
// The first entry of the same length whose units match name's with both folded to upper case;
// null when none does (also for an empty name or a null set).
const SmallStrW* findElementNameEntry(const PointerArrayManagerT<SmallStrW>* set, const StrStoreW& name);
