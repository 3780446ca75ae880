// The clipboard monitor: its judgement of copied texts (the declaration, watched start tags, the
// clip tags with their page address), the attribute reader the clip tag uses, and the monitor in
// the started window through the real clipboard.
#include "editor/clipboardmonitor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTabBar>

#include <algorithm>
#include <string>
#include <vector>

#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "core/markup.h"
#include "core/strstorew.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "editor/documenttabbar.h"
#include "editor/mainwindow.h"
#include "editor/clipboardwatch.h"
#include "tests/editor/startedwindow.h"

namespace orvane::test {
namespace {

constexpr const char16_t* kNotDetected = u"Detected clipboard change but checkable document not detected in clipboard text.";
constexpr const char16_t* kClipError = u"Detected clipboard change but error in \"qelclip\" or \"orvclip\" tag.";
constexpr const char16_t* kDeclarationFound = u"Found \"<!DOCTYPE html\" in clipboard text.";

std::u16string found(const char16_t* tag) { return u"Found \"" + std::u16string(tag) + u"\" start tag in clipboard text."; }

TEST(ClipboardJudgement, TheCasesOfTheMonitor) {
  EditorOptionsRecord options;  // "body,head,html"
  const auto watched = [&](const StrStoreW& tag) { return options.isClipboardWatchTag(tag); };
  struct Case {
    const char* name;
    std::u16string text;
    uint32_t flags;
    std::vector<std::u16string> status;
    bool open;
    std::u16string opened, address;
  };
  const std::u16string page = u"<p>Some prose, then <!doctype HTML> in it.</p>";
  const std::vector<Case> cases = {
      {"a paragraph", u"<p>text</p>", 0, {kNotDetected}, false, u"", u""},
      {"< and a space", u"< x>", 0, {kNotDetected}, false, u"", u""},
      {"empty", u"", 0, {kNotDetected}, false, u"", u""},
      {"not markup", u"plain words", 0, {kNotDetected}, false, u"", u""},
      {"a control character first", u"\v<html>", 0, {kNotDetected}, false, u"", u""},
      {"15 characters of declaration", u"<!DOCTYPE html>", 0, {}, false, u"", u""},
      {"18 characters with the declaration", u"<!DOCTYPE html>abc", 0, {kDeclarationFound}, true,
       u"<!DOCTYPE html>abc", u""},
      {"the declaration in prose, any case", page, 0, {kDeclarationFound}, true, page, u""},
      {"blank lines and HTML in capitals", u"\r\n\n\t <HTML>\n<body>", 0, {found(u"HTML")}, true,
       u"\r\n\n\t <HTML>\n<body>", u""},
      {"clip-only and a watched tag", u"<html><body>", kClipboardClipTagsOnly, {}, false, u"", u""},
      {"clip-only and a declaration: the first tag", u"<!DOCTYPE html><html>", kClipboardClipTagsOnly, {}, false,
       u"", u""},
      {"clip-only and a clip tag", u"<qelclip><p>x", kClipboardClipTagsOnly, {found(u"qelclip")}, true, u"<p>x", u""},
      {"a clip tag in capitals is looked up", u"<QELCLIP><p>x", 0, {kNotDetected}, false, u"", u""},
      {"a url", u"<qelclip url=\"https://example.org/a\"><p>x</p>", 0, {found(u"qelclip")}, true, u"<p>x</p>",
       u"https://example.org/a"},
      {"two urls, the last wins", u"<orvclip url='http://a.example/' url=\"HTTPS://b.example/\">x", 0,
       {found(u"orvclip")}, true, u"x", u"HTTPS://b.example/"},
      {"an ftp url is ignored", u"<qelclip url=\"ftp://a.example/\" other=\"x\">y", 0, {found(u"qelclip")}, true,
       u"y", u""},
      {"an unquoted value", u"<qelclip url=https://a.example/>y", 0, {found(u"qelclip"), kClipError}, false, u"", u""},
      {"the text ends in the tag", u"<qelclip url=\"https://a.example/\"", 0, {found(u"qelclip"), kClipError}, false,
       u"", u""},
      {"an unclosed quote", u"<qelclip url=\"https://a>", 0, {found(u"qelclip"), kClipError}, false, u"", u""},
      {"a clip tag and nothing", u"<qelclip>", 0, {found(u"qelclip")}, true, u"", u""},
      {"a clip tag and the source marker", u"<qelclip>%html_source%", 0, {found(u"qelclip")}, false, u"", u""},
      {"a closing tag stays", u"<qelclip><b>x</b></qelclip>", 0, {found(u"qelclip")}, true, u"<b>x</b></qelclip>",
       u""},
      {"white space before a clip tag", u"  \n<qelclip>rest", 0, {found(u"qelclip")}, true, u"rest", u""},
      {"white space before a clip tag and a declaration", u" <qelclip><!DOCTYPE html>", 0, {kDeclarationFound}, true,
       u" <qelclip><!DOCTYPE html>", u""},
      {"a clip tag first skips the declaration rule", u"<qelclip><!DOCTYPE html>", 0, {found(u"qelclip")}, true,
       u"<!DOCTYPE html>", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ClipboardJudgement j = judgeClipboardText(c.text, c.flags, watched);
    EXPECT_EQ(j.statusTexts, c.status);
    EXPECT_EQ(j.open, c.open);
    if (!c.open) continue;
    EXPECT_EQ(j.text, c.opened);
    EXPECT_EQ(j.address, c.address);
  }
}

TEST(ClipboardJudgement, TheAttributeReader) {
  struct Case {
    const char16_t* text;
    bool read;
    const char16_t *name, *value;
    int state;
    int advance;  // units the cursor moved
  } cases[] = {
      {u"  >rest", false, u"", u"", 1, 3},            // the tag's end reached
      {u"", false, u"", u"", 0, 0},                   // the end of the text
      {u" name = 'v a' x", true, u"name", u"v a", 0, 13},
      {u"name=\"v\">", true, u"name", u"v", 0, 8},
      {u"flag >", true, u"flag", u"", 0, 5},          // a name without a value
      {u"name=v>", false, u"name", u"", 0, 5},       // not in quotes
      {u"name=\"v>", false, u"name", u"", 0, 8},     // the quote not closed
      {u"name", false, u"", u"", 0, 4},              // the text ends in the name
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    const char16_t* cursor = c.text;
    StrStoreW name, value;
    int state = -1;
    EXPECT_EQ(parseTagAttribute(&cursor, &name, &value, &state), c.read);
    if (c.read) {
      EXPECT_EQ(name.view(), std::u16string_view(c.name));
      EXPECT_EQ(value.view(), std::u16string_view(c.value));
    }
    EXPECT_EQ(state, c.state);
    EXPECT_EQ(cursor - c.text, c.advance);
  }
}

// The monitor in the window: validation asked for is recorded.
class ClipWindow : public MainWindow {
 public:
  std::vector<std::u16string> statusTexts;
  int validations = 0;
  int setStatusBarText(const char16_t* text, int flags) override {
    if (text) statusTexts.emplace_back(text);
    return MainWindow::setStatusBarText(text, flags);
  }
  int runValidateDocument(Document*, int, int, ValidationDone) override {
    ++validations;
    return 0;
  }
};

class ClipboardMonitorTest : public StartedWindowSuite<ClipWindow> {
 protected:
  void SetUp() override {
    window->CloseALLFiles(0x2 | 0x8);
    ClipboardWatch::setApplicationActiveForTesting([this] { return active; });
    appEditorOptions()->Flags40 |= kClipboardWatch;
    appEditorOptions()->Flags40 &= ~(kClipboardValidate | kClipboardForeground | kClipboardClipTagsOnly);
    window->updateInterface(0x10000000);
    window->statusTexts.clear();
    window->validations = 0;
  }
  void TearDown() override {
    appEditorOptions()->Flags40 &= ~kClipboardWatch;
    window->updateInterface(0x10000000);
    ClipboardWatch::setApplicationActiveForTesting({});
  }
  void copy(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    QApplication::processEvents();
  }
  int tabs() const { return window->primaryTabs->count(); }
  bool active = false;
  ScriptedPresenter boxes{mb::kIdOk};
};

TEST_F(ClipboardMonitorTest, ACopiedPageOpensAsATab) {
  const int before = tabs();
  copy(QStringLiteral("<html><body><p>copied</p></body></html>"));
  ASSERT_EQ(tabs(), before + 1);
  Document* opened = window->currentDocument();
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->editDocument->text(), u"<html><body><p>copied</p></body></html>");
  EXPECT_NE(std::find(window->statusTexts.begin(), window->statusTexts.end(), found(u"html")), window->statusTexts.end());
  EXPECT_EQ(window->validations, 0);
  // Validation asked for; the window raised.
  appEditorOptions()->Flags40 |= kClipboardValidate | kClipboardForeground;
  copy(QStringLiteral("<qelclip url=\"https://example.org/page.html\"><body>x</body>"));
  ASSERT_EQ(tabs(), before + 2);
  EXPECT_EQ(window->validations, 1);
  EXPECT_EQ(window->currentDocument()->editDocument->text(), u"<body>x</body>");
  // The started window has no colour schemes loaded: an HTML document's scheme box is its only one.
  for (const auto& box : boxes.boxes)
    if (box.instruction != u"Error with scheme.")
      ADD_FAILURE() << QString::fromStdU16String(box.instruction + u" / " + box.content).toStdString();
}

TEST_F(ClipboardMonitorTest, NothingWhileWatchingIsOffOrTheProgramIsInFront) {
  const int before = tabs();
  active = true;
  copy(QStringLiteral("<html>one</html>"));
  appEditorOptions()->Flags40 &= ~kClipboardWatch;
  window->updateInterface(0x10000000);
  active = false;
  copy(QStringLiteral("<html>two</html>"));
  EXPECT_EQ(tabs(), before);
  for (const std::u16string& text : window->statusTexts) {
    EXPECT_NE(text.rfind(u"Found", 0), 0u);
    EXPECT_NE(text.rfind(u"Detected", 0), 0u);
  }
}

}  // namespace
}  // namespace orvane::test
