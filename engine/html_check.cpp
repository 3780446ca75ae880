#include "html_check.h"

#include <tidy/tidy.h>
#include <tidy/tidybuffio.h>

#include <QByteArray>
#include <QStringView>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace qelengine {

namespace {

constexpr qsizetype kMaxMessageText = 1000;

// libtidy reports about presentation rather than structure: they carry the style bit and the category
// they are grouped under.
constexpr std::pair<std::string_view, const char*> kStyleKeys[] = {
    {"REMOVED_HTML5", "Obsolete markup"},       {"OBSOLETE_ELEMENT", "Obsolete markup"},
    {"REPLACING_ELEMENT", "Obsolete markup"},   {"BAD_SUMMARY_HTML5", "Obsolete markup"},
    {"NESTED_EMPHASIS", "Emphasis"},            {"MISMATCHED_ATTRIBUTE_WARN", "Attributes"},
    {"ATTR_VALUE_NOT_LCASE", "Letter case"},
};

bool isVoidElement(std::u16string_view n) {
  static constexpr std::u16string_view kVoid[] = {u"area",  u"base",  u"br",     u"col",   u"embed",   u"hr",
                                                  u"img",   u"input", u"link",   u"meta",  u"param",   u"source",
                                                  u"track", u"wbr",   u"keygen", u"frame", u"basefont", u"isindex"};
  return std::find(std::begin(kVoid), std::end(kVoid), n) != std::end(kVoid);
}

// Elements whose start tag ends an open element of the same family.
int32_t implicitFamily(std::u16string_view n) {
  if (n == u"p") return 1;
  if (n == u"li") return 2;
  if (n == u"dt" || n == u"dd") return 3;
  if (n == u"option") return 4;
  if (n == u"optgroup") return 5;
  if (n == u"tr") return 6;
  if (n == u"td" || n == u"th") return 7;
  if (n == u"thead" || n == u"tbody" || n == u"tfoot") return 8;
  if (n == u"rb" || n == u"rt" || n == u"rp") return 9;
  return 0;
}

struct Limit {
  int32_t id = 0;
  size_t tagIndex = 0;
};

// Estimates the open elements the way a forgiving parser would keep them and stops at the first
// element beyond the limits.
Limit checkLimits(const ScanResult& scan) {
  constexpr size_t kWindow = 256;  // how far an end tag or an implicit end looks for its element
  std::vector<std::u16string_view> open;
  for (size_t k = 0; k < scan.tags.size(); ++k) {
    const ScannedTag& tag = scan.tags[k];
    if (tag.kind == ScannedTag::Kind::End) {
      const size_t lowest = open.size() > kWindow ? open.size() - kWindow : 0;
      for (size_t s = open.size(); s > lowest; --s) {
        if (open[s - 1] == tag.name) {
          open.resize(s - 1);
          break;
        }
      }
      continue;
    }
    if (tag.attributes.size() > static_cast<size_t>(kMaxAttributesPerElement)) return {kIdTooManyAttributes, k};
    if (tag.selfClosing || isVoidElement(tag.name)) continue;
    if (const int32_t family = implicitFamily(tag.name)) {
      const size_t lowest = open.size() > 32 ? open.size() - 32 : 0;
      for (size_t s = open.size(); s > lowest; --s) {
        if (implicitFamily(open[s - 1]) == family) {
          open.erase(open.begin() + static_cast<std::ptrdiff_t>(s - 1));
          break;
        }
      }
    }
    open.push_back(tag.name);
    if (open.size() > static_cast<size_t>(kMaxNestingDepth)) return {kIdNestingTooDeep, k};
  }
  return {};
}

struct Collector {
  const SourceText* source = nullptr;
  const HtmlCheckSettings* settings = nullptr;
  std::unordered_map<size_t, int32_t> tagLengthAt;
  SourceText::CodePointCursor cursor;
  std::vector<Message> messages;
  int32_t leftOut = 0;
};

QString limitedText(const char* utf8) {
  QString text = QString::fromUtf8(utf8 ? utf8 : "").trimmed();
  if (text.size() > kMaxMessageText) text = text.left(kMaxMessageText) + QChar(0x2026);
  return text;
}

void record(Collector& c, TidyMessage m) {
  const TidyReportLevel level = tidyGetMessageLevel(m);
  Message msg;
  switch (level) {
    case TidyError:
    case TidyBadDocument:
    case TidyFatal:
      msg.type = 1;
      break;
    case TidyWarning:
      msg.type = 2;
      break;
    case TidyAccess:
      if (!c.settings->accessibility) return;
      msg.type = 2;
      msg.flags |= 0x2;
      msg.category = QStringLiteral("Accessibility priority 1");
      break;
    case TidyInfo:
      if (!c.settings->tidyInfo) return;
      msg.type = 4;
      msg.category = QStringLiteral("HTML Tidy");
      break;
    default:
      return;  // configuration and dialogue texts are no messages about the document
  }
  const int line = tidyGetMessageLine(m);
  if (line <= 0) return;
  if (c.messages.size() >= static_cast<size_t>(kMaxHtmlMessages)) {
    ++c.leftOut;
    return;
  }
  const SourceText& s = *c.source;
  msg.line = std::min(line, s.lineCount());
  const size_t offset = s.offsetOfCodePoint(msg.line, std::max(tidyGetMessageColumn(m), 1), &c.cursor);
  msg.character = s.columnOf(offset);
  if (offset >= s.text().size() || s.text()[offset] == u'\n') msg.character = static_cast<int32_t>(s.line(msg.line).size()) + 1;
  if (const auto it = c.tagLengthAt.find(offset); it != c.tagLengthAt.end()) msg.length = it->second;
  const int code = static_cast<int>(tidyGetMessageCode(m));
  msg.id = code >= 1 ? code : -1;
  msg.mayDisable = level == TidyFatal ? 0 : 1;
  msg.text = limitedText(tidyGetMessage(m));
  msg.groupText = limitedText(tidyGetMessageFormatDefault(m));
  if (const char* key = tidyGetMessageKey(m)) {
    const std::string_view k(key);
    for (const auto& [styleKey, category] : kStyleKeys) {
      if (styleKey != k) continue;
      msg.flags |= 0x1;
      if (msg.category.isEmpty()) msg.category = QString::fromLatin1(category);
    }
  }
  c.messages.push_back(std::move(msg));
}

Bool TIDY_CALL onTidyMessage(TidyMessage m) {
  try {
    if (auto* c = static_cast<Collector*>(tidyGetAppData(tidyGetMessageDoc(m)))) record(*c, m);
  } catch (...) {
    // a message that cannot be kept is left out; the run goes on
  }
  return no;
}

void setUpTidyOnce() {
  static std::once_flag once;
  std::call_once(once, [] { tidySetLanguage("en"); });
}

int32_t tagLength(const SourceText& source, const ScannedTag& tag) {
  const int32_t line = source.lineOf(tag.start);
  const size_t lineEnd = source.offsetOf(line, 1) + source.line(line).size();
  return static_cast<int32_t>(std::min(tag.end, lineEnd) - tag.start);
}

}  // namespace

std::vector<Message> checkHtml(const SourceText& source, const ScanResult& scan, const HtmlCheckSettings& settings) {
  if (const Limit limit = checkLimits(scan); limit.id != 0) {
    const ScannedTag& tag = scan.tags[limit.tagIndex];
    Message msg;
    msg.type = 1;
    msg.id = limit.id;
    msg.line = source.lineOf(tag.start);
    msg.character = source.columnOf(tag.start);
    msg.length = tagLength(source, tag);
    msg.text = limit.id == kIdNestingTooDeep
                   ? QStringLiteral("Elements are nested more than %1 levels deep here; the HTML checks were left out "
                                    "for this document.")
                         .arg(kMaxNestingDepth)
                   : QStringLiteral("This element has more than %1 attributes; the HTML checks were left out for "
                                    "this document.")
                         .arg(kMaxAttributesPerElement);
    msg.groupText = msg.text;
    return {msg};
  }

  setUpTidyOnce();
  Collector collector;
  collector.source = &source;
  collector.settings = &settings;
  collector.tagLengthAt.reserve(scan.tags.size());
  for (const ScannedTag& tag : scan.tags) collector.tagLengthAt.emplace(tag.start, tagLength(source, tag));

  QByteArray utf8 = QStringView(source.text()).toUtf8();
  if (utf8.startsWith("\xEF\xBB\xBF")) utf8.replace(0, 3, " ");  // a byte-order mark would shift line 1

  TidyDoc doc = tidyCreate();
  TidyBuffer errors;
  tidyBufInit(&errors);
  tidySetAppData(doc, &collector);
  tidySetMessageCallback(doc, onTidyMessage);
  tidySetErrorBuffer(doc, &errors);
  tidyOptSetValue(doc, TidyInCharEncoding, "utf8");
  tidyOptSetInt(doc, TidyTabSize, 1);
  tidyOptSetBool(doc, TidyShowWarnings, yes);
  tidyOptSetInt(doc, TidyShowErrors, 1000);
  tidyOptSetBool(doc, TidyQuiet, yes);
  tidyOptSetBool(doc, TidyShowInfo, settings.tidyInfo ? yes : no);
  if (settings.accessibility) tidyOptSetInt(doc, TidyAccessibilityCheckLevel, 1);
  // The repair pass is where libtidy checks elements and attributes against the document's HTML
  // version; its output is never asked for.
  if (tidyParseString(doc, utf8.constData()) >= 0 && tidyCleanAndRepair(doc) >= 0) tidyRunDiagnostics(doc);
  tidyBufFree(&errors);
  tidyRelease(doc);

  std::stable_sort(collector.messages.begin(), collector.messages.end(), [](const Message& a, const Message& b) {
    return a.line != b.line ? a.line < b.line : a.character < b.character;
  });
  if (collector.leftOut > 0) {
    Message msg;
    msg.type = 4;
    msg.id = kIdTooManyMessages;
    msg.text = QStringLiteral("%1 further messages of the HTML checks were left out.").arg(collector.leftOut);
    msg.groupText = QStringLiteral("Further messages of the HTML checks were left out.");
    collector.messages.push_back(std::move(msg));
  }
  return std::move(collector.messages);
}

}  // namespace qelengine
