// The program with its real factories and the real engine: a page validated (F6) with its message
// lines coloured on screen (white text on dark red) is printed to a PDF through File > Print and
// shown in Print Preview. On paper the lines carry no background, so every printed line must show
// ink: the PDF page is rendered to a picture (pdftoppm) and its lines of ink are counted. The
// rendered page and the preview are saved as screenshots.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QVariant>

#include <filesystem>
#include <string>

#include "app/deferredcommands.h"
#include "app/editoroptionsrecord.h"
#include "app/printeroptions.h"
#include "app/runtimestate.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/documenttabbar.h"
#include "editor/mainwindow.h"
#include "editor/tools/toolcommands.h"
#include "tests/editor/realprogram.h"
#include "tests/support/screenshot.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

// Lines of text with an empty line after each, so that their ink never touches; the unknown
// element, attribute and entity make error lines.
const char* const kLines[] = {
    "<!DOCTYPE html>",
    "<html lang=\"en\">",
    "<head><title>Printed messages</title></head>",
    "<body>",
    "<p>A paragraph with <foo>an unknown element</foo>.</p>",
    "<p>A fine line.</p>",
    "<p unknownattr=\"yes\">A proprietary attribute</p>",
    "<p>Fish &chips and peas</p>",
    "<p>Another fine line.</p>",
    "</body>",
    "</html>",
};

// The runs of pixel rows that hold dark ink (any pixel darker than mid-grey).
int inkLines(const QImage& page) {
  int runs = 0;
  bool inRun = false;
  for (int y = 0; y < page.height(); ++y) {
    bool ink = false;
    for (int x = 0; x < page.width() && !ink; ++x) ink = qGray(page.pixel(x, y)) < 128;
    if (ink && !inRun) ++runs;
    inRun = ink;
  }
  return runs;
}

QImage renderPdf(const fs::path& pdf, const fs::path& stem) {
  QProcess process;
  process.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-png"),
                                             QStringLiteral("-singlefile"), QString::fromStdString(pdf.string()),
                                             QString::fromStdString(stem.string())});
  if (!process.waitForFinished(60000)) return {};
  return QImage(QString::fromStdString(stem.string() + ".png"));
}

TEST(MainWindowPrint, MessageLinesPrintReadable) {
  if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()) GTEST_SKIP() << "no pdftoppm";
  ScopedXdgHome home;
  TempDir dir;
  const fs::path page = dir.path() / "printed.html";
  std::string text;
  for (const char* line : kLines) text += std::string(line) + "\n\n";
  writeFileBytes(page, text);
  runRealProgram({page.string()}, [&](MainWindow* window, RecordingPresenter&) {
    processDeferredCommands();
    // The printing commands wait for the end of the start-up passes.
    ASSERT_TRUE(QTest::qWaitFor([] { return appEngineState()->startupFinished.load() != 0; }, 120000));
    window->resize(1000, 700);
    Document* document = tabDocument(window->primaryTabs, 0);
    ASSERT_NE(document, nullptr);
    window->attachLineAttributes(window->primaryView, 1);
    window->updateInterface(0x80);
    ASSERT_EQ(window->validate(nullptr, nullptr, -1, 1), 0);
    int errorLine = -1;
    for (int line = 0; line < document->editDocument->linesCount() && errorLine < 0; ++line)
      if (document->findMarker(line) == 1) errorLine = line;
    ASSERT_GE(errorLine, 0);
    EditView* view = window->primaryView;
    window->activateWindow();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    view->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([view] { return view->hasFocus(); }, 60000));
    view->repaint();
    QApplication::processEvents();
    // On screen the error line's text is coloured to stand on its dark background.
    const long lineStart = view->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(errorLine));
    ASSERT_NE(view->SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT, EditDocument::kLineTextIndicator, lineStart + 1), 0);

    // File > Print to a PDF, without line numbers and footer, so that each line of text is one
    // line of ink.
    appEditorOptions()->PrintFlags = 0;
    RuntimeState::GetPrinter(appEngineState())->footer.clear();
    const fs::path pdf = dir.path() / "printed.pdf";
    ToolCommands::setPrintDialogRunner([&](QPrinter& printer, QWidget*) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(QString::fromStdString(pdf.string()));
      return true;
    });
    // The editor pop-up's Print, on the view the pop-up was opened over.
    window->GenericEditPopup->setProperty("popupControl", QVariant::fromValue<QObject*>(view));
    QObject popupPrint;
    popupPrint.setObjectName(QStringLiteral("GenericMemoPopupPrint"));
    window->toolCommands().print(&popupPrint);
    ToolCommands::setPrintDialogRunner({});
    ASSERT_TRUE(fs::exists(pdf));
    const QImage printed = renderPdf(pdf, dir.path() / "printed");
    ASSERT_FALSE(printed.isNull());
    // Every line of text shows ink (a highlight box around a message's place may add a band of
    // its own); white text on a message line would leave its band out.
    EXPECT_GE(inkLines(printed), int(std::size(kLines)));
    EXPECT_FALSE(saveScreenshotImage(printed, "printed-message-lines").empty());
    // The view's colours are put back after printing.
    EXPECT_EQ(view->SendScintilla(QsciScintillaBase::SCI_INDICGETSTYLE, EditDocument::kLineTextIndicator),
              QsciScintillaBase::INDIC_TEXTFORE);

    // Print Preview draws the same pages.
    fs::path previewShot;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
      if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        timer.stop();
        QApplication::processEvents();
        previewShot = saveScreenshot(dialog, "print-preview-message-lines");
        dialog->reject();
      }
    });
    timer.start(200);
    window->toolCommands().showPrintPreview();
    timer.stop();
    EXPECT_FALSE(previewShot.empty());
    EXPECT_FALSE(saveScreenshot(window, "validated-message-lines").empty());
  });
}

}  // namespace
}  // namespace orvane::test
