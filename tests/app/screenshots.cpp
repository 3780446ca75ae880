// Screenshots of the message boxes: an error box; one with footer, expanded text and verification
// box; one with command links and a marquee bar. Also the splash screen.
#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>

#include <QPushButton>

#include "app/editorapplication.h"
#include "app/enginebinding.h"
#include "app/exitsequence.h"
#include "app/fileassociations.h"
#include "app/splashwindow.h"
#include "app/taskdialog.h"
#include "app/tips.h"
#include "core/registrykeychain.h"
#include "platform/schemes/schemedocument.h"
#include "tests/app/appfakes.h"
#include "tests/app/exitfakes.h"
#include "tests/support/screenshot.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

TEST(MessageBoxScreenshots, ErrorBox) {
  qtApp();
  MessageBoxModel m = buildMessageBoxModel(u"The file \"/home/user/site/index.html\" could not be saved: disk full.",
                                           u"Orvane: Save Failed", 0x10010, u"Failed!", nullptr);
  TaskDialog dialog(m, nullptr, nullptr);
  EXPECT_FALSE(saveScreenshot(&dialog, "messagebox-error").empty());
}

TEST(MessageBoxScreenshots, FooterExpandedTextAndVerification) {
  qtApp();
  MessageBoxRequest request;
  request.flags = 0x0201;
  request.setFooterWarning(u"Changes will be lost if not saved.", 0);
  request.setExpandedText(u"The document was changed 3 minutes ago.\\nIts file is /home/user/site/about.html.", 0);
  request.verificationText = new StrStoreW(u"Do not ask again");
  MessageBoxModel m = buildMessageBoxModel(u"Save the changes to \"about.html\"?", u"Orvane: Save Changes", 0x10020,
                                           nullptr, &request);
  TaskDialog dialog(m, nullptr, &request);
  dialog.show();
  dialog.findChild<QPushButton*>(QStringLiteral("expandToggle"))->click();
  EXPECT_FALSE(saveScreenshot(&dialog, "messagebox-footer-expanded-verification").empty());
}

TEST(MessageBoxScreenshots, CommandLinksAndMarquee) {
  qtApp();
  MessageBoxRequest request;
  request.flags = 0x0004 | 0x0002 | 0x0010 | 0x0008;
  request.addButton(u"Validate the current document\nChecks the document in the active tab.");
  request.addButton(u"Validate all open documents");
  MessageBoxModel m = buildMessageBoxModel(u"What would you like to do?", u"Orvane: Batch Wizard", 0x40,
                                           u"Choose a task.", &request);
  TaskDialog dialog(m, nullptr, &request);
  EXPECT_FALSE(saveScreenshot(&dialog, "messagebox-commandlinks-marquee").empty());
}

// A sample document in the editor control with its scheme in the default colours.
void schemeScreenshot(const char16_t* syntaxName, const char* syntaxFile, const char* sample, const std::string& shot) {
  qtApp();
  const std::string folder = (sourceDir() / "app" / "ParserSchemes").string();
  auto u16 = [](const std::string& s) { return std::u16string(s.begin(), s.end()); };
  SchemeDocument document;
  SchemeItem* syntax = document.SyntaxSchemes.Add();
  syntax->Name = syntaxName;
  syntax->loadFromFile(u16(folder + "/syntax/" + syntaxFile));
  SchemeItem* colors = document.ColorSchemes.Add();
  colors->Name = u"default";
  colors->loadFromFile(u16(folder + "/color/default.xml"));
  QsciScintilla editor;
  editor.setLexer(createSchemeLexer(document, syntaxName, u"default", &editor));
  editor.setCaretLineVisible(true);
  editor.setCaretLineBackgroundColor(colors->caretLine);
  editor.setSelectionBackgroundColor(colors->selection);
  editor.setMarginWidth(0, QStringLiteral("0000"));
  editor.setMarginLineNumbers(0, true);
  editor.setText(QString::fromUtf8(sample));
  editor.resize(640, 320);
  EXPECT_FALSE(saveScreenshot(&editor, shot).empty());
}

TEST(SchemeScreenshots, HtmlInTheDefaultColours) {
  schemeScreenshot(u"HTML", "HTML.xml",
                   "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n  <title>Orvane sample</title>\n"
                   "  <!-- a comment -->\n  <style>p { color: #333; }</style>\n</head>\n<body>\n"
                   "  <p class=\"intro\">Fish &amp; chips</p>\n  <script>var n = 42; alert(\"hi\");</script>\n"
                   "</body>\n</html>\n",
                   "scheme-html");
}

TEST(SchemeScreenshots, CssInTheDefaultColours) {
  schemeScreenshot(u"CSS", "CSS.xml",
                   "/* layout */\nbody {\n  margin: 0;\n  font-family: \"DejaVu Sans\", sans-serif;\n}\n"
                   "#main > .intro:hover {\n  color: #800000 !important;\n  padding: 4px 8px;\n}\n"
                   "@media print {\n  nav { display: none; }\n}\n",
                   "scheme-css");
}

// The exit's question while the engine's link checker does not stop, as the wait shows it.
TEST(ExitScreenshots, ForceShutdownQuestion) {
  qtApp();
  EngineEntryPoints saved = QEL;
  QEL.QELGetInteger3EZ = [](int32_t) -> int32_t { return 1; };  // the checker stays active
  QEL.QELSetFlag2 = [](int32_t, uint32_t, int32_t) -> int32_t { return 0; };
  std::vector<std::string> log;
  FakeExitHost host(&log);
  ExitFakeClock clock;
  QueuePresenter presenter;
  presenter.answers = {mb::kIdYes};
  std::filesystem::path shot;
  presenter.onPresent = [&](const char16_t* content, const char16_t* caption, unsigned type,
                            const char16_t* instruction, MessageBoxRequest* request) {
    MessageBoxModel m = buildMessageBoxModel(content, caption, type, instruction, request);
    TaskDialog dialog(m, nullptr, request);
    shot = saveScreenshot(&dialog, "exit-force-shutdown-question");
  };
  waitForLinkChecker(host, clock);
  QEL = saved;
  ASSERT_EQ(presenter.boxes.size(), 1u);
  EXPECT_FALSE(shot.empty());
}

TEST(SplashScreenshots, SplashScreen) {
  qtApp();
  SplashWindow form;
  form.LoadingLabel->setText(QStringLiteral("Loading Orvane Professional 2018 (v18.0400)..."));
  form.Copyright->setText(QStringLiteral("Copyright \u00A9 Kestrune. All rights reserved."));
  form.StatusLabel->setText(QStringLiteral("Reading registry..."));
  EXPECT_FALSE(saveScreenshot(&form, "splash-screen").empty());
}

// The tip window as the tip of the day, and as a Did-you-know tip.
TEST(TipScreenshots, StartupTipAndDidYouKnowTip) {
  qtApp();
  TipWindow startup(nullptr);
  startup.tipList = startupTips();
  startup.currentIndex = 3;
  startup.prepareDisplay();
  EXPECT_FALSE(saveScreenshot(&startup, "tip-startup").empty());

  TipWindow single(nullptr);
  single.setTipText(u"Did you know? You could have used F4.\n\nUse F4 to repeat the last text insertion, text "
                    u"selection, or text sort command.");
  single.prepareDisplay();
  EXPECT_FALSE(saveScreenshot(&single, "tip-did-you-know").empty());
}

// The association question and the summary after one failing group, drawn as the program shows them.
class ScreenshotDesktop : public DesktopAssociations {
 public:
  std::string package, entry;
  ScreenshotDesktop() { setDesktopAssociations(this); }
  ~ScreenshotDesktop() override { setDesktopAssociations(nullptr); }
  std::u16string typeOfExtension(const std::u16string& extension) override { return u"text/x-" + extension.substr(1); }
  std::string readPackage() override { return package; }
  std::string readEntry() override { return entry; }
  bool writePackage(const std::string& text) override {
    package = text;
    return true;
  }
  bool writeEntry(const std::string& text) override {
    if (text.find("text/x-css;") != std::string::npos) return false;  // the css group fails
    entry = text;
    return true;
  }
};

class ScreenshotPresenter : public MessageBoxPresenter {
 public:
  std::vector<std::string> names;
  ScreenshotPresenter() { setMessageBoxPresenter(this); }
  ~ScreenshotPresenter() override { setMessageBoxPresenter(nullptr); }
  int present(QWidget* owner, const char16_t* content, const char16_t* caption, unsigned type,
              const char16_t* instruction, MessageBoxRequest* request) override {
    const size_t index = shown++;
    if (index < names.size() && !names[index].empty()) {
      TaskDialog dialog(buildMessageBoxModel(content, caption, type, instruction, request), owner, request);
      EXPECT_FALSE(saveScreenshot(&dialog, names[index]).empty());
    }
    return mb::kIdYes;
  }
  size_t shown = 0;
};

TEST(AssociationScreenshots, QuestionAndSummaryWithOneError) {
  qtApp();
  ScopedXdgHome xdg;
  EditorApplication app(&editorApplication);
  {
    RegistryKeyChain registry(false);
    ASSERT_TRUE(registry.openKey(u"Software\\Kestrune\\Tarnwick v4", true));
    registry.writeStringW(u"InstallDirV180", u"/opt/orvane", 0);
    registry.writeStringW(u"ZarerizuzEXE", u"orvane", 0);
    registry.writeStringW(u"EditorEXE", u"orvane", 0);
  }
  ScreenshotDesktop desktop;
  ScreenshotPresenter presenter;
  presenter.names = {"associations-question", "", "associations-summary-one-error"};
  addEditFileAssociations(0, true, true);
  EXPECT_EQ(presenter.shown, 3u);
}

}  // namespace
}  // namespace orvane::test
