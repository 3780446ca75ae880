#include "app/printeroptions.h"

#include <Qsci/qsciscintilla.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "app/appservices.h"
#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "core/exceptions.h"
#include "core/registrykeychain.h"

namespace {

constexpr char16_t kOptionsKey[] = u"Software\\Kestrune\\Tarnwick v4\\Editor\\Options";
constexpr char16_t kOptionsValue[] = u"PrinterOptionsV1101";
constexpr char16_t kNoPrinter[] =
    u"volatileclass::GetPrinter(): printer error - can't get/create printer object - is a default printer available?";
constexpr char16_t kNoPrintTask[] = u"volatileclass::GetPrintTask(): print error - can't get/create print task object";

QPageLayout::Unit layoutUnit(int units) {
  switch (units) {
    case PrinterComponent::kPoints: return QPageLayout::Point;
    case PrinterComponent::kInches: return QPageLayout::Inch;
    default: return QPageLayout::Millimeter;
  }
}

QString pageSizeKey(const QPageSize& size) { return size.isValid() ? size.key() : QString(); }

// The page size of a key written by pageSizeKey; invalid for an unknown key.
QPageSize pageSizeOfKey(const QString& key) {
  for (int id = 0; id <= int(QPageSize::LastPageSize); ++id) {
    const QPageSize size{QPageSize::PageSizeId(id)};
    if (size.key() == key) return size;
  }
  return QPageSize();
}

[[noreturn]] void unreadable(const QString& why) {
  throw Exception(QStringLiteral("The printer settings cannot be read: %1").arg(why).toStdU16String());
}

QStringList stringArray(const QJsonValue& value, const QString& name) {
  if (!value.isArray()) unreadable(name + QStringLiteral(" is not a list of lines"));
  QStringList lines;
  for (const QJsonValue& line : value.toArray()) {
    if (!line.isString()) unreadable(name + QStringLiteral(" holds a line that is not text"));
    lines << line.toString();
  }
  return lines;
}

double margin(const QJsonValue& value, const QString& name) {
  if (!value.isDouble() || !std::isfinite(value.toDouble()) || value.toDouble() < 0)
    unreadable(name + QStringLiteral(" is not a margin"));
  return value.toDouble();
}

// The registry accessor, set to the settings' options key; closed again by the caller.
RegistryKeyChain* openOptionsKey(std::unique_ptr<RegistryKeyChain>& own) {
  RegistryKeyChain* registry = userRegistryAccessor(own);
  registry->openKey(kOptionsKey, true);
  return registry;
}

std::unique_ptr<PrinterComponent> makeDefaultPrinter() {
  auto printer = std::make_unique<PrinterComponent>();
  printer->units = PrinterComponent::kInches;
  printer->marginLeft = printer->marginRight = printer->marginTop = printer->marginBottom = 0.5;
  printer->footer.clear();
  printer->footer << QString::fromUtf16(kDefaultPrinterFooter);
  return printer;
}

}  // namespace

PrinterComponent::PrinterComponent()
    : units(kMillimetres), marginLeft(10), marginRight(10), marginTop(10), marginBottom(10) {}

QString PrinterComponent::toText() const {
  QJsonObject o;
  o[QStringLiteral("units")] = units;
  o[QStringLiteral("marginLeft")] = marginLeft;
  o[QStringLiteral("marginRight")] = marginRight;
  o[QStringLiteral("marginTop")] = marginTop;
  o[QStringLiteral("marginBottom")] = marginBottom;
  o[QStringLiteral("header")] = QJsonArray::fromStringList(header);
  o[QStringLiteral("footer")] = QJsonArray::fromStringList(footer);
  o[QStringLiteral("pageSize")] = pageSizeKey(printer_.pageLayout().pageSize());
  o[QStringLiteral("orientation")] = printer_.pageLayout().orientation() == QPageLayout::Landscape
                                         ? QStringLiteral("landscape")
                                         : QStringLiteral("portrait");
  o[QStringLiteral("printerName")] = printer_.printerName();
  return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Indented));
}

void PrinterComponent::fromText(const QString& text) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !document.isObject())
    unreadable(QStringLiteral("not a printer's settings"));
  int newUnits = units;
  double m[4] = {marginLeft, marginRight, marginTop, marginBottom};
  QStringList newHeader = header, newFooter = footer;
  QPageSize pageSize;
  int orientation = -1;
  QString printerName;
  bool hasPrinterName = false;
  const QJsonObject o = document.object();
  for (auto it = o.begin(); it != o.end(); ++it) {
    const QString& name = it.key();
    const QJsonValue value = it.value();
    if (name == QLatin1String("units")) {
      const double u = value.toDouble(-1);
      if (!value.isDouble() || u != std::floor(u) || u < 0 || u > 3) unreadable(QStringLiteral("units"));
      newUnits = int(u);
    } else if (name == QLatin1String("marginLeft")) {
      m[0] = margin(value, name);
    } else if (name == QLatin1String("marginRight")) {
      m[1] = margin(value, name);
    } else if (name == QLatin1String("marginTop")) {
      m[2] = margin(value, name);
    } else if (name == QLatin1String("marginBottom")) {
      m[3] = margin(value, name);
    } else if (name == QLatin1String("header")) {
      newHeader = stringArray(value, name);
    } else if (name == QLatin1String("footer")) {
      newFooter = stringArray(value, name);
    } else if (name == QLatin1String("pageSize")) {
      if (!value.isString()) unreadable(name);
      if (!value.toString().isEmpty()) {
        pageSize = pageSizeOfKey(value.toString());
        if (!pageSize.isValid()) unreadable(QStringLiteral("unknown page size"));
      }
    } else if (name == QLatin1String("orientation")) {
      if (value.toString() == QLatin1String("portrait"))
        orientation = QPageLayout::Portrait;
      else if (value.toString() == QLatin1String("landscape"))
        orientation = QPageLayout::Landscape;
      else
        unreadable(name);
    } else if (name == QLatin1String("printerName")) {
      if (!value.isString()) unreadable(name);
      printerName = value.toString();
      hasPrinterName = true;
    } else {
      unreadable(QStringLiteral("unknown property ") + name);
    }
  }
  units = newUnits;
  marginLeft = m[0];
  marginRight = m[1];
  marginTop = m[2];
  marginBottom = m[3];
  header = newHeader;
  footer = newFooter;
  if (hasPrinterName) printer_.setPrinterName(printerName);
  if (pageSize.isValid()) printer_.setPageSize(pageSize);
  if (orientation >= 0) printer_.setPageOrientation(QPageLayout::Orientation(orientation));
}

void PrinterComponent::applyPageLayout(QPrinter& target) const {
  target.setPageMargins(QMarginsF(marginLeft, marginTop, marginRight, marginBottom), layoutUnit(units));
}

void PrinterComponent::readPageLayout() {
  const QMarginsF m = printer_.pageLayout().margins(layoutUnit(units));
  marginLeft = m.left();
  marginTop = m.top();
  marginRight = m.right();
  marginBottom = m.bottom();
}

bool PrinterComponent::printSetupDialog(QWidget* owner) {
  applyPageLayout(printer_);
  QPrintDialog dialog(&printer_, owner);
  if (dialog.exec() != QDialog::Accepted) return false;
  readPageLayout();
  return true;
}

bool PrinterComponent::pageSetupDialog(QWidget* owner) {
  applyPageLayout(printer_);
  QPageSetupDialog dialog(&printer_, owner);
  if (dialog.exec() != QDialog::Accepted) return false;
  readPageLayout();
  return true;
}

EditViewPrintTask::EditViewPrintTask(PrinterComponent* printer) : Printer(printer) {}

QString EditViewPrintTask::fillTemplate(const QString& line, int page) const {
  QString text = line;
  text.replace(QLatin1String("[Page]"), QString::number(page));
  text.replace(QLatin1String("[PagesCount]"), QString::number(pagesCount_));
  text.replace(QLatin1String("[Title]"), Title);
  return text;
}

void EditViewPrintTask::formatPage(QPainter& painter, bool drawing, QRect& area, int pagenr) {
  if (!Printer) return;
  QFont font(QStringLiteral("Sans Serif"));
  font.setPointSize(9);
  const QFontMetrics metrics(font, painter.device());
  const int lineHeight = metrics.height();
  const int gap = lineHeight / 2;
  const int headerHeight = Printer->header.isEmpty() ? 0 : int(Printer->header.size()) * lineHeight + gap;
  const int footerHeight = Printer->footer.isEmpty() ? 0 : int(Printer->footer.size()) * lineHeight + gap;
  if (drawing) {
    painter.save();
    painter.setFont(font);
    painter.setPen(Qt::black);
    int y = area.top();
    for (const QString& line : Printer->header) {
      painter.drawText(QRect(area.left(), y, area.width(), lineHeight), Qt::AlignHCenter | Qt::AlignVCenter,
                       fillTemplate(line, pagenr));
      y += lineHeight;
    }
    y = area.bottom() + 1 - int(Printer->footer.size()) * lineHeight;
    for (const QString& line : Printer->footer) {
      painter.drawText(QRect(area.left(), y, area.width(), lineHeight), Qt::AlignHCenter | Qt::AlignVCenter,
                       fillTemplate(line, pagenr));
      y += lineHeight;
    }
    painter.restore();
  }
  area.setTop(area.top() + headerHeight);
  area.setBottom(area.bottom() - footerHeight);
}

int EditViewPrintTask::print(QsciScintilla* view) {
  if (!Printer || !view) return -1;
  applyPrinterSettings();
  return printView(view);
}

void EditViewPrintTask::applyPrinterSettings() {
  if (!Printer) return;
  QPrinter& source = Printer->printer();
  setPrinterName(source.printerName());
  setOutputFormat(source.outputFormat());
  setOutputFileName(source.outputFileName());
  setPageSize(source.pageLayout().pageSize());
  setPageOrientation(source.pageLayout().orientation());
  setCopyCount(source.copyCount());
  setFromTo(source.fromPage(), source.toPage());
  Printer->applyPageLayout(*this);
}

namespace {

// The view's display as the print options want it while printing, put back afterwards.
class PrintDisplay {
 public:
  PrintDisplay(QsciScintilla* view, unsigned options) : view_(view) {
    using S = QsciScintillaBase;
    for (unsigned long margin = 0; margin < kMargins; ++margin) {
      types_[margin] = view->SendScintilla(S::SCI_GETMARGINTYPEN, margin);
      widths_[margin] = view->SendScintilla(S::SCI_GETMARGINWIDTHN, margin);
    }
    whiteSpace_ = view->SendScintilla(S::SCI_GETVIEWWS);
    lineEnds_ = view->SendScintilla(S::SCI_GETVIEWEOL);
    // Paper shows no line backgrounds (Scintilla prints no background markers): a text colour
    // chosen to stand on such a background, white on a message line's red, would print white on
    // white. Those lines print in their ordinary colours.
    for (unsigned long indicator = 0; indicator <= kLastIndicator; ++indicator)
      if (view->SendScintilla(S::SCI_INDICGETSTYLE, indicator) == S::INDIC_TEXTFORE) {
        textColourIndicators_.push_back(indicator);
        view->SendScintilla(S::SCI_INDICSETSTYLE, indicator, long(S::INDIC_HIDDEN));
      }
    // Printing keeps only a line-number margin that has a width.
    if (options & EditViewPrintTask::poPrintLineNumbers) {
      const long width = view->SendScintilla(S::SCI_TEXTWIDTH, uintptr_t(S::STYLE_LINENUMBER), "_99999");
      view->SendScintilla(S::SCI_SETMARGINTYPEN, 0UL, long(S::SC_MARGIN_NUMBER));
      if (widths_[0] < width || types_[0] != S::SC_MARGIN_NUMBER)
        view->SendScintilla(S::SCI_SETMARGINWIDTHN, 0UL, width);
    } else {
      for (unsigned long margin = 0; margin < kMargins; ++margin)
        if (types_[margin] == S::SC_MARGIN_NUMBER) view->SendScintilla(S::SCI_SETMARGINWIDTHN, margin, 0L);
    }
    if (options & EditViewPrintTask::poPrintSpecialChars) {
      view->SendScintilla(S::SCI_SETVIEWWS, 1UL * S::SCWS_VISIBLEALWAYS);
      view->SendScintilla(S::SCI_SETVIEWEOL, 1UL);
    } else {
      view->SendScintilla(S::SCI_SETVIEWWS, 1UL * S::SCWS_INVISIBLE);
      view->SendScintilla(S::SCI_SETVIEWEOL, 0UL);
    }
  }
  ~PrintDisplay() {
    using S = QsciScintillaBase;
    for (unsigned long margin = 0; margin < kMargins; ++margin) {
      view_->SendScintilla(S::SCI_SETMARGINTYPEN, margin, types_[margin]);
      view_->SendScintilla(S::SCI_SETMARGINWIDTHN, margin, widths_[margin]);
    }
    view_->SendScintilla(S::SCI_SETVIEWWS, static_cast<unsigned long>(whiteSpace_));
    view_->SendScintilla(S::SCI_SETVIEWEOL, static_cast<unsigned long>(lineEnds_));
    for (unsigned long indicator : textColourIndicators_)
      view_->SendScintilla(S::SCI_INDICSETSTYLE, indicator, long(S::INDIC_TEXTFORE));
  }
  PrintDisplay(const PrintDisplay&) = delete;
  PrintDisplay& operator=(const PrintDisplay&) = delete;

 private:
  static constexpr unsigned long kMargins = 5;
  static constexpr unsigned long kLastIndicator = QsciScintillaBase::INDIC_MAX;
  QsciScintilla* view_;
  std::vector<unsigned long> textColourIndicators_;
  long types_[kMargins] = {};
  long widths_[kMargins] = {};
  long whiteSpace_ = 0;
  long lineEnds_ = 0;
};

}  // namespace

namespace {

using S = QsciScintillaBase;

// A stretch of whole lines that is printed: from start, the editor laying out up to cpMax (a
// position on its last line), done when it reaches stop (the start of the line after it).
struct PrintRun {
  long start, cpMax, stop;
};

// The stretches of the document that are printed: the whole text, or, when the text of folded
// lines is left out, each run of lines that are not hidden.
std::vector<PrintRun> printedRuns(QsciScintilla* view, bool withHiddenLines) {
  const long length = view->SendScintilla(S::SCI_GETLENGTH);
  std::vector<PrintRun> runs;
  if (length <= 0) return runs;
  if (withHiddenLines || view->SendScintilla(S::SCI_GETALLLINESVISIBLE)) {
    runs.push_back({0, length, length});
    return runs;
  }
  const long lines = view->SendScintilla(S::SCI_GETLINECOUNT);
  long first = -1;  // first line of the run being gathered
  const auto close = [&](long endLine) {
    const auto line = [](long number) { return static_cast<unsigned long>(number); };
    const long start = view->SendScintilla(S::SCI_POSITIONFROMLINE, line(first));
    const long cpMax = view->SendScintilla(S::SCI_GETLINEENDPOSITION, line(endLine - 1));
    const long stop = endLine < lines ? view->SendScintilla(S::SCI_POSITIONFROMLINE, line(endLine)) : length;
    if (stop > start) runs.push_back({start, cpMax, stop});  // not just the empty line at the end
    first = -1;
  };
  for (long line = 0; line < lines; ++line) {
    const bool visible = view->SendScintilla(S::SCI_GETLINEVISIBLE, static_cast<unsigned long>(line)) != 0;
    if (visible && first < 0) first = line;
    if (!visible && first >= 0) close(line);
  }
  if (first >= 0) close(lines);
  return runs;
}

// Where a page begins: the run and the position within it.
struct PrintPoint {
  size_t run = 0;
  long pos = 0;
  bool operator==(const PrintPoint&) const = default;
};

// The height that the rest of a run takes from the top of area, which holds all of it: the least
// height in which the editor lays out the whole stretch.
int usedHeight(QsciScintilla* view, QPainter& painter, const QRect& area, long pos, const PrintRun& run) {
  int low = 1, high = area.height();
  while (low < high) {
    const int middle = low + (high - low) / 2;
    const QRect tried(area.left(), area.top(), area.width(), middle);
    if (view->SendScintilla(S::SCI_FORMATRANGE, 0UL, &painter, tried, pos, run.cpMax) >= run.stop)
      high = middle;
    else
      low = middle + 1;
  }
  return low;
}

// Lays out (and, when drawing, draws) one page's text area from the point at, run after run,
// each run beginning below the one before; answers where the next page begins.
PrintPoint layPage(QsciScintilla* view, QPainter& painter, bool drawing, const QRect& area,
                   const std::vector<PrintRun>& runs, PrintPoint at) {
  int top = area.top();
  while (at.run < runs.size() && top <= area.bottom()) {
    const PrintRun& run = runs[at.run];
    const QRect rest(area.left(), top, area.width(), area.bottom() + 1 - top);
    const long next =
        view->SendScintilla(S::SCI_FORMATRANGE, static_cast<unsigned long>(drawing), &painter, rest, at.pos, run.cpMax);
    if (next < run.stop) {
      at.pos = std::max(next, at.pos);
      return at;  // the page is full
    }
    if (at.run + 1 < runs.size()) top += usedHeight(view, painter, rest, at.pos, run);
    ++at.run;
    if (at.run < runs.size()) at.pos = runs[at.run].start;
  }
  return at;
}

}  // namespace

int EditViewPrintTask::printView(QsciScintilla* view) {
  if (!Printer || !view) return -1;
  PrintDisplay display(view, Options);
  QPainter painter;
  if (!painter.begin(this)) return -1;
  view->SendScintilla(S::SCI_SETPRINTMAGNIFICATION, magnification());
  view->SendScintilla(S::SCI_SETPRINTWRAPMODE, long(wrapMode()));
  const std::vector<PrintRun> runs = printedRuns(view, Options & poPrintHiddenText);
  const QRect page(0, 0, width(), height());
  // Lay the pages out once without drawing, so that [PagesCount] is known on the first page.
  std::vector<PrintPoint> starts;
  for (PrintPoint at{0, runs.empty() ? 0 : runs[0].start}; at.run < runs.size();) {
    QRect area = page;
    formatPage(painter, false, area, int(starts.size()) + 1);
    starts.push_back(at);
    const PrintPoint next = layPage(view, painter, false, area, runs, at);
    if (next == at) break;  // nothing fits on a page: stop rather than loop
    at = next;
  }
  if (starts.empty()) starts.emplace_back();  // an empty document prints one empty page
  pagesCount_ = int(starts.size());
  // The pages asked for, in the order asked for, as many times as the printer does not copy itself.
  const int from = fromPage() > 0 ? std::min(fromPage(), pagesCount_) : 1;
  const int to = toPage() > 0 ? std::clamp(toPage(), from, pagesCount_) : pagesCount_;
  const bool reverse = pageOrder() == QPrinter::LastPageFirst;
  const int copies = supportsMultipleCopies() ? 1 : std::max(1, copyCount());
  bool first = true;
  for (int copy = 0; copy < copies; ++copy) {
    for (int i = 0; i <= to - from; ++i) {
      const int number = reverse ? to - i : from + i;
      if (!first && !newPage()) {
        painter.end();
        return -1;
      }
      first = false;
      QRect area = page;
      formatPage(painter, true, area, number);
      layPage(view, painter, true, area, runs, starts[size_t(number - 1)]);
    }
  }
  painter.end();
  return pagesCount_;
}

PrinterComponent* RuntimeState::GetPrinter(RuntimeState*) {
  MainWindowServices* window = mainWindowServices();
  if (!window) throw Exception(kNoPrinter);
  std::unique_ptr<PrinterComponent>& printer = window->printerSlot();
  if (printer) return printer.get();
  printer = makeDefaultPrinter();

  StrStoreW text(0, size_t(0));
  {
    std::unique_ptr<RegistryKeyChain> own;
    RegistryKeyChain* registry = openOptionsKey(own);
    registry->readString(kOptionsValue, &text, 0);
    registry->closeKey();
  }
  if (!text.isEmpty()) {
    try {
      printer->fromText(QString::fromStdU16String(text.toU16String()));
    } catch (const Exception&) {
      // A damaged or foreign text: erase it and start again from the defaults.
      writePrinterOptions(true);
      printer.reset();
      printer = makeDefaultPrinter();
    }
  }
  if (!printer) throw Exception(kNoPrinter);
  return printer.get();
}

EditViewPrintTask* RuntimeState::GetPrintTask(RuntimeState* state) {
  MainWindowServices* window = mainWindowServices();
  if (!window) throw Exception(kNoPrintTask);
  std::unique_ptr<EditViewPrintTask>& task = window->printTaskSlot();
  if (task) return task.get();
  PrinterComponent* printer = GetPrinter(state);
  task = std::make_unique<EditViewPrintTask>(printer);
  if (!task) throw Exception(kNoPrintTask);
  return task.get();
}

void writePrinterOptions(bool clear) {
  MainWindowServices* window = mainWindowServices();
  if (!window || !window->printerSlot()) return;
  const QString text = clear ? QString() : window->printerSlot()->toText();
  std::unique_ptr<RegistryKeyChain> own;
  RegistryKeyChain* registry = openOptionsKey(own);
  registry->writeStringW(kOptionsValue, reinterpret_cast<const char16_t*>(text.utf16()), 0);
  registry->closeKey();
}

void savePrinterOptions() { writePrinterOptions(false); }
