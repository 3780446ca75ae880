#include "app/filetypes.h"

#include <gtest/gtest.h>

#include <Qsci/qscilexercss.h>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexerpascal.h>
#include <memory>
#include <stdexcept>

#include "app/editorapplication.h"
#include "app/runtimestate.h"
#include "core/registrykeychain.h"
#include "platform/schemes/schemedocument.h"
#include "tests/app/appfakes.h"
#include "tests/support/registrytestsupport.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

std::u16string u16(const std::string& s) { return std::u16string(s.begin(), s.end()); }
std::u16string text(const char16_t* t) { return t ? std::u16string(t) : u"<null>"; }

class FileTypesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qtApp();
    app = std::make_unique<EditorApplication>(&editorApplication);
    programFolder = u16((sourceDir() / "app").string());
    app->programFolder.setString(programFolder.c_str());
    list = app->engineState->fileTypes;
  }
  // A value in the subkey of an entry, as another run stored it.
  void store(const char16_t* subkey, const char16_t* name, const char16_t* value) {
    RegistryKeyChain r(false);
    ASSERT_TRUE(r.openKey(std::u16string(kFileTypesRegistryPath) + u"\\" + subkey, true));
    ASSERT_TRUE(r.writeStringW(name, value, 0));
    r.closeKey();
  }
  bool valueExists(const char16_t* subkey, const char16_t* name) {
    RegistryKeyChain r(false);
    if (!r.openKeyReadOnly(std::u16string(kFileTypesRegistryPath) + u"\\" + subkey)) return false;
    const bool exists = r.valueExists(name);
    r.closeKey();
    return exists;
  }
  std::u16string schemeDir() const { return programFolder + u"/ParserSchemes/"; }

  ScopedXdgHome xdg;
  ScopedConfigDirs configDirs;
  RecordingPresenter presenter;
  std::unique_ptr<EditorApplication> app;
  std::u16string programFolder;
  FileTypeList* list = nullptr;
};

TEST_F(FileTypesTest, TheBuiltInTableWithItsFlagsAndSchemePaths) {
  ASSERT_EQ(addBuiltInFileTypes(list), 0);
  ASSERT_EQ(list->inarray, 18u);
  const char16_t* names[] = {u"default", u"HTML", u"JavaScript", u"VB",     u"PHP",    u"CSS",
                             u"C",       u"CPP",  u"DELPHI",     u"DFM",    u"Lua",    u"Perl",
                             u"Python",  u"Rexx", u"SQL",        u"TCL",    u"TEXTFILE", u"XML"};
  for (uint32_t i = 0; i < 18; ++i) {
    const FileTypeEntry* e = list->items[i];
    EXPECT_EQ(e->name.toU16String(), names[i]);
    const uint32_t flags = i == 0 ? 0x7FFF000B : (i == 1 || i == 16) ? 0x7FFF0007 : 0x7FFF0003;
    EXPECT_EQ(e->parserFlags, flags) << i;
    EXPECT_EQ(e->delimiters.toU16String(), u"!{}+-*()=,:;><$[]^|'\"#");
  }
  EXPECT_EQ(list->items[0]->schemePath.toU16String(), schemeDir() + u"color/default.xml");
  EXPECT_EQ(list->items[8]->schemePath.toU16String(), schemeDir() + u"syntax/Pascal.xml");
  EXPECT_EQ(list->items[17]->schemePath.toU16String(), schemeDir() + u"syntax/xml.xml");
  EXPECT_TRUE(list->items[16]->schemePath.isEmpty());
  EXPECT_EQ(list->items[4]->fileExtensions.toU16String(), u"");
  EXPECT_EQ(addBuiltInFileTypes(nullptr), -1);
}

TEST_F(FileTypesTest, Lookups) {
  addBuiltInFileTypes(list);
  EXPECT_EQ(findFileTypeEntry(list, 1, 0, u"html"), list->items[1]);
  EXPECT_EQ(findFileTypeEntry(list, 2, 33, nullptr), list->items[4]);
  EXPECT_EQ(findFileTypeEntry(list, 2, -1, nullptr), list->items[0]);
  EXPECT_EQ(findFileTypeEntry(list, 3, 1, u"HTML"), nullptr);
  EXPECT_EQ(findFileTypeEntry(nullptr, 1, 1, u"HTML"), nullptr);
  FileTypeEntry* html = list->items[1];
  EXPECT_EQ(text(getFileTypeEntryText(html, 1, 5)), u"<null>");
  EXPECT_EQ(text(getFileTypeEntryText(html, 1, -1)).substr(0, 9), u"htm,html,");
  EXPECT_EQ(text(getFileTypeEntryText(html, 1, 1)).substr(0, 9), u"htm,html,");
  EXPECT_EQ(text(getFileTypeEntryText(html, 2, 0)), u"HTML");
  EXPECT_EQ(text(getFileTypeEntryText(html, 3, 0)), u"On");
  EXPECT_EQ(text(getFileTypeEntryText(html, 4, 0)), u"<null>");
  EXPECT_EQ(text(findFileTypeEntryFrom(list, 1, 11, -1)), u"css,less,scss");
  EXPECT_EQ(text(findFileTypeEntryFrom(list, 1, 11, 18)), u"<null>");
  EXPECT_EQ(text(findFileTypeEntryFrom(list, 2, 0, 5)), u"CSS");
  EXPECT_EQ(text(findFileTypeEntryFrom(list, 1, -1, 4)), u"");  // PHP has no extensions of its own
  EXPECT_EQ(text(findParserScheme(list, 1, u"text file", 0)), u"TEXTFILE");
  EXPECT_EQ(text(findParserScheme(list, 1, nullptr, -3)), u"default");
  EXPECT_EQ(text(findParserScheme(list, 2, u"HTML", 0)), u"<null>");
}

TEST_F(FileTypesTest, AFirstStartWritesFiveValuesAndTheFirstSaveAddsTheSchemePath) {
  ASSERT_EQ(addBuiltInFileTypes(list), 0);
  for (const char16_t* subkey : {u"V9_COLOR_default", u"V9_SYNTAX_HTML", u"V9_SYNTAX_TEXTFILE"}) {
    for (const char16_t* value : {u"ParserFlags", u"FileType", u"Delimiters", u"Description", u"FileExtensions"})
      EXPECT_TRUE(valueExists(subkey, value)) << std::string(value, value + 6);
    EXPECT_FALSE(valueExists(subkey, u"SchemeFileV180"));
  }
  ASSERT_EQ(writeFileTypes(list, kFileTypesRegistryPath), 0);
  EXPECT_TRUE(valueExists(u"V9_SYNTAX_HTML", u"SchemeFileV180"));

  // Read back into a fresh table: the colour entry's -1 stays -1, changed texts replace the built-in ones.
  store(u"V9_SYNTAX_CSS", u"FileExtensions", u"css");
  store(u"V9_SYNTAX_SQL", u"ParserFlags", u"2147418114");  // an integer stored as text: highlighting off
  FileTypeList fresh;
  ASSERT_EQ(addBuiltInFileTypes(&fresh), 0);
  EXPECT_EQ(fresh.items[0]->fileType, -1);
  EXPECT_EQ(fresh.items[5]->fileExtensions.toU16String(), u"css");
  EXPECT_EQ(fresh.items[14]->parserFlags, 0x7FFF0002u);
  EXPECT_EQ(text(getFileTypeEntryText(fresh.items[14], 3, 0)), u"Off");
  EXPECT_EQ(fresh.items[1]->schemePath.toU16String(), schemeDir() + u"syntax/HTML.xml");
}

TEST_F(FileTypesTest, AnEntryGainingTheColourBitIsSavedUnderTheColourPrefix) {
  store(u"V9_SYNTAX_HTML", u"ParserFlags", u"2147418127");  // 0x7FFF000F
  ASSERT_EQ(addBuiltInFileTypes(list), 0);
  EXPECT_EQ(list->items[1]->parserFlags & FileTypeEntry::kColorScheme, FileTypeEntry::kColorScheme);
  EXPECT_FALSE(valueExists(u"V9_COLOR_HTML", u"ParserFlags"));
  ASSERT_EQ(writeFileTypes(list, kFileTypesRegistryPath), 0);
  EXPECT_TRUE(valueExists(u"V9_COLOR_HTML", u"ParserFlags"));
  EXPECT_EQ(readFileTypes(nullptr, kFileTypesRegistryPath), -1);
}

TEST_F(FileTypesTest, AllSeventeenSchemesLoadSilentlyAndMakeTheirLexers) {
  ASSERT_EQ(addBuiltInFileTypes(list), 0);
  SchemeDocument document;
  ASSERT_EQ(loadParserSchemes(list, &document), 0);
  EXPECT_TRUE(presenter.boxes.empty());
  EXPECT_EQ(document.SyntaxSchemes.count(), 16);
  EXPECT_EQ(document.ColorSchemes.count(), 1);
  EXPECT_EQ(loadParserScheme(&document, list->items[16]), 1);  // Text File
  EXPECT_EQ(loadParserScheme(nullptr, list->items[1]), -1);

  std::unique_ptr<QsciLexer> html(createSchemeLexer(document, u"HTML", u"default"));
  std::unique_ptr<QsciLexer> php(createSchemeLexer(document, u"PHP", u"default"));
  std::unique_ptr<QsciLexer> css(createSchemeLexer(document, u"CSS", u"default"));
  std::unique_ptr<QsciLexer> dfm(createSchemeLexer(document, u"DFM", u"default"));
  EXPECT_NE(dynamic_cast<QsciLexerHTML*>(html.get()), nullptr);
  EXPECT_NE(dynamic_cast<QsciLexerHTML*>(php.get()), nullptr);
  EXPECT_NE(dynamic_cast<QsciLexerCSS*>(css.get()), nullptr);
  EXPECT_NE(dynamic_cast<QsciLexerPascal*>(dfm.get()), nullptr);
  std::unique_ptr<QsciLexer> vb(createSchemeLexer(document, u"VB", u"default"));
  ASSERT_NE(vb, nullptr);
  EXPECT_STREQ(vb->lexer(), "vbscript");
  EXPECT_THROW(createSchemeLexer(document, u"JSON", u"default"), std::invalid_argument);
  EXPECT_THROW(createSchemeLexer(document, u"HTML", u"dark"), std::invalid_argument);
  // The colour scheme's roles reach the lexer's styles: comments italic, tags bold.
  EXPECT_TRUE(html->font(QsciLexerHTML::HTMLComment).italic());
  EXPECT_TRUE(html->font(QsciLexerHTML::Tag).bold());
  EXPECT_EQ(html->color(QsciLexerHTML::Tag), QColor(QStringLiteral("#800000")));
}

TEST_F(FileTypesTest, AMissingStoredSchemeStopsTheLoadingWithOneMessage) {
  store(u"V9_SYNTAX_HTML", u"SchemeFileV180", u"/nonexistent/schemes/HTML.xml");
  store(u"V9_SYNTAX_JavaScript", u"SchemeFileV180", u"");
  ASSERT_EQ(addBuiltInFileTypes(list), 0);
  EXPECT_EQ(loadParserScheme(nullptr, nullptr), -1);
  SchemeDocument document;
  EXPECT_EQ(loadParserSchemes(list, &document), -2);
  ASSERT_EQ(presenter.boxes.size(), 1u);
  EXPECT_EQ(presenter.boxes[0].caption, u"Orvane: Could Not Load Scheme");
  EXPECT_EQ(presenter.boxes[0].instruction, u"Can't load scheme.");
  EXPECT_EQ(presenter.boxes[0].content, u"Could not load the editor parser syntax scheme for HTML.");
  EXPECT_EQ(presenter.boxes[0].footer, u"File: /nonexistent/schemes/HTML.xml");
  EXPECT_EQ(presenter.boxes[0].type, 0x10010u);
  EXPECT_EQ(document.ColorSchemes.count(), 1);
  EXPECT_EQ(document.SyntaxSchemes.count(), 1);  // the failed item stays; nothing after it
  EXPECT_EQ(document.SyntaxSchemes.find(u"HTML"), nullptr);

  // An empty stored path is skipped; an emptied description drops its part of the message.
  EXPECT_EQ(loadParserScheme(&document, list->items[2]), 1);
  list->items[1]->description.setString(u"");
  reportSchemeLoadFailure(list->items[1], 3);
  reportSchemeLoadFailure(list->items[0], 2);
  reportSchemeLoadFailure(list->items[0], 1);
  ASSERT_EQ(presenter.boxes.size(), 3u);
  EXPECT_EQ(presenter.boxes[1].content, u"Could not load the editor parser syntax scheme.");
  EXPECT_EQ(presenter.boxes[2].content, u"Could not load the editor parser color scheme for Default Color Scheme.");
}

TEST_F(FileTypesTest, SchemeFilesThatDoNotParseFailToLoad) {
  TempDir dir;
  struct Case {
    const char* name;
    const char* content;
  } cases[] = {{"broken.xml", "<syntaxscheme lexer=\"html\"><style number=\"1\""},
               {"unknown.xml", "<syntaxscheme lexer=\"cobol\"/>"},
               {"wrongroot.xml", "<colorscheme/>"}};
  for (const Case& c : cases) {
    writeFileBytes(dir / c.name, c.content);
    SchemeItem item(false);
    EXPECT_THROW(item.loadFromFile(u16((dir / c.name).string())), std::runtime_error) << c.name;
    EXPECT_FALSE(item.loaded());
  }
}

}  // namespace
}  // namespace orvane::test
