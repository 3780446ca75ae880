// Target-list files: the node form (read and written), the line form and the old "File: " list
// (read), the loading entry that tells them apart and judges the format version, and the file
// steps of the open and save commands.
#include "batch/targetlistfile.h"

#include <sys/stat.h>

#include <atomic>
#include <charconv>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/batchjoboptions.h"
#include "app/editorsettings.h"
#include "app/messagebox.h"
#include "batch/batchjob.h"
#include "batch/settingpools.h"
#include "core/errorstorew.h"
#include "core/exceptions.h"
#include "core/filestorew.h"
#include "core/qznodeclassw.h"
#include "core/qznodewriter.h"
#include "core/strcut.h"
#include "document/webrequest.h"
#include "platform/atomicfile.h"
#include "platform/utf8text.h"

namespace {

std::atomic<TargetListFileHost*> fileHost{nullptr};
std::function<void(int)>& optionsTransfer() {
  static std::function<void(int)> transfer;
  return transfer;
}

constexpr const char16_t* kRootName = u"qelbatchwizardtargetlist";
constexpr int32_t kErrNoRoot = 2004120706;

using View = std::u16string_view;

bool startsWith(View text, View prefix) { return text.substr(0, prefix.size()) == prefix; }

bool startsWithNoCase(View text, View prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char16_t a = text[i], b = prefix[i];
    if (a >= u'A' && a <= u'Z') a = char16_t(a - u'A' + u'a');
    if (b >= u'A' && b <= u'Z') b = char16_t(b - u'A' + u'a');
    if (a != b) return false;
  }
  return true;
}

// A decimal number at the start of text (leading white space and a sign allowed), saturated to
// 64 bits; 0 when there are no digits.
long long leadingDecimal(View text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  long long value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    if (value > (1LL << 40)) value = 1LL << 40;
  }
  return negative ? -value : value;
}

int32_t decimalInt(View text) {
  const long long v = leadingDecimal(text);
  return v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : int32_t(v));
}

// Flags words are written unsigned; an older file may hold them signed.
uint32_t decimalFlags(View text) {
  const long long v = leadingDecimal(text);
  if (v > 0xFFFFFFFFLL) return 0xFFFFFFFFu;
  if (v < INT_MIN) return uint32_t(INT_MIN);
  return uint32_t(v);
}

// The text read as a floating-point number (a '.' decimal point whatever the locale); 0 when it
// is not one.
double decimalDouble(View text) {
  std::string ascii;
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  for (; i < text.size() && text[i] < 0x80 && ascii.size() < 64; ++i) ascii += char(text[i]);
  const char* first = ascii.c_str();
  if (*first == '+') ++first;
  double value = 0.0;
  const auto result = std::from_chars(first, ascii.c_str() + ascii.size(), value);
  return result.ec == std::errc() ? value : 0.0;
}

// The three follow-link lists: "(default)" stands for no own value.
void setPooledList(const StrStoreW*& field, SettingPool& pool, View value) {
  if (value == u"(default)")
    field = nullptr;
  else
    field = pool.intern(std::u16string(value).c_str());
}

int32_t depthLimitOf(View text) {
  const int32_t depth = decimalInt(text);
  return depth < -1 ? -1 : depth;
}

QWidget* boxOwner() {
  if (TargetListFileHost* host = fileHost.load()) return host->boxOwner();
  BatchJobWindow* window = batchJobWindow();
  return window ? window->ownerWidget() : nullptr;
}

void informationBox(const char16_t* caption, const char16_t* instruction, const std::u16string& content,
                    const char16_t* warningFooter = nullptr) {
  MessageBoxRequest request;
  if (warningFooter) request.setFooterWarning(warningFooter, 0);
  showMessageBox(boxOwner(), content.c_str(), caption, 65600, instruction, &request);
}

constexpr const char16_t* kReadBeforeSaving = u"Read this before you save this target list!";
constexpr const char16_t* kImportantChange = u"An important change has been made.";
constexpr const char16_t* kSeeOptionsTab =
    u"See the documentation for the Target List Options tab for more information about how this option works.";

// The boxes that tell about a list of another format version; they only inform.
void judgeVersion(int version, TargetListOptions& options) {
  if (version >= 1 && version <= 7) {
    informationBox(u"Orvane: Old Format Target List", kReadBeforeSaving,
                   u"An old format Batch Wizard target list was loaded.\n\nIf you save the target list, then the old "
                   u"format will be automatically updated to a new format. If this is done, then you may have "
                   u"problems loading the target list into an older version of the Batch Wizard, so you may want "
                   u"to make a backup of the target list in the old format before saving it.");
    if (version <= 6) {
      if (!options.c_str(TargetListOptions::kExcludeStrings)->isEmpty())
        informationBox(u"Orvane: Important Option Change", kImportantChange,
                       std::u16string(u"This Batch Wizard target list uses the option to exclude certain targets "
                                      u"based on starting strings. The way this option works has changed. It now "
                                      u"supports wildcards. Please see the \"do not process targets matching these "
                                      u"strings\" option in the Target List Options tab and change the strings "
                                      u"accordingly (usually by adding an asterisk to the end of each string).\n\n") +
                           kSeeOptionsTab);
      if (!options.c_str(TargetListOptions::kCaseInsensitiveStrings)->isEmpty())
        informationBox(u"Orvane: Important Option Change", kImportantChange,
                       std::u16string(u"This Batch Wizard target list uses the option to use case insensitive "
                                      u"compares on certain targets based on starting strings. The way this option "
                                      u"works has changed. It now supports wildcards. Please visit the \"targets "
                                      u"matching these strings are case insensitive\" option in the Target List "
                                      u"Options tab and change the strings accordingly (usually by adding an "
                                      u"asterisk to the end of each string).\n\n") +
                           kSeeOptionsTab);
    }
  } else if (version >= 9) {
    informationBox(u"Orvane: New Format Target List", kReadBeforeSaving,
                   u"A newer format Batch Wizard target list was loaded.\n\nIf you save the target list, then the "
                   u"format will be automatically downgraded to an old format. If this is done, then you may have "
                   u"problems loading the target list into a newer version of the Batch Wizard and/or you may lose "
                   u"information. You may also have problems using this target list in this older version. "
                   u"Therefore you may want to make a backup of the target list in the newer format before saving "
                   u"it.");
  }
}

// A new target of the window's list being read, with its row record (no item yet).
std::unique_ptr<BatchTarget> newListTarget(TargetRowView* view) {
  auto target = std::make_unique<BatchTarget>(nullptr);
  target->ensureRow().view = view;
  return target;
}

// Sorted insert without a duplicate check; the list becomes unsaved.
void insertRead(BatchWizardTargetList& list, std::unique_ptr<BatchTarget> target) {
  if (list.targets.add(target.get(), compareTargetEntries) >= 0) target.release();
  list.saved = false;
}

// The lines of a text store as views (an empty line may be held without characters).
struct Lines {
  FileStoreW& store;
  unsigned count;
  explicit Lines(FileStoreW& s) : store(s), count(s.getLineCount()) {}
  // Whole, a NUL in the line included.
  View operator[](unsigned i) const {
    const StrStoreW* line = i < store.lines.inarray ? store.lines.items[i] : nullptr;
    return line ? line->view() : View();
  }
};

// A "<TARGET>" block from its first line: 0 with *next after "</TARGET>", or -5 / -6.
int readTargetBlock(BatchWizardTargetList& list, Lines& lines, unsigned first, TargetRowView* view,
                    unsigned& next) {
  std::unique_ptr<BatchTarget> target = newListTarget(view);
  std::u16string refused;  // a target holding a NUL: the entry is left out whole
  for (unsigned i = first; i < lines.count;) {
    const View line = lines[i];
    auto value = [&](View key) { return line.substr(key.size()); };
    if (startsWith(line, u"</TARGET>")) {
      if (refused.empty())
        insertRead(list, std::move(target));
      else
        list.refusedEntries.push_back(target_list_load::nulTargetSentence(refused));
      next = i + 1;
      return 0;
    }
    if (startsWith(line, u"<FIEC>")) {
      unsigned after = i + 1;
      std::unique_ptr<WebRequest> request = readFIECBlock(lines.store, i + 1, &after);
      if (!request) return target_list_load::kOpenRequestBlock;
      target->requestOptions = std::move(request);
      i = after;
      continue;
    }
    if (startsWith(line, u"ERRORS="))
      target->errors = decimalInt(value(u"ERRORS="));
    else if (startsWith(line, u"WARNINGS="))
      target->warnings = decimalInt(value(u"WARNINGS="));
    else if (startsWith(line, u"FLAGS="))
      target->flags = decimalFlags(value(u"FLAGS="));
    else if (startsWith(line, u"TARGET=") && value(u"TARGET=").find(u'\0') != View::npos)
      refused = std::u16string(value(u"TARGET="));
    else if (startsWith(line, u"TARGET="))
      target->text.setString(std::u16string(value(u"TARGET=")).c_str());
    else if (startsWith(line, u"FLLIMITTO="))
      target->setStringAttribute(std::u16string(value(u"FLLIMITTO=")).c_str(), BatchTarget::kSetLimitTo);
    else if (startsWith(line, u"FLEXTENSIONS="))
      setPooledList(target->followExtensions, followExtensionsPool(), value(u"FLEXTENSIONS="));
    else if (startsWith(line, u"FLEXTNOFOLLOW="))
      setPooledList(target->noFollowExtensions, noFollowExtensionsPool(), value(u"FLEXTNOFOLLOW="));
    else if (startsWith(line, u"FLMIMETYPES="))
      setPooledList(target->mimeTypes, mimeTypesPool(), value(u"FLMIMETYPES="));
    else if (startsWith(line, u"FLDEPTHLIMIT="))
      target->depthLimit = depthLimitOf(value(u"FLDEPTHLIMIT="));
    ++i;
  }
  return target_list_load::kOpenBlock;
}

// An "<OPTIONS>" block from its first line: 0 with next after "</OPTIONS>", or -5.
int readOptionsBlock(Lines& lines, unsigned first, TargetListOptions& options, unsigned& next) {
  static const struct {
    const char16_t* key;
    int option;
  } kKeys[] = {{u"HTMLREPORTFILENAME=", TargetListOptions::kReportFile},
               {u"HTMLREPORTCSSFILENAME=", TargetListOptions::kStyleSheetFile},
               {u"EXCLUDEBEGINSTRINGS=", TargetListOptions::kExcludeStrings},
               {u"HTMLREPORTFOOTERFILENAME=", TargetListOptions::kFooterFile},
               {u"CIBEGINSTRINGS=", TargetListOptions::kCaseInsensitiveStrings}};
  for (unsigned i = first; i < lines.count; ++i) {
    const View line = lines[i];
    if (startsWith(line, u"</OPTIONS>")) {
      next = i + 1;
      return 0;
    }
    for (const auto& key : kKeys) {
      const View name(key.key);
      if (startsWith(line, name)) {
        options.setString(key.option, std::u16string(line.substr(name.size())).c_str());
        break;
      }
    }
  }
  return target_list_load::kOpenBlock;
}

// The line form after its header: 0 (version judged), or -4 to -6.
int readLineForm(BatchWizardTargetList& list, Lines& lines, TargetRowView* view, int& version,
                 TargetListOptions& options) {
  bool haveVersion = false;
  for (unsigned i = 1; i < lines.count;) {
    const View line = lines[i];
    unsigned next = i + 1;
    if (startsWith(line, u"<TARGET>")) {
      if (const int result = readTargetBlock(list, lines, i, view, next); result < 0) return result;
    } else if (startsWith(line, u"<OPTIONS>")) {
      if (const int result = readOptionsBlock(lines, i, options, next); result < 0) return result;
    } else if (startsWith(line, u"VERSION=")) {
      if (!haveVersion) version = decimalInt(line.substr(8));
      haveVersion = true;
    } else if (startsWith(line, u"</QELBATCHWIZARDTARGETLIST>")) {
      judgeVersion(version, options);
      return 0;
    }
    i = next;
  }
  return target_list_load::kNoClosingLine;
}

// The oldest form: "File: ", "Dir : " and "URL : " lines. 0, or -7 at a line without ": ".
int readOldFormat(BatchWizardTargetList& list, Lines& lines) {
  informationBox(u"Orvane: Old Format", u"Old file format detected.",
                 u"This target list appears to be in an old Batch Wizard target list format. Orvane will attempt "
                 u"to load the target list using the old format.",
                 u"If the target list is saved, then it will automatically be saved in the current format and may "
                 u"not be readable by older versions of the Batch Wizard.");
  for (unsigned i = 0; i < lines.count; ++i) {
    const View line = lines[i];
    if (line.empty()) continue;
    const size_t colon = line.find(u": ");
    if (colon == View::npos) return target_list_load::kOldFormatBadLine;
    const std::u16string value(line.substr(colon + 2));
    if (value.find(u'\0') != std::u16string::npos) {
      list.refusedEntries.push_back(target_list_load::nulTargetSentence(value));
      continue;
    }
    unsigned flags = 0;
    if (startsWithNoCase(line, u"File: "))
      flags = BatchJob::kAddNoSort | BatchJob::kAddFile;
    else if (startsWithNoCase(line, u"Dir : "))
      flags = BatchJob::kAddNoSort | BatchJob::kAddFolder;
    else if (startsWithNoCase(line, u"URL : "))
      flags = BatchJob::kAddNoSort | BatchJob::kAddUrl;
    if (flags) BatchJob::addTargetChecked(nullptr, &list, value.c_str(), flags);
  }
  return 0;
}

bool fileExists(const std::u16string& path) {
  const std::optional<std::string> native = orvane::platform::utf16ToUtf8(path);
  struct stat info {};
  return native && ::stat(native->c_str(), &info) == 0;
}

// Whether a written list holds a password (a "fiec" element with one).
bool holdsPassword(const QZNodeClassW& root) {
  for (uint32_t i = 0; i < root.childCount(); ++i) {
    const QZNodeClassW* target = root.childAt(i);
    if (!target || !target->isElement) continue;
    for (uint32_t j = 0; j < target->childCount(); ++j) {
      const QZNodeClassW* child = target->childAt(j);
      const StrStoreExW* name = child ? child->name() : nullptr;
      if (name && name->text.view() == u"fiec" && child->getAttributeText(u"password", 1)) return true;
    }
  }
  return false;
}

bool isBlank(std::u16string_view text) {
  for (char16_t c : text)
    if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n') return false;
  return true;
}

// Drops the white space between the tags of a stored element: the writer lays the element out
// again, and the old layout would come back as blank lines.
void dropLayoutText(QZNodeClassW& node) {
  for (uint32_t i = node.childCount(); i-- > 0;) {
    QZNodeClassW* child = node.childAt(i);
    if (!child) continue;
    bool layout = child->kind == QZNodeClassW::kEmpty;
    if (child->kind == QZNodeClassW::kText && !(child->flags & (QZNodeClassW::kComment | QZNodeClassW::kCData)))
      layout = !child->text || isBlank(child->text->text.view());
    if (child->kind == QZNodeClassW::kTextBlock && !(child->flags & (QZNodeClassW::kComment | QZNodeClassW::kCData))) {
      layout = true;
      for (uint32_t j = 0; child->textBlock && j < child->textBlock->lines.inarray; ++j) {
        const StrStoreW* line = child->textBlock->lines.items[j];
        if (line && !isBlank(line->view())) layout = false;
      }
    }
    if (layout)
      node.removeChild(child);
    else if (child->isElement)
      dropLayoutText(*child);
  }
}

// Whether a name, value or text of the tree holds U+0000, which a file of this form cannot hold
// (a list read from a damaged file may carry one in what this version does not know).
bool holdsNul(const QZNodeClassW& node) {
  const auto has = [](std::u16string_view text) { return text.find(u'\0') != std::u16string_view::npos; };
  if (node.text && has(node.text->text.view())) return true;
  for (uint32_t i = 0; node.textBlock && i < node.textBlock->lines.inarray; ++i)
    if (node.textBlock->lines.items[i] && has(node.textBlock->lines.items[i]->view())) return true;
  if (node.element && node.element->attributes) {
    const auto& attributes = *node.element->attributes;
    for (uint32_t i = 0; i < attributes.inarray; ++i) {
      QZNodeAttribute* attribute = attributes.items[i];
      if (!attribute) continue;
      if (has(attribute->name.text.view())) return true;
      if (const StrStoreW* value = attribute->value(); value && has(value->view())) return true;
    }
  }
  for (uint32_t i = 0; i < node.childCount(); ++i)
    if (const QZNodeClassW* child = node.childAt(i); child && holdsNul(*child)) return true;
  return false;
}

std::u16string widen(const std::string& text) { return orvane::platform::utf8ToUtf16(text); }

// A text of a file shown in a box as it stands: a backslash before "n" would break the box's
// line, so it is doubled.
std::u16string plainText(const std::u16string& text) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\\' && i + 1 < text.size() && text[i + 1] == u'n') out += u'\\';
    out += text[i];
  }
  return out;
}

std::u16string quotedName(const std::u16string& name) { return u"\"" + plainText(name) + u"\""; }

}  // namespace

void setTargetListFileHost(TargetListFileHost* host) { fileHost.store(host); }
TargetListFileHost* targetListFileHost() { return fileHost.load(); }

void setTargetListOptionsTransfer(std::function<void(int mode)> transfer) { optionsTransfer() = std::move(transfer); }
void transferTargetListOptions(int mode) {
  if (optionsTransfer()) optionsTransfer()(mode);
}

// ==== One target ====

void BatchTarget::saveToNode(QZNodeClassW* parent) const {
  QZNodeClassW* element = parent ? parent->addChildElement(u"target", 0) : nullptr;
  if (!element) throw Exception(u"BatchWizTargetClass::saveToNode(): node is NULL");
  if (row && row->storedElement) {
    // Every save starts again from the element as it was read; it stays the parent's child.
    element->copyFrom(*row->storedElement);
    element->parent = parent;
    element->indexInParent = -1;
  }
  if (requestOptions) {
    QZNodeClassW* fiec = element->findChildElement(u"fiec", true);
    if (!fiec) fiec = element->addChildElement(u"fiec", 1);
    requestOptions->saveToNode(fiec);
  } else {
    element->removeChildElements(u"fiec");
  }
  element->setAttributeValue(u"flags", StrStoreW(flags).c_str(), 1);
  element->setAttributeValue(u"target", text.c_str(), 1);
  if (daysLimit != 0.0) {
    StrStoreW days(0, size_t(0));
    formatDoubleInto(days, daysLimit, u"%.15g");
    element->setAttributeValue(u"dayslimit", days.c_str(), 1);
  } else {
    element->removeAttribute(u"dayslimit");
  }
  const struct {
    const char16_t* name;
    const StrStoreW* value;
  } lists[] = {{u"fllimitto", limitTo},
               {u"flextensions", followExtensions},
               {u"flextnofollow", noFollowExtensions},
               {u"flmimetypes", mimeTypes}};
  for (const auto& list : lists) {
    if (list.value && !list.value->isEmpty())
      element->setAttributeValue(list.name, list.value->c_str(), 1);
    else
      element->removeAttribute(list.name);
  }
  if (depthLimit != -1)
    element->setAttributeValue(u"fldepthlimit", StrStoreW(depthLimit).c_str(), 1);
  else
    element->removeAttribute(u"fldepthlimit");
}

int BatchTarget::loadFromNode(const QZNodeClassW* element) {
  BatchWizTargetRow& record = ensureRow();
  if (!element) return 0;
  // The stored copy is written back by the next save with what this version does not read.
  auto copy = std::make_unique<QZNodeClassW>();
  copy->copyFrom(*element);
  dropLayoutText(*copy);
  record.storedElement = std::move(copy);

  auto attribute = [element](const char16_t* name) -> const char16_t* { return element->getAttributeText(name, 1); };
  if (const char16_t* v = attribute(u"errors")) errors = decimalInt(v);
  if (const char16_t* v = attribute(u"warnings")) warnings = decimalInt(v);
  if (const char16_t* v = attribute(u"flags")) flags = decimalFlags(v);
  if (const char16_t* v = attribute(u"target")) setStringAttribute(v, kSetText);
  if (const char16_t* v = attribute(u"dayslimit")) daysLimit = decimalDouble(v);
  if (const char16_t* v = attribute(u"fllimitto")) setStringAttribute(v, kSetLimitTo);
  if (const char16_t* v = attribute(u"flextensions")) setPooledList(followExtensions, followExtensionsPool(), v);
  if (const char16_t* v = attribute(u"flextnofollow")) setPooledList(noFollowExtensions, noFollowExtensionsPool(), v);
  if (const char16_t* v = attribute(u"flmimetypes")) setPooledList(mimeTypes, mimeTypesPool(), v);
  if (const char16_t* v = attribute(u"fldepthlimit")) depthLimit = depthLimitOf(v);

  if (const QZNodeClassW* fiec = element->findChildElement(u"fiec", true)) {
    requestOptions.reset();
    requestOptions = WebRequest::LoadFromNode(fiec);
    if (!requestOptions) return -6;
  }
  return 0;
}

// ==== The node form ====

int BatchWizardTargetList::readTargetListNodes(FileStoreW& text, TargetRowView* view, int& version,
                                              TargetListOptions& options, ErrorStoreW* error) {
  if (error) *error = ErrorStoreW();
  QZNodeClassW tree;
  const int read = tree.loadNodeTree(text, QZNodeClassW::kLoadSkipDeclaration | QZNodeClassW::kLoadAsChildren);
  if (read < 0) {
    if (error && tree.errors && tree.errors->isSet) error->copyErrorFrom(*tree.errors);
    return read == QZNodeClassW::kReadTooDeep ? -2 : -1;
  }
  const QZNodeClassW* root = tree.findChildElement(kRootName, true);
  if (!root) {
    if (error) error->setError(kErrNoRoot, u"can't find \"qelbatchwizardtargetlist\" tag");
    return -3;
  }
  version = root->getAttributeInt(u"version", 1);
  if (const QZNodeClassW* element = root->findChildElement(u"options", true)) options.readFromNode(element);
  for (uint32_t i = 0; i < root->childCount(); ++i) {
    const QZNodeClassW* child = root->childAt(i);
    const StrStoreExW* name = child && child->isElement ? child->name() : nullptr;
    if (!name || name->text.view() != u"target") continue;
    // A target holding a NUL (a character reference to it) would be cut there: the entry is left out.
    if (const StrStoreW* text = child->getAttributeValue(u"target", 6);
        text && text->view().find(u'\0') != std::u16string_view::npos) {
      refusedEntries.push_back(target_list_load::nulTargetSentence(text->view()));
      continue;
    }
    std::unique_ptr<BatchTarget> target = newListTarget(view);
    target->loadFromNode(child);
    insertRead(*this, std::move(target));
  }
  return 0;
}

int BatchWizardTargetList::writeTargetListNodes(const StrStoreW& path, std::u16string* reason) {
  transferTargetListOptions(2);
  QZNodeClassW tree;
  QZNodeClassW* root = tree.addChildElement(kRootName, 0);
  root->setAttributeValue(u"version", StrStoreW(int32_t(kTargetListFormatVersion)).c_str(), 1);
  if (currentTargetListOptions) currentTargetListOptions->writeToNode(root);
  for (uint32_t i = 0; i < targets.inarray; ++i)
    if (const BatchTarget* target = targets.items[i]) target->saveToNode(root);

  FileStoreW lines;
  QZNodeWriter ctx;
  ctx.out = &lines;
  ctx.indent = 0;
  ctx.flags = QZNodeWriter::kDeclaration;
  root->writeNodeTree(ctx);
  std::u16string text;
  // The writer leaves its last line open; every line is taken.
  for (uint32_t i = 0; i < lines.lines.inarray; ++i) {
    if (const StrStoreW* line = lines.lines.items[i]) text += line->view();
    text += u"\r\n";
  }
  const std::optional<std::string> bytes = orvane::platform::utf16ToUtf8(text);
  const std::optional<std::string> target = orvane::platform::utf16ToUtf8(path.view());
  if (!bytes || !target || target->empty() || holdsNul(*root)) {
    if (reason) *reason = path.isEmpty() ? u"No file name." : u"The list holds text that a file cannot hold.";
    return -2;
  }
  // A list that carries a password is readable by its owner only; another keeps the mode of the
  // file it replaces.
  unsigned mode = 0644;
  struct stat old {};
  if (holdsPassword(*root))
    mode = 0600;
  else if (::stat(target->c_str(), &old) == 0)
    mode = old.st_mode & 07777;
  if (const auto failure = orvane::platform::writeFileAtomically(*target, *bytes, mode)) {
    if (reason) *reason = widen(failure->what) + u": " + widen(std::strerror(failure->err));
    return -2;
  }
  saved = true;
  return 0;
}

// ==== The loading entry ====

std::u16string target_list_load::nestedTooDeepSentence(const std::u16string& name) {
  return u"The target list " + quotedName(name) + u" cannot be opened: it nests elements more than " +
         widen(std::to_string(QZNodeClassW::kMaxNestingDepth)) + u" levels deep, which no target list does.";
}

std::u16string target_list_load::failureSentence(int result, const std::u16string& name) {
  if (result == kNestedTooDeep) return nestedTooDeepSentence(name);
  std::u16string why;
  switch (result) {
    case kCannotRead: {
      const std::optional<std::string> local = orvane::platform::utf16ToUtf8(name);
      struct stat found {};
      if (!local || ::stat(local->c_str(), &found) != 0)
        why = u"it does not exist";
      else if (S_ISDIR(found.st_mode))
        why = u"it is a folder";
      else
        why = u"it cannot be read as text";
      break;
    }
    case kEmpty:
      why = u"it is empty";
      break;
    case kNoHeader:
    case kOldFormatBadLine:
    case kNotATargetList:
      why = u"it is not a target list";
      break;
    case kNoClosingLine:
      why = u"it ends before its closing line \"</QELBATCHWIZARDTARGETLIST>\"";
      break;
    case kOpenBlock:
      why = u"it ends inside a \"<TARGET>\" or \"<OPTIONS>\" block";
      break;
    case kOpenRequestBlock:
      why = u"a \"<FIEC>\" block of it has no \"</FIEC>\"";
      break;
    case kNodeFormUnreadable:
      why = u"its XML cannot be read";
      break;
    default:
      why = u"it cannot be read (" + widen(std::to_string(result)) + u")";
      break;
  }
  return u"The target list " + quotedName(name) + u" cannot be opened: " + why + u".";
}

std::u16string target_list_load::nulTargetSentence(std::u16string_view target) {
  // Shown with the NUL written out, and no longer than a line.
  std::u16string shown;
  for (char16_t c : target.substr(0, 200)) shown += c == u'\0' ? std::u16string(u"\\0") : std::u16string(1, c);
  if (target.size() > 200) shown += u"...";
  return u"An entry of the target list was left out: its target holds a NUL character (" + quotedName(shown) + u").";
}

int BatchWizardTargetList::loadTargetListFile(const StrStoreW& path, TargetRowView* view, ErrorStoreW* error) {
  if (error) *error = ErrorStoreW();
  refusedEntries.clear();
  FileStoreW store;
  // Without a mark the declaration, then valid UTF-8, decides; else windows-1252.
  if (store.loadFile(path.c_str(), u"rb", -1, FileStoreW::kLoadDetectCharset) != FileStoreW::kSuccess)
    return target_list_load::kCannotRead;
  {
    bool blank = true;
    for (uint32_t i = 0; blank && i < store.lines.inarray; ++i)
      for (char16_t c : store.lines.items[i] ? store.lines.items[i]->view() : View())
        if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n' && c != 0xFEFF) {
          blank = false;
          break;
        }
    if (blank) return target_list_load::kEmpty;
  }

  int version = -1;
  clearTargets(view);
  auto options = std::make_unique<TargetListOptions>();
  bool oldFormat = false;
  if (store.startsWithXmlDeclaration()) {
    const int read = readTargetListNodes(store, view, version, *options, error);
    if (read == -2) return target_list_load::kNestedTooDeep;
    if (read == -3) return target_list_load::kNotATargetList;
    if (read < 0) return target_list_load::kNodeFormUnreadable;
    judgeVersion(version, *options);
  } else {
    Lines lines(store);
    int result = target_list_load::kNoHeader;
    for (unsigned i = 0; i < lines.count; ++i) {
      const View line = lines[i];
      if (startsWith(line, u"<QELBATCHWIZARDTARGETLIST>")) {
        result = readLineForm(*this, lines, view, version, *options);
        break;
      }
      if (startsWithNoCase(line, u"File: ") || startsWithNoCase(line, u"URL : ") ||
          startsWithNoCase(line, u"Dir : ")) {
        oldFormat = true;
        result = readOldFormat(*this, lines);
        break;
      }
    }
    if (result < 0) return result;
  }
  // The old format has no options of its own: the list takes the defaults.
  auto current = std::make_unique<TargetListOptions>();
  if (!oldFormat) *current = *options;
  setCurrentTargetListOptions(std::move(current));
  saved = true;
  return 0;
}

// ==== Opening and saving ====

namespace {

std::u16string folderOf(const StrStoreW& path) {
  const std::u16string text = path.toU16String();
  const size_t slash = text.rfind(u'/');
  return slash == std::u16string::npos ? std::u16string() : text.substr(0, slash == 0 ? 1 : slash);
}

// Asks for a file with the window's dialog; false when cancelled or no name was chosen. The name
// gets ".lst" when it has none.
bool askForListFile(bool save, const StrStoreW& path, std::u16string& chosen) {
  TargetListFileHost* host = fileHost.load();
  BatchWizardJobOptions* jobOptions = appBatchJobOptions();
  if (!host) return false;
  TargetListDialogSetup setup;
  if (!save) setup.title = u"Select Target List to Open";
  setup.path = path.toU16String();
  if (setup.path.empty() && jobOptions) setup.folder = folderOf(jobOptions->lastOpenedList);
  if (!host->chooseTargetListFile(save, setup, chosen) || chosen.empty()) return false;
  chosen = addDefaultExtension(chosen.c_str(), u"lst", 0).toU16String();
  return true;
}

// "/" doubled anywhere in a path collapsed to one.
std::u16string collapseDoubledSlashes(const std::u16string& path) {
  std::u16string out;
  out.reserve(path.size());
  for (char16_t c : path)
    if (!(c == u'/' && !out.empty() && out.back() == u'/')) out += c;
  return out;
}

}  // namespace

int BatchWizardTargetList::openTargetListFile(StrStoreW& path, TargetRowView* view, int flags) {
  if ((flags & 1) && path.isEmpty()) flags |= 2;
  std::u16string name = path.toU16String();
  if (flags & 2) {
    if (!askForListFile(false, path, name)) return 1;
    if (!fileExists(name)) {
      const std::u16string content = u"Cannot open the file " + quotedName(name) + u".\n\nThe file may not exist.";
      showMessageBox(boxOwner(), content.c_str(), u"Orvane: Cannot Open Target List", mb::kErrorBox,
                     u"Can't open file.", nullptr);
      return 1;
    }
  }
  ErrorStoreW error;
  const int result = loadTargetListFile(StrStoreW(name), view, &error);
  if (result >= 0) {
    if (!refusedEntries.empty()) {
      std::u16string content;
      for (const std::u16string& refused : refusedEntries) content += (content.empty() ? u"" : u"\n") + refused;
      showMessageBox(boxOwner(), content.c_str(), u"Orvane: Target List Entries Left Out", mb::kIconWarning,
                     u"Some entries of the target list were left out.", nullptr);
    }
    path.setString(name.c_str());
    if (BatchWizardJobOptions* jobOptions = appBatchJobOptions())
      jobOptions->lastOpenedList.setString(collapseDoubledSlashes(name).c_str());
    saved = true;
    return result;
  }
  std::u16string content = target_list_load::failureSentence(result, name);
  if (error.isSet) content += u" Error(s): " + plainText(error.formatted());
  showMessageBox(boxOwner(), content.c_str(), u"Orvane: Cannot Open Target List", mb::kErrorBox,
                 u"Can't open the target list.", nullptr);
  clearTargets(view);
  path.setString(u"");
  saved = true;
  return result;
}

int BatchWizardTargetList::saveTargetListAs(StrStoreW& fileName, int flags) {
  if ((flags & 1) && fileName.isEmpty()) flags |= 2;
  if (flags & 2) {
    std::u16string chosen;
    if (!askForListFile(true, fileName, chosen)) return 1;
    // Local names compare exactly: "List.lst" and "list.lst" are two files here.
    if (fileExists(chosen) && chosen != fileName.view()) {
      const std::u16string content = u"File " + quotedName(chosen) + u" already exists. Overwrite?";
      if (showMessageBox(boxOwner(), content.c_str(), u"Orvane: File Already Exists", mb::kQuestionBox,
                         u"File already exists.", nullptr) != mb::kIdYes)
        return 1;
    }
    fileName.setString(chosen.c_str());
  }
  if (fileName.isEmpty()) return -1;
  std::u16string reason;
  const int result = writeTargetListNodes(fileName, &reason);
  if (result != 0) {
    const std::u16string content =
        u"Cannot save the target list " + quotedName(fileName.toU16String()) + u".\n\n" + plainText(reason);
    showMessageBox(boxOwner(), content.c_str(), u"Orvane: Cannot Save Target List", mb::kErrorBox,
                   u"Can't save the target list.", nullptr);
  }
  return result;
}
