#include "structure.h"

#include <algorithm>
#include <cstdint>
#include <tuple>

#include "results.h"

namespace qelengine {

namespace {

QString qs(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

// Attribute values shown in a structure line are cut to this many units.
constexpr size_t kMaxLabelPart = 100;
// A label: '#' and an id's first units, then a '.' and at most kMaxLabelPart units per class of the
// first 4 x kMaxLabelPart units of the class value: its length fits the outline's sixteen bits.
static_assert(1 + kMaxLabelPart + 2 * 4 * kMaxLabelPart < UINT16_MAX);

// Appends "#id.class.class" of a start tag to `label`: its first id and class attributes.
void appendLabel(const ScannedTag& tag, const std::u16string& text, std::u16string& label) {
  const ScannedAttribute* id = nullptr;
  const ScannedAttribute* cls = nullptr;
  for (const ScannedAttribute& a : tag.attributes()) {
    if (!id && a.name == u"id") id = &a;
    else if (!cls && a.name == u"class") cls = &a;
  }
  if (id) {
    const std::u16string_view v = trimHtmlSpace(id->value(text));
    if (!v.empty()) (label += u'#') += v.substr(0, kMaxLabelPart);
  }
  if (cls) {
    std::u16string_view v = cls->value(text).substr(0, 4 * kMaxLabelPart);
    size_t p = 0;
    while (p < v.size()) {
      while (p < v.size() && isHtmlSpace(v[p])) ++p;
      const size_t start = p;
      while (p < v.size() && !isHtmlSpace(v[p])) ++p;
      if (p > start) (label += u'.') += v.substr(start, std::min(p - start, kMaxLabelPart));
    }
  }
}

bool closesItsOwnKind(std::u16string_view name) {
  return name == u"p" || name == u"li" || name == u"dt" || name == u"dd" || name == u"option" || name == u"tr" ||
         name == u"td" || name == u"th";
}

// The distinct names of a document's tags, each with what the outline walk needs of it, found by a
// small open-addressed table: a page has a few dozen names and many thousands of tags.
class NameTable {
 public:
  struct Entry {
    std::u16string_view name;  // a view of the scan's name, which outlives the walk
    bool takesEndTag = false;
    bool closesItsOwnKind = false;
    size_t open = 0;  // open elements of this name: an end tag of none closes nothing at once
  };

  // The index of a name, added (with `made` filling its entry) when new.
  template <class Made>
  uint32_t indexOf(std::u16string_view name, Made&& made) {
    size_t hash = name.size();
    for (const char16_t c : name) hash = hash * 31 + c;
    for (size_t slot = hash & (slots_.size() - 1);; slot = (slot + 1) & (slots_.size() - 1)) {
      const uint32_t at = slots_[slot];
      if (at == kEmpty) {
        const auto index = static_cast<uint32_t>(entries_.size());
        entries_.push_back(Entry{name});
        made(entries_.back());
        slots_[slot] = index;
        if (entries_.size() * 2 > slots_.size()) grow();
        return index;
      }
      if (sameName(entries_[at].name, name)) return at;
    }
  }
  Entry& operator[](uint32_t index) { return entries_[index]; }

 private:
  static constexpr uint32_t kEmpty = UINT32_MAX;
  void grow() {
    std::vector<uint32_t> slots(slots_.size() * 2, kEmpty);
    for (uint32_t k = 0; k < entries_.size(); ++k) {
      size_t hash = entries_[k].name.size();
      for (const char16_t c : entries_[k].name) hash = hash * 31 + c;
      size_t slot = hash & (slots.size() - 1);
      while (slots[slot] != kEmpty) slot = (slot + 1) & (slots.size() - 1);
      slots[slot] = k;
    }
    slots_ = std::move(slots);
  }
  std::vector<uint32_t> slots_ = std::vector<uint32_t>(64, kEmpty);
  std::vector<Entry> entries_;
};

}  // namespace

void Outline::takeTags(const SourceText& source, const ScanResult& scan, const LookupTables& lookups) {
  const std::u16string& t = source.text();
  NameTable names;
  std::vector<uint32_t> open;  // the names of the open elements
  tags_.reserve(scan.tags.size());
  int32_t line = 0;
  for (const ScannedTag& tag : scan.tags) {
    const uint32_t name = names.indexOf(tag.name, [&](NameTable::Entry& made) {
      names_.push_back(qs(tag.name));
      made.takesEndTag = lookups.takesEndTag(names_.back());
      made.closesItsOwnKind = closesItsOwnKind(tag.name);
    });
    NameTable::Entry& n = names[name];
    OutlineTag o;
    o.name = name;
    std::tie(o.line, o.character) = source.positionAfter(tag.start, line);
    if (tag.kind == ScannedTag::Kind::Start) {
      // Labels follow one another in the order of their tags; one is at most a few hundred units.
      const size_t labelStart = labels_.size();
      appendLabel(tag, t, labels_);
      o.labelLength = static_cast<uint16_t>(labels_.size() - labelStart);
      // A p, li, dt, dd, option, tr, td or th start tag ends an open element of its own name first.
      if (!open.empty() && open.back() == name && n.closesItsOwnKind) {
        --n.open;
        open.pop_back();
      }
      o.indent = static_cast<uint8_t>(std::min<size_t>(open.size(), kMaxStructureIndent));
      if (!tag.selfClosing && n.takesEndTag) {
        open.push_back(name);
        ++n.open;
      }
    } else {
      o.end = true;
      o.closesNothing = n.open == 0;
      // The elements left open inside it close with it; each is taken off once, so this stays linear.
      while (!o.closesNothing) {
        const uint32_t top = open.back();
        --names[top].open;
        open.pop_back();
        if (top == name) break;
      }
    }
    tags_.push_back(o);
  }
  // The label text grew by doubling: its spare room would be held as long as the result.
  if (labels_.capacity() - labels_.size() > labels_.size() / 8) labels_.shrink_to_fit();
}

void Outline::build() {
  if (built_) return;
  built_ = true;
  std::vector<ElementStatistic> statistics(names_.size());
  size_t labelStart = 0;
  for (size_t k = 0; k < tags_.size(); ++k) {
    const OutlineTag& o = tags_[k];
    ElementStatistic& s = statistics[o.name];
    if (o.end) {
      ++s.ends;
      if (o.closesNothing) ++s.used;
      continue;
    }
    ++s.starts;
    ++s.used;
    lines_.push_back(QString(2 * o.indent, QLatin1Char(' ')) + names_[o.name] +
                     qs(std::u16string_view(labels_).substr(labelStart, o.labelLength)));
    labelStart += o.labelLength;
    lineTags_.push_back(k);
  }
  // In the order of their names.
  for (size_t k = 0; k < names_.size(); ++k) statistics[k].name = names_[k];
  std::sort(statistics.begin(), statistics.end(), [](const ElementStatistic& a, const ElementStatistic& b) { return a.name < b.name; });
  statistics_ = std::move(statistics);
}

int32_t Outline::lineCount() {
  build();
  return static_cast<int32_t>(lines_.size());
}

const QString* Outline::line(int32_t index) {
  build();
  return index >= 0 && static_cast<size_t>(index) < lines_.size() ? &lines_[static_cast<size_t>(index)] : nullptr;
}

int32_t Outline::lineSourceLine(int32_t index) {
  build();
  return index >= 0 && static_cast<size_t>(index) < lineTags_.size() ? tags_[lineTags_[static_cast<size_t>(index)]].line : -1;
}

int32_t Outline::lineSourceCharacter(int32_t index) {
  build();
  return index >= 0 && static_cast<size_t>(index) < lineTags_.size() ? tags_[lineTags_[static_cast<size_t>(index)]].character
                                                                      : -1;
}

int32_t Outline::statisticsCount() {
  build();
  return static_cast<int32_t>(statistics_.size());
}

const ElementStatistic* Outline::statistic(int32_t index) {
  build();
  return index >= 0 && static_cast<size_t>(index) < statistics_.size() ? &statistics_[static_cast<size_t>(index)] : nullptr;
}

namespace {

QString typeName(int32_t type) {
  switch (type) {
    case 1: return QStringLiteral("Error");
    case 2: return QStringLiteral("Warning");
    case 3: return QStringLiteral("Comment");
    default: return QStringLiteral("Message");
  }
}

// Text as XML character data or attribute value: markup characters escaped, line breaks as references,
// and what XML 1.0 cannot carry (other controls, lone surrogates, U+FFFE/U+FFFF) as U+FFFD.
QString xmlEscaped(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype k = 0; k < text.size(); ++k) {
    const char16_t c = text[k].unicode();
    if (c >= 0xD800 && c <= 0xDBFF && k + 1 < text.size() && text[k + 1].unicode() >= 0xDC00 && text[k + 1].unicode() <= 0xDFFF) {
      out += text[k];
      out += text[++k];
      continue;
    }
    switch (c) {
      case u'&': out += QLatin1String("&amp;"); break;
      case u'<': out += QLatin1String("&lt;"); break;
      case u'>': out += QLatin1String("&gt;"); break;
      case u'"': out += QLatin1String("&quot;"); break;
      case u'\n': out += QLatin1String("&#10;"); break;
      case u'\r': out += QLatin1String("&#13;"); break;
      case u'\t': out += QLatin1String("&#9;"); break;
      default:
        if (c < 0x20 || (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF) out += QChar(0xFFFD);
        else out += QChar(c);
    }
  }
  return out;
}

// A CSV text cell: always quoted, quotes doubled; a text a spreadsheet would take for a formula gets a
// leading apostrophe.
QString csvCell(const QString& text) {
  QString cell = text;
  if (!cell.isEmpty() && (cell[0] == QLatin1Char('=') || cell[0] == QLatin1Char('+') || cell[0] == QLatin1Char('-') ||
                          cell[0] == QLatin1Char('@')))
    cell.prepend(QLatin1Char('\''));
  cell.replace(QLatin1Char('"'), QLatin1String("\"\""));
  return QLatin1Char('"') + cell + QLatin1Char('"');
}

}  // namespace

std::vector<QString> xmlExport(const std::vector<Message>& messages) {
  std::vector<QString> lines;
  lines.reserve(messages.size() + 3);
  lines.push_back(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
  lines.push_back(QStringLiteral("<messages count=\"%1\">").arg(messages.size()));
  for (const Message& m : messages) {
    lines.push_back(QStringLiteral("  <message type=\"%1\" line=\"%2\" character=\"%3\" length=\"%4\" id=\"%5\" category=\"%6\">%7</message>")
                        .arg(typeName(m.type))
                        .arg(m.line)
                        .arg(m.character)
                        .arg(m.length)
                        .arg(m.id >= 1 ? m.id : -1)
                        .arg(xmlEscaped(m.category), xmlEscaped(m.text)));
  }
  lines.push_back(QStringLiteral("</messages>"));
  return lines;
}

std::vector<QString> csvExport(const std::vector<Message>& messages) {
  std::vector<QString> lines;
  lines.reserve(messages.size() + 1);
  lines.push_back(QStringLiteral("\"Type\",\"Line\",\"Character\",\"Length\",\"ID\",\"Category\",\"Message\""));
  for (const Message& m : messages) {
    lines.push_back(QStringLiteral("%1,%2,%3,%4,%5,%6,%7")
                        .arg(csvCell(typeName(m.type)))
                        .arg(m.line)
                        .arg(m.character)
                        .arg(m.length)
                        .arg(m.id >= 1 ? m.id : -1)
                        .arg(csvCell(m.category), csvCell(m.text)));
  }
  return lines;
}

}  // namespace qelengine
