#include "html_check.h"

#include <tidy/tidy.h>
#include <tidy/tidybuffio.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "html5_check.h"
#include "html_tree.h"
#include "tidy_alloc.h"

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

struct Limit {
  int32_t id = 0;
  size_t tagIndex = 0;
};

// The first tag beyond the nesting estimate's limits; a scan that stopped at its element limit is
// beyond them at its last tag. A scan made with the nesting guard has judged its tags already: it
// stopped at the first tag beyond the limits, if any.
Limit checkLimits(const ScanResult& scan) {
  const auto limitOf = [](NestingEstimate::Verdict verdict, size_t k) -> Limit {
    switch (verdict) {
      case NestingEstimate::Verdict::TooDeep: return {kIdNestingTooDeep, k};
      case NestingEstimate::Verdict::TooManyAttributes: return {kIdTooManyAttributes, k};
      case NestingEstimate::Verdict::Within: break;
    }
    return {};
  };
  if (scan.nestingJudged) {
    if (!scan.tags.empty())
      if (const Limit limit = limitOf(scan.nestingVerdict, scan.tags.size() - 1); limit.id != 0) return limit;
  } else {
    NestingEstimate nesting;
    for (size_t k = 0; k < scan.tags.size(); ++k)
      if (const Limit limit = limitOf(nesting.add(scan.tags[k]), k); limit.id != 0) return limit;
  }
  if (scan.stoppedAtLimit && !scan.tags.empty()) return {kIdTooManyElements, scan.tags.size() - 1};
  return {};
}

// An "a" start tag inside an open "a" element, as written. libtidy closes the outer link and every
// element opened inside it before the inner one, reports each of them as "missing </x> before <a>" and
// then each of their end tags as "discarding unexpected": one fault, told as repairs. The checker
// names the nested link once instead and leaves those reports out.
struct NestedLinks {
  std::vector<std::pair<size_t, size_t>> inner;  // (inner start tag, the outer link's start tag)
  std::unordered_set<size_t> cutStarts;           // start tags of the elements libtidy closes early
  std::unordered_set<size_t> cutEnds;             // their own end tags, which libtidy then discards
};

bool isVoidElement(std::u16string_view n) {
  static const std::unordered_set<std::u16string_view> kVoid = {
      u"area", u"base", u"basefont", u"br", u"col", u"frame", u"hr", u"img", u"input", u"isindex", u"link", u"meta", u"param"};
  return kVoid.count(n) > 0;
}

// Whether an "a" start tag follows another with no "</a>" between them. Only then can a link be found
// inside a link below: until a first one is, at most one link is open, and each "</a>" closes it.
// Most pages have none, and this pass costs a comparison per tag, without the tables below.
bool mayNestLinks(const ScanResult& scan) {
  bool linkSinceEnd = false;
  for (const ScannedTag& tag : scan.tags) {
    if (tag.name.size() != 1 || tag.name[0] != u'a') continue;
    if (tag.kind == ScannedTag::Kind::End) {
      linkSinceEnd = false;
    } else if (linkSinceEnd) {
      return true;
    } else {
      linkSinceEnd = true;
    }
  }
  return false;
}

// One pass over the tags, linear in their number: the open elements are found by name through a
// stack per name, and at most one open link is not yet cut (a new link cuts every open one).
NestedLinks findNestedLinks(const ScanResult& scan) {
  struct Open {
    const ScannedTag* tag;
    bool cut;
  };
  NestedLinks out;
  std::vector<Open> open;
  std::unordered_map<std::u16string_view, std::vector<size_t>> byName;  // indexes into `open`
  size_t link = kNoOffset;  // the open link not yet cut, by index
  const auto closeFrom = [&](size_t k) {
    while (open.size() > k) {
      byName[open.back().tag->name].pop_back();
      open.pop_back();
    }
    if (link != kNoOffset && link >= k) link = kNoOffset;
  };
  for (const ScannedTag& tag : scan.tags) {
    if (tag.kind == ScannedTag::Kind::Start) {
      if (tag.name == u"a" && link != kNoOffset) {
        out.inner.emplace_back(tag.start, open[link].tag->start);
        for (size_t j = link; j < open.size(); ++j) {
          open[j].cut = true;
          out.cutStarts.insert(open[j].tag->start);
        }
        link = kNoOffset;
      }
      if (tag.selfClosing || isVoidElement(tag.name)) continue;
      if (tag.name == u"a") link = open.size();
      byName[tag.name].push_back(open.size());
      open.push_back({&tag, false});
      continue;
    }
    const auto it = byName.find(tag.name);
    if (it == byName.end() || it->second.empty()) continue;
    const size_t k = it->second.back();
    if (open[k].cut) out.cutEnds.insert(tag.start);
    closeFrom(k);
  }
  return out;
}

// The attributes the HTML 4.01 and XHTML 1.0 DTDs declare #REQUIRED; libtidy also asks for others
// that they leave optional (a link's "rel", a table's "summary"), which are no faults of the page.
bool requiredByDtd(std::string_view element, std::string_view attribute) {
  static constexpr std::pair<std::string_view, std::string_view> kRequired[] = {
      {"<img>", "src"},       {"<img>", "alt"},      {"<area>", "alt"},     {"<form>", "action"},
      {"<meta>", "content"},  {"<script>", "type"},  {"<style>", "type"},   {"<textarea>", "rows"},
      {"<textarea>", "cols"}, {"<bdo>", "dir"},      {"<optgroup>", "label"}, {"<param>", "name"},
      {"<applet>", "width"},  {"<applet>", "height"}, {"<basefont>", "size"}, {"<map>", "id"},
      {"<map>", "name"},
  };
  for (const auto& [e, a] : kRequired)
    if (e == element && a == attribute) return true;
  return false;
}

struct Collector {
  int lastLine = 0;  // where libtidy's newest report was (its line and column), for a run stopped on the way
  int lastColumn = 0;
  const SourceText* source = nullptr;
  const ScanResult* scan = nullptr;
  const HtmlCheckSettings* settings = nullptr;
  SourceText::CodePointCursor cursor;
  bool accessAndInfoOnly = false;  // a document the HTML checks of today's HTML cover
  bool emphasisNests = false;      // a document with an HTML 3.2, 4.0x or XHTML 1.0 doctype
  NestedLinks nested;
  std::vector<Message> messages;
  int32_t leftOut = 0;
};

QString limitedText(const char* utf8) {
  QString text = QString::fromUtf8(utf8 ? utf8 : "").trimmed();
  if (text.size() > kMaxMessageText) text = text.left(kMaxMessageText) + QChar(0x2026);
  return text;
}

int32_t tagLength(const SourceText& source, const ScannedTag& tag) {
  const int32_t line = source.lineOf(tag.start);
  const size_t lineEnd = source.offsetOf(line, 1) + source.line(line).size();
  return static_cast<int32_t>(std::min<size_t>(tag.end, lineEnd) - tag.start);
}

// Whether the document's doctype (after blanks, comments and an XML declaration) names HTML 3.2
// ("-//W3C//DTD HTML 3.2 Final//EN"), HTML 4.0 or 4.01 ("-//W3C//DTD HTML 4.01//EN") or XHTML 1.0
// ("-//W3C//DTD XHTML 1.0 Strict//EN"), with their Transitional and Frameset kin: the versions whose
// inline content lets emphasis hold emphasis.
bool hasEmphasisNestingDoctype(const std::u16string& text) {
  size_t p = 0;
  while (p < text.size()) {
    if (text[p] == 0xFEFF || isHtmlSpace(text[p])) {
      ++p;
    } else if (text.compare(p, 4, u"<!--") == 0 || text.compare(p, 2, u"<?") == 0) {
      const bool comment = text[p + 1] == u'!';
      const size_t end = text.find(comment ? u"-->" : u">", p);
      if (end == std::u16string::npos) return false;
      p = end + (comment ? 3 : 1);
    } else {
      break;
    }
  }
  if (p + 9 > text.size() || !equalsIgnoringAsciiCase(std::u16string_view(text).substr(p, 9), u"<!doctype")) return false;
  const size_t end = std::min(text.find(u'>', p), text.size());
  const std::u16string_view doctype = std::u16string_view(text).substr(p, end - p);
  return doctype.find(u"-//W3C//DTD XHTML 1.0 ") != std::u16string_view::npos ||
         doctype.find(u"-//W3C//DTD HTML 4.0") != std::u16string_view::npos ||
         doctype.find(u"-//W3C//DTD HTML 3.2") != std::u16string_view::npos;
}

// The tag that starts at an offset (the scanner keeps them in text order), or null.
const ScannedTag* tagAt(const ScanResult& scan, size_t offset) {
  const auto it = std::lower_bound(scan.tags.begin(), scan.tags.end(), offset,
                                   [](const ScannedTag& t, size_t o) { return t.start < o; });
  return it != scan.tags.end() && it->start == offset ? &*it : nullptr;
}

// The n-th (from 0) text argument of a report, or null.
const char* argumentText(TidyMessage m, int n) {
  TidyIterator it = tidyGetMessageArguments(m);
  for (int k = 0; it; ++k) {
    TidyMessageArgument arg = tidyGetNextMessageArgument(m, &it);
    if (k == n) return tidyGetArgType(m, &arg) == tidyFormatType_STRING ? tidyGetArgValueString(m, &arg) : nullptr;
  }
  return nullptr;
}

// What becomes of a report of libtidy about a tag of the document as written.
enum class Reading { Keep, Drop, StrayEndTag };

Reading readingOf(TidyMessage m, const ScannedTag* tag, const NestedLinks& nested) {
  switch (tidyGetMessageCode(m)) {
    case MISSING_ENDTAG_BEFORE:
      return tag && tag->kind == ScannedTag::Kind::Start && nested.cutStarts.count(tag->start) ? Reading::Drop
                                                                                               : Reading::Keep;
    case DISCARDING_UNEXPECTED:
      return tag && tag->kind == ScannedTag::Kind::End && nested.cutEnds.count(tag->start) ? Reading::Drop : Reading::Keep;
    case MISSING_ATTRIBUTE: {
      const char* element = argumentText(m, 0);
      const char* attribute = argumentText(m, 1);
      return element && attribute && !requiredByDtd(element, attribute) ? Reading::Drop : Reading::Keep;
    }
    case TRIM_EMPTY_ELEMENT:
      return Reading::Drop;  // a repair of the output; empty elements are valid as written
    case INSERTING_TAG:
      // libtidy answers "</p>" without an open p with an implicit "<p>" at the end tag.
      return tag && tag->kind == ScannedTag::Kind::End ? Reading::StrayEndTag : Reading::Keep;
    case MISSING_ATTR_VALUE: {
      // An empty href is a valid URL (the document itself); libtidy counts it as no value.
      const char* attribute = argumentText(m, 1);
      const bool href = attribute && std::strcmp(attribute, "href") == 0;
      return href && tag && (tag->name == u"a" || tag->name == u"area" || tag->name == u"base") ? Reading::Drop
                                                                                              : Reading::Keep;
    }
    default:
      return Reading::Keep;
  }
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
  if (c.accessAndInfoOnly && level != TidyAccess && level != TidyInfo) return;
  const int line = tidyGetMessageLine(m);
  if (line <= 0) return;
  const SourceText& s = *c.source;
  msg.line = std::min(line, s.lineCount());
  const size_t offset = s.offsetOfCodePoint(msg.line, std::max(tidyGetMessageColumn(m), 1), &c.cursor);
  const ScannedTag* tag = tagAt(*c.scan, offset);
  const Reading reading = readingOf(m, tag, c.nested);
  if (reading == Reading::Drop) return;
  // HTML 3.2, 4.01 and XHTML 1.0 allow emphasis inside emphasis ("<em>a <em>b</em></em>"): libtidy's advice
  // against it is no finding about such a document.
  if (c.emphasisNests && tidyGetMessageCode(m) == NESTED_EMPHASIS) return;
  if (c.messages.size() >= static_cast<size_t>(kMaxHtmlMessages)) {
    ++c.leftOut;
    return;
  }
  msg.character = s.columnOf(offset);
  if (offset >= s.text().size() || s.text()[offset] == u'\n') msg.character = static_cast<int32_t>(s.line(msg.line).size()) + 1;
  if (tag) msg.length = tagLength(s, *tag);
  const int code = static_cast<int>(tidyGetMessageCode(m));
  msg.id = code >= 1 ? code : -1;
  msg.mayDisable = level == TidyFatal ? 0 : 1;
  if (reading == Reading::StrayEndTag) {
    // Reported the way libtidy reports every other stray end tag.
    msg.type = 2;
    msg.id = kIdStrayEndTag;
    const QString format = QString::fromUtf8(tidyDefaultString(DISCARDING_UNEXPECTED));  // "discarding unexpected %s"
    msg.text = QString(format).replace(QLatin1String("%s"), QStringLiteral("</%1>").arg(QString::fromUtf16(tag->name.data(), static_cast<qsizetype>(tag->name.size()))));
    msg.groupText = format;
  } else {
    msg.text = limitedText(tidyGetMessage(m));
    msg.groupText = limitedText(tidyGetMessageFormatDefault(m));
  }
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
    if (auto* c = static_cast<Collector*>(tidyGetAppData(tidyGetMessageDoc(m)))) {
      if (tidyGetMessageLine(m) > 0) {
        c->lastLine = tidyGetMessageLine(m);
        c->lastColumn = tidyGetMessageColumn(m);
      }
      record(*c, m);
    }
  } catch (...) {
    // a message that cannot be kept is left out; the run goes on
  }
  return no;
}

// Whether every byte is ASCII: eight at a time.
bool isAscii(std::string_view bytes) {
  size_t i = 0;
  uint64_t high = 0;
  for (uint64_t word; i + 8 <= bytes.size(); i += 8) {
    std::memcpy(&word, bytes.data() + i, 8);
    high |= word;
  }
  for (; i < bytes.size(); ++i) high |= static_cast<unsigned char>(bytes[i]);
  return (high & 0x8080808080808080ull) == 0;
}

void setUpTidyOnce() {
  static std::once_flag once;
  std::call_once(once, [] { tidySetLanguage("en"); });
}

// Runs libtidy's parse, repair and diagnostics on the text; false when its memory ran out or it made
// more nodes and attributes than the allocator's count allows, and then every block it held has been
// freed. Nothing here has a destructor to skip when the allocator leaves through longjmp.
bool runTidy(TidyBudgetAllocator& allocator, std::string_view utf8, Collector* collector, const HtmlCheckSettings& settings) {
  std::jmp_buf escape;
  allocator.escape = &escape;
  if (setjmp(escape) != 0) {
    allocator.escape = nullptr;
    allocator.releaseAll();
    return false;
  }
  TidyDoc doc = tidyCreateWithAllocator(&allocator.base);
  TidyBuffer errors;
  tidyBufInitWithAllocator(&errors, &allocator.base);
  tidySetAppData(doc, collector);
  tidySetMessageCallback(doc, onTidyMessage);
  tidySetErrorBuffer(doc, &errors);
  // The text up to its first NUL and that NUL, as libtidy's parse of a string takes it, but measured
  // here at once rather than by libtidy's count of it byte by byte.
  const void* nul = std::memchr(utf8.data(), 0, utf8.size());
  const size_t length = nul ? static_cast<size_t>(static_cast<const char*>(nul) - utf8.data()) : utf8.size();
  // Text of ASCII alone is read by libtidy as raw bytes: each byte is then the character its UTF-8
  // reading gives, and every report the same (no byte-order mark, no byte past 127 to decode or warn
  // of), but libtidy's reader hands each byte on without its UTF-8 decoder's call.
  tidyOptSetValue(doc, TidyInCharEncoding, isAscii(std::string_view(utf8.data(), length)) ? "raw" : "utf8");
  tidyOptSetInt(doc, TidyTabSize, 1);
  tidyOptSetBool(doc, TidyShowWarnings, yes);
  tidyOptSetInt(doc, TidyShowErrors, 1000);
  tidyOptSetBool(doc, TidyQuiet, yes);
  tidyOptSetBool(doc, TidyShowInfo, settings.tidyInfo ? yes : no);
  // The document as written: empty elements stay, so their removal is never reported.
  tidyOptSetBool(doc, TidyDropEmptyElems, no);
  if (settings.accessibility) tidyOptSetInt(doc, TidyAccessibilityCheckLevel, 1);
  // The repair pass is where libtidy checks elements and attributes against the document's HTML
  // version; its output is never asked for.
  TidyBuffer input;
  tidyBufInitWithAllocator(&input, &allocator.base);
  tidyBufAttach(&input, reinterpret_cast<byte*>(const_cast<char*>(utf8.data())), static_cast<uint>(length + 1));
  if (tidyParseBuffer(doc, &input) >= 0 && tidyCleanAndRepair(doc) >= 0) tidyRunDiagnostics(doc);
  tidyBufDetach(&input);
  tidyBufFree(&errors);
  tidyRelease(doc);
  allocator.escape = nullptr;
  return true;
}

// The one message of a document whose parser made more than `limit` elements, texts and attributes
// of it (or held more than `held` bytes, when that is not 0), at `offset` (the last tag or text it had
// read; the start of the text when unknown).
Message madeTooManyMessage(const SourceText& source, const ScanResult& scan, size_t offset, size_t limit, size_t held) {
  if (offset == kNoOffset || offset > source.text().size()) offset = 0;
  Message msg;
  msg.type = 1;
  msg.id = kIdTooManyElements;
  msg.line = source.lineOf(offset);
  msg.character = source.columnOf(offset);
  if (const ScannedTag* tag = tagAt(scan, offset)) msg.length = tagLength(source, *tag);
  const QString built = held == 0 ? QStringLiteral("more than %1 elements and attributes of this document, over %2 times the tags and attributes it has")
                                       .arg(limit)
                                       .arg(kMadePerWritten)
                                 : QStringLiteral("more than %1 MB of this document, over %2 times its size")
                                       .arg(held / (1024 * 1024))
                                       .arg(kHeldPerByte);
  msg.text = QStringLiteral("By here the HTML parser has built %1: it builds elements left open (such as \"b\" or \"font\") "
                            "again in every paragraph. The HTML checks were left out for this document.")
                 .arg(built);
  msg.groupText = QStringLiteral("The HTML parser builds too many elements of this document; the HTML checks were left out.");
  return msg;
}

}  // namespace

bool tidyLimitExceeded(const ScanResult& scan) { return scan.stoppedAtLimit || checkLimits(scan).id != 0; }

HtmlCheckOutcome checkHtml(const SourceText& source, const ScanResult& scan, const HtmlCheckSettings& settings,
                           size_t maxElements, size_t memoryBudget, HtmlTree* built) {
  HtmlCheckOutcome out;
  if (const Limit limit = checkLimits(scan); limit.id != 0) {
    const ScannedTag& tag = scan.tags[limit.tagIndex];
    Message msg;
    msg.type = 1;
    msg.id = limit.id;
    msg.line = source.lineOf(tag.start);
    msg.character = source.columnOf(tag.start);
    msg.length = tagLength(source, tag);
    switch (limit.id) {
      case kIdNestingTooDeep:
        msg.text = QStringLiteral("Elements are nested more than %1 levels deep here; the HTML checks and the links "
                                  "from here on were left out for this document.")
                       .arg(kMaxNestingDepth);
        break;
      case kIdTooManyAttributes:
        msg.text = QStringLiteral("This element has more than %1 attributes; the HTML checks and the links from "
                                  "here on were left out for this document.")
                       .arg(kMaxAttributesPerElement);
        break;
      default:
        msg.text = QStringLiteral("The document has more than %1 elements; the HTML checks and the links from here "
                                  "on were left out for this document.")
                       .arg(maxElements);
        break;
    }
    msg.groupText = msg.text;
    out.messages.push_back(std::move(msg));
    return out;
  }

  std::vector<Message> own;
  for (const size_t at : source.nulOffsets()) {
    Message msg;
    msg.id = kIdNulCharacter;
    msg.line = source.lineOf(at);
    msg.character = source.columnOf(at);
    msg.length = 1;
    msg.text = QStringLiteral("A NUL character (U+0000) is in the text; it was read as U+FFFD.");
    msg.groupText = msg.text;
    own.push_back(std::move(msg));
  }
  const bool html5 = isHtml5Document(source.text());
  const auto stopHere = [&] {
    if (!settings.stopAsked || !settings.stopAsked()) return false;
    out.messages.clear();
    out.stopped = true;
    return true;
  };
  if (html5) {
    std::optional<HtmlTree> parsed;
    if (!built) {
      // Elements come of start tags and texts lie between tags: a few more nodes than tags at most, on
      // any page but one the parser rebuilds much of; reserved room never written is never made resident.
      parsed = parseHtmlTree(source, memoryBudget, {2 * scan.tags.size() + 16, scan.attributes.size()},
                             kGiveBackParserOutputFrom, settings.stopAsked);
      built = &*parsed;
      if (stopHere()) return out;
    }
    if (built->madeTooMany) {
      out.messages.push_back(madeTooManyMessage(source, scan, built->madeTooManyAt, built->madeLimit, built->heldLimit));
      return out;
    }
    if (!checkHtml5(source, scan, memoryBudget, own, built)) {
      out.outOfMemory = true;
      return out;
    }
  }
  if (stopHere()) return out;

  setUpTidyOnce();
  Collector collector;
  collector.source = &source;
  collector.scan = &scan;
  collector.settings = &settings;
  collector.accessAndInfoOnly = html5;
  collector.emphasisNests = !html5 && hasEmphasisNestingDoctype(source.text());
  collector.messages = std::move(own);
  if (!html5) {
    if (mayNestLinks(scan)) collector.nested = findNestedLinks(scan);
    for (const auto& [inner, outer] : collector.nested.inner) {
      Message msg;
      msg.id = kIdNestedLink;
      msg.line = source.lineOf(inner);
      msg.character = source.columnOf(inner);
      if (const ScannedTag* tag = tagAt(scan, inner)) msg.length = tagLength(source, *tag);
      msg.text = QStringLiteral("Element \"a\" is inside another \"a\" element (opened on line %1): links cannot nest.")
                     .arg(source.lineOf(outer));
      msg.groupText = QStringLiteral("A link inside a link.");
      collector.messages.push_back(std::move(msg));
    }
  }

  // Documents of today's HTML need libtidy only for its accessibility checks and information reports.
  if (!html5 || settings.accessibility || settings.tidyInfo) {
    // A file's text taken as it was read has its own UTF-8 at hand, followed by a NUL: libtidy reads
    // that; any other text is encoded for it.
    QByteArray encoded;
    std::string_view bytes;
    if (source.utf8()) {
      bytes = *source.utf8();
    } else {
      encoded = QStringView(source.text()).toUtf8();
      if (encoded.startsWith("\xEF\xBB\xBF")) encoded.replace(0, 3, " ");  // a byte-order mark would shift line 1
      bytes = std::string_view(encoded.constData(), static_cast<size_t>(encoded.size()));
    }
#ifndef NDEBUG
    // libtidy reads up to the NUL, and positions are of the text: the bytes must be its UTF-8, whole.
    if (bytes.data()[bytes.size()] != '\0' || (source.utf8() && QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())) !=
                                                                      QStringView(source.text()).toUtf8()))
      std::abort();
#endif
    TidyBudgetAllocator allocator(parserMemoryLimit(bytes.size(), memoryBudget));
    // The scan counted the text's '<' and '=': the same ones its UTF-8 has.
    countTidyRecords(allocator, parserMadeLimit(scan.counted.lts + scan.counted.equals));
    if (!runTidy(allocator, bytes, &collector, settings)) {
      if (!allocator.countExceeded && allocator.budget >= memoryBudget) {
        out.outOfMemory = true;
        return out;
      }
      const size_t at = collector.lastLine > 0
                            ? source.offsetOfCodePoint(std::min(collector.lastLine, source.lineCount()), std::max(collector.lastColumn, 1), &collector.cursor)
                            : kNoOffset;
      out.messages = {madeTooManyMessage(source, scan, at, allocator.countLimit, allocator.countExceeded ? 0 : allocator.budget)};
      return out;
    }
  }

  std::stable_sort(collector.messages.begin(), collector.messages.end(), [](const Message& a, const Message& b) {
    return a.line != b.line ? a.line < b.line : a.character < b.character;
  });
  if (source.nulCount() > source.nulOffsets().size()) {
    Message msg;
    msg.type = 4;
    msg.id = kIdTooManyMessages;
    const qulonglong more = source.nulCount() - source.nulOffsets().size();
    msg.text = (more == 1 ? QStringLiteral("%1 further message about NUL characters was left out.")
                          : QStringLiteral("%1 further messages about NUL characters were left out."))
                   .arg(more);
    msg.groupText = QStringLiteral("Further messages about NUL characters were left out.");
    collector.messages.push_back(std::move(msg));
  }
  if (collector.leftOut > 0) {
    Message msg;
    msg.type = 4;
    msg.id = kIdTooManyMessages;
    msg.text = (collector.leftOut == 1 ? QStringLiteral("%1 further message of the HTML checks was left out.")
                                       : QStringLiteral("%1 further messages of the HTML checks were left out."))
                   .arg(collector.leftOut);
    msg.groupText = QStringLiteral("Further messages of the HTML checks were left out.");
    collector.messages.push_back(std::move(msg));
  }
  out.messages = std::move(collector.messages);
  return out;
}

}  // namespace qelengine
