// The list editor: lists shown one entry a line and joined again (plain and name=value, with the
// escapes and the encoding), the encoding compared with Python's over generated lines, long
// entries, the Clear and Help boxes, and the two hand-offs editList and editControlList.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextBlock>

#include <string>
#include <vector>

#include "batch/ui/listeditordialog.h"
#include "tests/app/appfakes.h"
#include "tests/editor/scriptedboxes.h"
#include "tests/support/modaldialogs.h"

namespace orvane::test {
namespace {

QStringList memoLines(const ListEditorDialog& form) {
  QStringList lines;
  for (QTextBlock b = form.listEdit->document()->begin(); b.isValid(); b = b.next()) lines << b.text();
  if (lines == QStringList{QString()}) lines.clear();
  return lines;
}

std::u16string joined(ListEditorDialog& form) {
  StrStoreW out{0, size_t(0)};
  form.getListText(out);
  return out.toU16String();
}

class ListEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app = makeSettingsApplication();
    form = std::make_unique<ListEditorDialog>(nullptr);
  }
  std::unique_ptr<EditorApplication> app;
  std::unique_ptr<ListEditorDialog> form;
};

TEST_F(ListEditorTest, ListsShownOneEntryALineAndJoinedAgain) {
  struct Case {
    const char* what;
    uint32_t mode;
    char16_t separator;
    std::u16string list;     // the text the caller hands in
    QStringList shown;       // the memo's lines on showing
    QStringList typed;       // the memo's lines at OK (empty: as shown)
    std::u16string result;   // getListText
  };
  const std::vector<Case> cases = {
      {"runs of separators, ends, untrimmed pieces", 0, u';', u" a ;;b;", {" a ", "b"}, {}, u"a;b"},
      {"duplicates stay, blank lines go", 0, u';', u"x;y;x", {"x", "y", "x"}, {"x", "  ", "", "y", "x"}, u"x;y;x"},
      {"MIME types with a comma", 0, u',', u"text/html, text/xml", {"text/html", " text/xml"}, {}, u"text/html,text/xml"},
      {"nothing", 0, u';', u"", {}, {}, u""},
      {"a POST body decoded", 1, u'&', u"q=a+b%26c&x", {"q=a b&c", "x"}, {}, u"q=a%20b%26c&x"},
      {"lower-case escapes and reserved characters come back encoded", 1, u'&', u"p=%2f/?", {"p=//?"}, {},
       u"p=%2F%2F%3F"},
      {"control characters as escapes", 1, u'&', u"k=%0A%09%5C%22", {"k=\\n\\t\\\\\""}, {}, u"k=%0A%09%5C%22"},
      {"cut at the first '='", 1, u'&', u"", {}, {"a=b=c", "=v", "k=", "k = v"}, u"a=b%3Dc&=v&k=&k%20=%20v"},
      {"unknown escapes and a trailing backslash keep the backslash", 1, u'&', u"", {}, {"\\x", "k=v\\"},
       u"%5Cx&k=v%5C"},
      {"UTF-8", 1, u'&', u"", {}, {u8"name=é"}, u"name=%C3%A9"},
      {"a line feed typed as an escape", 1, u'&', u"", {}, {"k=\\n"}, u"k=%0A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    form->resetOptions();
    form->setMode(c.mode);
    form->separator = c.separator;
    form->listText.setString(c.list.c_str());
    form->onShown();
    EXPECT_EQ(memoLines(*form), c.shown);
    if (!c.typed.isEmpty()) form->listEdit->setPlainText(c.typed.join('\n'));
    EXPECT_EQ(joined(*form), c.result);
  }
}

TEST_F(ListEditorTest, CaptionsByModeAndCaller) {
  form->setMode(ListEditorDialog::kNameValueList);
  form->onShown();
  EXPECT_EQ(form->windowTitle(), "Enter one name=value per line; do not URL encode");
  EXPECT_EQ(form->separator, u'&');
  form->resetOptions();
  form->onShown();
  EXPECT_EQ(form->windowTitle(), "Enter one string per line");
  EXPECT_EQ(form->separator, u';');
  form->captionText.setString(u"Enter full path of scripts, one per line");
  form->onShown();
  EXPECT_EQ(form->windowTitle(), "Enter full path of scripts, one per line");
}

// Each generated line, encoded whole, against urllib.parse.quote(line, safe='-._~').
TEST_F(ListEditorTest, EncodingAgreesWithPython) {
  const QString alphabet = QString::fromUtf8(u8"abcXYZ019-._~ !\"#$%&'()*+,/:;<>?@[]^`{|}éü中ß€") +
                           QString::fromUtf16(u"\U0001F600");
  QRandomGenerator random(20260113);
  QStringList lines;
  for (int i = 0; i < 300; ++i) {
    QString line = QStringLiteral("a");
    const int length = random.bounded(1, 24);
    while (line.size() < length) {
      const int at = random.bounded(alphabet.size() - 1);
      line += alphabet.at(at);
      if (alphabet.at(at).isHighSurrogate()) line += alphabet.at(at + 1);  // never half a pair
    }
    if (random.bounded(4) == 0) line += QString::fromUtf16(u"\U0001F600");
    lines << line + QStringLiteral("z");
  }
  // Python's quote knows nothing of name=value pairs or escapes: the lines hold no '=' and no
  // backslash, so each is encoded whole.
  for (QString& line : lines) line.remove('=').remove('\\');
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString input = dir.filePath(QStringLiteral("lines.txt"));
  QFile file(input);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(lines.join('\n').toUtf8());
  file.close();
  QProcess python;
  python.start(QStringLiteral("python3"),
               {QStringLiteral("-c"),
                QStringLiteral("import sys, urllib.parse\n"
                               "lines = open(sys.argv[1], encoding='utf-8').read().split('\\n')\n"
                               "sys.stdout.write('&'.join(urllib.parse.quote(l, safe='-._~') for l in lines))\n"),
                input});
  ASSERT_TRUE(python.waitForFinished(30000));
  const QString expected = QString::fromUtf8(python.readAllStandardOutput());
  ASSERT_FALSE(expected.isEmpty());

  form->setMode(ListEditorDialog::kNameValueList);
  form->onShown();
  form->listEdit->setPlainText(lines.join('\n'));
  EXPECT_EQ(QString::fromStdU16String(joined(*form)), expected);
}

TEST_F(ListEditorTest, AWideEntryStaysOneEntry) {
  const std::u16string wide(5000, u'w');
  form->listText.setString((wide + u";short").c_str());
  form->resize(300, 200);
  form->show();
  EXPECT_EQ(memoLines(*form).size(), 2);
  EXPECT_EQ(joined(*form), wide + u";short");
  form->hide();
}

TEST_F(ListEditorTest, ClearAsksFirst) {
  ScriptedPresenter boxes;
  form->listText.setString(u"a;b");
  form->onShown();
  boxes.reset({mb::kIdNo});
  form->ClearButtonClick();
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, u"Orvane: Clear?");
  EXPECT_EQ(boxes.boxes[0].instruction, u"Are you sure you want to delete all the lines?");
  EXPECT_EQ(boxes.boxes[0].content, u"");
  EXPECT_EQ(boxes.boxes[0].type, 0x10024u);
  EXPECT_EQ(memoLines(*form), QStringList({"a", "b"}));
  boxes.reset({mb::kIdYes});
  form->ClearButtonClick();
  EXPECT_TRUE(memoLines(*form).isEmpty());
  EXPECT_EQ(joined(*form), u"");
}

TEST_F(ListEditorTest, HelpForEachMode) {
  ScriptedPresenter boxes;
  form->separator = u',';
  form->HelpBtnClick();
  form->setMode(ListEditorDialog::kNameValueList);
  form->HelpBtnClick();
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[0].caption, u"Editor Help");
  EXPECT_EQ(boxes.boxes[0].type, 0x10040u);
  EXPECT_EQ(boxes.boxes[0].instruction, u"Enter one value per line.");
  EXPECT_EQ(boxes.boxes[0].content,
            u"The lines will be combined and separated with a ',' character when you press the OK button to exit "
            u"the editor.");
  EXPECT_EQ(boxes.boxes[1].instruction, u"Enter one name=value per line.");
  EXPECT_EQ(boxes.boxes[1].content,
            u"Do not use URL encoding here; it will be encoded automatically when you press the OK button to exit the "
            u"editor.\n\nYou can use these escape sequences:\n\n\\\\ - backslash character\n\\b - backspace\n"
            u"\\f - form feed\n\\\\n - newline\n\\r - carriage return\n\\t - tab");
  // As the box shows it: one backslash before "n - newline".
  EXPECT_NE(displayText(boxes.boxes[1].content).find(u"\n\\n - newline"), std::u16string::npos);
}

// editList over the dialog shown modally: "(none)" both ways, a changed body, Cancel.
TEST_F(ListEditorTest, EditListHandsThePostBodyBack) {
  ListEditorDialog* dialog = nullptr;
  QWidget owner;
  struct Case {
    const char* what;
    std::u16string text;
    QStringList shown;
    QString typed;  // null: OK without edits
    bool ok;
    bool changed;
    std::u16string after;
  };
  const std::vector<Case> cases = {
      {"(none) with no lines stays", u"(none)", {}, QString(), true, false, u"(none)"},
      {"an empty body with no lines becomes (none)", u"", {}, QString(), true, true, u"(none)"},
      {"two pairs split at '&'", u"a=1&b=2", {"a=1", "b=2"}, QStringLiteral("a=1\nb=x y"), true, true, u"a=1&b=x%20y"},
      {"emptied", u"a=1", {"a=1"}, QStringLiteral(""), true, true, u"(none)"},
      {"Cancel keeps the text", u"a=1", {"a=1"}, QStringLiteral("z=9"), false, false, u"a=1"},
      {"(None) is a body of its own", u"(None)", {"(None)"}, QString(), true, true, u"%28None%29"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StrStoreW text(c.text);
    QStringList shown;
    whenDialogOpens(QStringLiteral("QZListEditorForm"), [&](QDialog* d) {
      auto* editor = static_cast<ListEditorDialog*>(d);
      shown = memoLines(*editor);
      if (!c.typed.isNull()) editor->listEdit->setPlainText(c.typed);
      (c.ok ? editor->OKBtn : editor->CancelBtn)->click();
    });
    EXPECT_EQ(editList(&owner, dialog, text), c.changed);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(text.toU16String(), c.after);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parent(), &owner);
    EXPECT_EQ(dialog->listMode, ListEditorDialog::kNameValueList);
  }
}

TEST_F(ListEditorTest, EditControlListWritesAChangedListBack) {
  ListEditorDialog* dialog = nullptr;
  editControlList(nullptr, dialog, nullptr, u',');
  EXPECT_EQ(dialog, nullptr);

  QLineEdit edit(QStringLiteral("text/html, text/xml"));
  whenDialogOpens(QStringLiteral("QZListEditorForm"), [](QDialog* d) {
    auto* editor = static_cast<ListEditorDialog*>(d);
    EXPECT_EQ(editor->separator, u',');
    EXPECT_EQ(editor->listMode, ListEditorDialog::kPlainList);
    editor->OKBtn->click();
  });
  editControlList(nullptr, dialog, &edit, u',');
  EXPECT_EQ(edit.text(), "text/html,text/xml");

  ScriptedPresenter boxes({mb::kIdYes});
  whenDialogOpens(QStringLiteral("QZListEditorForm"), [](QDialog* d) {
    auto* editor = static_cast<ListEditorDialog*>(d);
    editor->ClearButton->click();
    editor->OKBtn->click();
  });
  editControlList(nullptr, dialog, &edit, u',');
  EXPECT_EQ(edit.text(), "");
  delete dialog;
}

}  // namespace
}  // namespace orvane::test
