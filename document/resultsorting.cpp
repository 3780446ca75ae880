// Sorting the result lists and the open-documents list. See resultsorting.h.
#include "document/resultsorting.h"

#include <QCollator>
#include <QLocale>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <cmath>
#include <string>

#include "app/appservices.h"
#include "app/editorsettings.h"
#include "core/charclass.h"
#include "document/document.h"
#include "document/documentlist.h"
#include "document/linkspage.h"

namespace {

struct SortColumn {
  int bit;
  int firstClick;
};

constexpr SortColumn kMessageColumns[] = {{0x02, 0x07}, {0x08, 0x0D}, {0x10, 0x15}};
constexpr SortColumn kLinkColumns[] = {{0x002, 0x003}, {0x008, 0x009}, {0x010, 0x011}, {0x020, 0x021},
                                       {0x004, 0x005}, {0x080, 0x080}, {0x100, 0x101}, {0x040, 0x041}};
constexpr SortColumn kTagCountColumns[] = {{0x02, 0x03}, {0x20, 0x20}, {0x04, 0x04}, {0x08, 0x08}, {0x10, 0x10}};
constexpr SortColumn kOpenedColumns[] = {{0x02, 0x03}, {0x10, 0x10}, {0x04, 0x05}, {0x08, 0x09}};

template <size_t N>
int afterClick(int code, int column, const SortColumn (&columns)[N]) {
  if (column < 0 || column >= int(N)) return code;
  const SortColumn& c = columns[column];
  return (code & c.bit) ? (code ^ 1) : c.firstClick;
}

bool ascending(int code) { return code & 1; }

// The collators of the default locale, made again when the default locale changes.
struct Collators {
  QString localeName;
  QCollator exact;
  QCollator noCase;
};

Collators& collators() {
  static Collators c;
  const QLocale locale;
  if (c.localeName != locale.name() || c.localeName.isEmpty()) {
    c.localeName = locale.name();
    c.exact = QCollator(locale);
    c.exact.setCaseSensitivity(Qt::CaseSensitive);
    c.noCase = QCollator(locale);
    c.noCase.setCaseSensitivity(Qt::CaseInsensitive);
  }
  return c;
}

int sign(int v) { return (v > 0) - (v < 0); }

// Locale order; an empty text before any other.
int localeCompare(const QString& a, const QString& b, bool ignoreCase) {
  if (a.isEmpty() || b.isEmpty()) return int(!a.isEmpty()) - int(!b.isEmpty());
  Collators& c = collators();
  const int r = sign((ignoreCase ? c.noCase : c.exact).compare(a, b));
  // Texts the collator finds equal keep a fixed order by their code units, so that distinct texts
  // never compare equal one way and unequal through a third.
  if (r != 0 || ignoreCase) return r;
  return sign(QString::compare(a, b, Qt::CaseSensitive));
}

int plainCompareNoCase(const QString& a, const QString& b) {
  return sign(compareNoCase(reinterpret_cast<const char16_t*>(a.utf16()), reinterpret_cast<const char16_t*>(b.utf16())));
}

// A whole number: optional blanks, an optional sign and digits, else the fallback.
long long wholeNumber(const QString& text, long long fallback) {
  bool ok = false;
  const long long value = text.trimmed().toLongLong(&ok, 10);
  return ok ? value : fallback;
}

int numberCompare(long long a, long long b) { return (a > b) - (a < b); }

int directed(int ascendingResult, int code) { return ascending(code) ? ascendingResult : -ascendingResult; }

QString cell(const QTreeWidgetItem* item, int column) { return item->text(column); }

// "Type" ranks; other texts -1.
int typeRank(const QString& caption) {
  static const char16_t* const kNames[] = {u"Error", u"Warning", u"Message", u"Comment"};
  for (int i = 0; i < 4; ++i)
    if (caption.compare(QString::fromUtf16(kNames[i]), Qt::CaseInsensitive) == 0) return i + 1;
  return -1;
}

// Status images: 0 bad, 1 warning, 2 not checked, 3 good rank 1 to 4; none or another image 0.
int statusRank(const QTreeWidgetItem* item) {
  const int image = rowImage(item);
  return (image >= 0 && image <= 3) ? image + 1 : 0;
}

// Hundredths of a percent, "-" as -1.0 percent; a cell that does not convert counts as 0.
long long percentKey(const QString& text) {
  const QString t = text.trimmed();
  if (t == QStringLiteral("-")) return -100;
  bool ok = false;
  const float value = QLocale::c().toFloat(t, &ok);
  if (!ok || !std::isfinite(value)) return 0;
  return std::llround(double(value * 100.0f));
}

}  // namespace

int messagesSortCodeAfterClick(int code, int column) { return afterClick(code, column, kMessageColumns); }
int linksSortCodeAfterClick(int code, int column) { return afterClick(code, column, kLinkColumns); }
int tagCountSortCodeAfterClick(int code, int column) { return afterClick(code, column, kTagCountColumns); }
int openedListSortCodeAfterClick(int code, int column) { return afterClick(code, column, kOpenedColumns); }

int compareMessageLines(const QTreeWidgetItem* a, const QTreeWidgetItem* b, int code) {
  constexpr long long kNoLine = 999999999;
  return directed(numberCompare(wholeNumber(cell(a, 1), kNoLine), wholeNumber(cell(b, 1), kNoLine)), code);
}

int compareMessageItems(const QTreeWidgetItem* a, const QTreeWidgetItem* b, int code) {
  if (code & 0x02) return directed(numberCompare(typeRank(cell(a, 0)), typeRank(cell(b, 0))), code);
  if (code & 0x08) return compareMessageLines(a, b, code);
  if (code & 0x10) {
    const int r = directed(localeCompare(cell(a, 2), cell(b, 2), true), code);
    return r != 0 ? r : compareMessageLines(a, b, code);
  }
  return 0;
}

int compareLinkItems(const QTreeWidgetItem* a, const QTreeWidgetItem* b, int code) {
  if (code & 0x002)
    return directed(numberCompare(wholeNumber(cell(a, kLinksOrder), 0), wholeNumber(cell(b, kLinksOrder), 0)), code);
  if (code & (0x008 | 0x010)) {
    const int column = (code & 0x008) ? kLinksLink : kLinksAbsolute;
    return directed(localeCompare(cell(a, column), cell(b, column), false), code);
  }
  if (code & 0x020) {
    // By rank first (equal images have equal ranks), then the status text, then the order.
    const int ranks = numberCompare(statusRank(a), statusRank(b));
    if (ranks != 0) return directed(ranks, code);
    const int texts = directed(localeCompare(cell(a, kLinksStatus), cell(b, kLinksStatus), false), code);
    if (texts != 0) return texts;
    return numberCompare(wholeNumber(cell(a, kLinksOrder), 0), wholeNumber(cell(b, kLinksOrder), 0));
  }
  if (code & 0x004) return directed(localeCompare(cell(a, kLinksType), cell(b, kLinksType), false), code);
  if (code & 0x080) {
    auto bytes = [](const QString& text) { return text.trimmed() == QStringLiteral("-") ? -1 : wholeNumber(text, -1); };
    return directed(numberCompare(bytes(cell(a, kLinksBytes)), bytes(cell(b, kLinksBytes))), code);
  }
  if (code & (0x100 | 0x040)) {
    const int column = (code & 0x100) ? kLinksContentType : kLinksComment;
    const QString x = cell(a, column), y = cell(b, column);
    // Empty cells last in both directions.
    if (x.isEmpty() != y.isEmpty()) return x.isEmpty() ? 1 : -1;
    return directed(plainCompareNoCase(x, y), code);
  }
  return 0;
}

int compareTagCountItems(const QTreeWidgetItem* a, const QTreeWidgetItem* b, int code) {
  if (code & 0x02) return directed(localeCompare(cell(a, 0), cell(b, 0), false), code);
  if (code & (0x20 | 0x04 | 0x08)) {
    const int column = (code & 0x20) ? 1 : (code & 0x04) ? 2 : 3;
    return directed(numberCompare(wholeNumber(cell(a, column), 0), wholeNumber(cell(b, column), 0)), code);
  }
  if (code & 0x10) return directed(numberCompare(percentKey(cell(a, 4)), percentKey(cell(b, 4))), code);
  return 0;
}

int compareOpenedDocumentItems(const QTreeWidgetItem* a, const QTreeWidgetItem* b, int code) {
  if (code & (0x02 | 0x04 | 0x08)) {
    const int column = (code & 0x02) ? 0 : (code & 0x04) ? 2 : 3;
    return directed(localeCompare(cell(a, column), cell(b, column), false), code);
  }
  if (code & 0x10) {
    const QString empty = ascending(code) ? QStringLiteral("zzzzzz") : QStringLiteral("000000");
    QString x = cell(a, 1), y = cell(b, 1);
    if (x.isEmpty()) x = empty;
    if (y.isEmpty()) y = empty;
    return directed(plainCompareNoCase(x, y), code);
  }
  return 0;
}

void sortMessagesList(QTreeWidget* view, int code) {
  if (!view || !(code & 0x04)) return;
  sortListRows(view, [code](QTreeWidgetItem* a, QTreeWidgetItem* b) { return compareMessageItems(a, b, code); });
}

// ---- The setters ----

void Document::setMessagesSortColumn(QTreeWidget* view, int column, int sortFlags) {
  if (!view) return;
  if (sortFlags & 1) {
    if (column < 0) return;
    messagesSortColumn = messagesSortCodeAfterClick(messagesSortColumn, column);
  }
  sortMessagesList(view, messagesSortColumn);
}

int Document::setLinksSortColumn(int column, int sortFlags) {
  if (!linksView) return -1;
  if (sortFlags & 1) {
    if (column < 0) return -1;
    linksSortColumn = linksSortCodeAfterClick(linksSortColumn, column);
  }
  const int code = linksSortColumn;
  sortListRows(linksView, [code](QTreeWidgetItem* a, QTreeWidgetItem* b) { return compareLinkItems(a, b, code); });
  return 0;
}

void Document::setTagCountSortColumn(int column, int sortFlags) {
  if (!tagCountView) return;
  if (sortFlags & 1) {
    if (column < 0) return;
    tagCountSortColumn = tagCountSortCodeAfterClick(tagCountSortColumn, column);
  }
  const int code = tagCountSortColumn;
  sortListRows(tagCountView, [code](QTreeWidgetItem* a, QTreeWidgetItem* b) { return compareTagCountItems(a, b, code); });
}

void setOpenedListSortColumn(int column, int flags) {
  if ((flags & 1) && column < 0) return;
  if (flags & 1) {
    EditorSettings* record = appSettings();
    int32_t& code = record ? record->OpenedFilesSortBy : documentSettingsWithoutRecord().OpenedFilesSortBy;
    code = openedListSortCodeAfterClick(code, column);
  }
  sortOpenedDocumentsList(documentWindowServices()->openedListView());
}

// ---- The result views' compare members ----

int DocumentResultViews::compareOpenedDocumentItems(QTreeWidgetItem* a, QTreeWidgetItem* b, int sortBy) {
  return ::compareOpenedDocumentItems(a, b, sortBy);
}

int DocumentResultViews::compareLinkItems(QTreeWidgetItem* a, QTreeWidgetItem* b, int sortBy) {
  return ::compareLinkItems(a, b, sortBy);
}

int DocumentResultViews::compareTagCountItems(QTreeWidgetItem* a, QTreeWidgetItem* b, int sortBy) {
  return ::compareTagCountItems(a, b, sortBy);
}
