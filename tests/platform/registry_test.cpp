#include "platform/registry.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/utf8text.h"
#include "tests/support/registrytestsupport.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;
using orvane::test::readFileBytes;
using orvane::test::ScopedXdgHome;
using orvane::test::TempDir;
using orvane::test::writeFileBytes;
using orvane::test::FakeSecrets;
using orvane::test::ScopedConfigDirs;

namespace {

class RegistryStore : public ::testing::Test {
 protected:
  fs::path storeFile() const { return home.root() / "XDG_CONFIG_HOME" / "orvane" / "current-user.reg"; }
  ScopedXdgHome home;
  ScopedConfigDirs configDirs;
};

const std::u16string kAwkward = std::u16string(u"quote\" back\\ tab\t nl\n cr\r bell\x07 del\x7f ") + u"\u00e4\u20ac" +
                                u"\U0001F600" + std::u16string(1, char16_t(0xD800)) + u" end";

TEST_F(RegistryStore, TypedValuesRoundTripThroughTheFile) {
  {
    Registry r;
    ASSERT_TRUE(r.openKey(u"Software\\Test\\Values", true));
    r.writeString(u"Text", kAwkward);
    r.writeString(u"Empty", u"");
    r.writeString(u"", u"the default value");
    r.writeInteger(u"Zero", 0);
    r.writeInteger(u"AllBits", -1);
    r.writeInteger(u"Big", 0x7FFFFFFF);
    r.writeBinaryData(u"Bytes", std::string("\x00\x01\xff\n", 4));
    r.writeBinaryData(u"NoBytes", "");
    r.writeString(u"Name with \"quotes\" = and \u00e4", u"x");
  }
  // Another configuration folder holding a copy of the file: everything is parsed afresh.
  ScopedXdgHome other;
  fs::path copy = other.root() / "XDG_CONFIG_HOME" / "orvane";
  fs::create_directories(copy);
  fs::copy_file(storeFile(), copy / "current-user.reg");

  Registry r;
  ASSERT_TRUE(r.openKeyReadOnly(u"\\SOFTWARE\\test\\values"));
  EXPECT_EQ(r.readString(u"Text"), kAwkward);
  EXPECT_EQ(r.getDataType(u"Empty"), RegistryValueType::rdString);
  EXPECT_EQ(r.readString(u"Empty"), u"");
  EXPECT_EQ(r.readString(u""), u"the default value");
  EXPECT_EQ(r.readInteger(u"Zero"), 0);
  EXPECT_EQ(r.readInteger(u"AllBits"), -1);
  EXPECT_EQ(r.readInteger(u"Big"), 0x7FFFFFFF);
  EXPECT_EQ(r.readBinaryData(u"Bytes"), std::string("\x00\x01\xff\n", 4));
  EXPECT_EQ(r.getDataType(u"NoBytes"), RegistryValueType::rdBinary);
  EXPECT_EQ(r.readString(u"name with \"QUOTES\" = and \u00c4"), u"x");
  auto names = r.getValueNames();
  EXPECT_EQ(names.size(), 9u);
}

TEST_F(RegistryStore, FileIsPrivateAndReadable) {
  Registry r;
  ASSERT_TRUE(r.openKey(u"Software\\Test", true));
  r.writeInteger(u"Count", 15);
  r.writeString(u"Path", u"C:\\a.htm");
  struct stat st {};
  ASSERT_EQ(::stat(storeFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(storeFile().parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  std::string text = readFileBytes(storeFile());
  EXPECT_NE(text.find("[Software\\Test]\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\"Count\" = dword 15\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\"Path\" = string \"C:\\\\a.htm\"\n"), std::string::npos) << text;
  // No temporary or stray files are left beside the store.
  for (const auto& e : fs::directory_iterator(storeFile().parent_path()))
    EXPECT_TRUE(e.path().filename() == "current-user.reg" || e.path().filename() == ".current-user.reg.lock")
        << e.path();
}

TEST_F(RegistryStore, HandEditedFileKeepsTheLinesThatParse) {
  fs::create_directories(storeFile().parent_path());
  writeFileBytes(storeFile(),
                 "# comment\r\n"
                 "\"orphan\" = string \"no key yet\"\n"
                 "[Software\\A%005cB%0025]\r\n"
                 "  \"Good\" = string \"yes\"  \n"
                 "\"BadType\" = float 1.5\n"
                 "\"Unclosed\" = string \"abc\n"
                 "\"BadEscape\" = string \"\\q\"\n"
                 "\"TooBig\" = dword 4294967296\n"
                 "\"OddHex\" = binary abc\n"
                 "\"Trailing\" = dword 1 x\n"
                 "\"Number\" = dword 4294967295\n"
                 "[Broken\\\\Path]\n"
                 "\"Lost\" = string \"x\"\n"
                 "[]\n"
                 "\"AtRoot\" = string \"r\"\n");
  Registry r;
  ASSERT_TRUE(r.openKeyReadOnly(u"Software\\A\\B%"));
  EXPECT_EQ(r.getValueNames(), (std::vector<std::u16string>{u"Good", u"Number"}));
  EXPECT_EQ(r.readString(u"Good"), u"yes");
  EXPECT_EQ(r.readInteger(u"Number"), -1);
  EXPECT_FALSE(r.keyExists(u"\\Broken"));
  ASSERT_TRUE(r.openKeyReadOnly(u"\\"));
  EXPECT_EQ(r.readString(u"AtRoot"), u"r");
}

std::vector<std::string> g_logLines;
void collectLogLine(const std::string& line) { g_logLines.push_back(line); }

TEST_F(RegistryStore, AByteOrderMarkIsSkipped) {
  const std::string body = "[Software\\Test]\n\"A\" = string \"\u00e4\"\n\"B\" = dword 7\n";
  std::string utf16le = "\xFF\xFE", utf16be = "\xFE\xFF";
  for (char16_t c : orvane::platform::utf8ToUtf16(body)) {
    utf16le += static_cast<char>(c & 0xFF), utf16le += static_cast<char>(c >> 8);
    utf16be += static_cast<char>(c >> 8), utf16be += static_cast<char>(c & 0xFF);
  }
  for (const std::string& bytes : {"\xEF\xBB\xBF" + body, utf16le, utf16be}) {
    ScopedXdgHome fresh;
    fs::path file = fresh.root() / "XDG_CONFIG_HOME" / "orvane" / "current-user.reg";
    fs::create_directories(file.parent_path());
    writeFileBytes(file, bytes);
    Registry r;
    ASSERT_TRUE(r.openKey(u"Software\\Test", false));
    EXPECT_EQ(r.readString(u"A"), u"\u00e4");
    EXPECT_EQ(r.readInteger(u"B"), 7);
    // Nothing was lost, so a write keeps no copy; the values stay.
    r.writeInteger(u"C", 1);
    EXPECT_FALSE(fs::exists(file.string() + ".damaged"));
    EXPECT_EQ(r.readString(u"A"), u"\u00e4");
  }
}

TEST_F(RegistryStore, ADamagedStoreIsKeptBeforeTheFirstWrite) {
  orvane::platform::setRegistryLogSink(&collectLogLine);
  g_logLines.clear();
  const std::string old =
      "[Software\\Test]\n\"Good\" = string \"yes\"\n\"Bad\" = float 1.5\n\"Bytes\" = string \"\xC3\"\n";
  fs::create_directories(storeFile().parent_path());
  writeFileBytes(storeFile(), old);
  const std::string damaged = storeFile().string() + ".damaged";
  {
    Registry r;
    ASSERT_TRUE(r.openKey(u"Software\\Test", false));
    EXPECT_EQ(r.readString(u"Good"), u"yes");
    EXPECT_FALSE(fs::exists(damaged));  // reading alone changes nothing
    r.writeInteger(u"New", 2);
    EXPECT_EQ(r.readInteger(u"New"), 2);
  }
  ASSERT_TRUE(fs::exists(damaged));
  EXPECT_EQ(readFileBytes(damaged), old);
  struct stat st {};
  ASSERT_EQ(::stat(damaged.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(g_logLines.size(), 1u);
  EXPECT_NE(g_logLines[0].find(damaged), std::string::npos) << g_logLines[0];

  // The store is whole again: later writes leave the kept copy alone.
  Registry r;
  ASSERT_TRUE(r.openKey(u"Software\\Test", false));
  r.writeInteger(u"Newer", 3);
  EXPECT_EQ(readFileBytes(damaged), old);
  EXPECT_EQ(g_logLines.size(), 1u);
  orvane::platform::setRegistryLogSink(nullptr);
}

// Stores as other programs leave them: every line end reads as one, and a store whose text would
// vanish into a comment or yield nothing at all is kept aside before the first write replaces it.
TEST_F(RegistryStore, LineEndsAndStoresThatWouldBeEmptiedSilently) {
  auto valuesLines = [](int count, const std::string& lineEnd) {
    std::string text = "# Orvane registry store: HKEY_CURRENT_USER" + lineEnd + "[Software\\Test]" + lineEnd;
    for (int i = 0; i < count; ++i)
      text += "\"V" + std::to_string(i) + "\" = dword " + std::to_string(i) + lineEnd;
    return text;
  };
  const std::string header =
      "# Orvane registry store: HKEY_CURRENT_USER\n# [key path], then one value a line: \"name\" = string "
      "\"text\" | dword 15 | binary 0a1b | secret \"reference\"\n";
  struct Case {
    const char* what;
    std::string bytes;
    size_t values;       // values read from Software\Test
    const char* damage;  // what the log line says, or null when the store read whole
  };
  const Case cases[] = {
      {"3000 values, lone CR line ends", valuesLines(3000, "\r"), 3000, nullptr},
      {"LF line ends", valuesLines(5, "\n"), 5, nullptr},
      {"CR LF line ends", valuesLines(5, "\r\n"), 5, nullptr},
      {"mixed line ends",
       "[Software\\Test]\r\"A\" = dword 1\n\"B\" = dword 2\r\n\"C\" = dword 3\r\r\"D\" = dword 4", 4,
       nullptr},
      {"a comment that swallows the store", "# " + std::string(4100, 'x') + "\x0b" + valuesLines(3, "\x0b"),
       0, "held a comment line longer than 4096 bytes"},
      {"a long comment beside values", "# " + std::string(5000, 'x') + "\n" + valuesLines(2, "\n"), 2,
       "held a comment line longer than 4096 bytes"},
      {"comments only", "# settings\n# written by hand\n# " + std::string(80, '-') + "\n", 0,
       "yielded no key and no value from"},
      {"a short comment only", "# nothing here yet\n", 0, nullptr},
      {"the writer's own empty store", header, 0, nullptr},
      {"keys without values",
       header + "[Software\\Test]\n[Software\\Other\\Deeper]\n[Software\\More\\Keys]\n", 0, nullptr},
  };
  orvane::platform::setRegistryLogSink(&collectLogLine);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedXdgHome fresh;
    const fs::path file = fresh.root() / "XDG_CONFIG_HOME" / "orvane" / "current-user.reg";
    fs::create_directories(file.parent_path());
    writeFileBytes(file, c.bytes);
    g_logLines.clear();
    Registry r;
    if (r.openKey(u"Software\\Test", true)) {
      EXPECT_EQ(r.getValueNames().size(), c.values);
      r.writeString(u"Written", u"yes");
    }
    const std::string kept = file.string() + ".damaged";
    if (c.damage) {
      ASSERT_TRUE(fs::exists(kept));
      EXPECT_EQ(readFileBytes(kept), c.bytes);
      ASSERT_EQ(g_logLines.size(), 1u);
      EXPECT_NE(g_logLines[0].find(c.damage), std::string::npos) << g_logLines[0];
    } else {
      EXPECT_FALSE(fs::exists(kept));
      EXPECT_TRUE(g_logLines.empty());
    }
    // What was read is written back whole, in the store's own line ends.
    Registry again;
    ASSERT_TRUE(again.openKeyReadOnly(u"Software\\Test"));
    EXPECT_EQ(again.getValueNames().size(), c.values + 1);
  }
  orvane::platform::setRegistryLogSink(nullptr);
}

TEST_F(RegistryStore, KeysAndPaths) {
  Registry r;
  EXPECT_FALSE(r.openKey(u"Software\\Missing", false));
  EXPECT_FALSE(r.openKeyReadOnly(u"Software\\Missing"));
  EXPECT_FALSE(r.openKey(u"Software\\\\Bad", true));
  ASSERT_TRUE(r.openKey(u"Software\\Kestrune\\Editor\\", true));
  EXPECT_TRUE(r.keyExists(u"\\Software\\Kestrune"));
  EXPECT_TRUE(r.keyExists(u"\\software\\KESTRUNE\\editor"));
  // A relative path is taken from the open key.
  ASSERT_TRUE(r.openKey(u"Reopen", true));
  EXPECT_EQ(r.currentPath(), u"Software\\Kestrune\\Editor\\Reopen");
  r.writeString(u"String0", u"a");
  ASSERT_TRUE(r.openKey(u"\\Software\\Kestrune", false));
  EXPECT_EQ(r.getKeyNames(), (std::vector<std::u16string>{u"Editor"}));
  EXPECT_TRUE(r.hasSubKeys());

  r.writeString(u"Old", u"v");
  r.writeString(u"Taken", u"w");
  r.renameValue(u"Old", u"Taken");  // the new name exists: nothing changes
  EXPECT_EQ(r.readString(u"Old"), u"v");
  r.renameValue(u"old", u"New");
  EXPECT_FALSE(r.valueExists(u"Old"));
  EXPECT_EQ(r.readString(u"New"), u"v");
  EXPECT_TRUE(r.deleteValue(u"NEW"));
  EXPECT_FALSE(r.deleteValue(u"New"));

  // Deleting a key takes the keys below it; the open key then refuses writes.
  ASSERT_TRUE(r.openKey(u"Editor", false));
  EXPECT_TRUE(r.deleteKey(u"\\Software\\Kestrune"));
  EXPECT_FALSE(r.keyExists(u"\\Software\\Kestrune\\Editor\\Reopen"));
  EXPECT_TRUE(r.keyExists(u"\\Software"));
  EXPECT_FALSE(r.deleteKey(u"\\Software\\Kestrune"));
  EXPECT_FALSE(r.valueExists(u"String0"));
  EXPECT_THROW(r.writeString(u"x", u"y"), ERegistryException);
  EXPECT_FALSE(r.deleteKey(u"\\"));
}

// A key is at most 512 levels deep with names of at most 255 units, as in the system registry. A
// deeper or longer key line in the file does not read and counts as damage; the calls refuse such
// a path. A key line of many levels costs its length once: the keys above it are implied.
TEST_F(RegistryStore, DeepAndLongKeys) {
  auto levels = [](size_t count, const std::string& name) {
    std::string path;
    for (size_t i = 0; i < count; ++i) path += (i ? "\\" : "") + name;
    return path;
  };
  auto wide = [](const std::string& text) { return std::u16string(text.begin(), text.end()); };
  const std::string longName(255, 'n');
  struct Case {
    const char* what;
    std::string path;
    bool reads;
  } const cases[] = {
      {"512 levels", levels(512, "a"), true},
      {"512 levels of 255-unit names", levels(512, longName), true},
      {"513 levels", levels(513, "a"), false},
      {"2,000 levels", levels(1999, "a") + "\\b", false},
      {"10,000 levels", levels(9999, "a") + "\\b", false},
      {"a 256-unit name", "Software\\" + longName + "n", false},
  };
  orvane::platform::setRegistryLogSink(&collectLogLine);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedXdgHome fresh;
    const fs::path file = fresh.root() / "XDG_CONFIG_HOME" / "orvane" / "current-user.reg";
    fs::create_directories(file.parent_path());
    const std::string bytes = "[Software\\Test]\n\"Kept\" = dword 1\n[" + c.path + "]\n\"Deep\" = dword 7\n";
    writeFileBytes(file, bytes);
    g_logLines.clear();
    Registry r;
    const std::u16string path = wide(c.path);
    EXPECT_EQ(r.openKeyReadOnly(path), c.reads);
    if (c.reads) {
      EXPECT_EQ(r.readInteger(u"Deep"), 7);
      // Every key above it exists and names the one below.
      const std::u16string parent = path.substr(0, path.rfind(u'\\'));
      ASSERT_TRUE(r.openKeyReadOnly(u"\\" + parent));
      EXPECT_EQ(r.getKeyNames(), std::vector<std::u16string>{path.substr(parent.size() + 1)});
      EXPECT_FALSE(r.valueExists(u"Deep"));
    }
    EXPECT_FALSE(r.openKey(u"\\" + path + u"\\one more", true));
    // The first write keeps a store with the unreadable line aside, and writes back what read.
    ASSERT_TRUE(r.openKey(u"\\Software\\Test", false));
    EXPECT_EQ(r.readInteger(u"Kept"), 1);
    r.writeInteger(u"Written", 2);
    EXPECT_EQ(fs::exists(file.string() + ".damaged"), !c.reads);
    EXPECT_EQ(g_logLines.size(), c.reads ? 0u : 1u);
    Registry again;
    EXPECT_EQ(again.openKeyReadOnly(path), c.reads);
    if (c.reads) EXPECT_EQ(again.readInteger(u"Deep"), 7);
  }
  orvane::platform::setRegistryLogSink(nullptr);

  // The calls refuse a path past the limits, also when it is made relative to the open key.
  Registry r;
  EXPECT_FALSE(r.openKey(wide(levels(513, "a")), true));
  EXPECT_FALSE(r.openKey(u"Software\\" + std::u16string(256, u'n'), true));
  EXPECT_TRUE(r.openKey(u"Software\\" + std::u16string(255, u'n'), true));
  ASSERT_TRUE(r.openKey(u"\\" + wide(levels(511, "a")), true));
  EXPECT_TRUE(r.openKey(u"b", true));
  EXPECT_FALSE(r.openKey(u"c", true));
  EXPECT_EQ(r.currentPath(), wide(levels(511, "a")) + u"\\b");
}

// Keys implied by a key below them behave as keys of their own: they keep the case they were
// first spelled with, list their children once, and stay when the keys below them go.
TEST_F(RegistryStore, KeysAboveAKeyKeepTheirCaseAndStay) {
  Registry r;
  ASSERT_TRUE(r.openKey(u"\\Software\\Kestrune\\Editor\\Tabs", true));
  ASSERT_TRUE(r.openKey(u"\\SOFTWARE\\kestrune\\Other", true));
  ASSERT_TRUE(r.openKey(u"\\software\\KESTRUNE\\editor\\tabs\\More", true));
  ASSERT_TRUE(r.openKey(u"\\Software\\Kestrune Two", true));
  ASSERT_TRUE(r.openKey(u"\\", false));
  EXPECT_EQ(r.getKeyNames(), std::vector<std::u16string>{u"Software"});
  ASSERT_TRUE(r.openKey(u"\\software", false));
  EXPECT_EQ(r.getKeyNames(), (std::vector<std::u16string>{u"Kestrune", u"Kestrune Two"}));
  ASSERT_TRUE(r.openKey(u"\\software\\kestrune", false));
  EXPECT_EQ(r.getKeyNames(), (std::vector<std::u16string>{u"Editor", u"Other"}));
  const std::string text = readFileBytes(storeFile());
  EXPECT_NE(text.find("[Software\\Kestrune\\Other]"), std::string::npos) << text;
  EXPECT_NE(text.find("[Software\\Kestrune\\Editor\\Tabs\\More]"), std::string::npos) << text;
  EXPECT_EQ(text.find("[Software\\Kestrune]"), std::string::npos) << text;  // implied, no line of its own

  // Deleting the keys below leaves the key above them, in its case.
  EXPECT_TRUE(r.deleteKey(u"\\software\\kestrune\\editor"));
  EXPECT_TRUE(r.deleteKey(u"\\software\\kestrune\\other"));
  EXPECT_TRUE(r.keyExists(u"\\Software\\Kestrune"));
  EXPECT_FALSE(r.hasSubKeys());
  ASSERT_TRUE(r.openKey(u"\\software", false));
  EXPECT_EQ(r.getKeyNames(), (std::vector<std::u16string>{u"Kestrune", u"Kestrune Two"}));
  EXPECT_NE(readFileBytes(storeFile()).find("[Software\\Kestrune]\n"), std::string::npos);
  // A key only implied (no line of its own) is deleted with the keys below it.
  ASSERT_TRUE(r.openKey(u"\\Top\\Middle\\Bottom", true));
  EXPECT_TRUE(r.deleteKey(u"\\top"));
  EXPECT_FALSE(r.keyExists(u"\\Top\\Middle"));
  EXPECT_FALSE(r.deleteKey(u"\\top"));
}

TEST_F(RegistryStore, TypesAreChecked) {
  Registry r;
  ASSERT_TRUE(r.openKey(u"T", true));
  r.writeInteger(u"N", 5);
  r.writeString(u"S", u"5");
  EXPECT_THROW(r.readString(u"N"), ERegistryException);
  EXPECT_THROW(r.readInteger(u"S"), ERegistryException);
  EXPECT_THROW(r.readInteger(u"Missing"), ERegistryException);
  EXPECT_EQ(r.readString(u"Missing"), u"");
  EXPECT_TRUE(r.readBool(u"N"));
  r.closeKey();
  EXPECT_FALSE(r.valueExists(u"N"));
  EXPECT_THROW(r.writeString(u"N", u"x"), ERegistryException);
}

TEST_F(RegistryStore, ReadOnlyAccessRefusesWrites) {
  Registry r;
  ASSERT_TRUE(r.openKey(u"K", true));
  r.writeString(u"V", u"1");
  ASSERT_TRUE(r.openKeyReadOnly(u"\\K"));
  EXPECT_THROW(r.writeString(u"V", u"2"), ERegistryException);
  EXPECT_FALSE(r.deleteValue(u"V"));
  r.setAccess(KEY_READ);
  EXPECT_FALSE(r.openKey(u"\\New", true));
  ASSERT_TRUE(r.openKey(u"\\K", false));
  EXPECT_THROW(r.writeString(u"V", u"2"), ERegistryException);
  EXPECT_EQ(r.readString(u"V"), u"1");
}

TEST_F(RegistryStore, DefaultUserIsTheReadOnlySystemFile) {
  writeFileBytes(configDirs.defaultsFile(), "[Software\\Test]\n\"Shared\" = string \"from the system\"\n");
  std::string before = readFileBytes(configDirs.defaultsFile());
  Registry r;
  r.setRootKey(HKEY_USERS);
  ASSERT_TRUE(r.openKeyReadOnly(u"\\.DEFAULT\\Software\\Test"));
  EXPECT_EQ(r.readString(u"Shared"), u"from the system");
  EXPECT_THROW(r.writeString(u"Shared", u"changed"), ERegistryException);
  ASSERT_TRUE(r.openKey(u"\\.default\\Software\\Test", false));
  EXPECT_THROW(r.writeString(u"Shared", u"changed"), ERegistryException);
  EXPECT_FALSE(r.deleteValue(u"Shared"));
  EXPECT_FALSE(r.openKey(u"\\.DEFAULT\\Software\\New", true));
  EXPECT_FALSE(r.deleteKey(u"\\.DEFAULT\\Software\\Test"));
  EXPECT_FALSE(r.keyExists(u"\\S-1-5-18\\Software"));
  ASSERT_TRUE(r.openKeyReadOnly(u"\\"));
  EXPECT_EQ(r.getKeyNames(), (std::vector<std::u16string>{u".DEFAULT"}));
  EXPECT_EQ(readFileBytes(configDirs.defaultsFile()), before);
  EXPECT_FALSE(fs::exists(storeFile()));
}

TEST_F(RegistryStore, AWriteThatChangesNothingLeavesTheFileAlone) {
  Registry r;
  ASSERT_TRUE(r.openKey(u"K", true));
  r.writeString(u"V", u"same");
  struct stat a {}, b {};
  ASSERT_EQ(::stat(storeFile().c_str(), &a), 0);
  r.writeString(u"v", u"same");
  ASSERT_TRUE(r.openKey(u"\\K", true));
  ASSERT_EQ(::stat(storeFile().c_str(), &b), 0);
  EXPECT_EQ(a.st_ino, b.st_ino);
  EXPECT_EQ(r.getValueNames(), (std::vector<std::u16string>{u"V"}));  // the name keeps its case
}

// A write batch gathers this thread's changes: readers see them at once, the store on disk only
// at the batch's end, in one write; nested batches leave the writing to the outermost one; a
// change made meanwhile by another program is kept beside them.
TEST_F(RegistryStore, AWriteBatchWritesItsChangesOnce) {
  static int commits = 0;
  commits = 0;
  // The other program is forked before the batch opens (a child forked inside it would inherit
  // the open batch) and writes when told to.
  int go[2], done[2];
  ASSERT_EQ(::pipe(go), 0);
  ASSERT_EQ(::pipe(done), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    char byte = 0;
    if (::read(go[0], &byte, 1) != 1) ::_exit(3);
    int rc = 0;
    try {
      Registry other;
      if (!other.openKey(u"Other", true)) rc = 2;
      else other.writeString(u"From", u"elsewhere");
    } catch (...) {
      rc = 1;
    }
    if (::write(done[1], &byte, 1) != 1) rc = 4;
    ::_exit(rc);
  }
  orvane::platform::setRegistryCommitHookForTesting([](const std::string&) { ++commits; });
  {
    orvane::platform::RegistryWriteBatch batch;
    {
      orvane::platform::RegistryWriteBatch inner;
      Registry r;
      ASSERT_TRUE(r.openKey(u"Editor\\Interface", true));
      for (int i = 0; i < 50; ++i) r.writeInteger(u"N" + std::u16string(1, char16_t(u'A' + i % 26)) + char16_t(u'0' + i / 26), i);
      r.writeString(u"Text", u"kept");
      ASSERT_TRUE(inner.commit());
    }
    EXPECT_EQ(commits, 0);
    EXPECT_FALSE(fs::exists(storeFile()));
    Registry reader;
    ASSERT_TRUE(reader.openKeyReadOnly(u"Editor\\Interface"));
    EXPECT_EQ(reader.readString(u"Text"), u"kept");
    // Another program writes the store meanwhile.
    char byte = 1;
    ASSERT_EQ(::write(go[1], &byte, 1), 1);
    ASSERT_EQ(::read(done[0], &byte, 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(reader.readString(u"Text"), u"kept");
    ASSERT_TRUE(batch.commit());
  }
  orvane::platform::setRegistryCommitHookForTesting(nullptr);
  EXPECT_EQ(commits, 1);
  Registry r;
  ASSERT_TRUE(r.openKeyReadOnly(u"Editor\\Interface"));
  EXPECT_EQ(r.getValueNames().size(), 51u);
  EXPECT_EQ(r.readInteger(u"NX1"), 49);
  ASSERT_TRUE(r.openKeyReadOnly(u"\\Other"));
  EXPECT_EQ(r.readString(u"From"), u"elsewhere");
  // Without a batch each change is written at once.
  ASSERT_TRUE(r.openKey(u"\\Editor", false));
  r.writeInteger(u"After", 1);
  EXPECT_EQ(commits, 1);  // the hook is gone; the value is on disk
  EXPECT_NE(readFileBytes(storeFile()).find("\"After\" = dword 1"), std::string::npos);
  for (int fd : {go[0], go[1], done[0], done[1]}) ::close(fd);
}

// Two programs write different values of one key at the same time; each write re-reads the
// store under the lock, so every value of both survives.
TEST_F(RegistryStore, ConcurrentWritersLoseNothing) {
  constexpr int kPerWriter = 60;
  {
    Registry r;
    ASSERT_TRUE(r.openKey(u"Shared", true));
    r.writeString(u"Before", u"kept");
  }
  pid_t children[2];
  for (int w = 0; w < 2; ++w) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int failures = 0;
      try {
        Registry r;
        if (!r.openKey(u"Shared", false)) ::_exit(2);
        for (int i = 0; i < kPerWriter; ++i) {
          std::u16string name = (w == 0 ? u"A" : u"B") + std::u16string(1, char16_t(u'0' + i / 10)) +
                                std::u16string(1, char16_t(u'0' + i % 10));
          r.writeInteger(name, i);
        }
      } catch (...) {
        failures = 1;
      }
      ::_exit(failures);
    }
    children[w] = pid;
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  Registry r;
  ASSERT_TRUE(r.openKeyReadOnly(u"Shared"));
  EXPECT_EQ(r.getValueNames().size(), 2u * kPerWriter + 1);
  EXPECT_EQ(r.readString(u"Before"), u"kept");
  EXPECT_EQ(r.readInteger(u"A59"), 59);
  EXPECT_EQ(r.readInteger(u"B00"), 0);
}

// Threads of one program write at once, single values and batches, while another program writes
// too: their writes share the store's writes, and every value of each survives.
TEST_F(RegistryStore, ConcurrentThreadsAndAProgramLoseNothing) {
  constexpr int kThreads = 8, kPerThread = 40;
  {
    Registry r;
    ASSERT_TRUE(r.openKey(u"Shared", true));
    r.writeString(u"Before", u"kept");
  }
  auto name = [](char16_t prefix, int i) {
    return std::u16string(1, prefix) + char16_t(u'0' + i / 10) + char16_t(u'0' + i % 10);
  };
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int rc = 0;
    try {
      Registry r;
      if (!r.openKey(u"Shared", false)) ::_exit(2);
      for (int i = 0; i < kPerThread; ++i) r.writeInteger(name(u'P', i), i);
    } catch (...) {
      rc = 1;
    }
    ::_exit(rc);
  }
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      try {
        Registry r;
        if (!r.openKey(u"Shared", false)) throw ERegistryException("not opened");
        const char16_t prefix = char16_t(u'a' + t);
        if (t % 2) {
          orvane::platform::RegistryWriteBatch batch;
          for (int i = 0; i < kPerThread; ++i) r.writeInteger(name(prefix, i), i);
          if (!batch.commit()) ++failures;
        } else {
          for (int i = 0; i < kPerThread; ++i) r.writeInteger(name(prefix, i), i);
        }
      } catch (...) {
        ++failures;
      }
    });
  }
  for (auto& t : threads) t.join();
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(failures.load(), 0);
  // What this program holds and what the file holds agree.
  const std::string text = readFileBytes(storeFile());
  Registry r;
  ASSERT_TRUE(r.openKeyReadOnly(u"Shared"));
  EXPECT_EQ(r.getValueNames().size(), size_t(kThreads + 1) * kPerThread + 1);
  for (int t = 0; t < kThreads; ++t)
    for (int i : {0, kPerThread - 1}) {
      EXPECT_EQ(r.readInteger(name(char16_t(u'a' + t), i)), i);
      EXPECT_NE(text.find(orvane::platform::utf16ToUtf8(u"\"" + name(char16_t(u'a' + t), i) + u"\" = dword").value()),
                std::string::npos);
    }
  EXPECT_EQ(r.readInteger(name(u'P', kPerThread - 1)), kPerThread - 1);
  EXPECT_NE(text.find("\"P39\" = dword 39"), std::string::npos);
}

// A write that fails raises (a batch's commit fails), leaves the file as it was, and its change is
// not kept in memory either; the next write works on the store as it is.
TEST_F(RegistryStore, AFailedWriteRaisesAndIsNotKept) {
  Registry r;
  ASSERT_TRUE(r.openKey(u"K", true));
  r.writeString(u"V", u"1");
  const std::string before = readFileBytes(storeFile());
  orvane::platform::setRegistryCommitHookForTesting(
      [](const std::string&) { throw ERegistryException("registry store: the disk is full"); });
  EXPECT_THROW(r.writeString(u"V", u"2"), ERegistryException);
  EXPECT_THROW(r.writeString(u"W", u"new"), ERegistryException);
  {
    orvane::platform::RegistryWriteBatch batch;
    r.writeString(u"B", u"batched");
    EXPECT_EQ(r.readString(u"B"), u"batched");
    std::string error;
    EXPECT_FALSE(batch.commit(&error));
    EXPECT_NE(error.find("the disk is full"), std::string::npos) << error;
  }
  EXPECT_FALSE(r.valueExists(u"B"));
  orvane::platform::setRegistryCommitHookForTesting(nullptr);
  EXPECT_EQ(readFileBytes(storeFile()), before);
  EXPECT_EQ(r.readString(u"V"), u"1");
  EXPECT_FALSE(r.valueExists(u"W"));
  r.writeString(u"X", u"3");
  const std::string after = readFileBytes(storeFile());
  EXPECT_NE(after.find("\"V\" = string \"1\""), std::string::npos);
  EXPECT_NE(after.find("\"X\" = string \"3\""), std::string::npos);
  EXPECT_EQ(after.find("\"W\""), std::string::npos);
}

TEST_F(RegistryStore, AKilledWriteLeavesTheOldFile) {
  {
    Registry r;
    ASSERT_TRUE(r.openKey(u"K", true));
    r.writeString(u"Old", u"value");
  }
  std::string before = readFileBytes(storeFile());
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    orvane::platform::setRegistryCommitHookForTesting([](const std::string&) { ::raise(SIGKILL); });
    Registry r;
    if (r.openKey(u"K", false)) r.writeString(u"New", std::u16string(100000, u'x'));
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(readFileBytes(storeFile()), before);
  bool temporaryLeft = false;
  for (const auto& e : fs::directory_iterator(storeFile().parent_path()))
    temporaryLeft |= e.path().filename().string().find(".tmp-") != std::string::npos;
  EXPECT_TRUE(temporaryLeft);

  Registry r;
  ASSERT_TRUE(r.openKey(u"K", false));
  EXPECT_EQ(r.readString(u"Old"), u"value");
  EXPECT_FALSE(r.valueExists(u"New"));
  r.writeString(u"After", u"ok");  // the next writer removes what the dead one left
  for (const auto& e : fs::directory_iterator(storeFile().parent_path()))
    EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
}

// A program writing without pause is killed at whatever point its writes have reached: the store
// reads whole, holds every value whose write returned, and no value after a missing one.
TEST_F(RegistryStore, AKilledWriterLeavesAWholeStore) {
  int told[2];
  ASSERT_EQ(::pipe(told), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(told[0]);
    Registry r;
    if (!r.openKey(u"K", true)) ::_exit(2);
    for (uint32_t i = 0;; ++i) {
      r.writeInteger(u"V" + orvane::platform::utf8ToUtf16(std::to_string(i)), int32_t(i));
      if (::write(told[1], &i, sizeof i) != sizeof i) ::_exit(3);
    }
  }
  ::close(told[1]);
  uint32_t confirmed = 0;
  for (int n = 0; n < 25; ++n) ASSERT_EQ(::read(told[0], &confirmed, sizeof confirmed), ssize_t(sizeof confirmed));
  ::kill(pid, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ::close(told[0]);
  bool damaged = true;
  orvane::platform::rewriteRegistryStoreText(readFileBytes(storeFile()), &damaged);
  EXPECT_FALSE(damaged);
  Registry r;
  ASSERT_TRUE(r.openKeyReadOnly(u"K"));
  const size_t count = r.getValueNames().size();
  EXPECT_GT(count, size_t(confirmed));
  for (uint32_t i = 0; i < count; ++i)
    EXPECT_EQ(r.readInteger(u"V" + orvane::platform::utf8ToUtf16(std::to_string(i))), int32_t(i));
}

TEST_F(RegistryStore, AnUnwritableStoreRaisesAndKeepsTheFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
  Registry r;
  ASSERT_TRUE(r.openKey(u"K", true));
  r.writeString(u"V", u"1");
  std::string before = readFileBytes(storeFile());
  ::chmod(storeFile().parent_path().c_str(), 0500);
  EXPECT_THROW(r.writeString(u"V", u"2"), ERegistryException);
  ::chmod(storeFile().parent_path().c_str(), 0700);
  EXPECT_EQ(readFileBytes(storeFile()), before);
  EXPECT_EQ(r.readString(u"V"), u"1");
}

TEST_F(RegistryStore, RemovingASecretReferenceClearsTheSecret) {
  FakeSecrets secrets;
  secrets.secrets["r1"] = u"one";
  secrets.secrets["r2"] = u"two";
  secrets.secrets["r3"] = u"three";
  Registry r;
  ASSERT_TRUE(r.openKey(u"K\\Sub", true));
  r.writeSecretReference(u"P1", "r1");
  r.writeSecretReference(u"P2", "r2");
  r.writeSecretReference(u"P3", "r3");
  EXPECT_EQ(r.getDataType(u"P1"), RegistryValueType::rdSecretRef);
  EXPECT_EQ(r.readSecretReference(u"P1"), "r1");
  EXPECT_THROW(r.readString(u"P1"), ERegistryException);
  r.writeSecretReference(u"P1", "r1");  // rewriting the same reference keeps the secret
  EXPECT_TRUE(secrets.cleared.empty());
  r.deleteValue(u"P1");
  r.writeString(u"P2", u"plain");
  EXPECT_EQ(secrets.cleared, (std::vector<std::string>{"r1", "r2"}));
  r.deleteKey(u"\\K");
  EXPECT_EQ(secrets.cleared, (std::vector<std::string>{"r1", "r2", "r3"}));
  EXPECT_TRUE(secrets.secrets.empty());
}

}  // namespace
