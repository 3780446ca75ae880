#include "app/targetlistoptions.h"

#include <string>

#include "app/editorapplication.h"
#include "app/runtimestate.h"
#include "core/exceptions.h"
#include "core/qznodeclassw.h"

TargetListOptions* currentTargetListOptions = nullptr;

namespace {

constexpr const char16_t* kDefaultScripts = u"(default)";

// The option number of each attribute that marks the list unsaved when read with a new value, in
// the order they are read after the scripts.
struct OptionAttribute {
  const char16_t* name;
  int option;
};
constexpr OptionAttribute kReportNames[] = {{u"htmlreportfilename", TargetListOptions::kReportFile},
                                            {u"htmlreportcssfilename", TargetListOptions::kStyleSheetFile}};
constexpr OptionAttribute kSelectionStrings[] = {
    {u"excludestrings", TargetListOptions::kExcludeStrings},
    {u"htmlreportfooterfilename", TargetListOptions::kFooterFile},
    {u"cistrings", TargetListOptions::kCaseInsensitiveStrings},
    {u"excludelinkstrings", TargetListOptions::kExcludeLinkStrings},
    {u"checkonlylinkstrings", TargetListOptions::kCheckOnlyLinkStrings},
    {u"processonlystrings", TargetListOptions::kProcessOnlyStrings},
};
// The written order of the attributes after the report names, the scripts and the two file lists.
constexpr OptionAttribute kWrittenStrings[] = {
    {u"htmlreportfooterfilename", TargetListOptions::kFooterFile},
    {u"excludestrings", TargetListOptions::kExcludeStrings},
    {u"excludelinkstrings", TargetListOptions::kExcludeLinkStrings},
    {u"checkonlylinkstrings", TargetListOptions::kCheckOnlyLinkStrings},
    {u"cistrings", TargetListOptions::kCaseInsensitiveStrings},
    {u"processonlystrings", TargetListOptions::kProcessOnlyStrings},
};

// The value of a present attribute ("" for one without a value); false when it is missing.
bool attributeText(const QZNodeClassW* element, const char16_t* name, std::u16string& out) {
  QZNodeAttribute* attribute = element->findAttribute(name, 1);
  if (!attribute) return false;
  const StrStoreW* value = attribute->value();
  out = value ? value->toU16String() : std::u16string();
  return true;
}

// Stores text into field; true when it differed.
bool storeChanged(StrStoreW& field, const std::u16string& text) {
  if (field.view() == std::u16string_view(text)) return false;
  field.setString(text.c_str());
  return true;
}

// Decimal digits after leading blanks, up to the first other character; none gives 0. A number
// beyond the word's range stays at its largest value.
uint32_t readDecimal(const std::u16string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  uint64_t value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + uint64_t(text[i] - u'0');
    if (value > 0xFFFFFFFFull) value = 0xFFFFFFFFull;
  }
  return uint32_t(value);
}

}  // namespace

void markTargetListUnsaved() {
  RuntimeState* state = appEngineState();
  if (auto* list = state ? dynamic_cast<BatchTargetListState*>(state->batchTargetList) : nullptr) list->saved = false;
}

void setCurrentTargetListOptions(std::unique_ptr<TargetListOptions> options) {
  delete currentTargetListOptions;
  currentTargetListOptions = options.release();
}

TargetListOptions::TargetListOptions() = default;
TargetListOptions::~TargetListOptions() = default;

TargetListOptions& TargetListOptions::operator=(const TargetListOptions& from) {
  if (&from == this) return *this;
  for (int i = 0; i < 8; ++i) options_[i] = from.options_[i];
  reportScripts_ = from.reportScripts_;
  functionsFileName = from.functionsFileName;
  engineOptionsFileName = from.engineOptionsFileName;
  optionFlags = from.optionFlags;
  storedOptions.reset();
  if (from.storedOptions) {
    storedOptions = std::make_unique<QZNodeClassW>();
    storedOptions->copyFrom(*from.storedOptions);
  }
  return *this;
}

StrStoreW* TargetListOptions::option(int number) {
  if (number >= 1 && number <= 8) return &options_[number - 1];
  if (number == kReportScripts) return &reportScripts_;
  return nullptr;
}

StrStoreW* TargetListOptions::c_str(int stringtoget) {
  if (stringtoget < 1 || stringtoget > 8) throw Exception(u"batchwizclass2::c_str(): bad stringtoget");
  return option(stringtoget);
}

void TargetListOptions::setString(int stringtoset, const char16_t* text) {
  StrStoreW* field = option(stringtoset);
  if (!text || !field) return;
  if (storeChanged(*field, text)) markTargetListUnsaved();
}

bool TargetListOptions::setFunctionsFilename(const std::u16string& text) { return storeChanged(functionsFileName, text); }

bool TargetListOptions::setVeoFilename(const std::u16string& text) { return storeChanged(engineOptionsFileName, text); }

void TargetListOptions::readFromNode(const QZNodeClassW* element) {
  if (!element) return;
  storedOptions = std::make_unique<QZNodeClassW>();
  storedOptions->copyFrom(*element);
  storedOptions->flags |= 0x1;

  std::u16string text;
  bool changed = false;
  for (const OptionAttribute& a : kReportNames)
    if (attributeText(element, a.name, text)) changed |= storeChanged(*option(a.option), text);
  if (!attributeText(element, u"htmlreportscripts", text)) text = kDefaultScripts;
  changed |= storeChanged(reportScripts_, text);
  // The two file lists never make the list unsaved.
  if (attributeText(element, u"functionsfilename", text)) storeChanged(functionsFileName, text);
  if (attributeText(element, u"veofilename", text)) storeChanged(engineOptionsFileName, text);
  for (const OptionAttribute& a : kSelectionStrings)
    if (attributeText(element, a.name, text)) changed |= storeChanged(*option(a.option), text);
  if (changed) markTargetListUnsaved();

  if (!attributeText(element, u"optionflags", text))
    optionFlags = kDefaultOptionFlags;
  else
    optionFlags = readDecimal(text);
}

int TargetListOptions::writeToNode(QZNodeClassW* parent) const {
  if (!parent) return -1;
  QZNodeClassW* element = parent->addChildElement(u"options", 0);
  if (!element) return -1;
  if (storedOptions) {
    // The copy keeps what this record does not write; it stays the parent's child.
    element->copyFrom(*storedOptions);
    element->parent = parent;
    element->indexInParent = -1;
  }
  const auto setOrRemove = [element](const char16_t* name, const StrStoreW& value) {
    if (value.length != 0)
      element->setAttributeValue(name, value.c_str(), 1);
    else
      element->removeAttribute(name);
  };
  setOrRemove(u"htmlreportfilename", options_[kReportFile - 1]);
  setOrRemove(u"htmlreportcssfilename", options_[kStyleSheetFile - 1]);
  if (reportScripts_.view() == std::u16string_view(kDefaultScripts))
    element->removeAttribute(u"htmlreportscripts");
  else
    element->setAttributeValue(u"htmlreportscripts", reportScripts_.c_str(), 1);
  setOrRemove(u"functionsfilename", functionsFileName);
  setOrRemove(u"veofilename", engineOptionsFileName);
  for (const OptionAttribute& a : kWrittenStrings) setOrRemove(a.name, options_[a.option - 1]);
  if (optionFlags == kDefaultOptionFlags) {
    element->removeAttribute(u"optionflags");
  } else {
    std::u16string digits;
    for (char c : std::to_string(optionFlags)) digits += char16_t(c);
    element->setAttributeValue(u"optionflags", digits.c_str(), 1);
  }
  return 0;
}
