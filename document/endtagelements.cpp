#include "document/endtagelements.h"

#include <memory>

#include "core/charclass.h"

namespace {

// In alphabetical order, no duplicates. None is a void element of the HTML standard: "embed",
// which is one, is left out, so that no end tag the standard forbids is ever typed.
const char16_t* const kEndTagElements[] = {
    u"a",        u"abbr",     u"acronym",  u"address",  u"applet",     u"article",  u"aside",   u"audio",
    u"b",        u"bdo",      u"big",      u"blink",    u"blockquote", u"body",     u"button",  u"canvas",
    u"caption",  u"center",   u"cite",     u"code",     u"colgroup",   u"datalist", u"dd",      u"del",
    u"details",  u"dfn",      u"dir",      u"div",      u"dl",         u"dt",       u"em",
    u"fieldset", u"figure",   u"font",     u"footer",   u"form",       u"frameset", u"h1",      u"h2",
    u"h3",       u"h4",       u"h5",       u"h6",       u"head",       u"header",   u"hgroup",  u"html",
    u"i",        u"iframe",   u"ilayer",   u"ins",      u"kbd",        u"label",    u"layer",   u"legend",
    u"li",       u"map",      u"mark",     u"marquee",  u"menu",       u"meter",    u"nav",     u"nobr",
    u"noembed",  u"noframes", u"nolayer",  u"noscript", u"object",     u"ol",       u"optgroup", u"option",
    u"output",   u"p",        u"pre",      u"progress", u"q",          u"rb",       u"rbc",     u"rp",
    u"rt",       u"rtc",      u"ruby",     u"s",        u"samp",       u"script",   u"section", u"select",
    u"small",    u"span",     u"strike",   u"strong",   u"style",      u"sub",      u"sup",     u"table",
    u"tbody",    u"td",       u"textarea", u"tfoot",    u"th",         u"thead",    u"time",    u"title",
    u"tr",       u"tt",       u"u",        u"ul",       u"var",        u"video",    u"xmp",
};
static_assert(sizeof(kEndTagElements) / sizeof(kEndTagElements[0]) == kEndTagElementCount);

}  // namespace

SmallStrW* addElementNameEntry(PointerArrayManagerT<SmallStrW>* set, const char16_t* name) {
  if (!set) return nullptr;
  auto entry = std::make_unique<SmallStrW>();
  entry->assign(name);
  set->add(entry.get());
  return entry.release();
}

void buildEndTagElementSet(PointerArrayManagerT<SmallStrW>* set) {
  if (!set) return;
  set->clear();
  for (const char16_t* name : kEndTagElements) addElementNameEntry(set, name);
}

const SmallStrW* findElementNameEntry(const PointerArrayManagerT<SmallStrW>* set, const StrStoreW& name) {
  if (!set || !set->items || name.length == 0) return nullptr;
  const uint32_t slotCount = set->indexedMode ? set->allocated : set->inarray;
  const char16_t* wanted = name.c_str();
  for (uint32_t i = 0; i < slotCount; ++i) {
    const SmallStrW* entry = set->items[i];
    if (!entry || entry->length() != name.length) continue;
    const char16_t* text = entry->c_str();
    uint32_t k = 0;
    while (k < name.length && toUpperCaseUnit(text[k]) == toUpperCaseUnit(wanted[k])) ++k;
    if (k == name.length) return entry;
  }
  return nullptr;
}
