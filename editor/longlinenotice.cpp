// The long-line notice: its text names the document, its longest line and the editor's limit.
#include "editor/longlinenotice.h"

#include <QString>

#include <string>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "core/strstorew.h"
#include "document/document.h"
#include "editor/noticebar.h"

LongLineNotice::LongLineNotice(NoticeBar* bar) : bar_(bar) {
  if (!bar_) return;
  QObject::connect(bar_, &NoticeBar::dismissed, bar_, [](bool notAgain) {
    if (EditorSettings* settings = appSettings(); settings && notAgain)
      settings->TipFlags &= ~kTipBit;
  });
}

void LongLineNotice::show(Document* document, unsigned longest, int longestLine) {
  EditorSettings* settings = appSettings();
  if (!bar_ || !document || !settings || !(settings->TipFlags & kTipBit)) return;
  StrStoreW title(u"");
  document->getQuotedTitle(title, 1);
  const QString text =
      QStringLiteral(
          "IMPORTANT: the current document (%1) contains lines longer than the maximum line length to parse. "
          "The current setting is %2 characters and this document contains at least one line (line #%3) that is "
          "%4 characters.\nSyntax highlighting colours such lines in full, but live spelling checks each line only "
          "up to that length: a misspelled word after it is not underlined. To change the maximum line length to "
          "parse, please see the 'Editor->Other Editor' options page in the Editor Options. This limit keeps live "
          "spelling fast on very long lines.")
          .arg(QString::fromStdU16String(std::u16string(title.view())))
          .arg(unsigned(settings->EditorMaxLineLengthToParse))
          .arg(unsigned(longestLine))
          .arg(longest);
  document_ = document;
  bar_->showNotice(text);
}

void LongLineNotice::hideUnlessFor(const Document* document) {
  if (!bar_ || document_ == document) return;
  document_ = nullptr;
  bar_->hide();
}
