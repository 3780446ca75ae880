#include "document/inserters.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "app/editorapplication.h"
#include "app/runtimestate.h"
#include "core/qznodeclassw.h"
#include "core/strsearch.h"
#include "platform/utf8text.h"

namespace {

struct StandardFile {
  int32_t id;
  const char16_t* name;
};
constexpr StandardFile kStandardFiles[] = {
    {1, u"taginsertercfg.txt"},      {2, u"cssinsertercfg.txt"},      {0x2000, u"userinsertercfg.txt"},
    {0x4000, u"javascriptinsertercfg.txt"}, {0x1000, u"phpinsertercfg.txt"},
};

constexpr int32_t kErrNoConfigurationElement = 2004120701;

// A new string holding a copy of value, sized exactly to it.
StrStoreW* copyOf(const StrStoreW& value) { return new StrStoreW(&value, StrStoreW::exactSize); }

void replaceWithCopy(StrStoreW*& field, const StrStoreW& value) {
  StrStoreW* copy = copyOf(value);
  delete field;
  field = copy;
}

void replaceWithSmall(SmallStrW*& field, const StrStoreW& value) {
  auto copy = std::make_unique<SmallStrW>();
  copy->assign(value.c_str(), value.length);
  delete field;
  field = copy.release();
}

int32_t numberOf(const StrStoreW& value) { return parseLeadingInt(value.c_str(), nullptr); }

InserterItemExtra& extraOf(InserterItem* item) {
  if (!item->extra) item->extra = new InserterItemExtra();
  return *item->extra;
}

void removeChars(StrStoreW& text, std::u16string_view chars) {
  std::u16string kept;
  kept.reserve(text.length);
  for (char16_t c : text.view())
    if (chars.find(c) == std::u16string_view::npos) kept.push_back(c);
  if (kept.size() != text.length) text.setStringAndStringLength(kept.data(), static_cast<int>(kept.size()));
}

std::optional<std::string> bytePath(const StrStoreW& path) { return orvane::platform::utf16ToUtf8(path.view()); }

// The standard file of an inserter in the per-user data folder, or empty without an application.
StrStoreW standardPath(int32_t id) {
  StrStoreW path(0, size_t(0));
  const char16_t* name = standardInserterFileName(id);
  if (!name || !editorApplication) return path;
  path = editorApplication->userFolder;
  path += u"/";
  path += name;
  return path;
}

}  // namespace

// A standard file that is missing in the user's folder is copied there from the one shipped in
// "Inserters" beside the program (created exclusively, never replacing a file), so that Edit
// opens a real file the user can change.
void copyShippedStandardFile(const TextInserter& inserter) {
  const char16_t* name = standardInserterFileName(inserter.id);
  if (!name || !editorApplication || editorApplication->programFolder.length == 0) return;
  const StrStoreW target = standardPath(inserter.id);
  if (target.length == 0 || !target.equals(inserter.configFile)) return;
  StrStoreW shipped(editorApplication->programFolder);
  shipped += u"/Inserters/";
  shipped += name;
  const auto from = bytePath(shipped);
  const auto to = bytePath(target);
  if (!from || !to) return;
  std::error_code ec;
  if (std::filesystem::exists(*to, ec) || !std::filesystem::is_regular_file(*from, ec)) return;
  std::ifstream in(*from, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) return;
  std::filesystem::create_directories(std::filesystem::path(*to).parent_path(), ec);
  const int fd = ::open(to->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return;
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  const bool ok = written == bytes.size() && ::fsync(fd) == 0;
  ::close(fd);
  if (!ok) ::unlink(to->c_str());
}

InserterItemExtra::~InserterItemExtra() {
  delete shellExecute;
  delete shellParams;
}

InserterItem::~InserterItem() {
  if (displayHint != hint) delete displayHint;
  delete caption;
  delete shiftPrependText;
  delete insertText;
  delete hint;
  delete menu;
  delete submenu;
  delete extra;
}

TextInserter::TextInserter(const InserterEntry& entry) {
  settingsName.setString(entry.toolbarName);
  caption.setString(entry.caption);
  componentName.setString(entry.menuName);
  top = entry.top;
  left = entry.left;
  width = entry.width;
  id = entry.id;
}

TextInserter::~TextInserter() { delete items; }

const char16_t* standardInserterFileName(int32_t id) {
  for (const StandardFile& f : kStandardFiles)
    if (f.id == id) return f.name;
  return nullptr;
}

void ticlass::unescapeText(StrStoreW* text) {
  if (!text || text->length == 0) return;
  const std::u16string_view in = text->view();
  std::u16string out;
  out.reserve(in.size() + 1);
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != u'\\') {
      out.push_back(in[i]);
      continue;
    }
    if (i + 1 == in.size()) {
      out.push_back(u'\\');
      break;
    }
    const char16_t next = in[++i];
    switch (next) {
      case u'\\':
        out.push_back(u'\\');
        break;
      case u'r':
        out.push_back(u'\r');
        break;
      case u't':
        out.push_back(u'\t');
        break;
      case u'b':
        out.push_back(u'\b');
        break;
      default:
        out.push_back(u'\\');
        out.push_back(next);
        break;
    }
  }
  text->setStringAndStringLength(out.data(), static_cast<int>(out.size()));
}

void ticlass::completeItem(InserterItem* item) {
  if (!item) return;
  if (!item->caption) item->caption = new StrStoreW(0, size_t(0));
  if (item->insertText && item->insertText->containsChar(u'\\')) unescapeText(item->insertText);
  if (item->extra) {
    if (item->extra->appendEachLine.containsChar(u'\\')) unescapeText(&item->extra->appendEachLine);
    if (item->extra->prependEachLine.containsChar(u'\\')) unescapeText(&item->extra->prependEachLine);
  }
  if (item->flags & InserterItem::kSeparator) {
    item->caption->setString(u"-");
    return;
  }
  if (item->caption->length == 0) {
    if (item->insertText)
      *item->caption = *item->insertText;
    else if (item->extra && item->extra->shellExecute)
      *item->caption = *item->extra->shellExecute;
    removeChars(*item->caption, u"\t\r\b");
  }
  if (!item->hint || item->hint->length == 0) {
    if (!item->hint) item->hint = new StrStoreW(0, size_t(0));
    *item->hint = *item->caption;
    removeChars(*item->hint, u"|");
  }
}

void ticlass::readItem(InserterItemList* items, QZNodeClassW* element) {
  if (!items || !element) return;
  auto item = std::make_unique<InserterItem>();
  bool imageSeen = false;
  int32_t image = 0;
  const uint32_t count = element->attributeCount();
  for (uint32_t i = 1; i < count; ++i) {
    QZNodeAttribute* attribute = element->element->attributes->items[i];
    if (!attribute || attribute->hasNoValue) continue;
    const StrStoreW* value = attribute->value();
    if (!value) continue;
    const std::u16string_view name = attribute->name.text.view();
    if (name == u"caption") {
      replaceWithCopy(item->caption, *value);
    } else if (name == u"hint") {
      replaceWithCopy(item->hint, *value);
    } else if (name == u"inserttext") {
      replaceWithCopy(item->insertText, *value);
    } else if (name == u"menu") {
      replaceWithSmall(item->menu, *value);
    } else if (name == u"submenu") {
      replaceWithSmall(item->submenu, *value);
    } else if (name == u"shiftprependtext") {
      if (value->length == 0) {
        delete item->shiftPrependText;
        item->shiftPrependText = nullptr;
      } else {
        replaceWithCopy(item->shiftPrependText, *value);
      }
    } else if (name == u"flags") {
      item->flags = numberOf(*value);
      if (item->flags & InserterItem::kAddsOption2) item->flags |= InserterItem::kOption2;
    } else if (name == u"command") {
      item->command = numberOf(*value);
    } else if (name == u"image") {
      imageSeen = true;
      image = numberOf(*value);
    } else if (name == u"prependeachline") {
      extraOf(item.get()).prependEachLine = *value;
    } else if (name == u"appendeachline") {
      extraOf(item.get()).appendEachLine = *value;
    } else if (name == u"shellexecute") {
      replaceWithCopy(extraOf(item.get()).shellExecute, *value);
    } else if (name == u"shellparams") {
      replaceWithCopy(extraOf(item.get()).shellParams, *value);
    } else if (name == u"shellflags") {
      extraOf(item.get()).shellFlags = numberOf(*value);
    }
  }
  item->image = imageSeen ? image : (item->command == 2 ? 3 : 0);
  completeItem(item.get());
  items->add(item.get());
  item.release();
}

int ticlass::loadConfiguration(InserterItemList** items, TextInserter* inserter, ErrorStoreW* errors) {
  if (errors) *errors = ErrorStoreW();
  if (!items || !inserter) return -2;
  copyShippedStandardFile(*inserter);
  QZNodeClassW root;
  if (root.loadNodeTreeFromFile(inserter->configFile.c_str(),
                                QZNodeClassW::kLoadSkipDeclaration | QZNodeClassW::kLoadAsChildren) < 0) {
    if (errors && root.errors && root.errors->isSet) *errors = *root.errors;
    return -2;
  }
  if (!*items) {
    *items = new (std::nothrow) InserterItemList(true);
    if (!*items) return -1;
  }
  (*items)->clear();
  QZNodeClassW* configuration = root.findChildElement(u"qeltaginserterconfiguration", true);
  if (!configuration) {
    if (errors) errors->setError(kErrNoConfigurationElement, u"can't find \"qeltaginserterconfiguration\" tag");
    return -3;
  }
  for (uint32_t i = 0; i < configuration->childCount(); ++i) {
    QZNodeClassW* child = configuration->childAt(i);
    const StrStoreExW* name = child ? child->name() : nullptr;
    if (name && child->kind == QZNodeClassW::kElement && name->text.view() == u"tag") readItem(*items, child);
  }
  return 0;
}

TextInserter* findInserterById(AppOwnedList* inserters, int32_t id, int flags) {
  if (!inserters || !(flags & 1) || !inserters->items) return nullptr;
  const uint32_t slotCount = inserters->indexedMode ? inserters->allocated : inserters->inarray;
  for (uint32_t i = 0; i < slotCount; ++i) {
    auto* inserter = dynamic_cast<TextInserter*>(inserters->items[i]);
    if (inserter && inserter->id == id) return inserter;
  }
  return nullptr;
}

void loadInserterConfigs(AppOwnedList* inserters, int flags) {
  if (!inserters || !inserters->items) return;
  const uint32_t slotCount = inserters->indexedMode ? inserters->allocated : inserters->inarray;
  if (flags & 1) {
    for (uint32_t i = 0; i < slotCount; ++i) {
      auto* inserter = dynamic_cast<TextInserter*>(inserters->items[i]);
      if (!inserter || !standardInserterFileName(inserter->id)) continue;
      if (inserter->configFile.length != 0 && inserter->configFile.view() != u"\\") continue;
      const StrStoreW path = standardPath(inserter->id);
      if (path.length != 0) inserter->configFile = path;
    }
  }
  if ((flags & 8) || !(flags & (2 | 16))) return;
  for (uint32_t i = 0; i < slotCount; ++i) {
    auto* inserter = dynamic_cast<TextInserter*>(inserters->items[i]);
    if (!inserter) continue;
    if (flags & 2) inserter->refreshToolbar(1 | (flags & 32));
    if (flags & 16) inserter->refreshToolbar(16 | (flags & 32));
  }
}

void installInserters(AppFactories& factories) {
  factories.inserter = [](const InserterEntry& entry) -> AppOwned* { return new TextInserter(entry); };
  setInserterConfigLoader([](int flags) {
    if (editorApplication && editorApplication->engineState)
      loadInserterConfigs(editorApplication->engineState->inserters, flags);
  });
}
