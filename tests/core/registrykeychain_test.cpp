#include "core/registrykeychain.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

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

class KeyChain : public ::testing::Test {
 protected:
  fs::path userFile() const { return home_.root() / "XDG_CONFIG_HOME" / "orvane" / "current-user.reg"; }
  fs::path systemFile() const { return configDirs_.defaultsFile(); }
  void setSystemDefaults(const std::string& text) { writeFileBytes(systemFile(), text); }

  // Writes values of the current user directly, with a store of its own.
  void putString(const std::u16string& key, const std::u16string& name, const std::u16string& value) {
    Registry r;
    ASSERT_TRUE(r.openKey(key, true));
    r.writeString(name, value);
  }
  void putInteger(const std::u16string& key, const std::u16string& name, int32_t value) {
    Registry r;
    ASSERT_TRUE(r.openKey(key, true));
    r.writeInteger(name, value);
  }
  bool userHas(const std::u16string& key, const std::u16string& name) {
    Registry r;
    return r.openKeyReadOnly(key) && r.valueExists(name);
  }

  ScopedXdgHome home_;
  ScopedConfigDirs configDirs_;
  FakeSecrets noService_{false};
};

TEST_F(KeyChain, MirrorOpensTheDefaultUserTwin) {
  setSystemDefaults("[Software\\A]\n[Software\\OnlySystem]\n");
  for (std::u16string path : {u"Software\\A", u"\\Software\\A"}) {
    RegistryKeyChain chain(true);
    ASSERT_TRUE(chain.openKey(path, true));
    EXPECT_TRUE(chain.flags & RegistryKeyChain::MIRROR_OPEN);
    ASSERT_NE(chain.next, nullptr);
    EXPECT_EQ(chain.next->registry->rootKey(), HKEY_USERS);
    EXPECT_TRUE(chain.next->registry->hasOpenKey());
    EXPECT_EQ(chain.next->registry->currentPath(), u".DEFAULT\\Software\\A");
  }
  // Read-only: true when only the twin exists.
  RegistryKeyChain chain(true);
  EXPECT_TRUE(chain.openKeyReadOnly(u"Software\\OnlySystem"));
  EXPECT_FALSE(chain.registry->hasOpenKey());
  EXPECT_FALSE(chain.openKeyReadOnly(u"Software\\Neither"));
  // Without the mirror nothing opens.
  chain.reset(false);
  EXPECT_EQ(chain.next, nullptr);
  EXPECT_FALSE(chain.openKeyReadOnly(u"Software\\OnlySystem"));
}

TEST_F(KeyChain, MirrorFillsAMissingValueAndIsNeverWritten) {
  setSystemDefaults("[Software\\A]\n\"Name\" = string \"system\"\n\"Count\" = dword 7\n");
  const std::string before = readFileBytes(systemFile());
  RegistryKeyChain chain(true);
  ASSERT_TRUE(chain.openKey(u"Software\\A", true));

  StrStoreW text(u"default");
  EXPECT_TRUE(chain.readString(u"Name", &text, 0));
  EXPECT_EQ(text.toU16String(), u"system");
  EXPECT_FALSE(userHas(u"Software\\A", u"Name"));
  int count = 0;
  EXPECT_TRUE(chain.readIntegerField(u"Count", &count, RegistryKeyChain::WRITE_BACK));
  EXPECT_EQ(count, 7);
  EXPECT_TRUE(chain.readString(u"Name", &text, RegistryKeyChain::WRITE_BACK));
  EXPECT_TRUE(userHas(u"Software\\A", u"Name"));
  EXPECT_TRUE(userHas(u"Software\\A", u"Count"));
  EXPECT_EQ(readFileBytes(systemFile()), before);

  // The second read finds it under the current user, whatever the system value becomes.
  setSystemDefaults("[Software\\A]\n\"Name\" = string \"changed\"\n");
  text.setString(u"x");
  EXPECT_TRUE(chain.readString(u"Name", &text, 0));
  EXPECT_EQ(text.toU16String(), u"system");
}

TEST_F(KeyChain, MissingEverywhereKeepsTheDefaultAndWritesBackAsAsked) {
  RegistryKeyChain chain(true);
  ASSERT_TRUE(chain.openKey(u"K", true));
  StrStoreW text(u"mine");
  EXPECT_TRUE(chain.readString(u"A", &text, 0));
  EXPECT_EQ(text.toU16String(), u"mine");
  EXPECT_FALSE(userHas(u"K", u"A"));
  EXPECT_TRUE(chain.readString(u"A", &text, RegistryKeyChain::WRITE_BACK));
  EXPECT_TRUE(userHas(u"K", u"A"));

  StrStoreW empty(u"");
  EXPECT_TRUE(chain.readString(u"B", &empty, RegistryKeyChain::WRITE_BACK | RegistryKeyChain::NO_EMPTY_WRITE_BACK));
  EXPECT_FALSE(userHas(u"K", u"B"));
  EXPECT_TRUE(chain.readString(u"B", &empty, RegistryKeyChain::WRITE_BACK));
  EXPECT_TRUE(userHas(u"K", u"B"));

  bool flag = true;
  EXPECT_TRUE(chain.readBool(u"Flag", &flag));  // always writes back
  EXPECT_TRUE(userHas(u"K", u"Flag"));
  int n = 5;
  EXPECT_TRUE(chain.readIntegerField(u"N", &n, 0));
  EXPECT_FALSE(userHas(u"K", u"N"));
  EXPECT_TRUE(chain.readInteger(u"N", n, RegistryKeyChain::WRITE_BACK));
  Registry r;
  ASSERT_TRUE(r.openKeyReadOnly(u"K"));
  EXPECT_EQ(r.readInteger(u"N"), 5);
  EXPECT_EQ(r.readInteger(u"Flag"), 1);
}

TEST_F(KeyChain, LenientConversions) {
  putString(u"K", u"Twelve", u"12");
  putString(u"K", u"Zero", u"0");
  putString(u"K", u"Seven", u"7");
  putString(u"K", u"Abc", u"abc");
  putString(u"K", u"MinusOne", u"-1");
  putString(u"K", u"Hex", u"$FF");
  putString(u"K", u"TooBig", u"2147483648");
  putInteger(u"K", u"AllBits", -1);
  Registry raw;
  ASSERT_TRUE(raw.openKey(u"K", false));
  raw.writeBinaryData(u"Blob", "xy");

  RegistryKeyChain chain(false);
  ASSERT_TRUE(chain.openKey(u"K", false));
  struct {
    const char16_t* name;
    int expected;
  } ints[] = {{u"Twelve", 12}, {u"MinusOne", -1}, {u"Hex", 255}, {u"AllBits", -1},
              {u"Abc", 99},    {u"TooBig", 99},   {u"Blob", 99}};
  for (auto& c : ints) {
    int v = 99;
    EXPECT_TRUE(chain.readIntegerField(c.name, &v, RegistryKeyChain::WRITE_BACK));
    EXPECT_EQ(v, c.expected) << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
  }
  // A value that does not convert is not overwritten by a write-back.
  EXPECT_EQ(raw.readString(u"Abc"), u"abc");

  struct {
    const char16_t* name;
    bool start, expected;
  } bools[] = {{u"Zero", true, false}, {u"Seven", false, true}, {u"Abc", true, true}, {u"Abc", false, false}};
  for (auto& c : bools) {
    bool v = c.start;
    EXPECT_TRUE(chain.readBool(c.name, &v));
    EXPECT_EQ(v, c.expected);
  }

  int64_t wide = 0;
  EXPECT_TRUE(chain.readIntegerEx(u"AllBits", &wide, 0));
  EXPECT_EQ(wide, 4294967295LL);
  EXPECT_TRUE(chain.readIntegerEx(u"MinusOne", &wide, 0));
  EXPECT_EQ(wide, -1);
  int narrow = 0;
  EXPECT_TRUE(chain.readInteger(u"AllBits", narrow, 0));
  EXPECT_EQ(narrow, -1);

  StrStoreW text(u"keep");
  EXPECT_TRUE(chain.readString(u"AllBits", &text, RegistryKeyChain::WRITE_BACK));  // not a text
  EXPECT_EQ(text.toU16String(), u"keep");
}

TEST_F(KeyChain, AValueTheMirrorCannotConvertIsWrittenBackAsTheDefault) {
  setSystemDefaults("[K]\n\"N\" = string \"abc\"\n");
  RegistryKeyChain chain(true);
  ASSERT_TRUE(chain.openKey(u"K", true));
  int v = 3;
  EXPECT_TRUE(chain.readIntegerField(u"N", &v, RegistryKeyChain::WRITE_BACK));
  EXPECT_EQ(v, 3);
  Registry r;
  ASSERT_TRUE(r.openKeyReadOnly(u"K"));
  EXPECT_EQ(r.readInteger(u"N"), 3);
}

TEST_F(KeyChain, ReadStringToBufferCutsAndTerminates) {
  putString(u"K", u"Long", u"abcdef");
  setSystemDefaults("[K]\n\"Mirror\" = string \"uvwxyz\"\n");
  RegistryKeyChain chain(true);
  ASSERT_TRUE(chain.openKey(u"K", false));
  char16_t buf[8];
  std::fill(std::begin(buf), std::end(buf), u'#');
  EXPECT_TRUE(chain.readStringToBuffer(u"Long", buf, 4, 0));
  EXPECT_EQ(std::u16string(buf), u"abc");
  EXPECT_EQ(buf[4], u'#');  // nothing beyond the given size is touched

  // The buffer's own text is the default; a write-back stores the cut text.
  std::fill(std::begin(buf), std::end(buf), u'#');
  EXPECT_TRUE(chain.readStringToBuffer(u"Missing", buf, 3, 0));
  EXPECT_EQ(std::u16string(buf), u"##");
  EXPECT_TRUE(chain.readStringToBuffer(u"Mirror", buf, 4, RegistryKeyChain::WRITE_BACK));
  EXPECT_EQ(std::u16string(buf), u"uvw");
  Registry r;
  ASSERT_TRUE(r.openKeyReadOnly(u"K"));
  EXPECT_EQ(r.readString(u"Mirror"), u"uvw");

  char16_t one[1] = {u'z'};
  EXPECT_TRUE(chain.readStringToBuffer(u"Long", one, 1, 0));
  EXPECT_EQ(one[0], 0);
  EXPECT_FALSE(chain.readStringToBuffer(u"Long", one, 0, 0));
}

TEST_F(KeyChain, AnotherRootNeverFallsBack) {
  setSystemDefaults("[K]\n\"V\" = string \"system\"\n");
  RegistryKeyChain chain(true);
  chain.registry->setRootKey(HKEY_CLASSES_ROOT);
  ASSERT_TRUE(chain.openKey(u"K", true));
  EXPECT_FALSE(chain.flags & RegistryKeyChain::MIRROR_OPEN);
  StrStoreW text(u"default");
  EXPECT_TRUE(chain.readString(u"V", &text, 0));
  EXPECT_EQ(text.toU16String(), u"default");
  EXPECT_FALSE(chain.openKeyReadOnly(u"Other"));
}

TEST_F(KeyChain, KeysValuesAndFailures) {
  RegistryKeyChain chain(false);
  EXPECT_FALSE(chain.openKey(u"Missing", false));
  EXPECT_FALSE(chain.writeInteger(u"N", 1));  // no key open
  EXPECT_FALSE(chain.writeStringW(u"S", u"x", 0));
  ASSERT_TRUE(chain.openKey(u"K\\Sub", true));
  EXPECT_FALSE(chain.deleteValue(u"Missing"));
  EXPECT_FALSE(chain.deleteKey(u"\\Missing"));
  EXPECT_TRUE(chain.writeStringW(u"Null", nullptr, 0));
  EXPECT_TRUE(chain.writeUnicodeString(u"U", u"u"));
  EXPECT_TRUE(chain.valueExists(u"Null"));
  chain.renameValue(u"U", u"V");
  EXPECT_TRUE(chain.valueExists(u"V"));
  EXPECT_TRUE(chain.deleteValue(u"V"));
  EXPECT_TRUE(chain.keyExists(u"\\K\\Sub"));
  chain.closeKey();
  EXPECT_TRUE(chain.deleteKey(u"K"));
  EXPECT_FALSE(chain.keyExists(u"K"));

  // A key opened read-only takes no write-back, and the read says so.
  putString(u"R", u"Present", u"p");
  ASSERT_TRUE(chain.openKeyReadOnly(u"R"));
  StrStoreW text(u"d");
  EXPECT_FALSE(chain.readString(u"Absent", &text, RegistryKeyChain::WRITE_BACK));
  EXPECT_TRUE(chain.readString(u"Absent", &text, 0));

  StrStoreW out(u"old"), part(u"Editor");
  EXPECT_EQ(chain.appendKeyPath(out, part, 0).toU16String(), u"Editor");
  EXPECT_EQ(chain.appendKeyPath(out, part, 1).toU16String(), u"EditorEditor");
}

TEST_F(KeyChain, DeleteKeyIfEmpty) {
  RegistryKeyChain chain(false);
  ASSERT_TRUE(chain.openKey(u"Empty", true));
  ASSERT_TRUE(chain.openKey(u"\\Named", true));
  chain.writeInteger(u"N", 1);
  ASSERT_TRUE(chain.openKey(u"\\Default", true));
  chain.writeStringW(u"", u"unnamed", 0);
  ASSERT_TRUE(chain.openKey(u"\\Parent\\Child", true));
  chain.closeKey();
  chain.deleteKeyIfEmpty(u"Empty");
  chain.deleteKeyIfEmpty(u"Named");
  chain.deleteKeyIfEmpty(u"Default");
  chain.deleteKeyIfEmpty(u"Parent");
  chain.deleteKeyIfEmpty(u"Missing");
  EXPECT_FALSE(chain.keyExists(u"\\Empty"));
  EXPECT_TRUE(chain.keyExists(u"\\Named"));
  EXPECT_TRUE(chain.keyExists(u"\\Default"));
  EXPECT_TRUE(chain.keyExists(u"\\Parent\\Child"));
}

TEST_F(KeyChain, RawRegistryFunctions) {
  EXPECT_TRUE(deleteRegistryKey(HKEY_CURRENT_USER, u"Software\\Missing"));
  EXPECT_TRUE(writeRegistryString(nullptr, u"x", HKEY_CURRENT_USER, u"Software\\Made"));
  EXPECT_TRUE(userHas(u"Software\\Made", u"") == false);
  Registry r;
  EXPECT_TRUE(r.keyExists(u"\\Software\\Made"));
  EXPECT_TRUE(writeRegistryString(u"V", u"text", HKEY_CURRENT_USER, u"Software\\Made\\Deeper"));
  EXPECT_FALSE(deleteRegistryKey(HKEY_CURRENT_USER, u"Software\\Made"));  // has a key below it
  EXPECT_TRUE(deleteRegistryKey(HKEY_CURRENT_USER, u"Software\\Made\\Deeper"));
  EXPECT_FALSE(r.keyExists(u"\\Software\\Made\\Deeper"));
  EXPECT_FALSE(writeRegistryString(u"V", u"x", HKEY_USERS, u".DEFAULT\\K"));  // read-only

  StrStoreW text(u"fallback");
  EXPECT_FALSE(readRegistryStringTo(u"V", &text, false, HKEY_CURRENT_USER, u"Software\\R"));
  EXPECT_EQ(text.toU16String(), u"fallback");
  EXPECT_FALSE(r.keyExists(u"\\Software\\R"));
  EXPECT_TRUE(readRegistryStringTo(u"V", &text, true, HKEY_CURRENT_USER, u"Software\\R"));
  EXPECT_EQ(text.toU16String(), u"fallback");
  ASSERT_TRUE(r.openKeyReadOnly(u"\\Software\\R"));
  EXPECT_EQ(r.readString(u"V"), u"fallback");

  // Any type comes back as terminated UTF-16 units, as many as the stored bytes hold.
  putInteger(u"Software\\T", u"Dword", 0x00420041);
  Registry w;
  ASSERT_TRUE(w.openKey(u"Software\\T", false));
  w.writeBinaryData(u"Odd", std::string("a\0b", 3));
  auto dword = readRegistryString(u"Dword", nullptr, HKEY_CURRENT_USER, u"Software\\T", false);
  ASSERT_TRUE(dword);
  EXPECT_EQ(std::u16string(dword.get()), u"AB");
  auto odd = readRegistryString(u"Odd", nullptr, HKEY_CURRENT_USER, u"Software\\T", false);
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd[0], u'a');
  EXPECT_EQ(odd[1], 0);
  EXPECT_FALSE(readRegistryString(u"None", nullptr, HKEY_CURRENT_USER, u"Software\\T", false));
}

// ---- Passwords ----------------------------------------------------------------------------

const std::u16string kPassword = u"s3cret p\u00e4ss";

std::string utf8Of(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) {
    if (c < 0x80) out += static_cast<char>(c);
    else if (c < 0x800) out += static_cast<char>(0xC0 | (c >> 6)), out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

TEST_F(KeyChain, WithoutASecretServiceAPasswordIsStoredScrambled) {
  RegistryKeyChain chain(false);
  ASSERT_TRUE(chain.openKey(u"Web", true));
  StrStoreW password(kPassword);
  EXPECT_TRUE(chain.writeString(u"Password", &password, RegistryKeyChain::SCRAMBLED));
  EXPECT_TRUE(chain.writeStringW(u"Other", u"hunter2", RegistryKeyChain::SCRAMBLED));
  std::string file = readFileBytes(userFile());
  EXPECT_EQ(file.find(utf8Of(kPassword)), std::string::npos) << file;
  EXPECT_EQ(file.find("hunter2"), std::string::npos) << file;

  Registry r;
  ASSERT_TRUE(r.openKeyReadOnly(u"Web"));
  StrStoreW stored(r.readString(u"Password")), plain;
  EXPECT_EQ(unscrambleTextW(stored, plain).toU16String(), kPassword);

  StrStoreW back;
  EXPECT_TRUE(chain.readString(u"Password", &back, RegistryKeyChain::SCRAMBLED));
  EXPECT_EQ(back.toU16String(), kPassword);
  char16_t buf[64] = u"junk";
  EXPECT_TRUE(chain.readStringToBuffer(u"Other", buf, 64, RegistryKeyChain::SCRAMBLED));
  EXPECT_EQ(std::u16string(buf), u"hunter2");
  EXPECT_TRUE(chain.readStringToBuffer(u"Missing", buf, 64, RegistryKeyChain::SCRAMBLED));
  EXPECT_EQ(std::u16string(buf), u"");  // the buffer's old text is not a default password
  // A password stored in the clear by hand still reads.
  putString(u"Web", u"Clear", u"plain");
  EXPECT_TRUE(chain.readString(u"Clear", &back, RegistryKeyChain::SCRAMBLED));
  EXPECT_EQ(back.toU16String(), u"plain");
}

TEST_F(KeyChain, WithASecretServiceTheStoreHoldsOnlyAReference) {
  FakeSecrets service(true);
  RegistryKeyChain chain(false);
  ASSERT_TRUE(chain.openKey(u"Web", true));
  StrStoreW password(kPassword);
  EXPECT_TRUE(chain.writeString(u"Password", &password, RegistryKeyChain::SCRAMBLED));
  ASSERT_EQ(service.secrets.size(), 1u);
  const std::string ref = service.secrets.begin()->first;
  EXPECT_EQ(service.secrets.begin()->second, kPassword);
  EXPECT_EQ(service.labels[ref], u"Orvane: Web\\Password");
  std::string file = readFileBytes(userFile());
  EXPECT_NE(file.find("\"Password\" = secret \"" + ref + "\""), std::string::npos) << file;
  EXPECT_EQ(file.find(utf8Of(kPassword)), std::string::npos);

  StrStoreW back;
  EXPECT_TRUE(chain.readString(u"Password", &back, RegistryKeyChain::SCRAMBLED));
  EXPECT_EQ(back.toU16String(), kPassword);
  // A plain read does not hand out the reference as the text.
  StrStoreW plainRead(u"default");
  EXPECT_TRUE(chain.readString(u"Password", &plainRead, 0));
  EXPECT_EQ(plainRead.toU16String(), u"default");

  // A new password replaces the old one under the same reference.
  EXPECT_TRUE(chain.writeStringW(u"Password", u"second", RegistryKeyChain::SCRAMBLED));
  ASSERT_EQ(service.secrets.size(), 1u);
  EXPECT_EQ(service.secrets[ref], u"second");

  // A service that refuses: the value falls back to the scrambled form, and the old secret goes.
  service.refuse = true;
  EXPECT_TRUE(chain.writeStringW(u"Password", u"third", RegistryKeyChain::SCRAMBLED));
  EXPECT_TRUE(service.secrets.empty());
  EXPECT_EQ(readFileBytes(userFile()).find("third"), std::string::npos);
  EXPECT_TRUE(chain.readString(u"Password", &back, RegistryKeyChain::SCRAMBLED));
  EXPECT_EQ(back.toU16String(), u"third");

  // A service that has lost the secret leaves the caller's value.
  service.refuse = false;
  EXPECT_TRUE(chain.writeStringW(u"Lost", u"gone", RegistryKeyChain::SCRAMBLED));
  service.secrets.clear();
  StrStoreW lost(u"default");
  EXPECT_TRUE(chain.readString(u"Lost", &lost, RegistryKeyChain::SCRAMBLED | RegistryKeyChain::WRITE_BACK));
  EXPECT_EQ(lost.toU16String(), u"default");
}

TEST_F(KeyChain, DeletionsTakeTheirSecretsOffTheKeyring) {
  FakeSecrets service(true);
  RegistryKeyChain chain(false);
  auto fill = [&] {
    ASSERT_TRUE(chain.openKey(u"\\Web\\Sub", true));
    EXPECT_TRUE(chain.writeStringW(u"Inner", u"inner-pw", RegistryKeyChain::SCRAMBLED));
    ASSERT_TRUE(chain.openKey(u"\\Web", true));
    EXPECT_TRUE(chain.writeStringW(u"One", u"pw1", RegistryKeyChain::SCRAMBLED));
    EXPECT_TRUE(chain.writeStringW(u"Two", u"pw2", RegistryKeyChain::SCRAMBLED));
    chain.closeKey();
  };
  fill();
  ASSERT_EQ(service.secrets.size(), 3u);
  ASSERT_TRUE(chain.openKey(u"\\Web", false));
  EXPECT_TRUE(chain.deleteValue(u"One"));
  EXPECT_EQ(service.secrets.size(), 2u);
  chain.closeKey();
  // A key takes the secrets of the keys below it along.
  EXPECT_TRUE(chain.deleteKey(u"\\Web"));
  EXPECT_TRUE(service.secrets.empty());

  // A keyring that refuses to let go: the store loses the values, the deletion reports failure.
  fill();
  service.refuseClear = true;
  ASSERT_TRUE(chain.openKey(u"\\Web", false));
  EXPECT_FALSE(chain.deleteValue(u"One"));
  EXPECT_FALSE(chain.valueExists(u"One"));
  chain.closeKey();
  EXPECT_FALSE(chain.deleteKey(u"\\Web"));
  EXPECT_FALSE(chain.keyExists(u"\\Web"));
  EXPECT_EQ(service.secrets.size(), 3u);
  // Deletions that drop no secret are not held against the keyring.
  ASSERT_TRUE(chain.openKey(u"\\Plain", true));
  EXPECT_TRUE(chain.writeStringW(u"Text", u"t", 0));
  EXPECT_TRUE(chain.deleteValue(u"Text"));
  chain.closeKey();
  EXPECT_TRUE(chain.deleteKey(u"\\Plain"));
}

TEST_F(KeyChain, APasswordWrittenBackIsNeverInTheClear) {
  setSystemDefaults("");
  StrStoreW clear(u"from the system"), scrambled;
  scrambleTextW(clear, scrambled);
  std::string system = "[Web]\n\"Shared\" = string \"";
  for (char16_t c : scrambled.view()) system += static_cast<char>(c);
  system += "\"\n";
  setSystemDefaults(system);

  for (bool service : {false, true}) {
    SCOPED_TRACE(service ? "with a Secret Service" : "without a Secret Service");
    FakeSecrets secrets(service);
    RegistryKeyChain chain(true);
    ASSERT_TRUE(chain.openKey(u"Web", true));
    chain.deleteValue(u"Default");
    chain.deleteValue(u"Shared");
    StrStoreW value(u"default pass");
    EXPECT_TRUE(chain.readString(u"Default", &value, RegistryKeyChain::SCRAMBLED | RegistryKeyChain::WRITE_BACK));
    EXPECT_EQ(value.toU16String(), u"default pass");
    StrStoreW shared;
    EXPECT_TRUE(chain.readString(u"Shared", &shared, RegistryKeyChain::SCRAMBLED | RegistryKeyChain::WRITE_BACK));
    EXPECT_EQ(shared.toU16String(), u"from the system");

    std::string file = readFileBytes(userFile());
    EXPECT_EQ(file.find("default pass"), std::string::npos) << file;
    EXPECT_EQ(file.find("from the system"), std::string::npos) << file;
    EXPECT_EQ(service, file.find("= secret") != std::string::npos) << file;
    // Both come back from the user's own store now.
    chain.reset(false);
    ASSERT_TRUE(chain.openKey(u"Web", false));
    StrStoreW again;
    EXPECT_TRUE(chain.readString(u"Default", &again, RegistryKeyChain::SCRAMBLED));
    EXPECT_EQ(again.toU16String(), u"default pass");
    EXPECT_TRUE(chain.readString(u"Shared", &again, RegistryKeyChain::SCRAMBLED));
    EXPECT_EQ(again.toU16String(), u"from the system");
  }
}

}  // namespace
