#include "structure.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <tuple>

#include "results.h"

namespace qelengine {

namespace {

QString qs(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

// Attribute values shown in a structure line are cut to this many units.
constexpr size_t kMaxLabelPart = 100;

// "#id.class.class" of a start tag.
QString labelOf(const ScannedTag& tag, const std::u16string& text) {
  std::u16string label;  // made here and copied once
  if (const ScannedAttribute* id = tag.attribute(u"id")) {
    const std::u16string_view v = trimHtmlSpace(id->value(text));
    if (!v.empty()) (label += u'#') += v.substr(0, kMaxLabelPart);
  }
  if (const ScannedAttribute* cls = tag.attribute(u"class")) {
    std::u16string_view v = cls->value(text).substr(0, 4 * kMaxLabelPart);
    size_t p = 0;
    while (p < v.size()) {
      while (p < v.size() && isHtmlSpace(v[p])) ++p;
      const size_t start = p;
      while (p < v.size() && !isHtmlSpace(v[p])) ++p;
      if (p > start) (label += u'.') += v.substr(start, std::min(p - start, kMaxLabelPart));
    }
  }
  return label.empty() ? QString() : qs(label);
}

bool closesItsOwnKind(std::u16string_view name) {
  return name == u"p" || name == u"li" || name == u"dt" || name == u"dd" || name == u"option" || name == u"tr" ||
         name == u"td" || name == u"th";
}

}  // namespace

void Outline::takeTags(const SourceText& source, const ScanResult& scan, const LookupTables& lookups) {
  const std::u16string& t = source.text();
  struct Name {
    QString text;  // one shared copy of each name
    bool takesEndTag = false;
    size_t open = 0;  // open elements of this name: an end tag of none closes nothing at once
  };
  std::unordered_map<std::u16string_view, Name> names;  // views of the scan's names, which outlive this walk
  std::vector<std::pair<std::u16string_view, Name*>> open;  // the open elements with their names' entries (map nodes stay put)
  tags_.reserve(scan.tags.size());
  int32_t line = 0;
  for (const ScannedTag& tag : scan.tags) {
    auto name = names.find(tag.name);
    if (name == names.end()) {
      Name made{qs(tag.name), false};
      made.takesEndTag = lookups.takesEndTag(made.text);
      name = names.emplace(tag.name, std::move(made)).first;
    }
    Name& n = name->second;
    OutlineTag o;
    o.name = n.text;
    std::tie(o.line, o.character) = source.positionAfter(tag.start, line);
    if (tag.kind == ScannedTag::Kind::Start) {
      o.label = labelOf(tag, t);
      // A p, li, dt, dd, option, tr, td or th start tag ends an open element of its own name first.
      if (!open.empty() && open.back().first == tag.name && closesItsOwnKind(tag.name)) {
        --open.back().second->open;
        open.pop_back();
      }
      o.depth = static_cast<int32_t>(std::min<size_t>(open.size(), 0x7fffffff));
      if (!tag.selfClosing && n.takesEndTag) {
        open.emplace_back(name->first, &n);
        ++n.open;
      }
    } else {
      o.end = true;
      o.closesNothing = n.open == 0;
      // The elements left open inside it close with it; each is taken off once, so this stays linear.
      while (!o.closesNothing) {
        const auto [top, topName] = open.back();
        --topName->open;
        open.pop_back();
        if (top == tag.name) break;
      }
    }
    tags_.push_back(std::move(o));
  }
}

void Outline::build() {
  if (built_) return;
  built_ = true;
  std::map<QString, ElementStatistic> statistics;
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
    lines_.push_back(QString(2 * std::min(o.depth, kMaxStructureIndent), QLatin1Char(' ')) + o.name + o.label);
    lineTags_.push_back(k);
  }
  statistics_.reserve(statistics.size());
  for (auto& [name, s] : statistics) {
    s.name = name;
    statistics_.push_back(s);
  }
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
