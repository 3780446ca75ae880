// The Tags menu as one table: its items and submenus in menu order, each item's caption, shortcut,
// hints and the texts it inserts in HTML and XHTML documents with their insertion options. The main
// window builds the menu from it and runs every text item through one command.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class QMenu;
class QObject;

enum class TagsRowKind : uint8_t {
  Text,         // inserts its texts (one insertion)
  Declaration,  // inserts each of its texts in turn, each its own undo step
  Command,      // an item whose command is the window's own (Repeat Last and its Shift twin)
  Placeholder,  // an item of another command family, placed here
  Submenu,      // opens a submenu; rows up to the matching End are inside it
  End,
  Separator,
};

struct TagsMenuRow {
  TagsRowKind kind = TagsRowKind::Text;
  const char* name = "";
  const char* caption = "";
  const char* shortcut = "";           // portable key text; empty: none
  const char* hint = "";               // the hint the item is built with
  const char* firstPassHint = nullptr;  // the hint the first idle pass gives; null: keeps the built one
  const char16_t* element = nullptr;   // element items: "<element>" and "</element>"
  const char16_t* start = u"";         // declarations: the texts, separated by line feeds
  const char16_t* end = u"";
  const char16_t* xhtmlStart = nullptr;  // null: as in HTML
  const char16_t* xhtmlEnd = nullptr;
  int options = 0;
  int xhtmlOptions = 0;
  bool xhtmlTest = false;  // texts and options depend on whether the current document is XHTML
  bool visible = true;     // invisible items work through their shortcuts only
};

// The menu, top to bottom.
std::span<const TagsMenuRow> tagsMenuRows();
// The row of an item's object name; null for none.
const TagsMenuRow* findTagsMenuRow(std::u16string_view name);

// What one choice of a text or declaration row inserts: the texts in order with one end text and
// the options for all of them.
struct TagsInsertion {
  std::vector<std::u16string> starts;
  std::u16string end;
  int options = 0;
};
TagsInsertion tagsInsertionFor(const TagsMenuRow& row, bool xhtml);

// Gives the items of the Tags menu found under root (by object name) the hints of the first idle
// pass; the declarations and character references keep theirs.
void applyTagsFirstPassHints(QObject* root);
