#include "seo_mobile.h"

#include <tidy/tidyenum.h>

#include <map>

#include "charrefs.h"
#include "html5_check.h"
#include "syntax_checks.h"

namespace qelengine {

namespace {

QString qs(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

struct Rule {
  int32_t id;
  const char* category;
  uint32_t bit;
};

void addRule(const SourceText& source, std::vector<Message>& out, int32_t id, size_t offset, size_t length, const QString& text,
             const QString& group) {
  const bool seo = id / 1000 == kIdSeoNoTitle / 1000;
  Message m;
  m.type = 2;
  m.id = id;
  m.line = offset == SIZE_MAX ? 0 : source.lineOf(offset);
  m.character = offset == SIZE_MAX ? 0 : source.columnOf(offset);
  m.length = static_cast<int32_t>(std::min<size_t>(length, 0x7fffffff));
  m.flags = seo ? 0x4 : 0x8;
  m.category = seo ? QStringLiteral("SEO") : QStringLiteral("Mobile");
  m.programFlag = programFlagOf(id);
  m.text = text;
  m.groupText = group.isEmpty() ? text : group;
  out.push_back(std::move(m));
}

// Characters of a text as a reader counts them (code points).
int32_t codePoints(const QString& s) {
  int32_t n = 0;
  for (qsizetype k = 0; k < s.size(); ++k) n += !s[k].isLowSurrogate();
  return n;
}

bool hasNoIndex(std::u16string_view value) {
  const std::u16string lower = asciiLower(value);
  return lower.find(u"noindex") != std::u16string::npos || lower.find(u"none") != std::u16string::npos;
}

}  // namespace

int32_t programFlagOf(int32_t id) {
  if (id / 1000 == kIdSeoNoTitle / 1000) return 500 + id % 1000;
  if (id / 1000 == kIdMobileNoViewport / 1000) return 600 + id % 1000;
  return -1;
}

void checkSeoMobile(const SourceText& source, const ScanResult& scan, const std::vector<QString>& responseHeaders,
                    const SeoMobileSettings& settings, std::vector<Message>& out) {
  if (!settings.seo && !settings.mobile) return;
  const std::u16string& t = source.text();
  const ScannedTag* title = nullptr;
  const RawTextSpan* titleText = nullptr;
  const ScannedTag* description = nullptr;
  const ScannedTag* viewport = nullptr;
  const ScannedTag* head = nullptr;
  std::vector<const ScannedTag*> h1s;
  std::vector<const ScannedTag*> noIndex;
  for (size_t k = 0; k < scan.tags.size(); ++k) {
    const ScannedTag& tag = scan.tags[k];
    if (tag.kind != ScannedTag::Kind::Start) continue;
    if (tag.name == u"head" && !head) head = &tag;
    if (tag.name == u"title" && !title) {
      title = &tag;
      for (const RawTextSpan& span : scan.rawTexts)
        if (span.tagIndex == k) titleText = &span;
    }
    if (tag.name == u"h1") h1s.push_back(&tag);
    if (tag.name != u"meta") continue;
    const ScannedAttribute* name = tag.attribute(u"name");
    const ScannedAttribute* content = tag.attribute(u"content");
    if (!name) continue;
    const std::u16string_view n = trimHtmlSpace(name->value(t));
    if (equalsIgnoringAsciiCase(n, u"description") && !description) description = &tag;
    if (equalsIgnoringAsciiCase(n, u"viewport") && !viewport) viewport = &tag;
    if ((equalsIgnoringAsciiCase(n, u"robots") || equalsIgnoringAsciiCase(n, u"googlebot")) && content && hasNoIndex(content->value(t)))
      noIndex.push_back(&tag);
  }
  // Page-wide findings are placed at the head (or the first tag), else at the top.
  const size_t pageAt = head ? head->start : scan.tags.empty() ? 0 : scan.tags.front().start;
  const auto tagLength = [](const ScannedTag& tag) { return tag.end - tag.start; };

  if (settings.seo) {
    const QString titleValue =
        titleText ? qs(decodeCharacterReferences(std::u16string_view(t).substr(titleText->start, titleText->end - titleText->start), false))
                        .simplified()
                  : QString();
    if (!title || titleValue.isEmpty()) {
      addRule(source, out, kIdSeoNoTitle, title ? title->start : pageAt, title ? tagLength(*title) : 0,
              QStringLiteral("The document has no title, or an empty one."), {});
    } else if (codePoints(titleValue) > kMaxTitleLength) {
      addRule(source, out, kIdSeoLongTitle, title->start, tagLength(*title),
              QStringLiteral("The title is %1 characters long; search results show about %2.").arg(codePoints(titleValue)).arg(kMaxTitleLength),
              QStringLiteral("The title is longer than %1 characters.").arg(kMaxTitleLength));
    }
    const ScannedAttribute* content = description ? description->attribute(u"content") : nullptr;
    const QString descriptionValue = content ? qs(decodeCharacterReferences(content->value(t), true)).simplified() : QString();
    if (descriptionValue.isEmpty()) {
      addRule(source, out, kIdSeoNoDescription, description ? description->start : pageAt, description ? tagLength(*description) : 0,
              QStringLiteral("The document has no meta description."), {});
    } else if (codePoints(descriptionValue) > kMaxDescriptionLength) {
      addRule(source, out, kIdSeoLongDescription, description->start, tagLength(*description),
              QStringLiteral("The meta description is %1 characters long; search results show about %2.")
                  .arg(codePoints(descriptionValue))
                  .arg(kMaxDescriptionLength),
              QStringLiteral("The meta description is longer than %1 characters.").arg(kMaxDescriptionLength));
    }
    for (size_t k = 1; k < h1s.size(); ++k)
      addRule(source, out, kIdSeoSeveralH1, h1s[k]->start, tagLength(*h1s[k]),
              QStringLiteral("The document has more than one h1 element."), {});
    for (const ScannedTag* tag : noIndex)
      addRule(source, out, kIdSeoNoIndex, tag->start, tagLength(*tag),
              QStringLiteral("A robots meta element keeps search engines from indexing the document (\"noindex\")."),
              QStringLiteral("Search engines are kept from indexing the document (\"noindex\")."));
    for (const QString& header : responseHeaders) {
      const qsizetype colon = header.indexOf(QLatin1Char(':'));
      if (colon > 0 && header.left(colon).trimmed().compare(QLatin1String("X-Robots-Tag"), Qt::CaseInsensitive) == 0 &&
          hasNoIndex(header.mid(colon + 1).toStdU16String())) {
        addRule(source, out, kIdSeoNoIndex, SIZE_MAX, 0,
                QStringLiteral("The server's X-Robots-Tag header keeps search engines from indexing the document (\"noindex\")."),
                QStringLiteral("Search engines are kept from indexing the document (\"noindex\")."));
        break;
      }
    }
  }

  if (settings.mobile) {
    if (!viewport) {
      addRule(source, out, kIdMobileNoViewport, pageAt, 0,
              QStringLiteral("The document has no viewport meta element; phones show it as a shrunken desktop page."),
              QStringLiteral("The document has no viewport meta element."));
    } else if (const ScannedAttribute* content = viewport->attribute(u"content")) {
      // "width=" followed by a number (not "device-width").
      const std::u16string lower = asciiLower(content->value(t));
      for (size_t p = lower.find(u"width"); p != std::u16string::npos; p = lower.find(u"width", p + 5)) {
        if (p > 0 && (lower[p - 1] == u'-' || (lower[p - 1] >= u'a' && lower[p - 1] <= u'z'))) continue;
        size_t q = p + 5;
        while (q < lower.size() && isHtmlSpace(lower[q])) ++q;
        if (q >= lower.size() || lower[q] != u'=') continue;
        ++q;
        while (q < lower.size() && isHtmlSpace(lower[q])) ++q;
        if (q < lower.size() && lower[q] >= u'0' && lower[q] <= u'9') {
          addRule(source, out, kIdMobileFixedWidth, viewport->start, tagLength(*viewport),
                  QStringLiteral("The viewport has a fixed width; use \"width=device-width\" so the page fits every screen."),
                  QStringLiteral("The viewport has a fixed width."));
          break;
        }
      }
    }
  }
}

QString explanationOf(int32_t id) {
  static const std::map<int32_t, const char*> kExplanations = {
      {kIdCssUnbalanced, "Every \"{\", \"(\" and \"[\" needs its closing partner, or the rules after it are read wrongly."},
      {kIdCssUnterminatedString, "A string in CSS ends on its line; a missing quote makes the browser drop the declaration."},
      {kIdCssUnterminatedComment, "Everything after an open comment is ignored by the browser."},
      {kIdCssMissingColon, "A declaration is a property name, a colon and a value; browsers skip one without a colon."},
      {kIdCssUnknownProperty, "Browsers ignore declarations of properties they do not know; check the spelling."},
      {kIdCssTooDeep, "Such deep nesting is not checked, so that the check stays quick."},
      {kIdScriptUnbalanced, "Brackets out of balance make the whole script fail to run."},
      {kIdScriptUnterminatedString, "A string in quotes ends on its line; use a template literal or \"\\n\" for text over several lines."},
      {kIdScriptUnterminatedComment, "Everything after an open comment is ignored, and the script fails to run."},
      {kIdScriptUnterminatedTemplate, "A template literal runs to the next back quote, so the script fails to run."},
      {kIdScriptTooDeep, "Such deep nesting is not checked, so that the check stays quick."},
      {kIdJsonSyntax, "A JSON reader refuses the whole text at the first fault."},
      {kIdJsonTooDeep, "Many JSON readers refuse such deep nesting."},
      {kIdLinkListTooLong, "Split the list into several documents to check every link."},
      {kIdSeoNoTitle, "Search engines show the title as the heading of a result."},
      {kIdSeoLongTitle, "Search engines cut longer titles in their results."},
      {kIdSeoNoDescription, "Search engines often show the meta description below the title of a result."},
      {kIdSeoLongDescription, "Search engines cut longer descriptions in their results."},
      {kIdSeoSeveralH1, "One h1 element naming the page's topic helps search engines and readers."},
      {kIdSeoNoIndex, "Remove \"noindex\" if the page should be found through search engines."},
      {kIdMobileNoViewport, "Add <meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">."},
      {kIdMobileFixedWidth, "A fixed width makes phones scroll sideways or shrink the page."},
      {kIdNestingTooDeep, "Close elements where they end; such deep nesting is usually a run of unclosed elements."},
      {kIdTooManyAttributes, "An element with so many attributes is usually damaged markup."},
      {UNKNOWN_ELEMENT, "Browsers show the content of an element they do not know, but give it no meaning; check the spelling."},
      {MISSING_ENDTAG_FOR, "Browsers guess where the element ends, and different browsers may guess differently."},
      {DISCARDING_UNEXPECTED, "An end tag with nothing open to close is ignored by browsers."},
      {MISSING_DOCTYPE, "Without a document type browsers render the page in quirks mode."},
      {MISSING_TITLE_ELEMENT, "Every document needs a title; browsers show it in the tab and in bookmarks."},
      {MISSING_ATTRIBUTE, "The element needs this attribute to work as intended."},
      {MISSING_ATTR_VALUE, "An attribute written without a value is taken as empty."},
      {PROPRIETARY_ATTRIBUTE, "The attribute belongs to no standard; browsers may ignore it."},
      {TRIM_EMPTY_ELEMENT, "An empty element of this kind has no effect and may be removed."},
      {OBSOLETE_ELEMENT, "The element is obsolete; use CSS or a current element instead."},
      {REMOVED_HTML5, "HTML5 dropped this; browsers still support it for now, but use CSS or a current element instead."},
  };
  const auto it = kExplanations.find(id);
  return it == kExplanations.end() ? QString::fromUtf8(html5Explanation(id)) : QString::fromUtf8(it->second);
}

void extendMessageTexts(std::vector<Message>& messages) {
  for (Message& m : messages) {
    // libtidy drops start tags it does not allow with the same report as stray end tags.
    const bool droppedStartTag = m.id == DISCARDING_UNEXPECTED && !m.text.contains(QLatin1String("</"));
    const QString explanation =
        droppedStartTag ? QStringLiteral("The start tag is not allowed here in the document's HTML version, so HTML Tidy drops it; "
                                         "browsers may still show the element.")
                        : explanationOf(m.id);
    if (explanation.isEmpty()) continue;
    if (!m.matchText) m.matchText = m.text;
    m.text += QLatin1Char(' ') + explanation;
  }
}

}  // namespace qelengine
