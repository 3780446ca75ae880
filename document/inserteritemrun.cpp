// What running an inserter item does, worked out from its record.
#include "document/inserteritemrun.h"

#include "core/pathprocessorw.h"
#include "core/strstorew.h"
#include "document/inserters.h"

namespace {

bool replaceAll(std::u16string& text, std::u16string_view from, std::u16string_view to) {
  bool changed = false;
  for (size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
    changed = true;
  }
  return changed;
}

// The empty-element form: the last ">" becomes " />". False when there is none.
bool closeEmptyElement(std::u16string& text) {
  const size_t at = text.rfind(u'>');
  if (at == std::u16string::npos) return false;
  text.replace(at, 1, u" />");
  return true;
}

// A ':' before any '/' or '\\': a web address (or a drive path written elsewhere). A path
// starting with '/' has none: for a selection it is root-relative, for a base a local file.
bool hasScheme(std::u16string_view text) {
  const size_t colon = text.find(u':');
  return colon != std::u16string_view::npos && colon < text.find_first_of(u"/\\");
}

std::u16string textOf(const StrStoreW* text) { return text ? text->toU16String() : std::u16string(); }

}  // namespace

InserterInsertPlan planInserterInsertion(const InserterItem& item, bool xhtml, bool shiftDown, bool hasSelection) {
  InserterInsertPlan plan;
  std::u16string text = textOf(item.insertText);
  if (text.empty()) return plan;
  plan.insert = true;
  plan.options = item.flags & 0x83;
  if (xhtml && (item.flags & InserterItem::kXhtmlOption2)) plan.options |= 2;

  if (shiftDown) {
    const std::u16string prefix = textOf(item.shiftPrependText);
    if (!prefix.empty()) {
      text = prefix + text;
    } else if (text.front() == u'&' && text.back() == u';') {
      // Shift inserts the character itself instead of its reference.
      StrStoreW decoded(text.c_str());
      decoded.decodeCharacterReferences(0);
      text = decoded.toU16String();
    }
  }

  // Without a selection an "x" stands between the texts, to be selected and typed over; the
  // backspace after the insertion (option 4) removes it again.
  bool placeholder = false;
  if (!hasSelection) {
    placeholder = replaceAll(text, u"\t|\r\b", u"\tx|\r\b");
    if (!placeholder) placeholder = replaceAll(text, u"\r|\r", u"\rx|\r");
  }

  const bool emptyForm = xhtml && (item.flags & InserterItem::kXhtmlSelfClosing);
  const size_t bar = text.find(u'|');
  if (bar == std::u16string::npos) {
    if (emptyForm) closeEmptyElement(text);
    plan.start = std::move(text);
    return plan;
  }
  plan.start = text.substr(0, bar);
  plan.end = text.substr(bar + 1);
  if (emptyForm && !closeEmptyElement(plan.end)) closeEmptyElement(plan.start);
  plan.withRecord = true;
  if (placeholder) plan.options |= 4;
  return plan;
}

std::vector<std::u16string> splitParameterTemplate(std::u16string_view text) {
  std::vector<std::u16string> arguments;
  std::u16string current;
  bool inArgument = false;
  bool quoted = false;
  for (char16_t c : text) {
    if (c == u'"') {
      quoted = !quoted;
      inArgument = true;  // "" is an empty argument
    } else if (!quoted && (c == u' ' || c == u'\t')) {
      if (inArgument) arguments.push_back(std::move(current));
      current.clear();
      inArgument = false;
    } else {
      current.push_back(c);
      inArgument = true;
    }
  }
  if (inArgument) arguments.push_back(std::move(current));
  return arguments;
}

namespace {

constexpr char16_t kNoDocument1[] = u"used %1 but no current document";
constexpr char16_t kNoDocument2[] = u"used %2 but no current document to get selected text from";
constexpr char16_t kNoFullPath[] = u"used %2 but can't calculate full path";

void checkFileExists(const InserterItemExtra& extra, const InserterProgramInput& input, std::u16string& error,
                     const std::u16string& path) {
  if (!(extra.shellFlags & 1) || !error.empty()) return;
  if (input.fileExists && input.fileExists(path)) return;
  StrStoreW shown(path.c_str());
  shown.abbreviate(-60);
  error = u"file does not exist: " + shown.toU16String();
}

// The selection as a full path; empty with the error set when it cannot be had.
std::u16string selectionPath(const InserterItemExtra& extra, const InserterProgramInput& input, std::u16string& error) {
  if (!input.canReadSelection || !input.hasDocument) {
    error = kNoDocument2;
    return {};
  }
  std::u16string text = input.selectedText ? input.selectedText() : std::u16string();
  // Only the first line counts.
  if (const size_t cut = text.find_first_of(std::u16string_view(u"\r\n\0", 3)); cut != std::u16string::npos)
    text.resize(cut);
  if (hasScheme(text)) {
    checkFileExists(extra, input, error, text);
    return text;
  }
  std::u16string base = input.documentPath;
  // A root-relative reference of a local document resolves against the folder the engine names.
  if (text.starts_with(u'/') && !text.starts_with(u"//") && !base.empty() && !hasScheme(base) &&
      input.rootFolder) {
    const std::u16string folder = input.rootFolder(base);
    if (!folder.empty()) {
      base = folder;
      text.insert(0, u".");
    }
  }
  if (base.empty()) {
    error = kNoFullPath;
    return {};
  }
  replaceAll(text, u"\\", u"/");
  StrStoreW resolved(u"");
  if (resolveRelativePath(resolved, base.c_str(), text.c_str(), kPathSeparatorFromBase | kPathBaseIsDocument) < 0) {
    error = kNoFullPath;
    return {};
  }
  std::u16string full = resolved.toU16String();
  checkFileExists(extra, input, error, full);
  return full;
}

}  // namespace

InserterProgramPlan buildInserterProgramArguments(const InserterItemExtra& extra, const InserterProgramInput& input) {
  InserterProgramPlan plan;
  std::u16string& error = plan.error;
  const std::u16string source = textOf(extra.shellParams);
  for (const std::u16string& raw : splitParameterTemplate(source)) {
    std::u16string argument;
    for (size_t i = 0; i < raw.size(); ++i) {
      const char16_t c = raw[i];
      if (c != u'%') {
        argument.push_back(c);
        continue;
      }
      const char16_t next = i + 1 < raw.size() ? raw[i + 1] : u'\0';
      if (next == u'%') {
        argument.push_back(u'%');
        ++i;
      } else if (next == u'1') {
        ++i;
        if (!input.hasDocument) {
          error = kNoDocument1;
          continue;
        }
        checkFileExists(extra, input, error, input.documentPath);
        argument += input.documentPath;
      } else if (next == u'2') {
        ++i;
        argument += selectionPath(extra, input, error);
      } else {
        // Any other "%" is kept, unless the walk has already failed.
        if (!error.empty()) return plan;
        argument.push_back(u'%');
      }
    }
    plan.arguments.push_back(std::move(argument));
  }
  return plan;
}

std::u16string inserterStartFailedText(int code, std::u16string_view program) {
  return u"ShellExecute() failed with return value of " + std::u16string(code == 2 ? u"2" : code == 5 ? u"5" : u"0") +
         u". Does \"" + std::u16string(program) + u"\" exist?";
}
