#include "html5_check.h"

#include <QString>

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <optional>
#include <queue>
#include <tuple>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "attr_values.h"
#include "charrefs.h"
#include "html_check.h"
#include "syntax_checks.h"
#include "url_values.h"

namespace qelengine {

namespace {

struct ElementRow {
  const char16_t* name;
  const char16_t* categories;
  const char16_t* content;
  const char16_t* attributes;
};
struct ValueRow {
  const char16_t* element;
  const char16_t* attribute;
  const char16_t* text;
};
struct AdviceRow {
  const char16_t* name;
  const char16_t* advice;
};

#include "html5_rules.inc"

enum Category : uint32_t {
  kFlow = 1u << 0, kPhrasing = 1u << 1, kHeading = 1u << 2, kSectioning = 1u << 3, kInteractive = 1u << 4,
  kMetadata = 1u << 5, kEmbedded = 1u << 6, kPalpable = 1u << 7, kScriptSupporting = 1u << 8,
};

uint32_t categoryOf(std::u16string_view word) {
  static const std::pair<std::u16string_view, uint32_t> kNames[] = {
      {u"flow", kFlow},         {u"phrasing", kPhrasing}, {u"heading", kHeading},   {u"sectioning", kSectioning},
      {u"interactive", kInteractive}, {u"metadata", kMetadata}, {u"embedded", kEmbedded}, {u"palpable", kPalpable},
      {u"script", kScriptSupporting},
  };
  for (const auto& [name, bit] : kNames)
    if (name == word) return bit;
  return 0;
}

// The words of a rule's text; views of the text, which the rules' static tables hold.
std::vector<std::u16string_view> words(std::u16string_view text) {
  std::vector<std::u16string_view> out;
  size_t p = 0;
  while (p < text.size()) {
    while (p < text.size() && text[p] == u' ') ++p;
    const size_t from = p;
    while (p < text.size() && text[p] != u' ') ++p;
    if (p > from) out.emplace_back(text.substr(from, p - from));
  }
  return out;
}

enum class Model : uint8_t { List, Transparent, Empty, Text, Any };

struct ElementRule {
  uint32_t categories = 0;
  Model model = Model::List;
  uint32_t allowedCategories = 0;                    // children of these categories
  std::vector<std::u16string_view> allowedNames;  // and of these names (a few)
  bool anyAttribute = false;
  std::unordered_set<std::u16string_view> attributes;
  std::vector<bool> attributeBits;  // the same, by their numbers in Rules::attributeNumbers
  std::vector<std::vector<std::u16string>> required;  // each: one of these names
};

struct ValueSet {
  bool exact = false;
  std::vector<std::u16string> values;
};

// Keyed by views of the static tables the rules are read from.
struct Rules {
  std::unordered_map<std::u16string_view, ElementRule> elements;
  std::unordered_map<std::u16string_view, uint32_t> attributeNumbers;  // each name an element rule allows
  std::unordered_set<std::u16string_view> global;
  std::unordered_set<std::u16string_view> booleans;
  // By attribute: the value sets of the elements that restrict it ("*" for every element).
  std::unordered_map<std::u16string_view, std::vector<std::pair<std::u16string_view, ValueSet>>> values;
  std::unordered_map<std::u16string_view, std::u16string_view> obsoleteElements;
  std::map<std::pair<std::u16string, std::u16string>, std::u16string> obsoleteAttributes;
};

const Rules& rules() {
  static const Rules r = [] {
    Rules out;
    for (const ElementRow& row : kElementRows) {
      ElementRule rule;
      for (const std::u16string_view w : words(row.categories)) rule.categories |= categoryOf(w);
      const std::u16string_view content = row.content;
      if (content == u"empty") rule.model = Model::Empty;
      else if (content == u"text") rule.model = Model::Text;
      else if (content == u"any") rule.model = Model::Any;
      for (const std::u16string_view w : words(content)) {
        if (w == u"transparent") rule.model = Model::Transparent;
        else if (w == u"empty" || w == u"text" || w == u"any") continue;
        else if (const uint32_t c = categoryOf(w)) rule.allowedCategories |= c;
        else if (std::find(rule.allowedNames.begin(), rule.allowedNames.end(), w) == rule.allowedNames.end()) rule.allowedNames.push_back(w);
      }
      for (const std::u16string_view w : words(row.attributes)) {
        if (w == u"*") {
          rule.anyAttribute = true;
        } else if (w.front() == u'!') {
          std::vector<std::u16string> group;
          size_t p = 1;
          while (p <= w.size()) {
            const size_t bar = std::min(w.find(u'|', p), w.size());
            group.emplace_back(w.substr(p, bar - p));
            p = bar + 1;
          }
          rule.required.push_back(std::move(group));
        } else {
          rule.attributes.insert(w);
        }
      }
      out.elements.emplace(row.name, std::move(rule));
    }
    for (auto& [name, rule] : out.elements)
      for (const std::u16string_view a : rule.attributes) out.attributeNumbers.emplace(a, static_cast<uint32_t>(out.attributeNumbers.size()));
    for (auto& [name, rule] : out.elements) {
      rule.attributeBits.assign(out.attributeNumbers.size(), false);
      for (const std::u16string_view a : rule.attributes) rule.attributeBits[out.attributeNumbers.at(a)] = true;
    }
    for (const std::u16string_view w : words(kGlobalAttributes)) out.global.insert(w);
    for (const std::u16string_view w : words(kBooleanAttributes)) out.booleans.insert(w);
    for (const ValueRow& row : kValueRows) {
      ValueSet set;
      for (const std::u16string_view word : words(row.text)) {
        std::u16string w(word);
        if (w == u"exact") {
          set.exact = true;
          continue;
        }
        if (w == u"\"\"") w.clear();
        set.values.push_back(std::move(w));
      }
      out.values[row.attribute].emplace_back(row.element, std::move(set));
    }
    for (const AdviceRow& row : kObsoleteElements) out.obsoleteElements.emplace(row.name, row.advice);
    for (const ValueRow& row : kObsoleteAttributes)
      out.obsoleteAttributes.emplace(std::make_pair(std::u16string(row.element), std::u16string(row.attribute)), row.text);
    return out;
  }();
  return r;
}

bool isVoid(std::u16string_view n) {
  static const std::unordered_set<std::u16string_view> kVoid = {u"area", u"base", u"br", u"col", u"embed", u"hr",
                                                                u"img", u"input", u"link", u"meta", u"source", u"track",
                                                                u"wbr", u"param", u"keygen", u"frame", u"basefont",
                                                                u"isindex", u"bgsound"};
  return kVoid.count(n) > 0;
}

// Elements whose end tag the HTML syntax lets an author leave out.
bool endTagOptional(std::u16string_view n) {
  static const std::unordered_set<std::u16string_view> kOptional = {
      u"html", u"head", u"body", u"p", u"li", u"dt", u"dd", u"rt", u"rp", u"rb", u"rtc", u"optgroup", u"option",
      u"colgroup", u"caption", u"thead", u"tbody", u"tfoot", u"tr", u"td", u"th"};
  return kOptional.count(n) > 0;
}

// What the rules say of one name of a tree, as an element's and as an attribute's, found once per
// name and document so that the checks of each node and attribute index an array.
struct NameFacts {
  bool found = false;
  bool isVoid = false;
  bool endTagOptional = false;
  const ElementRule* rule = nullptr;  // of an HTML element of the name
  bool global = false;
  bool boolean = false;
  int64_t attributeNumber = -1;  // in Rules::attributeNumbers
  const std::vector<std::pair<std::u16string_view, ValueSet>>* values = nullptr;  // the value sets of an attribute
  bool orderedChildren = false;  // an element whose children are asked for in an order (requiredChildren)
  bool linkOrButton = false;     // a or button: interactive content must not nest in it
  bool head = false;
  bool valueSyntax = false;  // an attribute whose value has a microsyntax of its own (attr_values.h)
  enum class Special : uint8_t { None, Url, Data, Role, Id, Ping, Reference };
  Special special = Special::None;  // an attribute whose value is checked apart ("data" is a URL on object only);
                                    // a Reference names other elements by their ids or names
  // An element with a check of its own: its text, its place, its table's columns, its name.
  enum class Own : uint8_t { None, Time, Title, Link, Area, Table, Map };
  Own own = Own::None;
};

// The formatting elements the parser reopens: a, b, big, code, em, font, i, nobr, s, small, strike,
// strong, tt and u. Asked of every end tag, so told by the length first.
bool isFormattingName(std::u16string_view n) {
  switch (n.size()) {
    case 1: return n[0] == u'a' || n[0] == u'b' || n[0] == u'i' || n[0] == u's' || n[0] == u'u';
    case 2: return n == u"em" || n == u"tt";
    case 3: return n == u"big";
    case 4: return n == u"code" || n == u"font" || n == u"nobr";
    case 5: return n == u"small";
    case 6: return n == u"strike" || n == u"strong";
    default: return false;
  }
}

bool isAsciiAlnum(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

QString qs(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

// A value shown in a message: at most 60 units.
// A control character other than a tab or line break is shown by its code point ("<U+0001>"): as it
// is it would be invisible, and U+0000 would end the message where a caller reads a C string.
QString shown(std::u16string_view s) {
  QString out = s.size() > 60 ? qs(s.substr(0, 57)) + QStringLiteral("...") : qs(s);
  const auto control = [](QChar c) {
    const char16_t u = c.unicode();
    return (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || (u >= 0x7F && u <= 0x9F);
  };
  if (std::none_of(out.begin(), out.end(), control)) return out;
  QString escaped;
  for (const QChar c : out)
    escaped += control(c) ? QStringLiteral("<U+%1>").arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0'))) : QString(c);
  return escaped;
}

// What the rules say of a name.
NameFacts nameFacts(const Rules& rules, std::u16string_view n) {
  NameFacts f;
  f.found = true;
  f.isVoid = isVoid(n);
  f.endTagOptional = endTagOptional(n);
  if (const auto it = rules.elements.find(n); it != rules.elements.end()) f.rule = &it->second;
  f.global = rules.global.count(n) > 0;
  f.boolean = rules.booleans.count(n) > 0;
  if (const auto it = rules.attributeNumbers.find(n); it != rules.attributeNumbers.end()) f.attributeNumber = it->second;
  if (const auto it = rules.values.find(n); it != rules.values.end()) f.values = &it->second;
  if (n == u"href" || n == u"src" || n == u"action" || n == u"formaction" || n == u"cite" || n == u"poster")
    f.special = NameFacts::Special::Url;
  else if (n == u"ping")
    f.special = NameFacts::Special::Ping;
  else if (n == u"data")
    f.special = NameFacts::Special::Data;
  else if (n == u"role")
    f.special = NameFacts::Special::Role;
  else if (n == u"id")
    f.special = NameFacts::Special::Id;
  else if (n == u"list" || n == u"for" || n == u"headers" || n == u"usemap")
    f.special = NameFacts::Special::Reference;
  using Own = NameFacts::Own;
  f.own = n == u"time" ? Own::Time : n == u"title" ? Own::Title : n == u"link" ? Own::Link : n == u"area" ? Own::Area
        : n == u"table" ? Own::Table : n == u"map" ? Own::Map : Own::None;
  f.valueSyntax = hasValueSyntax(n);
  f.linkOrButton = n == u"a" || n == u"button";
  f.head = n == u"head";
  f.orderedChildren = n == u"dl" || n == u"div" || n == u"figure" || n == u"details" || n == u"fieldset" || n == u"table" ||
                      n == u"picture" || n == u"hgroup";
  return f;
}

class Checker {
 public:
  Checker(const SourceText& source, const ScanResult& scan, const HtmlTree& tree, MessageSink& sink)
      : source_(source), text_(source.text()), scan_(scan), tree_(tree), sink_(sink), rules_(rules()), facts_(tree.names.size()),
        endTags_(text_.size() + 1, false) {
    // The parser's fixed names lead every tree's table: what the rules say of them is found once.
    static const std::vector<NameFacts> shared = [&] {
      std::vector<NameFacts> out;
      for (uint32_t k = 0; k < tree.sharedNames; ++k) out.push_back(nameFacts(rules_, tree.names[k]));
      return out;
    }();
    if (shared.size() == tree.sharedNames) std::copy(shared.begin(), shared.end(), facts_.begin());
  }

  void run() {
    if (!tree_.hasDoctype) {
      // Where the parser first missed it: the first tag or text after blanks, comments and an XML
      // declaration.
      size_t at = 0;
      while (at < text_.size() && isHtmlSpace(text_[at])) ++at;
      for (const HtmlParseError& e : tree_.errors) {
        using K = HtmlParseError::Kind;
        if (e.kind == K::UnexpectedStartTag || e.kind == K::UnexpectedText || e.kind == K::UnexpectedEndTag) {
          at = e.offset;
          break;
        }
      }
      add(kIdMissingDoctype, at, 0, QStringLiteral("The document has no document type; start it with \"<!DOCTYPE html>\"."));
    }
    indexTree();
    parseErrors();
    strayFormattingEndTags();
    elements();
  }

 private:
  const HtmlTreeNode& node(int32_t k) const { return tree_.nodes[static_cast<size_t>(k)]; }
  const NameFacts& facts(uint32_t name) const {
    const NameFacts& f = facts_[name];
    return f.found ? f : findFacts(name);
  }
  // What the rules say of a name, found the first time a tree asks. Pages share most of their other
  // names (attributes): what was found of them stays with the thread for the pages after, up to a
  // bound, since a page may invent names without end.
  [[gnu::noinline]] const NameFacts& findFacts(uint32_t name) const {
    struct Hash {
      using is_transparent = void;
      size_t operator()(std::u16string_view n) const { return std::hash<std::u16string_view>{}(n); }
    };
    static constexpr size_t kKeptNames = 4096;
    thread_local std::unordered_map<std::u16string, NameFacts, Hash, std::equal_to<>> known;
    const std::u16string_view n = tree_.names[name];
    if (const auto it = known.find(n); it != known.end()) return facts_[name] = it->second;
    facts_[name] = nameFacts(rules_, n);
    if (known.size() < kKeptNames) known.emplace(std::u16string(n), facts_[name]);
    return facts_[name];
  }
  const NameFacts& facts(const HtmlTreeNode& n) const { return facts(n.name); }
  std::u16string_view nameOf(const HtmlTreeNode& n) const { return tree_.nameOf(n); }
  std::u16string_view nameOf(const HtmlTreeAttribute& a) const { return tree_.nameOf(a); }
  std::u16string_view valueOf(const HtmlTreeAttribute& a) const { return tree_.valueOf(a); }

  // The length of a tag at an offset: to its ">" or the end of its line.
  size_t tagLength(size_t at) const {
    size_t p = at;
    while (p < text_.size() && text_[p] != u'>' && text_[p] != u'\n' && p - at < 500) ++p;
    return p < text_.size() && text_[p] == u'>' ? p - at + 1 : p - at;
  }

  void add(int32_t id, size_t offset, size_t length, const QString& text) {
    sink_.add(1, id, std::min(offset, text_.size()), length, text, text);
  }
  void add(int32_t id, size_t offset, size_t length, const QString& text, const QString& group, int32_t type = 1) {
    // Obsolete markup is presentation, not structure: it carries the style bit and its category.
    const bool obsolete = id == kIdObsoleteElement || id == kIdObsoleteAttribute;
    sink_.add(type, id, std::min(offset, text_.size()), length, text, group, obsolete ? 0x1 : 0,
              obsolete ? QStringLiteral("Obsolete markup") : QString());
  }

  void indexTree() {
    for (size_t k = 0; k < tree_.nodes.size(); ++k) {
      const HtmlTreeNode& n = tree_.nodes[k];
      if (n.kind != HtmlTreeNode::Kind::Element) continue;
      if (n.closedByEndTag && n.closedAt() <= text_.size()) endTags_[n.closedAt()] = true;
      if (n.fromEndTag) fromEndTag_.emplace(n.closedAt() == kNoOffset ? n.start() : n.closedAt(), static_cast<int32_t>(k));
      if (n.written && !n.closedByEndTag && !facts(n).isVoid) closedBy_.emplace(n.closedAt(), static_cast<int32_t>(k));
    }
  }

  bool isEndTag(size_t at) const { return at < endTags_.size() && endTags_[at]; }

  void parseErrors() {
    using K = HtmlParseError::Kind;
    size_t lastTextErrorLine = 0;
    bool skippedFirst = tree_.hasDoctype;
    for (const HtmlParseError& e : tree_.errors) {
      // An error at the end of the input (a comment, tag or doctype left open) stands on its last
      // character, as the Nu checker tells it: a final line break counts on the line it ends.
      const bool atEnd = e.offset >= text_.size() && !text_.empty();
      const size_t at = atEnd ? text_.size() - 1 : e.offset;
      const QString name = shown(e.name);
      switch (e.kind) {
        case K::NumericReferenceWithoutDigits:
          add(kIdBadNumericReference, at, 2, QStringLiteral("\"&#\" starts no character reference: no digits follow; write \"&amp;\" for a \"&\"."),
              QStringLiteral("A numeric character reference has no digits."));
          break;
        case K::NumericReferenceWithoutSemicolon:
        case K::NamedReferenceWithoutSemicolon:
          add(kIdReferenceWithoutSemicolon, at, referenceLength(at),
              QStringLiteral("The character reference \"%1\" is not ended by \";\" (or the \"&\" should be written \"&amp;\").")
                  .arg(qs(std::u16string_view(text_).substr(at, referenceLength(at)))),
              QStringLiteral("A character reference is not ended by \";\"."));
          break;
        case K::BadNumericReference:
          if (numericReferencePastLastCodePoint(at))
            add(kIdBadNumericReference, at, referenceLength(at), QStringLiteral("Character reference outside the permissible Unicode range."),
                QStringLiteral("A numeric character reference stands for a character that is not allowed."));
          else
            add(kIdBadNumericReference, at, referenceLength(at),
                QStringLiteral("The character reference \"%1\" stands for a character that is not allowed.")
                    .arg(qs(std::u16string_view(text_).substr(at, referenceLength(at)))),
                QStringLiteral("A numeric character reference stands for a character that is not allowed."));
          break;
        case K::UnknownNamedReference:
          add(kIdUnknownReference, at, referenceLength(at),
              QStringLiteral("\"%1\" is not a known character reference (write \"&amp;\" for a \"&\").")
                  .arg(qs(std::u16string_view(text_).substr(at, referenceLength(at)))),
              QStringLiteral("Unknown character reference."));
          break;
        case K::ProcessingInstruction:
          add(kIdTagSyntax, at, tagLength(at), QStringLiteral("\"<?\" starts an XML processing instruction, which HTML does not have."));
          break;
        case K::BadCharacterAfterLessThan:
          add(kIdTagSyntax, at, 1, QStringLiteral("\"<\" starts no tag here; write \"&lt;\" for a \"<\" in text."));
          break;
        case K::EmptyEndTag:
          add(kIdTagSyntax, at, 3, QStringLiteral("\"</>\" is an empty end tag; it is ignored."));
          break;
        case K::BadEndTag:
          add(kIdTagSyntax, at, tagLength(at), QStringLiteral("\"</\" is not followed by a tag name; the text up to \">\" is read as a comment."));
          break;
        case K::EndOfFileInTag:
          add(kIdTagSyntax, at, atEnd ? 1 : 0, QStringLiteral("The document ends inside a tag."));
          break;
        case K::EndOfFileInScript:
          add(kIdTagSyntax, at, atEnd ? 1 : 0, QStringLiteral("The document ends inside a script."));
          break;
        case K::BadAttributeName:
          add(kIdTagSyntax, at, 1, QStringLiteral("An attribute name holds a quote, \"<\" or \"=\"; a space or \"=\" is probably missing."));
          break;
        case K::MissingAttributeValue:
          add(kIdTagSyntax, at, 1, QStringLiteral("An attribute has \"=\" but no value."));
          break;
        case K::QuoteInUnquotedValue:
          add(kIdTagSyntax, at, 1, QStringLiteral("An unquoted attribute value holds a quote, \"<\", \"=\" or \"`\"; quote the value."));
          break;
        case K::NoSpaceBetweenAttributes:
          add(kIdTagSyntax, at, 1, QStringLiteral("There is no space between two attributes."));
          break;
        case K::DuplicateAttribute:
          add(kIdDuplicateAttribute, at, attributeNameLength(at),
              QStringLiteral("The attribute \"%1\" is written twice in one tag; the second is ignored.")
                  .arg(qs(std::u16string_view(text_).substr(at, attributeNameLength(at)))),
              QStringLiteral("An attribute is written twice in one tag."));
          break;
        case K::StraySolidus:
          add(kIdTagSyntax, at, 1, QStringLiteral("A \"/\" inside a tag that does not end it is ignored."));
          break;
        case K::BogusComment:
          add(kIdTagSyntax, at, tagLength(at), QStringLiteral("\"<!\" starts neither a comment nor the doctype; write comments as \"<!-- ... -->\"."));
          break;
        case K::EndOfFileInComment:
          add(kIdTagSyntax, at, atEnd ? 1 : 4, QStringLiteral("The comment is not closed with \"-->\"."));
          break;
        case K::BadDoctype:
          add(kIdTagSyntax, at, tagLength(at), QStringLiteral("The doctype is malformed; write \"<!DOCTYPE html>\"."));
          break;
        case K::ForbiddenCodePoint: {
          const size_t units = forbiddenCodePointAt(text_, at);
          const char32_t c = units == 2 ? 0x10000 + ((char32_t(text_[at]) - 0xD800) << 10) + (char32_t(text_[at + 1]) - 0xDC00) : text_[at];
          add(kIdForbiddenCodePoint, at, units,
              QStringLiteral("Forbidden code point U+%1.").arg(QString::number(static_cast<uint>(c), 16).toUpper().rightJustified(4, QLatin1Char('0'))),
              QStringLiteral("A forbidden code point."));
          break;
        }
        case K::UnexpectedEndTag:
          parserEndTagErrors_.insert(at);
          endTagError(e);
          break;
        case K::UnexpectedStartTag:
          if (!skippedFirst) {  // the first tag of a document without doctype; reported as the missing doctype
            skippedFirst = true;
            break;
          }
          startTagError(e);
          break;
        case K::UnexpectedText:
          if (!skippedFirst) {
            skippedFirst = true;
            break;
          }
          if (static_cast<size_t>(source_.lineOf(at)) == lastTextErrorLine) break;  // one per line of a text
          lastTextErrorLine = static_cast<size_t>(source_.lineOf(at));
          add(kIdTextNotAllowed, at, 1, QStringLiteral("Text is not allowed here; the parser moves it out of its place (for example before a table)."),
              QStringLiteral("Text is not allowed here."));
          break;
        case K::EndOfFileWithOpenElements:
          if (reportedOpenAtEnd_ || !anyUnclosed()) break;  // only elements whose end tags may be left out were open
          reportedOpenAtEnd_ = true;  // the parser tells it for each element open at the end; the document ends once
          // Told at the input's last character, past any blank lines: a final line break counts on
          // the line it ends (as the Nu checker tells it), not on the empty line after it.
          add(kIdEndOfFileOpenElements, text_.empty() ? 0 : text_.size() - 1, text_.empty() ? 0 : 1,
              QStringLiteral("The document ends while elements are still open."));
          break;
      }
      // The first error of the tree builder in a document without doctype is the missing doctype.
      if (e.kind >= K::UnexpectedEndTag) skippedFirst = true;
    }
  }

  // libgumbo drops an end tag of a formatting element with nothing of its name open without an error.
  void strayFormattingEndTags() {
    for (const ScannedTag& tag : scan_.tags) {
      if (tag.kind != ScannedTag::Kind::End || !isFormattingName(tag.name)) continue;
      if (isEndTag(tag.start) || closedBy_.count(tag.start) || parserEndTagErrors_.count(tag.start)) continue;
      add(kIdNoElementForEndTag, tag.start, tagLength(tag.start),
          QStringLiteral("Stray end tag \"</%1>\": no \"%1\" element is open here.").arg(shown(tag.name)),
          QStringLiteral("No element is open for an end tag."));
    }
  }

  bool anyOpenAt(size_t at) const {
    for (const auto& [offset, k] : closedBy_)
      if (needsEndTag(node(k)) && node(k).start() < at && (offset == kNoOffset || offset >= at)) return true;
    return false;
  }

  bool anyUnclosed() const {
    for (const auto& [offset, k] : closedBy_)
      if (needsEndTag(node(k))) return true;
    return false;
  }


  size_t referenceLength(size_t at) const {
    size_t p = at + 1;
    if (p < text_.size() && text_[p] == u'#') ++p;
    while (p < text_.size() && p - at < 40 && isAsciiAlnum(text_[p])) ++p;
    if (p < text_.size() && text_[p] == u';') ++p;
    return p - at;
  }
  // Whether the numeric character reference at `at` ("&#" and digits) names a number past U+10FFFF,
  // which the parser reads as U+FFFD. Its digits are read to their end, the number held no further.
  bool numericReferencePastLastCodePoint(size_t at) const {
    size_t p = at + 2;
    if (p > text_.size() || text_.compare(at, 2, u"&#") != 0) return false;
    const bool hex = p < text_.size() && (text_[p] == u'x' || text_[p] == u'X');
    if (hex) ++p;
    uint32_t value = 0;
    for (; p < text_.size(); ++p) {
      const char16_t c = text_[p];
      uint32_t digit = 0;
      if (c >= u'0' && c <= u'9') digit = c - u'0';
      else if (hex && c >= u'a' && c <= u'f') digit = c - u'a' + 10;
      else if (hex && c >= u'A' && c <= u'F') digit = c - u'A' + 10;
      else break;
      if (value <= 0x10FFFF) value = value * (hex ? 16 : 10) + digit;
    }
    return value > 0x10FFFF;
  }
  size_t attributeNameLength(size_t at) const {
    size_t p = at;
    while (p < text_.size() && p - at < 100 && !isHtmlSpace(text_[p]) && text_[p] != u'=' && text_[p] != u'>' && text_[p] != u'/') ++p;
    return p - at;
  }

  bool needsEndTag(const HtmlTreeNode& n) const {
    return n.written && !n.closedByEndTag && !facts(n).isVoid && !n.fromEndTag &&
           !(n.space == HtmlTreeNode::Space::Html && facts(n).endTagOptional);
  }

  void endTagError(const HtmlParseError& e) {
    const size_t at = e.offset;
    const QString name = shown(e.name);
    if (const auto it = fromEndTag_.find(at); it != fromEndTag_.end()) {
      if (nameOf(node(it->second)) == u"p")
        add(kIdNoElementForEndTag, at, tagLength(at), QStringLiteral("No \"p\" element is open, but a \"</p>\" end tag was seen; it makes an empty paragraph."),
            QStringLiteral("No element is open for an end tag."));
      else
        add(kIdNoElementForEndTag, at, tagLength(at), QStringLiteral("\"</%1>\": the \"%1\" element has no end tag.").arg(name),
            QStringLiteral("No element is open for an end tag."));
      return;
    }
    const auto closed = closedBy_.equal_range(at);
    bool open = false;
    for (auto it = closed.first; it != closed.second; ++it) open = open || needsEndTag(node(it->second));
    if (open) {
      add(kIdEndTagWithOpenElements, at, tagLength(at),
          QStringLiteral("The end tag \"</%1>\" closes elements that are still open inside it.").arg(name),
          QStringLiteral("An end tag closes elements that are still open inside it."));
      return;
    }
    if (e.name == u"html" || e.name == u"body") {
      // These end tags close nothing; elements open when they come stay open to the end of the text.
      if (!reportedOpenAtEnd_ && anyOpenAt(at)) {
        reportedOpenAtEnd_ = true;
        add(kIdEndTagWithOpenElements, at, tagLength(at),
            QStringLiteral("The end tag \"</%1>\" comes while elements that need their end tags are still open.").arg(name),
            QStringLiteral("An end tag closes elements that are still open inside it."));
      }
      return;
    }
    if (isEndTag(at) || closed.first != closed.second) return;  // it did close its element
    if (e.name == u"head") return;
    add(kIdNoElementForEndTag, at, tagLength(at), QStringLiteral("Stray end tag \"</%1>\": no \"%1\" element is open here.").arg(name),
        QStringLiteral("No element is open for an end tag."));
  }

  void startTagError(const HtmlParseError& e) {
    const size_t at = e.offset;
    const QString name = shown(e.name);
    if (e.name == u"html" || e.name == u"body" || e.name == u"head") {
      add(kIdMisplacedStartTag, at, tagLength(at),
          QStringLiteral("A second \"<%1>\" start tag: the document already has a \"%1\" element; its attributes go to the first.").arg(name),
          QStringLiteral("A start tag where the document's structure does not allow it."));
      return;
    }
    add(kIdMisplacedStartTag, at, tagLength(at),
        QStringLiteral("The start tag \"<%1>\" is not allowed where it stands; the parser moves or closes elements to place it.").arg(name),
        QStringLiteral("A start tag where the document's structure does not allow it."));
  }

  const ElementRule* ruleOf(const HtmlTreeNode& n) const {
    if (n.space != HtmlTreeNode::Space::Html) return nullptr;
    return facts(n).rule;
  }

  uint32_t categoriesOf(const HtmlTreeNode& n, const ElementRule& rule) const {
    uint32_t c = rule.categories;
    // Microdata's and RDFa's meta elements may stand in the body.
    if (nameOf(n) == u"meta" && (attribute(n, u"itemprop") || attribute(n, u"property"))) c |= kFlow | kPhrasing;
    return c;
  }

  const HtmlTreeAttribute* attribute(const HtmlTreeNode& n, std::u16string_view name) const {
    for (uint32_t a = 0; a < n.attributeCount; ++a) {
      const HtmlTreeAttribute& at = tree_.attributes[n.firstAttribute + a];
      if (nameOf(at) == name) return &at;
    }
    return nullptr;
  }

  // Whether a child element is allowed in its parent; a transparent parent passes the question up.
  // Unknown, obsolete and foreign parents are not judged.
  bool allowedIn(int32_t parentIndex, const HtmlTreeNode& child, const ElementRule* childRule, const HtmlTreeNode** judge) const {
    const uint32_t categories = childRule ? categoriesOf(child, *childRule) : (kFlow | kPhrasing);
    for (int32_t p = parentIndex; p >= 0; p = node(p).parent) {
      const HtmlTreeNode& parent = node(p);
      const ElementRule* rule = ruleOf(parent);
      if (!rule || rule->model == Model::Any) return true;
      // A time without a datetime attribute gives its date or time as its text: it holds text only.
      if (facts(parent).own == NameFacts::Own::Time && !attribute(parent, u"datetime")) {
        *judge = &parent;
        return false;
      }
      if (std::find(rule->allowedNames.begin(), rule->allowedNames.end(), nameOf(child)) != rule->allowedNames.end()) return true;
      if (rule->model == Model::Transparent) continue;
      *judge = &parent;
      if (rule->model == Model::Empty || rule->model == Model::Text) return false;
      return (categories & rule->allowedCategories) != 0;
    }
    return true;
  }

  bool textAllowedIn(int32_t parentIndex, const HtmlTreeNode** judge) const {
    for (int32_t p = parentIndex; p >= 0; p = node(p).parent) {
      const HtmlTreeNode& parent = node(p);
      const ElementRule* rule = ruleOf(parent);
      if (!rule || rule->model == Model::Any || rule->model == Model::Text) return true;
      if (rule->model == Model::Transparent) continue;
      *judge = &parent;
      return (rule->allowedCategories & (kFlow | kPhrasing)) != 0;
    }
    return true;
  }

  bool isInteractive(const HtmlTreeNode& n, const ElementRule& rule) const {
    if (!(rule.categories & kInteractive)) {
      return (nameOf(n) == u"img" && attribute(n, u"usemap"));
    }
    if (nameOf(n) == u"input") {
      const HtmlTreeAttribute* type = attribute(n, u"type");
      return !type || !equalsIgnoringAsciiCase(valueOf(*type), u"hidden");
    }
    if (nameOf(n) == u"video" || nameOf(n) == u"audio") return attribute(n, u"controls") != nullptr;
    return true;
  }

  void elements() {
    std::unordered_map<std::u16string_view, size_t> ids;  // views of the tree's values
    std::vector<int32_t> interactiveAncestor(tree_.nodes.size(), -1);  // the nearest a or button around a node
    std::vector<uint8_t> textReported(tree_.nodes.size(), 0);  // elements whose text was reported
    // Inside an element already reported as out of place, its content is not judged again: the fault
    // is told once, at the element, not for every descendant that follows from it.
    std::vector<uint8_t> broken(tree_.nodes.size(), 0);
    // The nearest label and address around a node, for the content models that bar descendants.
    std::vector<int32_t> labelAncestor(tree_.nodes.size(), -1);
    std::vector<int32_t> addressAncestor(tree_.nodes.size(), -1);
    std::unordered_map<int32_t, uint32_t> labelControls;  // by label: the labelable elements seen in it
    for (size_t k = 0; k < tree_.nodes.size(); ++k) {
      const HtmlTreeNode& n = tree_.nodes[k];
      if (n.parent >= 0) {
        const HtmlTreeNode& parent = node(n.parent);
        const size_t p = static_cast<size_t>(n.parent);
        broken[k] = broken[p];
        interactiveAncestor[k] = interactiveAncestor[p];
        labelAncestor[k] = labelAncestor[p];
        addressAncestor[k] = addressAncestor[p];
        if (parent.space == HtmlTreeNode::Space::Html && parent.kind == HtmlTreeNode::Kind::Element) {
          if (facts(parent).linkOrButton) interactiveAncestor[k] = n.parent;
          if (nameOf(parent) == u"label") labelAncestor[k] = n.parent;
          else if (nameOf(parent) == u"address") addressAncestor[k] = n.parent;
        }
      }
      if (n.kind == HtmlTreeNode::Kind::Text) {
        if (n.blankText || n.parent < 0 || broken[k] || textReported[static_cast<size_t>(n.parent)]) continue;
        const HtmlTreeNode* judge = nullptr;
        if (!textAllowedIn(n.parent, &judge) && judge && judge->written) {
          textReported[static_cast<size_t>(n.parent)] = 1;
          add(kIdTextNotAllowed, n.start(), 1, QStringLiteral("Text is not allowed in element \"%1\" here.").arg(qs(nameOf(*judge))),
              QStringLiteral("Text is not allowed in an element here."));
        }
        continue;
      }
      if (n.space == HtmlTreeNode::Space::Html && facts(n).head) headNeedsTitle(static_cast<int32_t>(k));
      if (!n.written) continue;
      if (n.space != HtmlTreeNode::Space::Html) {
        if (needsEndTag(n)) unclosed(n);
        continue;
      }
      const ElementRule* rule = ruleOf(n);
      const auto tagLen = [&] { return tagLength(n.start()); };  // for a message only
      if (!rule) {
        if (const auto it = rules_.obsoleteElements.find(nameOf(n)); it != rules_.obsoleteElements.end())
          add(kIdObsoleteElement, n.start(), tagLen(), QStringLiteral("The \"%1\" element is obsolete. %2").arg(qs(nameOf(n)), qs(it->second)),
              QStringLiteral("An obsolete element."));
        else if (nameOf(n).find(u'-') == std::u16string::npos)
          add(kIdUnknownElement, n.start(), tagLen(), QStringLiteral("\"%1\" is not an element of HTML.").arg(shown(nameOf(n))),
              QStringLiteral("An unknown element."));
      }
      if (n.parent >= 0 && !n.fromEndTag && !broken[k]) {
        const HtmlTreeNode* judge = nullptr;
        // a parent the parser made (a reconstructed formatting element) follows from an error reported already
        if (!allowedIn(n.parent, n, rule, &judge) && judge && judge->written) {
          add(kIdChildNotAllowed, n.start(), tagLen(),
              QStringLiteral("Element \"%1\" is not allowed as a child of element \"%2\" here.").arg(qs(nameOf(n)), qs(nameOf(*judge))),
              QStringLiteral("An element is not allowed as a child of its parent."));
          broken[k] = 1;
        }
      }
      if (rule && !broken[k] && facts(n).own == NameFacts::Own::Title && n.parent >= 0 && facts(node(n.parent)).head) {
        // A head holds one title: each after the first is out of place.
        if (titledHead_ == n.parent) {
          add(kIdChildNotAllowed, n.start(), tagLen(), QStringLiteral("Element \"title\" is not allowed as a child of element \"head\" here."),
              QStringLiteral("An element is not allowed as a child of its parent."));
          broken[k] = 1;
        }
        titledHead_ = n.parent;
      }
      if (rule && interactiveAncestor[k] >= 0 && !broken[k] && isInteractive(n, *rule)) {
        add(kIdInteractiveInside, n.start(), tagLen(),
            QStringLiteral("Element \"%1\" must not be inside an \"%2\" element: interactive content cannot nest.")
                .arg(qs(nameOf(n)), qs(nameOf(node(interactiveAncestor[k])))),
            QStringLiteral("Interactive content inside a link or button."));
        broken[k] = 1;
      }
      if (rule && !broken[k] && addressAncestor[k] >= 0 && nameOf(n) == u"address") {
        add(kIdChildNotAllowed, n.start(), tagLen(), QStringLiteral("The element \"address\" must not appear as a descendant of the \"address\" element."),
            QStringLiteral("An element is not allowed as a child of its parent."));
        broken[k] = 1;
      }
      if (rule && !broken[k] && labelAncestor[k] >= 0 && isLabelable(n)) labeledControl(node(labelAncestor[k]), n, ++labelControls[labelAncestor[k]]);
      if (rule && !broken[k] && facts(n).orderedChildren) requiredChildren(static_cast<int32_t>(k));
      if (n.selfClosingSyntax && !facts(n).isVoid)
        add(kIdTagSyntax, n.start(), tagLen(),
            QStringLiteral("\"/>\" does not close the non-void element \"%1\"; it stays open until its end tag.").arg(qs(nameOf(n))),
            QStringLiteral("\"/>\" does not close a non-void element."));
      if (needsEndTag(n)) unclosed(n);
      if (rule) attributes(n, *rule, ids);
      if (rule && facts(n).own != NameFacts::Own::None) ownChecks(static_cast<int32_t>(k));
      headingLevel(static_cast<int32_t>(k));
    }
    references();
    if (hasItemProperties_) itemProperties();
  }

  // Each element with "itemprop" is a property of an item: it stands inside an element with
  // "itemscope", or inside (or is) an element whose id the "itemref" of such an element names.
  void itemProperties() {
    std::unordered_set<std::u16string_view> referenced;  // views of the tree's values
    for (const HtmlTreeNode& n : tree_.nodes) {
      if (n.kind != HtmlTreeNode::Kind::Element || !attribute(n, u"itemscope")) continue;
      const HtmlTreeAttribute* itemref = attribute(n, u"itemref");
      if (!itemref) continue;
      const std::u16string_view v = valueOf(*itemref);
      for (size_t p = 0; p < v.size();) {
        while (p < v.size() && isHtmlSpace(v[p])) ++p;
        const size_t from = p;
        while (p < v.size() && !isHtmlSpace(v[p])) ++p;
        if (p > from) referenced.insert(v.substr(from, p - from));
      }
    }
    std::vector<uint8_t> inItem(tree_.nodes.size(), 0);  // inside an item, or in what an itemref names
    for (size_t k = 0; k < tree_.nodes.size(); ++k) {
      const HtmlTreeNode& n = tree_.nodes[k];
      if (n.kind != HtmlTreeNode::Kind::Element) continue;
      bool in = false;
      if (n.parent >= 0) in = inItem[static_cast<size_t>(n.parent)] || attribute(node(n.parent), u"itemscope");
      if (!in && !referenced.empty())
        if (const HtmlTreeAttribute* id = attribute(n, u"id")) in = referenced.count(valueOf(*id)) > 0;
      inItem[k] = in;
      if (!in && n.written && attribute(n, u"itemprop"))
        add(kIdNotAProperty, n.start(), tagLength(n.start()),
            QStringLiteral("The \"itemprop\" attribute was specified, but the element is not a property of any item."),
            QStringLiteral("A property of no item."));
    }
  }

  // The checks of a few elements of their own: a time's text, a title's text, where a link or an area
  // stands, a table's columns, a map's name.
  void ownChecks(int32_t k) {
    const HtmlTreeNode& n = node(k);
    using Own = NameFacts::Own;
    switch (facts(n).own) {
      case Own::None: break;
      case Own::Time:
        if (!attribute(n, u"datetime")) timeText(n);
        break;
      case Own::Title: {
        std::optional<std::u16string> text = textContent(n, false);
        if (text && trimHtmlSpace(*text).empty()) {
          const size_t at = n.closedByEndTag && n.closedAt() != kNoOffset ? n.closedAt() : n.start();
          add(kIdRequiredChild, at, tagLength(at), QStringLiteral("Element \"title\" must not be empty."),
              QStringLiteral("An element must not be empty."));
        }
        break;
      }
      case Own::Link: linkInBody(n); break;
      case Own::Area:
        for (int32_t p = n.parent; p >= 0; p = node(p).parent)
          if (nameOf(node(p)) == u"map" || nameOf(node(p)) == u"template") return;
        add(kIdChildNotAllowed, n.start(), tagLength(n.start()), QStringLiteral("The \"area\" element must have a \"map\" ancestor."),
            QStringLiteral("An element is not allowed as a child of its parent."));
        break;
      case Own::Table: tableColumns(k); break;
      case Own::Map:
        if (const HtmlTreeAttribute* name = attribute(n, u"name")) {
          mapNames_.insert(valueOf(*name));
          if (const HtmlTreeAttribute* id = attribute(n, u"id"); id && valueOf(*id) != valueOf(*name))
            add(kIdBadAttributeValue, n.start(), tagLength(n.start()),
                QStringLiteral("The \"id\" attribute on a \"map\" element must have the same value as the \"name\" attribute."),
                QStringLiteral("A bad attribute value."));
        }
        break;
    }
  }

  // The text of an element that holds only text (comments left out, character references decoded),
  // as it stands between its start and end tags; nothing when it holds an element or has no end tag.
  std::optional<std::u16string> textContent(const HtmlTreeNode& n, bool comments) const {
    int32_t first = -1;
    for (int32_t c = n.firstChild; c >= 0; c = node(c).nextSibling) {
      if (node(c).kind != HtmlTreeNode::Kind::Text) return std::nullopt;
      if (first < 0) first = c;
    }
    if (first < 0) return std::u16string();
    if (!n.closedByEndTag || n.closedAt() == kNoOffset || n.closedAt() > text_.size() || node(first).start() > n.closedAt())
      return std::nullopt;
    std::u16string_view raw = std::u16string_view(text_).substr(node(first).start(), n.closedAt() - node(first).start());
    if (!comments || raw.find(u"<!--") == std::u16string_view::npos) return decodeCharacterReferences(raw, false);
    std::u16string kept;
    while (!raw.empty()) {
      const size_t open = raw.find(u"<!--");
      kept += raw.substr(0, open);
      if (open == std::u16string_view::npos) break;
      const size_t close = raw.find(u"-->", open + 4);
      if (close == std::u16string_view::npos) break;
      raw.remove_prefix(close + 3);
    }
    return decodeCharacterReferences(kept, false);
  }

  // The text inside an element at any depth, as it stands between its start and end tags with the
  // tags and comments in it left out, character references decoded; nothing when it has no end tag.
  std::optional<std::u16string> descendantText(const HtmlTreeNode& n) const {
    if (n.firstChild < 0 || !n.closedByEndTag || n.closedAt() == kNoOffset || n.closedAt() > text_.size() ||
        node(n.firstChild).start() > n.closedAt())
      return std::nullopt;
    const std::u16string_view raw = std::u16string_view(text_).substr(node(n.firstChild).start(), n.closedAt() - node(n.firstChild).start());
    std::u16string kept;
    size_t p = 0;
    while (p < raw.size()) {
      const size_t open = raw.find(u'<', p);
      kept += raw.substr(p, open == std::u16string_view::npos ? std::u16string_view::npos : open - p);
      if (open == std::u16string_view::npos) break;
      if (raw.compare(open, 4, u"<!--") == 0) {
        const size_t close = raw.find(u"-->", open + 4);
        p = close == std::u16string_view::npos ? raw.size() : close + 3;
        continue;
      }
      // A tag, to its ">" outside quoted attribute values (a quote right after "=" opens one).
      p = open + 1;
      char16_t quote = 0;
      char16_t last = 0;  // the last character other than white space
      for (; p < raw.size(); ++p) {
        const char16_t c = raw[p];
        if (quote) {
          if (c == quote) quote = 0;
        } else if ((c == u'"' || c == u'\'') && last == u'=') {
          quote = c;
        } else if (c == u'>') {
          break;
        }
        if (!isHtmlSpace(c)) last = c;
      }
      ++p;
    }
    return decodeCharacterReferences(kept, false);
  }

  // A time without a datetime attribute gives its date or time in its text.
  void timeText(const HtmlTreeNode& n) {
    std::optional<std::u16string> text = textContent(n, true);
    if (!text) text = descendantText(n);  // the elements in it are reported apart
    if (!text) return;
    const OtherAttributes none(nullptr, [](const void*, std::u16string_view) -> std::optional<std::u16string_view> { return std::nullopt; });
    const std::optional<AttributeValueFault> fault = checkAttributeValue(u"time", u"datetime", *text, none);
    if (!fault) return;
    add(kIdBadAttributeValue, n.start(), tagLength(n.start()),
        QStringLiteral("The text content of element \"time\" was not in the required format: %1").arg(qs(fault->text)),
        QStringLiteral("A bad date or time."));
  }

  // In the body a link stands only as microdata's property or with a relation that may be there.
  void linkInBody(const HtmlTreeNode& n) {
    bool body = false;
    for (int32_t p = n.parent; p >= 0 && !body; p = node(p).parent) body = node(p).space == HtmlTreeNode::Space::Html && nameOf(node(p)) == u"body";
    if (!body || attribute(n, u"itemprop")) return;
    if (const HtmlTreeAttribute* rel = attribute(n, u"rel")) {
      static constexpr std::u16string_view kBodyOk[] = {u"dns-prefetch", u"modulepreload", u"pingback", u"preconnect",
                                                         u"prefetch", u"preload", u"prerender", u"stylesheet"};
      for (const std::u16string_view w : words(valueOf(*rel)))
        for (const std::u16string_view ok : kBodyOk)
          if (equalsIgnoringAsciiCase(trimHtmlSpace(w), ok)) return;
    }
    add(kIdChildNotAllowed, n.start(), tagLength(n.start()),
        QStringLiteral("A \"link\" element must not appear as a descendant of a \"body\" element unless the \"link\" element has an "
                       "\"itemprop\" attribute or has a \"rel\" attribute whose value contains \"dns-prefetch\", \"modulepreload\", "
                       "\"pingback\", \"preconnect\", \"prefetch\", \"preload\", \"prerender\", or \"stylesheet\"."),
        QStringLiteral("An element is not allowed as a child of its parent."));
  }

  // A span of a col, colgroup or cell: its value as browsers read it, within [low, high], else `fallback`.
  size_t spanOf(const HtmlTreeNode& n, std::u16string_view name, size_t low, size_t high, size_t fallback) const {
    const HtmlTreeAttribute* a = attribute(n, name);
    if (!a) return fallback;
    const std::u16string_view v = trimHtmlSpace(valueOf(*a));
    size_t value = 0;
    size_t k = 0;
    for (; k < v.size() && v[k] >= u'0' && v[k] <= u'9'; ++k) value = std::min<size_t>(value * 10 + (v[k] - u'0'), high + 1);
    if (k == 0) return fallback;
    return std::clamp(value, low, high);
  }

  bool isHtmlNamed(int32_t k, std::u16string_view name) const {
    const HtmlTreeNode& n = node(k);
    return n.kind == HtmlTreeNode::Kind::Element && n.space == HtmlTreeNode::Space::Html && nameOf(n) == name;
  }

  // Each column of a table is begun by some cell: a column that a colspan (or column markup) makes and
  // no cell begins in is reported at the element that made it. Columns are counted by the HTML
  // standard's table model: a cell begins at the first column its row has free of cells spanning down
  // from rows above (within the row group).
  void tableColumns(int32_t table) {
    struct Made {
      size_t from, to;  // columns [from, to), counted from 0
      int32_t by;
    };
    std::vector<Made> made;
    std::vector<size_t> begins;
    size_t width = 0;
    // The column count the rows are held to: that of the column markup, else that of the first row.
    size_t columns = 0;
    bool columnsKnown = false;
    bool byMarkup = false;
    const auto grow = [&](size_t to, int32_t by) {
      if (to > width) {
        made.push_back({width, to, by});
        width = to;
      }
    };
    for (int32_t c = node(table).firstChild; c >= 0; c = node(c).nextSibling) {
      if (!isHtmlNamed(c, u"colgroup")) continue;
      bool cols = false;
      for (int32_t col = node(c).firstChild; col >= 0; col = node(col).nextSibling) {
        if (!isHtmlNamed(col, u"col")) continue;
        cols = true;
        grow(width + spanOf(node(col), u"span", 1, 1000, 1), col);
      }
      if (!cols) grow(width + spanOf(node(c), u"span", 1, 1000, 1), c);
    }
    if (width > 0) {
      columns = width;
      columnsKnown = byMarkup = true;
    }
    const auto rowGroup = [&](int32_t first, bool implicit, std::u16string_view group) {
      // The columns that cells of rows above span down into, as maximal runs [start, end) (no two
      // touching), and when each such cell ends: a cell finds its first free column in one look, and
      // each cell is put in and taken out once, so a table costs time in proportion to its cells.
      std::map<size_t, size_t> runs;
      using Ends = std::tuple<size_t, size_t, size_t, int32_t>;  // the row it ends before, its columns [start, end), the cell
      std::priority_queue<Ends, std::vector<Ends>, std::greater<>> ends;
      const auto occupy = [&](size_t from, size_t to) {
        auto it = runs.upper_bound(from);
        if (it != runs.begin() && std::prev(it)->second >= from) {
          --it;
          from = it->first;
        }
        while (it != runs.end() && it->first <= to) {
          to = std::max(to, it->second);
          it = runs.erase(it);
        }
        runs.emplace(from, to);
      };
      const auto release = [&](size_t from, size_t to) {
        auto it = runs.upper_bound(from);
        if (it == runs.begin()) return;
        --it;
        const auto [start, end] = *it;
        if (end <= from) return;
        runs.erase(it);
        if (start < from) runs.emplace(start, from);
        if (to < end) runs.emplace(to, end);
      };
      size_t row = 0;
      for (int32_t r = first; r >= 0; r = node(r).nextSibling) {
        if (!isHtmlNamed(r, u"tr")) {
          if (implicit) break;
          continue;
        }
        while (!ends.empty() && std::get<0>(ends.top()) <= row) {
          release(std::get<1>(ends.top()), std::get<2>(ends.top()));
          ends.pop();
        }
        size_t x = 0;
        for (int32_t cell = node(r).firstChild; cell >= 0; cell = node(cell).nextSibling) {
          if (!isHtmlNamed(cell, u"td") && !isHtmlNamed(cell, u"th")) continue;
          if (auto it = runs.upper_bound(x); it != runs.begin() && std::prev(it)->second > x) x = std::prev(it)->second;
          const size_t span = spanOf(node(cell), u"colspan", 1, 1000, 1);
          // A rowspan past 65534 is a fault of its own value, and one of 65534 reads as "to the end" (as
          // the Nu checker takes it): neither cell is told for spanning past its row group.
          const size_t written = spanOf(node(cell), u"rowspan", 0, 65535, 1);
          const size_t rows = std::min<size_t>(written, 65534);
          begins.push_back(x);
          grow(x + span, cell);
          if (rows != 1) {
            occupy(x, x + span);
            if (rows != 0) ends.emplace(row + rows, x, x + span, written >= 65534 ? -1 : cell);  // 0: to the end of the row group
          }
          x += span;
        }
        // The row reaches past the columns that cells from above span down into right after its last cell.
        if (auto it = runs.upper_bound(x); it != runs.begin() && std::prev(it)->second > x) x = std::prev(it)->second;
        if (!columnsKnown) {
          columns = x;
          columnsKnown = true;
        } else if (x < columns) {
          const HtmlTreeNode& tr = node(r);
          const size_t at = tr.closedAt() != kNoOffset ? tr.closedAt() : tr.start();
          add(kIdTableRowWidth, at, tagLength(at),
              QStringLiteral("A table row was %1 columns wide, which is less than the column count established %2 (%3).")
                  .arg(x)
                  .arg(byMarkup ? QStringLiteral("using column markup") : QStringLiteral("by the first row"))
                  .arg(columns),
              QStringLiteral("A table row is narrower than the table."), byMarkup ? 1 : 2);
        }
        ++row;
      }
      // The cells whose rows reach past the group's last row.
      std::vector<int32_t> past;
      for (; !ends.empty(); ends.pop())
        if (std::get<0>(ends.top()) > row && std::get<3>(ends.top()) >= 0) past.push_back(std::get<3>(ends.top()));
      std::sort(past.begin(), past.end());
      for (const int32_t cell : past)
        add(kIdRowSpanPastGroup, node(cell).start(), tagLength(node(cell).start()),
            QStringLiteral("Table cell spans past the end of its row group established by a \"%1\" element; clipped to the end of the row group.")
                .arg(qs(group)),
            QStringLiteral("A cell spans past the end of its row group."));
    };
    for (int32_t c = node(table).firstChild; c >= 0; c = node(c).nextSibling) {
      if (isHtmlNamed(c, u"thead") || isHtmlNamed(c, u"tbody") || isHtmlNamed(c, u"tfoot")) rowGroup(node(c).firstChild, false, nameOf(node(c)));
      else if (isHtmlNamed(c, u"tr") && (c == node(table).firstChild || !isHtmlNamed(node(c).parent, u"tr"))) {
        // Rows straight in the table (the parser puts them in a tbody; kept for trees that do not).
        rowGroup(c, true, u"tbody");
        while (node(c).nextSibling >= 0 && isHtmlNamed(node(c).nextSibling, u"tr")) c = node(c).nextSibling;
      }
    }
    if (made.empty()) return;
    std::sort(begins.begin(), begins.end());
    for (const Made& m : made) {
      size_t x = m.from;
      while (x < m.to) {
        auto it = std::lower_bound(begins.begin(), begins.end(), x);
        if (it != begins.end() && *it == x) {
          ++x;
          continue;
        }
        const size_t gapEnd = std::min(it == begins.end() ? m.to : *it, m.to);
        const HtmlTreeNode& by = node(m.by);
        if (gapEnd == x + 1)
          add(kIdRequiredChild, by.start(), tagLength(by.start()),
              QStringLiteral("Table column %1 established by element \"%2\" has no cells beginning in it.").arg(x + 1).arg(qs(nameOf(by))),
              QStringLiteral("A table column has no cells beginning in it."));
        else
          add(kIdRequiredChild, by.start(), tagLength(by.start()),
              QStringLiteral("Table columns in range %1\u2026%2 established by element \"%3\" have no cells beginning in them.")
                  .arg(x + 1).arg(gapEnd).arg(qs(nameOf(by))),
              QStringLiteral("A table column has no cells beginning in it."));
        x = gapEnd;
      }
    }
  }

  // The nearest table around a node, or -1.
  int32_t tableOf(int32_t k) const {
    for (int32_t p = node(k).parent; p >= 0; p = node(p).parent)
      if (isHtmlNamed(p, u"table")) return p;
    return -1;
  }

  // The references by id and by map name, once every element is known (they may point forward).
  void references() {
    if (references_.empty()) return;
    // The element of each id (the first that has it), found only on pages that refer to ids.
    for (size_t k = 0; k < tree_.nodes.size(); ++k) {
      const HtmlTreeNode& n = tree_.nodes[k];
      if (n.kind != HtmlTreeNode::Kind::Element || !n.written) continue;
      if (const HtmlTreeAttribute* id = attribute(n, u"id")) idNodes_.emplace(valueOf(*id), static_cast<int32_t>(k));
    }
    for (const auto& [k, a] : references_) {
      const HtmlTreeNode& n = node(k);
      const HtmlTreeAttribute& at = tree_.attributes[a];
      const std::u16string_view attributeName = nameOf(at);
      const std::u16string_view v = valueOf(at);
      const auto target = [&](std::u16string_view id) -> int32_t {
        const auto it = idNodes_.find(id);
        return it == idNodes_.end() ? -1 : it->second;
      };
      if (attributeName == u"list") {
        const int32_t t = target(v);
        if (t < 0 || !isHtmlNamed(t, u"datalist"))
          add(kIdBadReference, at.nameStart(), attributeName.size(),
              QStringLiteral("The \"list\" attribute of the \"input\" element must refer to a \"datalist\" element."),
              QStringLiteral("A reference to an element that is not there."));
      } else if (attributeName == u"for") {
        const int32_t t = target(v);
        if (t < 0 || node(t).space != HtmlTreeNode::Space::Html || !isLabelable(node(t)))
          add(kIdBadReference, at.nameStart(), attributeName.size(),
              QStringLiteral("The value of the \"for\" attribute of the \"label\" element must be the ID of a non-hidden form control."),
              QStringLiteral("A reference to an element that is not there."));
      } else if (attributeName == u"headers") {
        const int32_t table = tableOf(k);
        for (size_t p = 0; p < v.size();) {
          while (p < v.size() && isHtmlSpace(v[p])) ++p;
          const size_t from = p;
          while (p < v.size() && !isHtmlSpace(v[p])) ++p;
          if (p == from) break;
          const std::u16string_view word = v.substr(from, p - from);
          const int32_t t = target(word);
          if (t >= 0 && isHtmlNamed(t, u"th") && tableOf(t) == table) continue;
          add(kIdBadReference, at.nameStart(), attributeName.size(),
              QStringLiteral("The \"headers\" attribute on the element \"%1\" refers to the ID \"%2\", but there is no \"th\" element with that ID in the same table.")
                  .arg(qs(nameOf(n)), shown(word)),
              QStringLiteral("A reference to an element that is not there."));
        }
      } else if (attributeName == u"usemap") {
        if (v.size() < 2 || v[0] != u'#') continue;  // the value's own syntax is reported
        if (mapNames_.count(v.substr(1))) continue;
        add(kIdBadReference, at.nameStart(), attributeName.size(),
            QStringLiteral("The hash-name reference in attribute \"usemap\" referred to \"%1\", but there is no \"map\" element with a \"name\" attribute with that value.")
                .arg(shown(v.substr(1))),
            QStringLiteral("A reference to an element that is not there."));
      }
    }
  }

  // The elements a label can be the label of (form-associated custom elements aside).
  bool isLabelable(const HtmlTreeNode& n) const {
    const std::u16string_view name = nameOf(n);
    if (name == u"input") {
      const HtmlTreeAttribute* type = attribute(n, u"type");
      return !type || !equalsIgnoringAsciiCase(trimHtmlSpace(valueOf(*type)), u"hidden");
    }
    return name == u"button" || name == u"meter" || name == u"output" || name == u"progress" || name == u"select" ||
           name == u"textarea";
  }

  // A label holds at most one labelable element, and with a "for" attribute only the one it names.
  void labeledControl(const HtmlTreeNode& label, const HtmlTreeNode& control, uint32_t count) {
    if (const HtmlTreeAttribute* forAttribute = attribute(label, u"for")) {
      const HtmlTreeAttribute* id = attribute(control, u"id");
      if (!id || valueOf(*id) != valueOf(*forAttribute)) {
        add(kIdChildNotAllowed, control.start(), tagLength(control.start()),
            QStringLiteral("Any \"%1\" descendant of a \"label\" element with a \"for\" attribute must have an ID value that matches that \"for\" attribute.")
                .arg(qs(nameOf(control))),
            QStringLiteral("An element is not allowed as a child of its parent."));
        return;
      }
    }
    if (count > 1)
      add(kIdChildNotAllowed, control.start(), tagLength(control.start()),
          QStringLiteral("The \"label\" element may contain at most one \"button\", \"input\", \"meter\", \"output\", \"progress\", \"select\", or \"textarea\" descendant."),
          QStringLiteral("An element is not allowed as a child of its parent."));
  }

  // The HTML elements among an element's children, in order.
  std::vector<int32_t> elementChildren(int32_t k) const {
    std::vector<int32_t> out;
    for (int32_t c = node(k).firstChild; c >= 0; c = node(c).nextSibling)
      if (node(c).kind == HtmlTreeNode::Kind::Element && node(c).space == HtmlTreeNode::Space::Html && node(c).written)
        out.push_back(c);
    return out;
  }
  bool scriptSupporting(const HtmlTreeNode& n) const { return nameOf(n) == u"script" || nameOf(n) == u"template"; }

  // Reported where the element ends: its end tag, or its start tag when it has none.
  void missingChild(const HtmlTreeNode& n, const QString& text) {
    const size_t at = n.closedByEndTag && n.closedAt() != kNoOffset ? n.closedAt() : n.start();
    add(kIdRequiredChild, at, tagLength(at), text, QStringLiteral("An element is missing a required child element."));
  }
  void misplacedChild(const HtmlTreeNode& child, const HtmlTreeNode& parent, const QString& where) {
    add(kIdChildNotAllowed, child.start(), tagLength(child.start()),
        QStringLiteral("Element \"%1\" is not allowed as a child of element \"%2\" here: %3").arg(qs(nameOf(child)), qs(nameOf(parent)), where),
        QStringLiteral("An element is not allowed as a child of its parent."));
  }

  // The content models that ask for children in an order: a description list's groups, the place of
  // a caption, summary or legend, a picture's image, an hgroup's heading.
  void requiredChildren(int32_t k) {
    const HtmlTreeNode& n = node(k);
    const std::u16string_view name = nameOf(n);
    if (name == u"dl" || (name == u"div" && n.parent >= 0 && nameOf(node(n.parent)) == u"dl")) {
      // Groups of one or more dt followed by one or more dd; in a dl, div elements may wrap each group.
      bool dt = false;
      bool dd = false;
      bool wrapped = false;
      for (const int32_t c : elementChildren(k)) {
        const std::u16string_view cn = nameOf(node(c));
        if (cn == u"dt") {
          dt = true;
          dd = false;
        } else if (cn == u"dd") {
          if (!dt && !dd) misplacedChild(node(c), n, QStringLiteral("a \"dd\" needs a \"dt\" before it."));
          dd = true;
        } else if (cn == u"div") {
          wrapped = true;
        }
      }
      if (dt && !dd)
        missingChild(n, QStringLiteral("Element \"%1\" is missing a required \"dd\" element after its last \"dt\".").arg(qs(name)));
      else if (name == u"div" && !dt && !wrapped)
        missingChild(n, QStringLiteral("Element \"div\" inside a \"dl\" is missing a required \"dt\" and \"dd\" group."));
      return;
    }
    if (name == u"figure") {
      const std::vector<int32_t> children = elementChildren(k);
      for (size_t i = 0; i < children.size(); ++i) {
        if (nameOf(node(children[i])) != u"figcaption") continue;
        const bool first = i == 0;
        const bool last = i + 1 == children.size();
        if (!first && !last)
          misplacedChild(node(children[i]), n, QStringLiteral("a \"figcaption\" is the first or the last child of a figure."));
        else if (i > 0 && last && nameOf(node(children[0])) == u"figcaption")
          misplacedChild(node(children[i]), n, QStringLiteral("a figure has at most one \"figcaption\"."));
      }
      return;
    }
    const auto firstOnly = [&](std::u16string_view childName, bool required) {
      const std::vector<int32_t> children = elementChildren(k);
      for (size_t i = 1; i < children.size(); ++i)
        if (nameOf(node(children[i])) == childName)
          misplacedChild(node(children[i]), n, QStringLiteral("\"%1\" must be its first child.").arg(qs(childName)));
      if (required && (children.empty() || nameOf(node(children[0])) != childName))
        missingChild(n, QStringLiteral("Element \"%1\" is missing a required \"%2\" element as its first child.").arg(qs(name), qs(childName)));
    };
    if (name == u"details") firstOnly(u"summary", true);
    else if (name == u"fieldset") firstOnly(u"legend", false);
    else if (name == u"table") {
      // The parser's own elements count: a caption after rows whose tbody was left out comes after it.
      bool first = true;
      for (int32_t c = n.firstChild; c >= 0; c = node(c).nextSibling) {
        const HtmlTreeNode& child = node(c);
        if (child.kind != HtmlTreeNode::Kind::Element || child.space != HtmlTreeNode::Space::Html) continue;
        if (!first && child.written && nameOf(child) == u"caption")
          misplacedChild(child, n, QStringLiteral("\"caption\" must be its first child."));
        first = false;
      }
    }
    else if (name == u"picture") {
      std::vector<int32_t> children = elementChildren(k);
      while (!children.empty() && scriptSupporting(node(children.back()))) children.pop_back();
      if (children.empty() || nameOf(node(children.back())) != u"img")
        missingChild(n, QStringLiteral("Element \"picture\" is missing a required \"img\" element as its last child."));
    } else if (name == u"hgroup") {
      const std::vector<int32_t> children = elementChildren(k);
      bool heading = false;
      for (const int32_t c : children) {
        if (headingRank(node(c)) == 0) continue;
        if (heading) misplacedChild(node(c), n, QStringLiteral("an \"hgroup\" has one heading."));
        heading = true;
      }
      if (!heading) missingChild(n, QStringLiteral("Element \"hgroup\" is missing a required heading (\"h1\" to \"h6\")."));
    }
  }

  // ARIA role values: each word a role of WAI-ARIA, and none on an element that takes no role.
  void roleValue(const HtmlTreeNode& n, const HtmlTreeAttribute& at) {
    static const std::unordered_set<std::u16string_view> kRoles = {
        u"alert", u"alertdialog", u"application", u"article", u"banner", u"blockquote", u"button", u"caption", u"cell",
        u"checkbox", u"code", u"columnheader", u"combobox", u"complementary", u"contentinfo", u"definition", u"deletion",
        u"dialog", u"directory", u"document", u"emphasis", u"feed", u"figure", u"form", u"generic", u"grid", u"gridcell",
        u"group", u"heading", u"img", u"image", u"insertion", u"link", u"list", u"listbox", u"listitem", u"log", u"main",
        u"mark", u"marquee", u"math", u"menu", u"menubar", u"menuitem", u"menuitemcheckbox", u"menuitemradio", u"meter",
        u"navigation", u"none", u"note", u"option", u"paragraph", u"presentation", u"progressbar", u"radio", u"radiogroup",
        u"region", u"row", u"rowgroup", u"rowheader", u"scrollbar", u"search", u"searchbox", u"separator", u"slider",
        u"spinbutton", u"status", u"strong", u"subscript", u"suggestion", u"superscript", u"switch", u"tab", u"table",
        u"tablist", u"tabpanel", u"term", u"textbox", u"time", u"timer", u"toolbar", u"tooltip", u"tree", u"treegrid",
        u"treeitem", u"doc-abstract", u"doc-acknowledgments", u"doc-afterword", u"doc-appendix", u"doc-backlink",
        u"doc-biblioentry", u"doc-bibliography", u"doc-biblioref", u"doc-chapter", u"doc-colophon", u"doc-conclusion",
        u"doc-cover", u"doc-credit", u"doc-credits", u"doc-dedication", u"doc-endnote", u"doc-endnotes", u"doc-epigraph",
        u"doc-epilogue", u"doc-errata", u"doc-example", u"doc-footnote", u"doc-foreword", u"doc-glossary",
        u"doc-glossref", u"doc-index", u"doc-introduction", u"doc-noteref", u"doc-notice", u"doc-pagebreak",
        u"doc-pagefooter", u"doc-pageheader", u"doc-pagelist", u"doc-part", u"doc-preface", u"doc-prologue",
        u"doc-pullquote", u"doc-qna", u"doc-subtitle", u"doc-tip", u"doc-toc", u"graphics-document", u"graphics-object",
        u"graphics-symbol"};
    // Elements that take no role attribute at all (ARIA in HTML).
    static const std::unordered_set<std::u16string_view> kNoRole = {
        u"base", u"col", u"colgroup", u"head", u"html", u"link", u"map", u"meta", u"noscript", u"param", u"picture",
        u"script", u"slot", u"source", u"style", u"template", u"title", u"track", u"datalist", u"caption", u"legend",
        u"meter"};
    if (kNoRole.count(nameOf(n))) {
      add(kIdBadRole, at.nameStart(), nameOf(at).size(), QStringLiteral("The \"role\" attribute is not allowed on element \"%1\".").arg(qs(nameOf(n))),
          QStringLiteral("A role that is not allowed."));
      return;
    }
    const std::u16string value = asciiLower(trimHtmlSpace(valueOf(at)));
    const std::vector<std::u16string_view> roles = words(value);
    for (const std::u16string_view w : roles) {
      if (kRoles.count(w)) continue;
      add(kIdBadRole, at.nameStart(), nameOf(at).size(),
          QStringLiteral("Bad value \"%1\" for attribute \"role\" on element \"%2\": \"%3\" is not a role of WAI-ARIA.")
              .arg(shown(valueOf(at)), qs(nameOf(n)), shown(w)),
          QStringLiteral("A role that is not allowed."));
      return;
    }
    // The role a browser takes is the first; the words after it are fallbacks.
    if (roles.empty()) return;
    if (const std::unordered_set<std::u16string_view>* allowed = allowedRoles(n); allowed && !allowed->count(roles.front()))
      add(kIdBadRole, at.nameStart(), nameOf(at).size(),
          QStringLiteral("Bad value \"%1\" for attribute \"role\" on element \"%2\": the role \"%3\" is not allowed on this element.")
              .arg(shown(valueOf(at)), qs(nameOf(n)), shown(roles.front())),
          QStringLiteral("A role that is not allowed."));
  }

  // The roles an element may take (ARIA in HTML), for the elements that restrict them; null where
  // any role is allowed or the answer hangs on more than the element's name.
  const std::unordered_set<std::u16string_view>* allowedRoles(const HtmlTreeNode& n) const {
    static const std::pair<std::u16string_view, std::u16string_view> kRows[] = {
        {u"article", u"article application document feed main none presentation region"},
        {u"aside", u"complementary feed none note presentation region search doc-dedication doc-example doc-footnote "
                   u"doc-glossary doc-pullquote doc-tip"},
        {u"audio", u"application"},
        {u"button", u"button checkbox combobox gridcell link menuitem menuitemcheckbox menuitemradio option radio "
                    u"separator slider switch tab treeitem"},
        {u"dd", u"definition"},
        {u"details", u"group"},
        {u"dialog", u"dialog alertdialog"},
        {u"dl", u"group list none presentation"},
        {u"dt", u"term listitem"},
        {u"embed", u"application document img none presentation"},
        {u"fieldset", u"group none presentation radiogroup"},
        {u"footer", u"contentinfo generic group none presentation"},
        {u"form", u"form none presentation search"},
        {u"h", u"heading none presentation tab doc-subtitle"},  // h1 to h6
        {u"header", u"banner generic group none presentation"},
        {u"hr", u"separator none presentation doc-pagebreak"},
        {u"iframe", u"application document img none presentation"},
        {u"img", u"img button checkbox link menuitem menuitemcheckbox menuitemradio meter option progressbar radio "
                 u"scrollbar separator slider switch tab treeitem doc-cover"},  // with a text in alt
        {u"main", u"main"},
        {u"nav", u"navigation doc-index doc-pagelist doc-toc menu menubar none presentation tablist"},
        {u"object", u"application document img"},
        {u"ol", u"list directory group listbox menu menubar none presentation radiogroup tablist toolbar tree"},
        {u"option", u"option"},
        {u"progress", u"progressbar"},
        {u"section", u"region alert alertdialog application banner complementary contentinfo dialog document feed "
                     u"group log main marquee navigation none note presentation search status tabpanel "
                     u"doc-abstract doc-acknowledgments doc-afterword doc-appendix doc-bibliography doc-chapter "
                     u"doc-colophon doc-conclusion doc-credit doc-credits doc-dedication doc-endnotes doc-epigraph "
                     u"doc-epilogue doc-errata doc-example doc-foreword doc-glossary doc-index doc-introduction "
                     u"doc-notice doc-pagelist doc-part doc-preface doc-prologue doc-pullquote doc-qna doc-toc"},
        {u"textarea", u"textbox"},
        {u"ul", u"list directory group listbox menu menubar none presentation radiogroup tablist toolbar tree"},
        {u"video", u"application"},
    };
    static const std::unordered_map<std::u16string_view, std::unordered_set<std::u16string_view>> kAllowed = [] {
      std::unordered_map<std::u16string_view, std::unordered_set<std::u16string_view>> out;
      for (const auto& [element, roles] : kRows)
        for (const std::u16string_view r : words(roles)) out[element].insert(r);
      return out;
    }();
    if (n.space != HtmlTreeNode::Space::Html) return nullptr;
    std::u16string_view key = nameOf(n);
    if (headingRank(n)) {
      key = u"h";
    } else if (key == u"img") {
      // An image without a text in alt takes other rules (none, presentation, or any role without alt).
      const HtmlTreeAttribute* alt = attribute(n, u"alt");
      if (!alt || valueOf(*alt).empty()) return nullptr;
    }
    const auto it = kAllowed.find(key);
    return it == kAllowed.end() ? nullptr : &it->second;
  }

  // URL values judged by the URL standard's parser (url_values.h); blanks around them are allowed.
  void urlValue(const HtmlTreeNode& n, const HtmlTreeAttribute& at) {
    const std::u16string_view v = valueOf(at);
    QString why;
    if (trimHtmlSpace(v).empty()) {
      // The empty action of a form has its own message.
      if (!urlMustBeNonEmpty(nameOf(n), nameOf(at))) return;
      why = QStringLiteral("Must be non-empty.");
    } else {
      why = urlValueFault(v);
      if (why.isEmpty()) return;
    }
    add(kIdBadUrl, at.nameStart(), nameOf(at).size(),
        QStringLiteral("Bad value \"%1\" for attribute \"%2\" on element \"%3\": %4").arg(shown(v), qs(nameOf(at)), qs(nameOf(n)), why),
        QStringLiteral("A bad URL."));
  }

  // "ping": absolute web addresses separated by blanks, each told apart.
  void pingValue(const HtmlTreeNode& n, const HtmlTreeAttribute& at) {
    std::u16string_view token;
    const QString why = pingValueFault(valueOf(at), &token);
    if (why.isEmpty()) return;
    add(kIdBadUrl, at.nameStart(), nameOf(at).size(),
        QStringLiteral("Bad value \"%1\" for attribute \"ping\" on element \"%2\": %3").arg(shown(token), qs(nameOf(n)), why),
        QStringLiteral("A bad URL."));
  }

  int headingRank(const HtmlTreeNode& n) const {
    if (n.kind != HtmlTreeNode::Kind::Element || n.space != HtmlTreeNode::Space::Html || nameOf(n).size() != 2 || nameOf(n)[0] != u'h')
      return 0;
    return nameOf(n)[1] >= u'1' && nameOf(n)[1] <= u'6' ? nameOf(n)[1] - u'0' : 0;
  }

  // Each heading after another may go at most one level deeper; an hgroup counts as its highest-ranked
  // heading, and the headings inside it are not judged apart.
  void headingLevel(int32_t k) {
    const HtmlTreeNode& n = node(k);
    int level = headingRank(n);
    if (nameOf(n) == u"hgroup") {
      level = 7;
      for (int32_t c = n.firstChild; c >= 0; c = node(c).nextSibling)
        if (const int r = headingRank(node(c))) level = std::min(level, r);
      if (level == 7) return;
    } else if (level == 0 || (n.parent >= 0 && nameOf(node(n.parent)) == u"hgroup")) {
      return;
    }
    if (leadLevel_ > 0 && level > leadLevel_ + 1) {
      const int skipped = level - leadLevel_ - 1;
      add(kIdSkippedHeadingLevel, n.start(), tagLength(n.start()),
          QStringLiteral("The heading \"%1\" (level %2) follows the heading \"%3\" (level %4), skipping %5 heading level%6.")
              .arg(qs(nameOf(n))).arg(level).arg(qs(leadName_)).arg(leadLevel_).arg(skipped).arg(skipped == 1 ? QString() : QStringLiteral("s")),
          QStringLiteral("A heading skips heading levels."));
    }
    leadLevel_ = level;
    leadName_ = nameOf(n);
  }

  void unclosed(const HtmlTreeNode& n) {
    add(kIdUnclosedElement, n.start(), tagLength(n.start()), QStringLiteral("Element \"%1\" is not closed.").arg(qs(nameOf(n))),
        QStringLiteral("An element is not closed."));
  }

  void headNeedsTitle(int32_t head) {
    for (int32_t c = node(head).firstChild; c >= 0; c = node(c).nextSibling)
      if (node(c).kind == HtmlTreeNode::Kind::Element && nameOf(node(c)) == u"title") return;
    add(kIdMissingTitle, node(head).start(), tagLength(node(head).start()), QStringLiteral("The document has no \"title\" element in its head."));
  }

  const ValueSet* valuesOf(std::u16string_view element, const NameFacts& attribute) const {
    if (!attribute.values) return nullptr;
    const ValueSet* any = nullptr;
    for (const auto& [owner, set] : *attribute.values) {
      if (owner == element) return &set;
      if (owner == u"*") any = &set;
    }
    return any;
  }

  void attributes(const HtmlTreeNode& n, const ElementRule& rule, std::unordered_map<std::u16string_view, size_t>& ids) {
    // The element's name as messages show it, made for the first message only.
    QString elementName;
    const auto element = [&]() -> const QString& {
      if (elementName.isEmpty()) elementName = qs(nameOf(n));
      return elementName;
    };
    const HtmlTreeAttribute* role = nullptr;  // the first "role" attribute
    for (uint32_t a = 0; a < n.attributeCount; ++a) {
      const HtmlTreeAttribute& at = tree_.attributes[n.firstAttribute + a];
      const std::u16string_view name = nameOf(at);
      const NameFacts& f = facts(at.name);
      if (!role && f.special == NameFacts::Special::Role) role = &at;
      if (name == u"itemprop") hasItemProperties_ = true;
      const bool allowed = rule.anyAttribute || (f.attributeNumber >= 0 && rule.attributeBits[static_cast<size_t>(f.attributeNumber)]) || f.global ||
                           (name.starts_with(u"data-") && name.size() > 5) || name.starts_with(u"aria-") ||
                           (name.starts_with(u"on") && name.size() > 2 && name.find(u':') == std::u16string::npos);
      if (!allowed) {
        auto obsolete = rules_.obsoleteAttributes.find({std::u16string(nameOf(n)), std::u16string(name)});
        if (obsolete == rules_.obsoleteAttributes.end()) obsolete = rules_.obsoleteAttributes.find({u"*", std::u16string(name)});
        // The application cache's manifest is no longer used by browsers but harms nothing: a warning,
        // and its value is not judged.
        if (obsolete != rules_.obsoleteAttributes.end())
          add(kIdObsoleteAttribute, at.nameStart(), name.size(),
              QStringLiteral("The \"%1\" attribute on the \"%2\" element is obsolete. %3").arg(shown(name), element(), qs(obsolete->second)),
              QStringLiteral("An obsolete attribute."), name == u"manifest" && nameOf(n) == u"html" ? 2 : 1);
        else
          add(kIdAttributeNotAllowed, at.nameStart(), name.size(),
              QStringLiteral("Attribute \"%1\" is not allowed on element \"%2\".").arg(shown(name), element()),
              QStringLiteral("An attribute is not allowed on an element."));
        continue;
      }
      using Special = NameFacts::Special;
      if (f.special == Special::Url || (f.special == Special::Data && nameOf(n) == u"object")) urlValue(n, at);
      if (f.special == Special::Role) roleValue(n, at);
      if (f.special == Special::Ping) pingValue(n, at);
      if (f.special == Special::Reference) {
        const std::u16string_view owner = nameOf(n);
        if ((name == u"list" && owner == u"input") || (name == u"for" && owner == u"label") ||
            (name == u"headers" && (owner == u"td" || owner == u"th")) || (name == u"usemap" && owner == u"img"))
          references_.emplace_back(static_cast<int32_t>(&n - tree_.nodes.data()), n.firstAttribute + a);
      }
      if (f.special == Special::Id) {
        if (valueOf(at).empty() || std::any_of(valueOf(at).begin(), valueOf(at).end(), isHtmlSpace)) {
          add(kIdBadId, at.nameStart(), name.size(),
              valueOf(at).empty() ? QStringLiteral("An id must not be empty.")
                               : QStringLiteral("The id \"%1\" holds white space, which an id must not.").arg(shown(valueOf(at))),
              QStringLiteral("A bad id."));
        } else if (!ids.emplace(valueOf(at), at.nameStart()).second) {
          add(kIdDuplicateId, at.nameStart(), name.size(),
              QStringLiteral("Duplicate id \"%1\": the id was already used on line %2.").arg(shown(valueOf(at))).arg(source_.lineOf(ids[valueOf(at)])),
              QStringLiteral("Duplicate id."));
        }
        continue;
      }
      if (f.boolean) {
        if (!valueOf(at).empty() && !equalsIgnoringAsciiCase(valueOf(at), name))
          add(kIdBadAttributeValue, at.nameStart(), name.size(),
              QStringLiteral("Bad value \"%1\" for the boolean attribute \"%2\" on element \"%3\": write the attribute alone.")
                  .arg(shown(valueOf(at)), shown(name), element()),
              QStringLiteral("A bad attribute value."));
        continue;
      }
      if (f.valueSyntax) valueSyntax(n, at, element());
      if (const ValueSet* set = valuesOf(nameOf(n), f)) {
        const bool ok = std::any_of(set->values.begin(), set->values.end(), [&](const std::u16string& v) {
          return set->exact ? v == valueOf(at) : equalsIgnoringAsciiCase(v, valueOf(at));
        });
        if (!ok) {
          QString expected;
          for (const std::u16string& v : set->values) {
            if (!expected.isEmpty()) expected += QStringLiteral(", ");
            expected += QLatin1Char('"') + qs(v) + QLatin1Char('"');
          }
          add(kIdBadAttributeValue, at.nameStart(), name.size(),
              QStringLiteral("Bad value \"%1\" for attribute \"%2\" on element \"%3\"; the values are %4.")
                  .arg(shown(valueOf(at)), shown(name), element(), expected),
              QStringLiteral("A bad attribute value."));
        }
      }
    }
    for (const std::vector<std::u16string>& group : rule.required) {
      if (std::any_of(group.begin(), group.end(), [&](const std::u16string& a) { return attribute(n, a) != nullptr; })) continue;
      if (group.size() == 1) {
        add(kIdRequiredAttribute, n.start(), tagLength(n.start()),
            QStringLiteral("Element \"%1\" is missing the required attribute \"%2\".").arg(element(), qs(group.front())),
            QStringLiteral("A required attribute is missing."));
      } else {
        QString names;
        for (const std::u16string& a : group) {
          if (!names.isEmpty()) names += QStringLiteral(", ");
          names += QLatin1Char('"') + qs(a) + QLatin1Char('"');
        }
        add(kIdOneOfAttributes, n.start(), tagLength(n.start()),
            QStringLiteral("Element \"%1\" needs one of the attributes %2.").arg(element(), names),
            QStringLiteral("An element needs one of several attributes."));
      }
    }
    const bool needsAlt = nameOf(n) == u"img" || (nameOf(n) == u"area" && attribute(n, u"href"));
    if (needsAlt && !attribute(n, u"alt"))
      add(kIdRequiredAttribute, n.start(), tagLength(n.start()),
          QStringLiteral("Element \"%1\" is missing the required attribute \"alt\" (a text in place of the image; empty for decoration).").arg(element()),
          QStringLiteral("A required attribute is missing."));
    if (role && equalsIgnoringAsciiCase(trimHtmlSpace(valueOf(*role)), u"heading") && !attribute(n, u"aria-level"))
      add(kIdRequiredAttribute, n.start(), tagLength(n.start()),
          QStringLiteral("Element \"%1\" with role \"heading\" is missing the required attribute \"aria-level\".").arg(element()),
          QStringLiteral("A required attribute is missing."));
    // A link's ping goes with its href: without one there is nothing to follow.
    if ((nameOf(n) == u"a" || nameOf(n) == u"area") && attribute(n, u"ping") && !attribute(n, u"href"))
      add(kIdRequiredAttribute, n.start(), tagLength(n.start()),
          QStringLiteral("Element \"%1\" with attribute \"ping\" is missing the required attribute \"href\".").arg(element()),
          QStringLiteral("A required attribute is missing."));
    if (nameOf(n) == u"form")
      if (const HtmlTreeAttribute* action = attribute(n, u"action"); action && trimHtmlSpace(valueOf(*action)).empty())
        add(kIdBadAttributeValue, action->nameStart(), 6,
            QStringLiteral("The \"action\" attribute of a form must not be empty; leave it out to send the form to the page itself."),
            QStringLiteral("A bad attribute value."));
    if (nameOf(n) == u"meta" &&
        (attribute(n, u"name") || attribute(n, u"http-equiv") || attribute(n, u"itemprop") || attribute(n, u"property")) &&
        !attribute(n, u"content"))
      add(kIdRequiredAttribute, n.start(), tagLength(n.start()), QStringLiteral("Element \"meta\" is missing the required attribute \"content\"."),
          QStringLiteral("A required attribute is missing."));
  }

  // The value of an attribute judged by its microsyntax.
  void valueSyntax(const HtmlTreeNode& n, const HtmlTreeAttribute& at, const QString& element) {
    struct Context {
      const Checker* checker;
      const HtmlTreeNode* node;
    };
    const Context context{this, &n};
    const OtherAttributes others(&context, [](const void* c, std::u16string_view name) -> std::optional<std::u16string_view> {
      const auto& [checker, node] = *static_cast<const Context*>(c);
      if (const HtmlTreeAttribute* a = checker->attribute(*node, name)) return checker->valueOf(*a);
      return std::nullopt;
    });
    const std::optional<AttributeValueFault> fault = checkAttributeValue(nameOf(n), nameOf(at), valueOf(at), others);
    if (!fault) return;
    using Kind = AttributeValueFault::Kind;
    const QString name = shown(nameOf(at));
    switch (fault->kind) {
      case Kind::BadValue:
        add(kIdBadAttributeValue, at.nameStart(), name.size(),
            QStringLiteral("Bad value \"%1\" for attribute \"%2\" on element \"%3\": %4").arg(shown(valueOf(at)), name, element, qs(fault->text)),
            QStringLiteral("A bad attribute value."));
        break;
      case Kind::Rule:
        add(kIdBadAttributeValue, at.nameStart(), name.size(), qs(fault->text), QStringLiteral("A bad attribute value."));
        break;
      case Kind::MissingAttribute:
        add(kIdRequiredAttribute, n.start(), tagLength(n.start()), qs(fault->text), QStringLiteral("A required attribute is missing."));
        break;
      case Kind::NotAllowed:
        add(kIdAttributeNotAllowed, at.nameStart(), name.size(), qs(fault->text), QStringLiteral("An attribute is not allowed on an element."));
        break;
    }
  }

  const SourceText& source_;
  const std::u16string& text_;
  const ScanResult& scan_;
  const HtmlTree& tree_;
  MessageSink& sink_;
  const Rules& rules_;
  mutable std::vector<NameFacts> facts_;  // by name number, found as they are first asked
  std::vector<bool> endTags_;                          // by place in the text: an end tag that closed its element
  std::unordered_set<size_t> parserEndTagErrors_;      // end tags the parser reported
  std::unordered_map<size_t, int32_t> fromEndTag_;     // elements the parser made of an end tag
  std::unordered_multimap<size_t, int32_t> closedBy_;  // written elements closed by something else, by where
  std::unordered_map<std::u16string_view, int32_t> idNodes_;  // the element of each id (its first)
  std::unordered_set<std::u16string_view> mapNames_;         // the names of the maps
  std::vector<std::pair<int32_t, uint32_t>> references_;     // elements and their attributes that name others
  bool reportedOpenAtEnd_ = false;  // an end of body or html, or of the text, with elements open
  int32_t titledHead_ = -1;          // the head whose title was seen
  bool hasItemProperties_ = false;   // some element has "itemprop"
  int leadLevel_ = 0;  // the level of the heading before
  std::u16string leadName_;
};

}  // namespace

bool isHtml5Document(const std::u16string& text) {
  size_t p = 0;
  while (p < text.size()) {
    if (text[p] == 0xFEFF || isHtmlSpace(text[p])) {
      ++p;
    } else if (text.compare(p, 4, u"<!--") == 0) {
      const size_t end = text.find(u"-->", p + 4);
      if (end == std::u16string::npos) return true;
      p = end + 3;
    } else if (text.compare(p, 2, u"<?") == 0) {
      const size_t end = text.find(u'>', p);
      if (end == std::u16string::npos) return true;
      p = end + 1;
    } else {
      break;
    }
  }
  // Without a doctype the page is read as HTML, as browsers read it, an XML declaration or not.
  if (p + 9 > text.size() || !equalsIgnoringAsciiCase(std::u16string_view(text).substr(p, 9), u"<!doctype")) return true;
  const size_t end = text.find(u'>', p);
  std::u16string_view doctype = trimHtmlSpace(std::u16string_view(text).substr(p + 9, (end == std::u16string::npos ? text.size() : end) - p - 9));
  if (doctype.size() < 4 || !equalsIgnoringAsciiCase(doctype.substr(0, 4), u"html")) return false;
  doctype = trimHtmlSpace(doctype.substr(4));
  if (doctype.empty()) return true;
  // <!DOCTYPE html SYSTEM "about:legacy-compat">
  return asciiLower(doctype).find(u"about:legacy-compat") != std::u16string::npos && asciiLower(doctype).starts_with(u"system");
}

bool checkHtml5(const SourceText& source, const ScanResult& scan, size_t memoryBudget, std::vector<Message>& out,
                HtmlTree* built) {
  // Elements come of start tags and texts lie between tags: a few more nodes than tags at most, on
  // any page but one the parser rebuilds much of; reserved room never written is never made resident.
  const HtmlTree tree =
      built ? std::move(*built) : parseHtmlTree(source, memoryBudget, {2 * scan.tags.size() + 16, scan.attributes.size()});
  if (tree.outOfMemory || tree.madeTooMany) return false;
  std::vector<Message> found;
  MessageSink sink(source, found);
  Checker(source, scan, tree, sink).run();
  std::stable_sort(found.begin(), found.end(), [](const Message& a, const Message& b) {
    return a.line != b.line ? a.line < b.line : a.character < b.character;
  });
  sink.finish(QStringLiteral("HTML"));
  for (Message& m : found) out.push_back(std::move(m));
  return true;
}

const char* html5Explanation(int32_t id) {
  switch (id) {
    case kIdUnknownReference: return "Browsers show such a reference as it is written; write \"&amp;\" for an ampersand.";
    case kIdReferenceWithoutSemicolon: return "Browsers guess where the reference ends, and may read text after it as part of it.";
    case kIdBadNumericReference: return "Browsers show a replacement character or another character instead.";
    case kIdTagSyntax: return "Browsers read such markup by the HTML standard's recovery rules, which may not be what was meant.";
    case kIdDuplicateAttribute: return "Browsers keep the first value and ignore the second.";
    case kIdMissingDoctype: return "Without it browsers render the page in quirks mode.";
    case kIdChildNotAllowed: return "The HTML standard's content model does not allow it here; browsers may show it, but its meaning is lost.";
    case kIdTextNotAllowed: return "The HTML standard's content model allows no text here.";
    case kIdRequiredAttribute: return "The element needs this attribute to do its job.";
    case kIdOneOfAttributes: return "The element does nothing without one of them.";
    case kIdAttributeNotAllowed: return "Browsers give the attribute no meaning on this element; check the spelling, or use a \"data-\" attribute.";
    case kIdObsoleteElement: return "Browsers may still show it, but it is no longer part of HTML.";
    case kIdObsoleteAttribute: return "Browsers may still honour it, but it is no longer part of HTML.";
    case kIdUnclosedElement: return "Browsers guess where the element ends, and later content may land inside it.";
    case kIdEndTagWithOpenElements: return "The elements left open are closed here by the browser.";
    case kIdNoElementForEndTag: return "Browsers ignore an end tag with nothing open to close.";
    case kIdDuplicateId: return "An id must be unique in the document; links and scripts find only the first.";
    case kIdBadAttributeValue: return "Browsers ignore a value outside the allowed set and use the default.";
    case kIdMisplacedStartTag: return "Browsers move or close elements to make room for it, so the document's structure changes.";
    case kIdUnknownElement: return "Browsers show its content but give it no meaning; check the spelling, or give a custom element a name with a hyphen.";
    case kIdEndOfFileOpenElements: return "Close every element that needs its end tag.";
    case kIdNulCharacter: return "Browsers drop or replace NUL characters; remove it.";
    case kIdMissingTitle: return "Browsers show the title in the tab and in bookmarks.";
    case kIdBadId: return "An id is one word of at least one character.";
    case kIdSkippedHeadingLevel: return "Readers and assistive technology take the heading levels as the document's outline.";
    case kIdInteractiveInside: return "Nested links and controls cannot be told apart by a click or by assistive technology.";
    case kIdRequiredChild: return "The HTML standard's content model asks for this child here; without it the element's meaning is incomplete.";
    case kIdBadUrl: return "Browsers may repair such an address in different ways, or not at all; write it as the URL standard defines it, and escape other characters with \"%\" and their code.";
    case kIdBadRole: return "Assistive technology takes the role as what the element is; a wrong role misleads it.";
    case kIdForbiddenCodePoint: return "Browsers show a replacement character or nothing; remove it, or write the character it stands for.";
    case kIdBadReference: return "The attribute names an element by its id or name; without that element it does nothing.";
    case kIdNotAProperty: return "A property belongs to the item of an element with \"itemscope\" around it, or of one whose \"itemref\" names it; readers of microdata pass over it otherwise.";
    case kIdTableRowWidth: return "Each row of a table should fill the columns its first row (or its column markup) makes; a short row leaves cells out of their columns.";
    case kIdRowSpanPastGroup: return "Browsers end the cell with its row group, whatever its \"rowspan\" says.";
    case kIdNestedLink: return "Browsers end the first link where the second starts; the text after the inner link is no link.";
    default: return "";
  }
}

}  // namespace qelengine
