// The CSS checker: a tokenizer in the shape of CSS Syntax Level 3 that keeps its open blocks on a stack.
// Errors: brackets out of balance, unterminated strings, comments and url(), a declaration without ":".
// Warnings: property names the CSS properties table does not know; custom properties ("--x") and
// vendor-prefixed names ("-webkit-x") are never reported. A statement is judged only once it ends, so a
// nested rule ("a:hover { ... }") is never taken for a declaration.
#include <QLatin1String>

#include "html_check.h"
#include "syntax_checks.h"

namespace qelengine {

namespace {

bool isNameUnit(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_' ||
         c >= 0x80;
}

QString qs(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

class CssChecker {
 public:
  CssChecker(const SourceText& source, const LookupTables& lookups, MessageSink& sink, int32_t unknownPropertyType = 2)
      : t_(source.text()), lookups_(lookups), sink_(sink), unknownPropertyType_(unknownPropertyType) {}

  // Checks [from, to); `declarations` when the text is a declaration list (a style attribute).
  void check(size_t from, size_t to, bool declarations) {
    struct Open {
      char16_t bracket;
      size_t offset;
      bool descriptors = false;  // a block of at-rule descriptors (@font-face, @page...), not properties
    };
    std::vector<Open> open;
    Statement st;
    st.reset(from);
    auto inDeclarations = [&] { return open.empty() ? declarations : open.back().bracket == u'{'; };
    size_t p = from;
    while (p < to) {
      const char16_t c = t_[p];
      if (c == u'/' && p + 1 < to && t_[p + 1] == u'*') {
        const size_t end = std::u16string_view(t_).substr(0, to).find(u"*/", p + 2);
        if (end == std::u16string_view::npos) {
          sink_.add(1, kIdCssUnterminatedComment, p, 2, QStringLiteral("The comment is not closed with \"*/\"."), {});
          return;
        }
        p = end + 2;
        continue;
      }
      if (c == u'"' || c == u'\'') {
        st.touch(p);
        size_t q = p + 1;
        while (q < to && t_[q] != c && t_[q] != u'\n') q += t_[q] == u'\\' ? 2 : 1;
        if (q >= to || t_[q] == u'\n') {
          sink_.add(1, kIdCssUnterminatedString, p, 1, QStringLiteral("The string is not closed before the end of the line."), {});
          p = std::min(q, to);
          continue;
        }
        p = q + 1;
        continue;
      }
      if (c == u'\\') {  // an escaped unit belongs to a name
        st.touch(p);
        p += 2;
        continue;
      }
      if ((c == u'u' || c == u'U') && to - p >= 4 && (p == from || !isNameUnit(t_[p - 1])) &&
          equalsIgnoringAsciiCase(std::u16string_view(t_).substr(p, 4), u"url(")) {
        st.touch(p);
        size_t q = p + 4;
        while (q < to && isHtmlSpace(t_[q])) ++q;
        if (q < to && (t_[q] == u'"' || t_[q] == u'\'')) {  // a quoted url is a function with a string
          open.push_back({u'(', p + 3});
          p = q;
          continue;
        }
        while (q < to && t_[q] != u')' && t_[q] != u'\n') ++q;
        if (q >= to || t_[q] != u')') {
          sink_.add(1, kIdCssUnbalanced, p, 4, QStringLiteral("\"url(\" is not closed with \")\"."), {});
          p = q;
          continue;
        }
        p = q + 1;
        continue;
      }
      if (c == u'{' || c == u'(' || c == u'[') {
        if (open.size() >= static_cast<size_t>(kMaxNestingDepth)) {
          sink_.add(1, kIdCssTooDeep, p, 1,
                    QStringLiteral("Blocks are nested more than %1 levels deep here; the rest of the style sheet was not checked.")
                        .arg(kMaxNestingDepth),
                    {});
          return;
        }
        open.push_back({c, p, (!open.empty() && open.back().descriptors) || (c == u'{' && st.started && t_[st.start] == u'@' &&
                                                                            !isGroupingRule(st.start, p))});
        if (c == u'{') st.reset(p + 1);  // the selector or at-rule prelude before it is no declaration
        else st.touch(p);
        ++p;
        continue;
      }
      if (c == u'}' || c == u')' || c == u']') {
        const char16_t opener = c == u'}' ? u'{' : c == u')' ? u'(' : u'[';
        if (c == u'}' && inDeclarations()) endStatement(st, p, !open.empty() && open.back().descriptors);
        // A "}" also closes the parentheses and brackets left open inside its block.
        size_t match = open.size();
        for (size_t k = open.size(); k > 0 && open.size() - k < kMaxBracketSearch; --k) {
          if (open[k - 1].bracket == opener) {
            match = k - 1;
            break;
          }
          if (open[k - 1].bracket == u'{') break;
        }
        if (match == open.size()) {
          sink_.add(1, kIdCssUnbalanced, p, 1, QStringLiteral("\"%1\" closes nothing that is open.").arg(QChar(c)), {});
        } else {
          for (size_t k = open.size(); k > match + 1; --k) reportUnclosed(open[k - 1]);
          open.resize(match);
        }
        if (c == u'}') st.reset(p + 1);
        else st.touch(p);
        ++p;
        continue;
      }
      if (c == u';' && (open.empty() || open.back().bracket == u'{')) {
        if (inDeclarations()) endStatement(st, p, !open.empty() && open.back().descriptors);
        st.reset(p + 1);
        ++p;
        continue;
      }
      if (c == u':' && !st.colon && st.started) {
        st.colon = true;
        st.colonAt = p;
      } else if (!isHtmlSpace(c)) {
        st.touch(p);
      }
      ++p;
    }
    if (declarations && open.empty()) endStatement(st, to, false);
    for (size_t k = open.size(); k > 0; --k) reportUnclosed(open[k - 1]);
  }

 private:
  struct Statement {
    size_t start = 0;  // first unit that is not white space
    bool started = false;
    bool colon = false;
    size_t colonAt = 0;
    void reset(size_t) {
      started = false;
      colon = false;
    }
    void touch(size_t p) {
      if (!started) {
        started = true;
        start = p;
      }
    }
  };

  void reportUnclosed(const auto& open) {
    sink_.add(1, kIdCssUnbalanced, open.offset, 1, QStringLiteral("\"%1\" is never closed.").arg(QChar(open.bracket)), {});
  }

  // A statement of a declaration list ended at `end` (a ";" or "}"): a declaration needs a ":", and its
  // property name must be one the table knows.
  // At-rules whose block holds rules (and, nested, declarations of properties).
  bool isGroupingRule(size_t at, size_t end) const {
    size_t p = at + 1;
    while (p < end && isNameUnit(t_[p])) ++p;
    const std::u16string name = asciiLower(std::u16string_view(t_).substr(at + 1, p - at - 1));
    return name == u"media" || name == u"supports" || name == u"container" || name == u"layer" || name == u"scope" ||
           name == u"document" || name == u"-moz-document" || name == u"starting-style" || name == u"keyframes" ||
           name == u"-webkit-keyframes";
  }

  void endStatement(const Statement& st, size_t end, bool descriptors) {
    if (!st.started || t_[st.start] == u'@') return;
    if (!st.colon) {
      sink_.add(1, kIdCssMissingColon, st.start, end - st.start,
                QStringLiteral("The declaration has no \":\" between property and value."), {});
      return;
    }
    size_t nameEnd = st.start;
    while (nameEnd < st.colonAt && isNameUnit(t_[nameEnd])) ++nameEnd;
    size_t after = nameEnd;
    while (after < st.colonAt && isHtmlSpace(t_[after])) ++after;
    if (descriptors || nameEnd == st.start || after != st.colonAt) return;  // nothing sure to say
    const std::u16string_view name = std::u16string_view(t_).substr(st.start, nameEnd - st.start);
    if (name.front() == u'-') return;  // custom properties and vendor prefixes
    if (name.size() > 64) return;
    const QString property = qs(asciiLower(name));
    if (!lookups_.isCssProperty(property))
      sink_.add(unknownPropertyType_, kIdCssUnknownProperty, st.start, name.size(),
                QStringLiteral("\"%1\" is not a known CSS property.").arg(property), QStringLiteral("%s is not a known CSS property."),
                0x1, QStringLiteral("CSS properties"));
  }

  const std::u16string& t_;
  const LookupTables& lookups_;
  MessageSink& sink_;
  int32_t unknownPropertyType_;
};

}  // namespace

void checkCssText(const SourceText& source, const LookupTables& lookups, std::vector<Message>& out) {
  MessageSink sink(source, out);
  CssChecker(source, lookups, sink).check(0, source.text().size(), false);
  sink.finish(QStringLiteral("CSS"));
}

void checkCssInHtml(const SourceText& source, const ScanResult& scan, const LookupTables& lookups, std::vector<Message>& out,
                    int32_t unknownPropertyType) {
  MessageSink sink(source, out);
  CssChecker checker(source, lookups, sink, unknownPropertyType);
  size_t raw = 0;
  for (size_t k = 0; k < scan.tags.size(); ++k) {
    const ScannedTag& tag = scan.tags[k];
    if (tag.kind != ScannedTag::Kind::Start) continue;
    if (const ScannedAttribute* style = tag.attribute(u"style"); style && style->hasValue)
      checker.check(style->valueStart, style->valueEnd, true);
    while (raw < scan.rawTexts.size() && scan.rawTexts[raw].tagIndex < k) ++raw;
    if (raw < scan.rawTexts.size() && scan.rawTexts[raw].tagIndex == k && tag.name == u"style")
      checker.check(scan.rawTexts[raw].start, scan.rawTexts[raw].end, false);
  }
  sink.finish(QStringLiteral("CSS"));
}

}  // namespace qelengine
