#include "document/sortlines.h"

#include <QString>

#include "core/filestorew.h"
#include "core/strcut.h"
#include "document/document.h"
#include "document/editview.h"
#include "document/selectedtext.h"

std::u16string sortTextLines(std::u16string_view text, int flags, std::u16string_view lineBreak,
                             unsigned* lineCount) {
  const bool endedWithBreak = !text.empty() && (text.back() == u'\r' || text.back() == u'\n');
  FileStoreW store;
  auto* pieces = new StrStoreW(text);
  store.addText(&pieces, 0);
  const unsigned n = store.lines.inarray;
  switch (flags & (kSortWithCase | kSortDescending)) {
    case kSortWithCase:
      store.sortLines();
      break;
    case kSortWithCase | kSortDescending:
      store.sortLinesDescending();
      break;
    case kSortDescending:
      store.sortLinesNoCaseDescending();
      break;
    default:
      store.sortLinesNoCase();
      break;
  }
  // Joined with LF, which no line holds, then given the document's own break.
  StrStoreW joined(0, size_t(0));
  store.getText(joined, 0);
  std::u16string result;
  result.reserve(joined.length + n * lineBreak.size() + lineBreak.size());
  for (char16_t c : joined.view()) {
    if (c == u'\n')
      result.append(lineBreak);
    else
      result.push_back(c);
  }
  if (endedWithBreak) result.append(lineBreak);
  if (lineCount) *lineCount = n;
  return result;
}

void sortSelectedLines(EditView* view, int flags) {
  if (!view) return;
  const std::u16string selected = view->selectedText16();
  if (selected.empty()) return;
  const char16_t* lineBreak = u"\r\n";
  switch (view->eolMode()) {
    case QsciScintilla::EolUnix:
      lineBreak = u"\n";
      break;
    case QsciScintilla::EolMac:
      lineBreak = u"\r";
      break;
    default:
      break;
  }
  unsigned n = 0;
  const std::u16string sorted = sortTextLines(selected, flags, lineBreak, &n);
  setSelectedText(view, sorted);
  StrStoreW status(static_cast<uint32_t>(n));
  status += u" ";
  status += pluralizeWord(u"line", n == 1 ? 1 : 2);
  status += u" sorted.";
  documentWindowServices()->setStatusBarText(status.c_str(), 4);
}
