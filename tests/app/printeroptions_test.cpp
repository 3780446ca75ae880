// The main window's printer and print task: defaults, the stored settings and what happens to a
// damaged text, and printing an editor control to a PDF file with the footer template.
#include "app/printeroptions.h"

#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>

#include <QRegularExpression>

#include "app/editorapplication.h"
#include "app/runtimestate.h"
#include "core/registrykeychain.h"
#include "tests/app/appfakes.h"
#include "tests/support/registrytestsupport.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

constexpr char16_t kKey[] = u"Software\\Kestrune\\Tarnwick v4\\Editor\\Options";

class PrinterOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    qtApp();
    app = std::make_unique<EditorApplication>(&editorApplication);
  }
  void TearDown() override { app.reset(); }

  // The stored text, or "<absent>".
  std::u16string stored() {
    RegistryKeyChain registry(false);
    if (!registry.openKey(kKey, true) || !registry.valueExists(u"PrinterOptionsV1101")) return u"<absent>";
    StrStoreW text(0, size_t(0));
    registry.readString(u"PrinterOptionsV1101", &text, 0);
    return text.toU16String();
  }
  void store(const char16_t* text) {
    RegistryKeyChain registry(false);
    ASSERT_TRUE(registry.openKey(kKey, true));
    registry.writeStringW(u"PrinterOptionsV1101", text, 0);
  }

  ScopedXdgHome xdg;
  ScopedConfigDirs configDirs;
  std::unique_ptr<EditorApplication> app;
};

TEST_F(PrinterOptions, ANewPrinterHasTheDefaults) {
  FakeMainWindow window;
  PrinterComponent* printer = RuntimeState::GetPrinter(app->engineState);
  ASSERT_NE(printer, nullptr);
  EXPECT_EQ(printer->units, PrinterComponent::kInches);
  for (double m : {printer->marginLeft, printer->marginRight, printer->marginTop, printer->marginBottom})
    EXPECT_DOUBLE_EQ(m, 0.5);
  EXPECT_EQ(printer->footer, QStringList{QStringLiteral("Page [Page] of [PagesCount] - [Title]")});
  EXPECT_TRUE(printer->header.isEmpty());
  EXPECT_EQ(RuntimeState::GetPrinter(app->engineState), printer);

  EditViewPrintTask* task = RuntimeState::GetPrintTask(app->engineState);
  EXPECT_EQ(RuntimeState::GetPrintTask(app->engineState), task);
  EXPECT_EQ(task->Printer, printer);
}

TEST_F(PrinterOptions, ChangedSettingsAreSavedAtExitAndReadByTheNextRun) {
  {
    FakeMainWindow window;
    savePrinterOptions();  // a run that never printed writes nothing
    EXPECT_EQ(stored(), u"<absent>");
    PrinterComponent* printer = RuntimeState::GetPrinter(app->engineState);
    printer->marginLeft = 1.25;
    printer->marginTop = 0.75;
    printer->header << QStringLiteral("[Title]");
    printer->printer().setPageSize(QPageSize(QPageSize::A5));
    printer->printer().setPageOrientation(QPageLayout::Landscape);
    savePrinterOptions();
  }
  EXPECT_NE(stored().find(u"\"marginLeft\": 1.25"), std::u16string::npos);
  FakeMainWindow nextRun;
  PrinterComponent* printer = RuntimeState::GetPrinter(app->engineState);
  EXPECT_DOUBLE_EQ(printer->marginLeft, 1.25);
  EXPECT_DOUBLE_EQ(printer->marginTop, 0.75);
  EXPECT_DOUBLE_EQ(printer->marginRight, 0.5);
  EXPECT_EQ(printer->header, QStringList{QStringLiteral("[Title]")});
  EXPECT_EQ(printer->printer().pageLayout().pageSize().id(), QPageSize::A5);
  EXPECT_EQ(printer->printer().pageLayout().orientation(), QPageLayout::Landscape);
}

TEST_F(PrinterOptions, AnUnreadableStoredTextIsErased) {
  const char16_t* damaged[] = {
      u"object PrinterComponent1: TLMDPrinter end",               // not ours at all
      u"{\"units\": 1, \"colour\": true}",                         // a property the printer does not have
      u"{\"marginLeft\": \"wide\"}",                               // a wrong type
      u"{\"units\": 7}",                                           // out of range
      u"{\"footer\": [\"Page [Page]\", 3]}",                       // a line that is no text
      u"{\"pageSize\": \"NoSuchPaper\"}",
  };
  for (const char16_t* text : damaged) {
    store(text);
    FakeMainWindow window;
    PrinterComponent* printer = RuntimeState::GetPrinter(app->engineState);
    EXPECT_EQ(printer->units, PrinterComponent::kInches);
    EXPECT_DOUBLE_EQ(printer->marginLeft, 0.5);
    EXPECT_EQ(stored(), u"") << std::string(QString::fromUtf16(text).toUtf8());
    EXPECT_EQ(RuntimeState::GetPrinter(app->engineState), printer);
  }
}

TEST_F(PrinterOptions, WithoutAMainWindowThereIsNoPrinter) {
  EXPECT_THROW(RuntimeState::GetPrinter(app->engineState), Exception);
  try {
    RuntimeState::GetPrintTask(app->engineState);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.message(), u"volatileclass::GetPrintTask(): print error - can't get/create print task object");
  }
  writePrinterOptions(true);
  EXPECT_EQ(stored(), u"<absent>");
}

// A print task that notes the footer lines it draws.
class RecordingTask : public EditViewPrintTask {
 public:
  using EditViewPrintTask::EditViewPrintTask;
  QStringList drawnFooters;

 protected:
  void formatPage(QPainter& painter, bool drawing, QRect& area, int page) override {
    if (drawing)
      for (const QString& line : Printer->footer) drawnFooters << fillTemplate(line, page);
    EditViewPrintTask::formatPage(painter, drawing, area, page);
  }
};

TEST_F(PrinterOptions, AThreeHundredLineDocumentPrintsToPdfWithItsFooters) {
  FakeMainWindow window;
  PrinterComponent* printer = RuntimeState::GetPrinter(app->engineState);
  TempDir dir;
  const std::string pdf = (dir / "out.pdf").string();
  printer->printer().setOutputFormat(QPrinter::PdfFormat);
  printer->printer().setOutputFileName(QString::fromStdString(pdf));
  printer->printer().setPageSize(QPageSize(QPageSize::A4));
  printer->marginTop = printer->marginBottom = 0.5;

  QsciScintilla view;
  QString text;
  for (int i = 1; i <= 300; ++i) text += QStringLiteral("<p>Line %1 of the fixture</p>\n").arg(i);
  view.setText(text);
  view.setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 6));  // three pages on A4

  RecordingTask task(printer);
  task.Title = QStringLiteral("index.html");
  const int pages = task.print(&view);
  ASSERT_GT(pages, 1);
  EXPECT_EQ(task.pagesCount(), pages);
  ASSERT_EQ(task.drawnFooters.size(), pages);
  EXPECT_EQ(task.drawnFooters[1], QStringLiteral("Page 2 of %1 - index.html").arg(pages));

  // The PDF file holds as many pages as were counted.
  const std::string bytes = readFileBytes(pdf);
  const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
  EXPECT_EQ(QString::fromLatin1(bytes.data(), int(bytes.size())).count(page), pages);
}

}  // namespace
}  // namespace orvane::test
