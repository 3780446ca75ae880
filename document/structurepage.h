// The Structure page of the results window and the Document Structure panel: the element
// statistics list (element, used, start and end tags, the percentage of end tags to start tags)
// read from the document's engine result, and the structure text the result carries shown in both
// structure views (Document's fillStructurePage, showStructureViewOrHint). Without a result
// both views show nothing, wrapped to the window, and the hint takes the splitter's place.
#pragma once

#include <cstdint>

#include "core/strstorew.h"

// The "Percent" cell: End / Start * 100 with two decimals and "." whatever the locale, both read as
// unsigned 32-bit numbers; "-" when Start is 0.
StrStoreW structurePercentText(uint32_t start, uint32_t end);
