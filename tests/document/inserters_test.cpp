// The inserter configuration reader over fixture files: the root element, missing files, the
// attributes and their numbers, derived captions and hints, escapes, nested tags, the standard
// files with their backslash sentinel, the shipped copy, and the five shipped files themselves.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "document/inserters.h"
#include "tests/app/widgettestapp.h"
#include "tests/document/inserterapp.h"
#include "tests/support/testsupport.h"

namespace {

using orvane::test::readFileBytes;
using orvane::test::TempDir;
using orvane::test::writeFileBytes;

std::u16string u16(const std::filesystem::path& p) { return QString::fromStdString(p.string()).toStdU16String(); }
std::u16string text(const StrStoreW* s) { return s ? s->toU16String() : u"<null>"; }

class InserterFileTest : public ::testing::Test {
 protected:
  InserterFileTest() : inserter(kInserterTable[0]) {}
  ~InserterFileTest() override { delete items; }

  // Loads a configuration whose root element holds body.
  int load(const std::string& body, const char* root = "qeltaginserterconfiguration") {
    const auto path = dir / "cfg.txt";
    writeFileBytes(path, "<?xml version=\"1.0\"?>\n<" + std::string(root) + ">\n" + body + "\n</" + root + ">\n");
    inserter.configFile.setString(u16(path).c_str());
    return ticlass::loadConfiguration(&items, &inserter, &errors);
  }
  InserterItem* item(uint32_t i) { return items && i < items->inarray ? items->items[i] : nullptr; }

  TempDir dir;
  TextInserter inserter;
  InserterItemList* items = nullptr;
  ErrorStoreW errors;
};

TEST_F(InserterFileTest, RootElementAndMissingFile) {
  ASSERT_EQ(load("<tag caption=\"one\"/>"), 0);
  EXPECT_EQ(items->inarray, 1u);

  // A missing file keeps the items and leaves the record unset.
  inserter.configFile.setString(u16(dir / "missing.txt").c_str());
  EXPECT_EQ(ticlass::loadConfiguration(&items, &inserter, &errors), -2);
  EXPECT_FALSE(errors.isSet);
  EXPECT_EQ(items->inarray, 1u);

  // The root differs only in case: no configuration, and the items are gone.
  EXPECT_EQ(load("<tag caption=\"x\"/>", "QelTagInserterConfiguration"), -3);
  EXPECT_TRUE(errors.isSet);
  EXPECT_EQ(errors.code, 2004120701);
  EXPECT_NE(errors.formatted().find(u"can't find \"qeltaginserterconfiguration\" tag"), std::u16string::npos);
  EXPECT_EQ(items->inarray, 0u);

  // A parse error arrives in the record with its own code.
  EXPECT_EQ(load("<tag caption=\"x\""), -2);
  EXPECT_TRUE(errors.isSet);
  EXPECT_NE(errors.code, 2004120701);
}

TEST_F(InserterFileTest, AttributesNumbersAndDerivedTexts) {
  ASSERT_EQ(load(R"(<tag flags="4"/>
<tag flags="16" caption="a"/>
<tag flags="0x10" caption="b" command=" -7"/>
<tag Caption="X" inserttext="&lt;b&gt;|&lt;/b&gt;"/>
<tag inserttext="\t&lt;i&gt;|&lt;/i&gt;\r"/>
<tag inserttext="a\nb\\c\" caption="esc"/>
<tag command="2" caption="reload"/>
<tag command="2" image="0" caption="reload, no icon"/>
<tag caption="shift" shiftprependtext="" hint="explicit"/>
<tag caption="outer"><tag caption="inner"/></tag>
<tag/>
<tag shellexecute="xdg-open" shellparams="%1" shellflags="1" prependeachline="&lt;li&gt;\t" appendeachline="&lt;/li&gt;"/>
<other caption="ignored"/>)"),
            0);
  ASSERT_EQ(items->inarray, 12u);

  EXPECT_EQ(text(item(0)->caption), u"-");  // a separator
  EXPECT_EQ(item(0)->hint, nullptr);
  EXPECT_EQ(item(1)->flags, 18);
  EXPECT_EQ(item(2)->flags, 0);
  EXPECT_EQ(item(2)->command, -7);
  EXPECT_EQ(text(item(3)->caption), u"<b>|</b>");  // "Caption" is not "caption"
  EXPECT_EQ(text(item(3)->hint), u"<b></b>");
  EXPECT_EQ(text(item(4)->insertText), u"\t<i>|</i>\r");
  EXPECT_EQ(text(item(4)->caption), u"<i>|</i>");
  EXPECT_EQ(text(item(4)->hint), u"<i></i>");
  EXPECT_EQ(text(item(5)->insertText), u"a\\nb\\c\\");
  EXPECT_EQ(item(6)->image, 3);
  EXPECT_EQ(item(7)->image, 0);
  EXPECT_EQ(item(8)->shiftPrependText, nullptr);
  EXPECT_EQ(text(item(8)->hint), u"explicit");
  EXPECT_EQ(text(item(9)->caption), u"outer");  // the nested tag gives no item
  EXPECT_EQ(text(item(10)->caption), u"");      // a tag without attributes still is one
  EXPECT_EQ(text(item(10)->hint), u"");
  ASSERT_NE(item(11)->extra, nullptr);
  EXPECT_EQ(text(item(11)->extra->shellExecute), u"xdg-open");
  EXPECT_EQ(text(item(11)->extra->shellParams), u"%1");
  EXPECT_EQ(item(11)->extra->shellFlags, 1);
  EXPECT_EQ(item(11)->extra->prependEachLine.view(), u"<li>\t");
  EXPECT_EQ(item(11)->extra->appendEachLine.view(), u"</li>");
  EXPECT_EQ(text(item(11)->caption), u"xdg-open");  // from the program when there is no text
}

TEST_F(InserterFileTest, LastAttributeWinsAndLongTextsFit) {
  ASSERT_EQ(load(R"(<tag caption="first" caption="last" image="41" image="21" menu="A very long menu caption" submenu="B->C"/>)"), 0);
  ASSERT_EQ(items->inarray, 1u);
  EXPECT_EQ(text(item(0)->caption), u"last");
  EXPECT_EQ(item(0)->image, 21);
  EXPECT_EQ(item(0)->menu->view(), u"A very long menu caption");
  EXPECT_EQ(item(0)->submenu->view(), u"B->C");
}

TEST(UnescapeText, Table) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"\\\\", u"\\"}, {u"\\r\\t\\b", u"\r\t\b"}, {u"\\n", u"\\n"}, {u"a\\", u"a\\"}, {u"\\x\\", u"\\x\\"},
      {u"", u""},       {u"plain", u"plain"},
  };
  for (const auto& [in, out] : cases) {
    StrStoreW s(in);
    ticlass::unescapeText(&s);
    EXPECT_EQ(s.view(), out);
  }
}

class StandardFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app = orvane::test::makeInserterApplication();
    app->userFolder.setString(u16(dir / "user").c_str());
    app->programFolder.setString(u16(dir / "program").c_str());
    std::filesystem::create_directories(dir / "program" / "Inserters");
  }
  void TearDown() override { app.reset(); }
  TextInserter* inserter(int slot) { return orvane::test::inserterAt(*app, slot); }

  TempDir dir;
  std::unique_ptr<EditorApplication> app;
};

TEST_F(StandardFilesTest, SentinelAndEmptyNamesGetTheStandardFile) {
  ASSERT_NE(inserter(4), nullptr);
  EXPECT_EQ(inserter(2)->id, 0x2000);
  EXPECT_EQ(inserter(2)->caption.view(), u"User Inserter");
  EXPECT_EQ(inserter(2)->componentName.view(), u"UserInserterMenuSPX");
  inserter(0)->configFile.setString(u"\\");
  inserter(1)->configFile.setString(u"/elsewhere/none.txt");
  inserter(2)->configFile.setString(u"");
  loadInserterConfigs(app->engineState->inserters, 1);
  EXPECT_EQ(inserter(0)->configFile.toU16String(), u16(dir / "user" / "taginsertercfg.txt"));
  EXPECT_EQ(inserter(1)->configFile.view(), u"/elsewhere/none.txt");
  EXPECT_EQ(inserter(2)->configFile.toU16String(), u16(dir / "user" / "userinsertercfg.txt"));
  EXPECT_EQ(inserter(4)->configFile.toU16String(), u16(dir / "user" / "phpinsertercfg.txt"));
  EXPECT_EQ(findInserterById(app->engineState->inserters, 0x4000, 1), inserter(3));
  EXPECT_EQ(findInserterById(app->engineState->inserters, 0x4000, 0), nullptr);
  EXPECT_EQ(findInserterById(app->engineState->inserters, 3, 1), nullptr);
  EXPECT_EQ(findInserterById(nullptr, 1, 1), nullptr);
  loadInserterConfigs(nullptr, 1);
}

TEST_F(StandardFilesTest, ShippedFileIsCopiedOnceAndNeverReplaces) {
  writeFileBytes(dir / "program" / "Inserters" / "cssinsertercfg.txt",
                 "<qeltaginserterconfiguration><tag caption=\"shipped\"/></qeltaginserterconfiguration>");
  loadInserterConfigs(app->engineState->inserters, 1);
  InserterItemList* items = nullptr;
  ErrorStoreW errors;
  ASSERT_EQ(ticlass::loadConfiguration(&items, inserter(1), &errors), 0);
  EXPECT_EQ(items->items[0]->caption->view(), u"shipped");
  const auto copy = dir / "user" / "cssinsertercfg.txt";
  ASSERT_TRUE(std::filesystem::exists(copy));

  // The user's own changes stay: the copy is never made again over them.
  writeFileBytes(copy, "<qeltaginserterconfiguration><tag caption=\"mine\"/></qeltaginserterconfiguration>");
  ASSERT_EQ(ticlass::loadConfiguration(&items, inserter(1), &errors), 0);
  EXPECT_EQ(items->items[0]->caption->view(), u"mine");

  // A file named in the settings is never made from the shipped one.
  inserter(1)->configFile.setString(u16(dir / "named.txt").c_str());
  EXPECT_EQ(ticlass::loadConfiguration(&items, inserter(1), &errors), -2);
  EXPECT_FALSE(std::filesystem::exists(dir / "named.txt"));
  delete items;
}

TEST(ShippedInserterFiles, EveryOneLoads) {
  for (const char* name : {"taginsertercfg.txt", "cssinsertercfg.txt", "userinsertercfg.txt", "javascriptinsertercfg.txt",
                           "phpinsertercfg.txt"}) {
    TextInserter inserter(kInserterTable[0]);
    inserter.configFile.setString(u16(orvane::test::sourceDir() / "document" / "Inserters" / name).c_str());
    InserterItemList* items = nullptr;
    ErrorStoreW errors;
    EXPECT_EQ(ticlass::loadConfiguration(&items, &inserter, &errors), 0) << name << " " << errors.formatted().size();
    ASSERT_NE(items, nullptr);
    EXPECT_GT(items->inarray, 5u) << name;
    // Every file offers Edit, Reload and Close.
    int commands = 0;
    for (uint32_t i = 0; i < items->inarray; ++i)
      commands += items->items[i]->command == 1 || items->items[i]->command == 2 ||
                  (items->items[i]->flags & InserterItem::kClosesToolbar);
    EXPECT_EQ(commands, 3) << name;
    delete items;
  }
}

}  // namespace
