// The message sink the checkers share, and the link lists of plain-text documents (kind 20).
#include <algorithm>

#include "html_check.h"
#include "syntax_checks.h"

namespace qelengine {

bool MessageSink::full() const { return out_.size() >= static_cast<size_t>(kMaxHtmlMessages); }

void MessageSink::add(int32_t type, int32_t id, size_t offset, size_t length, const QString& text, const QString& group,
                      uint32_t flags, const QString& category) {
  if (full()) {
    ++leftOut_;
    return;
  }
  Message m;
  m.type = type;
  m.id = id;
  m.line = source_.lineOf(offset);
  m.character = source_.columnOf(offset);
  m.length = static_cast<int32_t>(std::min<size_t>(length, 0x7fffffff));
  m.flags = flags;
  m.category = category;
  m.text = text;
  m.groupText = group.isEmpty() ? text : group;
  out_.push_back(std::move(m));
}

void MessageSink::finish(const QString& checker) {
  if (leftOut_ == 0) return;
  Message m;
  m.type = 4;
  m.id = kIdTooManyMessages;
  m.text = (leftOut_ == 1 ? QStringLiteral("%1 further message of the %2 checks was left out.")
                          : QStringLiteral("%1 further messages of the %2 checks were left out."))
               .arg(leftOut_)
               .arg(checker);
  m.groupText = QStringLiteral("Further messages of the %1 checks were left out.").arg(checker);
  out_.push_back(std::move(m));
}

std::vector<ListedLink> checkLinkList(const SourceText& source, std::vector<Message>& out) {
  std::vector<ListedLink> links;
  if (source.lineCount() < 1 || trimHtmlSpace(source.line(1)) != std::u16string_view(kLinkListMarker)) return links;
  const std::u16string& t = source.text();
  for (int32_t line = 2; line <= source.lineCount(); ++line) {
    const std::u16string_view text = source.line(line);
    const std::u16string_view trimmed = trimHtmlSpace(text);
    if (trimmed.empty() || trimmed.front() == u'#') continue;
    if (links.size() == kMaxListedLinks) {
      MessageSink sink(source, out);
      sink.add(2, kIdLinkListTooLong, source.offsetOf(line, 1), 0,
               QStringLiteral("The link list holds more than %1 links; the links from here on are not listed.").arg(kMaxListedLinks),
               QStringLiteral("The link list holds too many links."));
      break;
    }
    const size_t start = static_cast<size_t>(trimmed.data() - t.data());
    links.push_back({start, start + trimmed.size()});
  }
  return links;
}

}  // namespace qelengine
