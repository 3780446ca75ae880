// The five text inserters (HTML, CSS, User, JavaScript, PHP) and their configuration files: the
// item records read from a file's "tag" elements, the inserter record with its standard file, and
// the reader. A configuration is a node-tree file whose first top-level element
// "qeltaginserterconfiguration" holds one "tag" element per item, described by its attributes.
// The toolbars and menus built from the items are in insertermenus.h.
#pragma once

#include <QPointer>

#include <cstdint>

#include "app/appservices.h"
#include "app/settingsstore.h"
#include "core/errorstorew.h"
#include "core/pointerarray.h"
#include "core/smallstrw.h"
#include "core/strstorew.h"

class QAction;
class QMenu;
class QToolBar;
class QZNodeClassW;

// What only some items carry; made on the first of its attributes.
class InserterItemExtra {
 public:
  StrStoreW prependEachLine{0, size_t(0)};
  StrStoreW appendEachLine{0, size_t(0)};
  StrStoreW* shellExecute = nullptr;
  StrStoreW* shellParams = nullptr;
  int32_t shellFlags = 0;

  InserterItemExtra() = default;
  InserterItemExtra(const InserterItemExtra&) = delete;
  InserterItemExtra& operator=(const InserterItemExtra&) = delete;
  ~InserterItemExtra();
};

// One item of an inserter's configuration.
class InserterItem {
 public:
  // Bits of flags.
  static constexpr int32_t kOption1 = 0x01;
  static constexpr int32_t kOption2 = 0x02;
  static constexpr int32_t kSeparator = 0x04;
  static constexpr int32_t kClosesToolbar = 0x08;
  static constexpr int32_t kAddsOption2 = 0x10;  // read as 0x10 | 0x02
  static constexpr int32_t kXhtmlOption2 = 0x20;
  static constexpr int32_t kXhtmlSelfClosing = 0x40;
  static constexpr int32_t kOption80 = 0x80;
  static constexpr int32_t kSwitchToUtf8 = 0x100;

  StrStoreW* caption = nullptr;           // never null once read
  StrStoreW* shiftPrependText = nullptr;  // null when absent or empty
  StrStoreW* insertText = nullptr;
  StrStoreW* hint = nullptr;  // never null once a non-separator item is read
  SmallStrW* menu = nullptr;
  SmallStrW* submenu = nullptr;  // submenu path, segments separated by "->"
  InserterItemExtra* extra = nullptr;
  StrStoreW* displayHint = nullptr;  // set by the menu builder on first use: hint itself
  int32_t flags = 0;
  int32_t image = 0;
  int32_t command = 0;  // 1 open the configuration file, 2 reload the inserter, <= 0 insert

  InserterItem() = default;
  InserterItem(const InserterItem&) = delete;
  InserterItem& operator=(const InserterItem&) = delete;
  ~InserterItem();
};

using InserterItemList = PointerArrayManagerT<InserterItem>;

// One inserter. The configuration file's path is the settings field configFile (read from
// "<settingsName>ConfigFileV180"); top, left and width are its settings too.
class TextInserter : public AppOwned, public InserterSettingsFields {
 public:
  StrStoreW settingsName{0, size_t(0)};
  StrStoreW caption{0, size_t(0)};
  InserterItemList* items = nullptr;  // owning; made by the first load
  QPointer<QToolBar> toolbar;         // owned by the main window; null while there is none
  int32_t id = -1;                    // also the inserter's bit in TextInserterFlags
  StrStoreW componentName{0, size_t(0)};

  explicit TextInserter(const InserterEntry& entry);
  ~TextInserter() override;

  // Flag 1: make the toolbar match the inserter's visibility bit, building it when needed (32
  // with it: without applying the saved layout); 4: destroy the toolbar; 16: hide it. Handled in
  // that order. 0.
  int refreshToolbar(int flags);
};

// The standard file name of an inserter id ("taginsertercfg.txt" ...); null for another id.
const char16_t* standardInserterFileName(int32_t id);
// A standard inserter's file that is missing in the user's folder is copied there from the one
// shipped in "Inserters" beside the program (never replacing a file), so that loading or editing
// it finds a real file the user can change. Other inserters' files are left alone.
void copyShippedStandardFile(const TextInserter& inserter);

// The reader of configuration files, and the menu builder (insertermenus.cpp). No state.
struct ticlass {
  // Reads the inserter's file into *items (made when null). 0; -1 the array could not be made;
  // -2 the file cannot be read or parsed (the items stay as they were; a parse error goes to
  // errors); -3 no "qeltaginserterconfiguration" element (the items are then empty).
  static int loadConfiguration(InserterItemList** items, TextInserter* inserter, ErrorStoreW* errors);
  // Builds one item from a "tag" element and appends it.
  static void readItem(InserterItemList* items, QZNodeClassW* element);
  // Derives caption and hint, resolves the escapes of the inserted texts.
  static void completeItem(InserterItem* item);
  // Backslash escapes in place: \\ \r \t \b; any other pair stays; a final backslash stays.
  static void unescapeText(StrStoreW* text);

  // Replaces the toolbar's menus by those of the items. Raises Exception for a null array or
  // toolbar.
  static void buildToolbarMenus(QToolBar* toolbar, InserterItemList* items);
  // The submenu at the end of path below parent, made where missing; path is consumed. Null when
  // one cannot be made.
  static QMenu* findOrAddSubmenu(QMenu* parent, StrStoreW* path, InserterItem* item);
  // The caption shown for the item: a bullet and a space first when it has a shift text.
  static StrStoreW* getItemCaption(InserterItem* item, StrStoreW* out);
  // The hint shown for the item: its hint, with the SHIFT note added in work when it has a shift
  // text.
  static StrStoreW* getItemHint(InserterItem* item, StrStoreW* work);
};

// Flag 1: each inserter without a file (empty, or a single backslash) gets its standard file in
// the per-user data folder. Then, unless flag 8: flag 2 calls refreshToolbar(1) and flag 16
// refreshToolbar(16) on each inserter, passing flag 32 on. A null list does nothing.
void loadInserterConfigs(AppOwnedList* inserters, int flags);
// The first inserter with that id (flag 1 required); null otherwise.
TextInserter* findInserterById(AppOwnedList* inserters, int32_t id, int flags);

// Makes the program's inserters from the engine state's table and installs their configuration
// loader as the settings' hook.
void installInserters(AppFactories& factories);
