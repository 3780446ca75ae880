// Printing set-up: the main window's printer (page set-up, header and footer templates, the printer
// chosen in the print dialog) and its print task, which prints an editor control through it, both
// made on first use; and the printer's settings kept between runs as the string value
// "PrinterOptionsV1101" under "Editor\Options".
//
// The printer's text form is a JSON object of ours naming each property: "units" (0 points,
// 1 inches, 2 millimetres, 3 automatic, which measures in millimetres), "marginLeft",
// "marginRight", "marginTop", "marginBottom" (in the units), "header" and "footer" (arrays of
// template lines), "pageSize" (a page size key such as "A4" or "Letter"), "orientation"
// ("portrait" or "landscape") and "printerName". A text that is not such an object, names another
// property or gives a property the wrong type cannot be read back; it is then erased and the
// printer starts from its defaults, without a message.
//
// Template lines take the fields [Page] (page number), [PagesCount] (number of pages; the task
// lays the pages out once without drawing to count them) and [Title] (the document's title).
#pragma once

#include <Qsci/qsciprinter.h>

#include <QPrinter>
#include <QStringList>

#include <memory>

class QWidget;
class QsciScintilla;
class RuntimeState;

class PrinterComponent {
 public:
  enum Units { kPoints = 0, kInches = 1, kMillimetres = 2, kAutomatic = 3 };

  // The component's own defaults: millimetres, margins 10, no templates, the default printer.
  PrinterComponent();

  int units;
  double marginLeft, marginRight, marginTop, marginBottom;
  QStringList header, footer;

  // The printer the dialogs set up and the print task prints to (page size, orientation, name).
  QPrinter& printer() { return printer_; }

  // The text form of every property.
  QString toText() const;
  // Replaces the properties the text names; raises an Exception when the text cannot be read (not
  // JSON, an unknown property, a wrong type). Nothing is changed then.
  void fromText(const QString& text);

  // The print-setup and page-setup dialogs; true when the user accepted (the settings then hold
  // what was chosen).
  bool printSetupDialog(QWidget* owner);
  bool pageSetupDialog(QWidget* owner);

  // Puts units and margins into the printer's page layout.
  void applyPageLayout(QPrinter& target) const;

 private:
  void readPageLayout();
  QPrinter printer_;
};

// Prints an editor control through the printer, drawing the header and footer templates.
class EditViewPrintTask : public QsciPrinter {
 public:
  explicit EditViewPrintTask(PrinterComponent* printer);

  // The print options: the line numbers, the text of folded (hidden) lines, and the white space
  // and line ends made visible.
  enum Option : unsigned { poPrintLineNumbers = 0x1, poPrintHiddenText = 0x2, poPrintSpecialChars = 0x4 };

  PrinterComponent* Printer;
  QString Title;        // the [Title] field
  unsigned Options = 0;  // Option bits

  // Prints the whole document with the printer's settings; the number of pages printed, or -1
  // when printing failed (no printer, or the output could not be started).
  int print(QsciScintilla* view);
  // The two halves of print: takes the printer's settings (printer, output, page, copies), and
  // prints on this task as it is set up (a preview sets it up itself). Without poPrintHiddenText
  // the lines hidden in the view (folded) are left out, the lines around them printed one run
  // below the other under their own line numbers.
  void applyPrinterSettings();
  int printView(QsciScintilla* view);
  // Pages counted for the last print (the [PagesCount] field).
  int pagesCount() const { return pagesCount_; }

  // A template line with its fields filled in.
  QString fillTemplate(const QString& line, int page) const;

 protected:
  void formatPage(QPainter& painter, bool drawing, QRect& area, int pagenr) override;

 private:
  int pagesCount_ = 0;
};

// The footer a new printer gets.
inline constexpr char16_t kDefaultPrinterFooter[] = u"Page [Page] of [PagesCount] - [Title]";

// Writes the stored form: the printer's text, or the empty text when clear. Without a printer
// (nothing was printed or set up in this run) nothing is written.
void writePrinterOptions(bool clear);
// Stores the printer's settings; the exit sequence calls it once.
void savePrinterOptions();
