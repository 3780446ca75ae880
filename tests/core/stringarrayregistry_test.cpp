#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "core/registrykeychain.h"
#include "core/stringarraystorew.h"
#include "core/textencodings.h"
#include "tests/support/registrytestsupport.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;
using orvane::test::readFileBytes;
using orvane::test::ScopedXdgHome;
using orvane::test::writeFileBytes;
using orvane::test::FakeSecrets;
using orvane::test::ScopedConfigDirs;

namespace {

const char16_t* const kKey = u"Software\\Kestrune\\Tarnwick v4\\Editor\\Reopen";

class ListInRegistry : public ::testing::Test {
 protected:
  fs::path userFile() const { return home_.root() / "XDG_CONFIG_HOME" / "orvane" / "current-user.reg"; }
  fs::path systemFile() const { return configDirs_.defaultsFile(); }

  static void addItem(StringArrayStoreW& list, const std::u16string& text, std::vector<int> ints = {}) {
    int index = -1;
    ASSERT_TRUE(list.addStringEx2(text.c_str(), StringArrayStoreW::kPtrText, &index,
                                  StringArrayStoreW::kAddAtEnd | StringArrayStoreW::kAddNoMaxCount));
    for (size_t p = 0; p < ints.size(); ++p) list.setItemInt(index, static_cast<unsigned>(p), ints[p]);
  }
  static std::vector<std::u16string> texts(const StringArrayStoreW& list) {
    std::vector<std::u16string> out;
    list.toStrings(&out, 1);
    return out;
  }
  static std::vector<int> intsOf(const StringArrayStoreW& list, unsigned index) {
    std::vector<int> out;
    if (const IntStoreW* v = list.items[index]->values)
      for (uint32_t i = 0; i < v->count; ++i) out.push_back((*v)[i]);
    return out;
  }

  ScopedXdgHome home_;
  ScopedConfigDirs configDirs_;
  FakeSecrets noService_{false};
  RegistryKeyChain chain_{false};
};

TEST_F(ListInRegistry, ThreeItemsInFifteenSlotsRoundTrip) {
  // An earlier, longer list left values in slots 3 to 5.
  StringArrayStoreW longer;
  for (int i = 0; i < 6; ++i) addItem(longer, u"old" + std::u16string(1, char16_t(u'0' + i)));
  ASSERT_TRUE(longer.saveToRegistry(&chain_, HKEY_CURRENT_USER, kKey, 15, 0x1));

  StringArrayStoreW list;
  list.version = 4;
  addItem(list, u"/home/me/a.htm", {15, -1});
  addItem(list, u"/home/me/b.htm", {-1, -1});
  addItem(list, u"/home/me/c.htm");
  EXPECT_TRUE(list.saveToRegistry(&chain_, HKEY_CURRENT_USER, kKey, 15, 0x1));
  EXPECT_EQ(list.items[1]->values, nullptr);  // integers that are all unset are dropped

  Registry r;
  ASSERT_TRUE(r.openKeyReadOnly(kKey));
  EXPECT_EQ(r.readString(u"String0"), u"::2,15,-1::/home/me/a.htm");
  EXPECT_EQ(r.readString(u"String1"), u"/home/me/b.htm");
  EXPECT_EQ(r.readString(u"String2"), u"/home/me/c.htm");
  for (int i = 3; i < 15; ++i) {
    std::string digits = std::to_string(i);
    EXPECT_FALSE(r.valueExists(u"String" + std::u16string(digits.begin(), digits.end()))) << i;
  }
  EXPECT_FALSE(r.valueExists(u"NumberOfStrings"));
  EXPECT_EQ(r.readInteger(u"Version"), 4);
  EXPECT_EQ(r.readInteger(u"FormatVersion"), 1);
  EXPECT_FALSE(chain_.registry->hasOpenKey());

  StringArrayStoreW loaded;
  loaded.formatVersion = 9;
  addItem(loaded, u"cleared by the load");
  EXPECT_TRUE(loaded.loadFromRegistry(&chain_, HKEY_CURRENT_USER, kKey, 15, 0x1));
  EXPECT_EQ(texts(loaded), (std::vector<std::u16string>{u"/home/me/a.htm", u"/home/me/b.htm", u"/home/me/c.htm"}));
  EXPECT_EQ(intsOf(loaded, 0), (std::vector<int>{15, -1}));
  EXPECT_EQ(loaded.items[1]->values, nullptr);
  EXPECT_EQ(loaded.version, 4);
  EXPECT_EQ(loaded.formatVersion, 1);

  // Saving again over slots that are already empty still succeeds.
  EXPECT_TRUE(list.saveToRegistry(&chain_, HKEY_CURRENT_USER, kKey, 15, 0x1));
}

TEST_F(ListInRegistry, StoredTextsParse) {
  struct Case {
    const char16_t* stored;
    bool wellFormed;
    const char16_t* text;
    bool hasList;
    std::vector<int> ints;
  } cases[] = {
      {u"plain", true, u"plain", false, {}},
      {u"::2,15,3::C:\\a.htm", true, u"C:\\a.htm", true, {15, 3}},
      {u"::1,7::", true, u"", true, {7}},
      {u"::3, -4,5, 6::x::y", true, u"x::y", true, {-4, 5, 6}},
      {u"::2,5 ,6::z", false, u"z", true, {}},
      {u"::2,15::x", false, u"x", true, {}},
      {u"::3,1,2::a::b", false, u"b", true, {1}},
      {u"::abc", false, u"abc", false, {}},
      {u"::0,5::x", false, u"::0,5::x", false, {}},
      {u"::-2,5,6::y", false, u"::-2,5,6::y", false, {}},
      {u"::", false, u"", false, {}},
  };
  StringArrayStoreW list;
  for (const Case& c : cases) {
    std::u16string stored = c.stored;
    SCOPED_TRACE(std::string(stored.begin(), stored.end()));
    StringArrayItemW item;
    item.values = new IntStoreW(2, 9);  // replaced by whatever the text holds
    EXPECT_EQ(list.parseItemText(&item, nullptr, c.stored, 0), c.wellFormed);
    EXPECT_EQ(item.text.toU16String(), c.text);
    ASSERT_EQ(item.values != nullptr, c.hasList);
    std::vector<int> ints;
    if (item.values)
      for (uint32_t i = 0; i < item.values->count; ++i) ints.push_back((*item.values)[i]);
    EXPECT_EQ(ints, c.ints);
  }
}

TEST_F(ListInRegistry, FormatAndParseWithScrambling) {
  StringArrayStoreW list;
  addItem(list, u"secret", {1, 2});
  StrStoreW out;
  EXPECT_FALSE(list.formatItemText(&chain_, &out, 1, 0));
  EXPECT_TRUE(out.isEmpty());
  ASSERT_TRUE(list.formatItemText(&chain_, &out, 0, 0x4));
  EXPECT_EQ(out.view().find(u"secret"), std::u16string_view::npos);
  StringArrayItemW item;
  EXPECT_TRUE(list.parseItemText(&item, nullptr, out.c_str(), 0x4));
  EXPECT_EQ(item.text.toU16String(), u"secret");
  ASSERT_NE(item.values, nullptr);
  EXPECT_EQ(item.values->count, 2u);
}

TEST_F(ListInRegistry, ALongAddressSurvives) {
  std::u16string address = u"https://example.org/search?q=";
  while (address.size() < 2000) address += u"0123456789";
  StringArrayStoreW list;
  addItem(list, address);
  addItem(list, u"short");
  ASSERT_TRUE(list.saveToRegistry(&chain_, HKEY_CURRENT_USER, u"Software\\T\\OpenFromWeb", -2, 0));
  StringArrayStoreW loaded;
  ASSERT_TRUE(loaded.loadFromRegistry(&chain_, HKEY_CURRENT_USER, u"Software\\T\\OpenFromWeb", -2, 0));
  EXPECT_EQ(texts(loaded), (std::vector<std::u16string>{address, u"short"}));
}

TEST_F(ListInRegistry, PasswordsAreNeverStoredInTheClear) {
  const std::u16string password = u"correct horse " + std::u16string(1500, u'b');
  for (bool service : {false, true}) {
    SCOPED_TRACE(service ? "with a Secret Service" : "without a Secret Service");
    FakeSecrets secrets(service);
    StringArrayStoreW list;
    list.maxCount = 5;
    addItem(list, password);
    addItem(list, u"other pass", {3});
    ASSERT_TRUE(list.saveToRegistry(&chain_, HKEY_CURRENT_USER, u"Software\\T\\OpenFromWebPasswords", -1, 0x4));
    std::string file = readFileBytes(userFile());
    EXPECT_EQ(file.find("correct horse"), std::string::npos) << file;
    EXPECT_EQ(file.find("other pass"), std::string::npos) << file;
    EXPECT_EQ(service, file.find("= secret") != std::string::npos);
    if (service) {
      EXPECT_EQ(secrets.secrets.size(), 2u);
    } else {
      // The stored value is the scrambled whole value text, prefix included.
      Registry r;
      ASSERT_TRUE(r.openKeyReadOnly(u"Software\\T\\OpenFromWebPasswords"));
      StrStoreW stored(r.readString(u"String1")), plain;
      EXPECT_EQ(unscrambleTextW(stored, plain).toU16String(), u"::1,3::other pass");
    }

    StringArrayStoreW loaded;
    loaded.maxCount = 5;
    ASSERT_TRUE(loaded.loadFromRegistry(&chain_, HKEY_CURRENT_USER, u"Software\\T\\OpenFromWebPasswords", -1, 0x4));
    EXPECT_EQ(texts(loaded), (std::vector<std::u16string>{password, u"other pass"}));
    EXPECT_EQ(intsOf(loaded, 1), (std::vector<int>{3}));
  }
}

TEST_F(ListInRegistry, CountModes) {
  // -2 from a key without a count: -2 is written back and the list is empty.
  StringArrayStoreW list;
  EXPECT_TRUE(list.loadFromRegistry(&chain_, HKEY_CURRENT_USER, u"Software\\T\\SearchStrings", -2, 0));
  EXPECT_EQ(list.inarray, 0u);
  Registry r;
  ASSERT_TRUE(r.openKeyReadOnly(u"Software\\T\\SearchStrings"));
  EXPECT_EQ(r.readInteger(u"NumberOfStrings"), -2);

  // -2 keeps every item, beyond maxCount too; 0x2 leaves the key open.
  list.maxCount = 2;
  for (const char16_t* t : {u"a", u"b", u"c"}) addItem(list, t);
  EXPECT_TRUE(list.saveToRegistry(&chain_, HKEY_CURRENT_USER, u"Software\\T\\SearchStrings", -2, 0x2));
  EXPECT_TRUE(chain_.registry->hasOpenKey());
  EXPECT_EQ(r.readInteger(u"NumberOfStrings"), 3);
  StringArrayStoreW loaded;
  loaded.maxCount = 2;
  EXPECT_TRUE(loaded.loadFromRegistry(&chain_, HKEY_CURRENT_USER, u"Software\\T\\SearchStrings", -2, 0));
  EXPECT_EQ(loaded.inarray, 3u);
  // A fixed count is trimmed to maxCount after the load.
  EXPECT_TRUE(loaded.loadFromRegistry(&chain_, HKEY_CURRENT_USER, u"Software\\T\\SearchStrings", 15, 0));
  EXPECT_EQ(texts(loaded), (std::vector<std::u16string>{u"a", u"b"}));
  // -1 with no maxCount stores and reads nothing.
  StringArrayStoreW unlimited;
  addItem(unlimited, u"x");
  EXPECT_TRUE(unlimited.saveToRegistry(&chain_, HKEY_CURRENT_USER, u"Software\\T\\Filters", -1, 0));
  ASSERT_TRUE(r.openKeyReadOnly(u"\\Software\\T\\Filters"));
  EXPECT_FALSE(r.valueExists(u"String0"));

  // A stored count far beyond the values there reads what is there.
  ASSERT_TRUE(r.openKeyReadOnly(u"\\Software\\T\\SearchStrings"));
  Registry w;
  ASSERT_TRUE(w.openKey(u"Software\\T\\SearchStrings", false));
  w.writeInteger(u"NumberOfStrings", 2147483647);
  EXPECT_TRUE(loaded.loadFromRegistry(&chain_, HKEY_CURRENT_USER, u"Software\\T\\SearchStrings", -2, 0));
  EXPECT_EQ(texts(loaded), (std::vector<std::u16string>{u"a", u"b", u"c"}));

  EXPECT_FALSE(loaded.saveToRegistry(nullptr, HKEY_CURRENT_USER, kKey, 15, 0));
  EXPECT_FALSE(loaded.loadFromRegistry(nullptr, HKEY_CURRENT_USER, kKey, 15, 0));
}

TEST_F(ListInRegistry, LoadFallsBackOnTheSystemDefaults) {
  writeFileBytes(systemFile(),
                 "[Software\\T\\OpenInWebBrowser]\n\"Version\" = dword 2\n"
                 "\"String0\" = string \"firefox\"\n\"String2\" = string \"::1,4::chromium\"\n");
  StringArrayStoreW list;
  list.maxCount = 5;
  EXPECT_TRUE(list.loadFromRegistry(&chain_, HKEY_CURRENT_USER, u"Software\\T\\OpenInWebBrowser", -1, 0x1));
  EXPECT_EQ(texts(list), (std::vector<std::u16string>{u"firefox", u"chromium"}));
  EXPECT_EQ(intsOf(list, 1), (std::vector<int>{4}));
  EXPECT_EQ(list.version, 2);
  // The header values are copied to the user's key; the items are not.
  Registry r;
  ASSERT_TRUE(r.openKeyReadOnly(u"Software\\T\\OpenInWebBrowser"));
  EXPECT_EQ(r.readInteger(u"Version"), 2);
  EXPECT_FALSE(r.valueExists(u"String0"));
}

}  // namespace
