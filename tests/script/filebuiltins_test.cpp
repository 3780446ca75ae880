// existsFile, existsFolder, getFileInfo and deleteFile on a temporary folder: files, folders,
// links to each, a dangling link, a FIFO, UTC times, and the destructive-functions gate; and
// clearCookies against an engine that counts its calls.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/codepages.h"
#include "tests/support/testsupport.h"
#include "tools/orvane-script/scriptrunner.h"

namespace fs = std::filesystem;

namespace {

std::u16string u16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

class FileBuiltins : public ::testing::Test {
 public:
  void SetUp() override {
    const fs::path d = tmp.path();
    std::ofstream(d / "file.txt") << "x";
    fs::create_directory(d / "folder");
    fs::create_symlink(d / "file.txt", d / "linkToFile");
    fs::create_directory_symlink(d / "folder", d / "linkToFolder");
    fs::create_symlink(d / "missing", d / "dangling");
    ASSERT_EQ(::mkfifo((d / "fifo").c_str(), 0600), 0);
  }
  // Runs text with "D/" standing for the temporary folder; the global name's value afterwards.
  const VariableStore* run(std::u16string text, const char16_t* name) {
    const std::u16string dir = u16(tmp.path().string()) + u"/";
    // The search goes on after each replacement: the folder's own name may end in "D".
    for (size_t at = 0; (at = text.find(u"D/", at)) != std::u16string::npos; at += dir.size()) text.replace(at, 2, dir);
    job.runText(text);
    const std::u16string n(name);
    SymbolEntry* e = job.interpreter.globals.findValue(n.c_str(), static_cast<uint32_t>(n.size()));
    return e ? &e->value : nullptr;
  }
  int32_t integer(const std::u16string& expression) {
    const VariableStore* v = run(u"$v = " + expression + u";", u"v");
    EXPECT_FALSE(job.scriptErrors.isSet) << std::string(expression.begin(), expression.end());
    return v && v->type == VariableStore::typeInteger ? v->intValue : -99;
  }
  orvane::test::TempDir tmp;
  FakeScriptJob job;
};

TEST_F(FileBuiltins, ExistsFollowsLinks) {
  struct Row {
    const char16_t* path;
    int32_t file, folder;
  } rows[] = {
      {u"D/file.txt", 1, 0},   {u"D/folder", 0, 1},   {u"D/linkToFile", 1, 0}, {u"D/linkToFolder", 0, 1},
      {u"D/dangling", 0, 0},   {u"D/fifo", 1, 0},     {u"D/nothing", 0, 0},    {u"D/file.txt/below", 0, 0},
      {u"", 0, 0},
  };
  for (const Row& r : rows) {
    const std::u16string p = u"\"" + std::u16string(r.path) + u"\"";
    EXPECT_EQ(integer(u"existsFile(" + p + u")"), r.file) << std::string(p.begin(), p.end());
    EXPECT_EQ(integer(u"existsFolder(" + p + u")"), r.folder) << std::string(p.begin(), p.end());
  }
  // A U+0000 inside the path names no file, whatever stands before it.
  EXPECT_EQ(integer(u"existsFile(\"D/file.txt\\u0000x\")"), 0);
}

TEST_F(FileBuiltins, AccessDeniedRules) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  const fs::path d = tmp.path();
  fs::create_directory(d / "closed");
  std::ofstream(d / "closed" / "inner.txt") << "x";
  fs::permissions(d / "closed", fs::perms::owner_read);  // listed, not searched
  EXPECT_EQ(integer(u"existsFile(\"D/closed/inner.txt\")"), 1);
  EXPECT_EQ(integer(u"existsFolder(\"D/closed/inner.txt\")"), 1);
  fs::permissions(d / "closed", fs::perms::owner_all);
}

TEST_F(FileBuiltins, FileInfoInUtcForRegularFilesOnly) {
  const fs::path f = tmp.path() / "file.txt";
  // 2020-03-01 00:30 in a zone one hour ahead of UTC: 2020-02-29 23:30:05 UTC.
  struct timespec times[2] = {{1583019005, 0}, {1583019005, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, f.c_str(), times, 0), 0);
  const char* oldTz = std::getenv("TZ");
  const std::string saved = oldTz ? oldTz : "";
  ::setenv("TZ", "XXX-1", 1);
  ::tzset();
  const VariableStore* v = run(u"$v = getFileInfo(\"D/file.txt\", 1); $j = json_encode($v);", u"j");
  if (oldTz) ::setenv("TZ", saved.c_str(), 1); else ::unsetenv("TZ");
  ::tzset();
  ASSERT_TRUE(v);
  EXPECT_EQ(v->stringView(),
            u"{\"lastwrite_year\":2020,\"lastwrite_month\":2,\"lastwrite_day\":29,\"lastwrite_hour\":23,"
            u"\"lastwrite_min\":30,\"lastwrite_sec\":5}");
  for (const char16_t* call : {u"getFileInfo(\"D/file.txt\")", u"getFileInfo(\"D/file.txt\", 0)",
                               u"getFileInfo(\"D/file.txt\", 2)", u"getFileInfo(\"\", 1)",
                               u"getFileInfo(\"D/folder\", 1)", u"getFileInfo(\"D/fifo\", 1)",
                               u"getFileInfo(\"D/dangling\", 1)"}) {
    const VariableStore* r = run(u"$r[0] = 1; $r = " + std::u16string(call) + u";", u"r");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->type, VariableStore::typeUndefined) << std::string(call, call + std::char_traits<char16_t>::length(call));
  }
  // Through a link, the target's time.
  const VariableStore* l = run(u"$l = getFileInfo(\"D/linkToFile\", 1); $y = $l[\"lastwrite_year\"];", u"y");
  ASSERT_TRUE(l);
  EXPECT_EQ(l->intValue, 2020);
}

TEST_F(FileBuiltins, DeleteOnlyWhenDestructiveFunctionsAreEnabled) {
  const fs::path f = tmp.path() / "file.txt";
  EXPECT_EQ(integer(u"deleteFile(\"D/file.txt\")"), 0);
  EXPECT_TRUE(fs::exists(f));
  job.interpreter.options = 1;
  run(u"$v = deleteFile(\"D/file.txt\"; );", u"v");
  EXPECT_EQ(job.scriptErrors.code, 98012903);
  EXPECT_TRUE(fs::exists(f));
  EXPECT_EQ(integer(u"deleteFile(\"D/folder\")"), 0);
  EXPECT_EQ(integer(u"deleteFile(\"D/linkToFile\")"), 1);  // the link goes, the file stays
  EXPECT_TRUE(fs::exists(f));
  EXPECT_EQ(integer(u"deleteFile(\"D/file.txt\")"), 1);
  EXPECT_FALSE(fs::exists(f));
  EXPECT_EQ(integer(u"deleteFile(\"D/file.txt\")"), 0);
}

TEST_F(FileBuiltins, MissingParenthesisLeavesTheValueUndefined) {
  const VariableStore* v = run(u"$v = 5; $v = existsFile(\"D/file.txt\"; );", u"v");
  EXPECT_EQ(job.scriptErrors.code, 98012903);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->intValue, 5);  // the assignment never happened
}

std::string readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The text readFile gives for a file holding bytes, or "<undefined>".
std::string readBack(FileBuiltins& t, const std::string& bytes, const char16_t* call = u"readFile(\"D/in.txt\")") {
  std::ofstream(t.tmp.path() / "in.txt", std::ios::binary) << bytes;
  const VariableStore* v = t.run(std::u16string(u"$v = ") + call + u";", u"v");
  EXPECT_FALSE(t.job.scriptErrors.isSet);
  if (!v || v->type != VariableStore::typeString) return "<undefined>";
  return utf16ToUtf8(v->stringView());
}

TEST_F(FileBuiltins, ReadFileDecodesWholeTextFiles) {
  job.interpreter.options = 1;
  struct Row {
    std::string bytes, text;
  } rows[] = {
      {"a\r\nb\rc\n", "a\nb\nc"},                     // every line end comes back as LF, the last one drops
      {"a\n\nb", "a\n\nb"},                           // an empty line inside stays
      {"", ""},                                       // an empty file is the empty string
      {"\xEF\xBB\xBFok", "ok"},                       // UTF-8 mark dropped
      {std::string("\xFF\xFEh\0i\0", 6), "hi"},       // UTF-16 little-endian
      {"caf\xE9", "<undefined>"},                     // not UTF-8 and no mark
      {std::string("\0\0\0abc", 6), ""},              // the text ends at its first U+0000
      {std::string("ab\0cd\nef", 8), "ab"},
      {std::string("ab\0caf\xE9", 7), "ab"},           // reading stops at the U+0000
      {std::string("caf\xE9\0ab", 7), "<undefined>"},  // the bytes before it are checked
      {std::string("\xFF\xFEh\0\0\0i\0", 8), "h"},       // a zero unit ends a UTF-16 text
      {std::string("\xFE\xFF\0h\0\0\0i", 8), "h"},
      // ASCII texts are widened byte by byte: the same folding, and a byte above 0x7F anywhere
      // (in a whole word of eight or in the bytes after the last) takes the decoding way.
      {"\xEF\xBB\xBF", ""},
      {"\n", ""},
      {"\r", ""},
      {"abcdefgh\r\n", "abcdefgh"},
      {"abcdefgh\n\n", "abcdefgh\n"},
      {"abcdefghijklmnop\xC3\xA9\n", "abcdefghijklmnop\xC3\xA9"},
      {"ab\xC3\xA9" "cdefghijklmnop", "ab\xC3\xA9" "cdefghijklmnop"},
      {"abcdefghijklmnop\xE9", "<undefined>"},
      {"abcdefg\x80ijklmnop", "<undefined>"},
  };
  for (const Row& r : rows) EXPECT_EQ(readBack(*this, r.bytes), r.text) << r.bytes;
  EXPECT_EQ(readBack(*this, "q", u"readFile(\"\\\"D/in.txt\\\"\")"), "q");  // enclosing quotes dropped
  EXPECT_EQ(readBack(*this, "q", u"readFile(\"D/in.txt\", 7)"), "q");       // second argument unused
  EXPECT_EQ(readBack(*this, "q", u"readFile(\"D/nothing\")"), "<undefined>");
  EXPECT_EQ(readBack(*this, "q", u"readFile(\"D/folder\")"), "<undefined>");
  EXPECT_EQ(readBack(*this, "q", u"readFile(\"D/fifo\")"), "<undefined>");  // never blocks
  EXPECT_EQ(readBack(*this, "q", u"readFile(\"\")"), "<undefined>");
  job.interpreter.options = 0;
  EXPECT_EQ(readBack(*this, "q"), "<undefined>");
}

// A file that reports a size of 0 (the files under /proc) is read to its end all the same.
TEST_F(FileBuiltins, ReadFileReadsToTheEndWhateverSizeTheFileReports) {
  job.interpreter.options = 1;
  struct stat st {};
  ASSERT_EQ(::stat("/proc/self/status", &st), 0);
  ASSERT_EQ(st.st_size, 0);
  const VariableStore* v = run(u"$v = readFile(\"/proc/self/status\");", u"v");
  ASSERT_TRUE(v && v->type == VariableStore::typeString);
  EXPECT_EQ(v->stringView().substr(0, 5), u"Name:");
  EXPECT_NE(v->stringView().find(u"\nPid:"), std::u16string_view::npos);
  // Longer than one read of the file.
  std::string big;
  for (int i = 0; big.size() < 200000; ++i) big += "line " + std::to_string(i) + "\n";
  std::string expected = big.substr(0, big.size() - 1);
  EXPECT_EQ(readBack(*this, big), expected);
}

TEST_F(FileBuiltins, WriteFileWritesPiecesAsUtf8Lines) {
  const fs::path out = tmp.path() / "out.txt";
  EXPECT_EQ(integer(u"writeFile(\"D/out.txt\", 5)"), 3);  // disabled: nothing touched
  EXPECT_FALSE(fs::exists(out));
  EXPECT_EQ(integer(u"writeFile(\"D/out.txt\", $never)"), 2);  // tested before the option
  job.interpreter.options = 1;
  struct Row {
    const char16_t* setup;
    const char16_t* call;
    std::string bytes;
  } rows[] = {
      {u"", u"writeFile(\"D/out.txt\", 5)", "5\n"},
      {u"", u"writeFile(\"D/out.txt\", 1.5)", "1.500000\n"},
      {u"$a[] = \"x\"; $a[] = \"\u00e9\"; $a[] = \"z\";", u"writeFile(\"D/out.txt\", $a)", "x\n\xC3\xA9\nz\n"},
      {u"$b[] = \"x\"; $b[] = \"y\";", u"writeFile(\"D/out.txt\", $b, 2)", "xy"},
      {u"$c[0] = 1; $c[2] = 3; $c[1][0] = 2;", u"writeFile(\"D/out.txt\", $c)", "1\n\n3\n"},
      {u"", u"writeFile(\"D/out.txt\", \"a\\r\\nb\", 4)", "\xEF\xBB\xBF" "a\r\nb\n"},
  };
  for (const Row& r : rows) {
    fs::remove(out);
    const VariableStore* v = run(std::u16string(r.setup) + u"$v = " + r.call + u";", u"v");
    ASSERT_FALSE(job.scriptErrors.isSet) << readBytes(out);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->intValue, 0);
    EXPECT_EQ(readBytes(out), r.bytes);
  }
  // Appending: a new file is created and gets the mark; an existing one gets none.
  fs::remove(out);
  EXPECT_EQ(integer(u"writeFile(\"D/out.txt\", \"a\", 5)"), 0);
  EXPECT_EQ(integer(u"writeFile(\"D/out.txt\", \"b\", 5)"), 0);
  EXPECT_EQ(readBytes(out), "\xEF\xBB\xBF" "a\nb\n");
  // Failures: an undefined value or unknown variable touches nothing and creates no variable.
  fs::remove(out);
  const VariableStore* never = run(u"$u = 1; unset($u); $v = writeFile(\"D/out.txt\", $never);", u"never");
  EXPECT_FALSE(never);
  EXPECT_EQ(integer(u"writeFile(\"D/out.txt\", $never)"), 2);
  EXPECT_FALSE(fs::exists(out));
  EXPECT_EQ(integer(u"writeFile(\"D/missing/out.txt\", 1)"), -1);
  EXPECT_EQ(integer(u"writeFile(\"/dev/full\", \"x\", 1)"), -1);  // a failed write is no success
  EXPECT_EQ(integer(u"writeFile(\"\", 1)"), -1);
  run(u"$v = writeFile(\"D/out.txt\" 5);", u"v");
  EXPECT_EQ(job.scriptErrors.code, 98081402);
  run(u"$a = 1; $v = writeFile(\"D/out.txt\", $a + 1);", u"v");
  EXPECT_EQ(job.scriptErrors.code, 98012903);  // a "$" argument is a reference, never an expression
  EXPECT_FALSE(fs::exists(out));
}

// Only a regular file is written or made: a FIFO, a socket or a device node at the path is
// refused as a file that cannot be opened, in both modes, and stays what it was.
TEST_F(FileBuiltins, WriteFileRefusesWhatIsNoRegularFile) {
  job.interpreter.options = 1;
  const fs::path d = tmp.path();
  std::vector<std::pair<std::string, fs::file_type>> specials = {{"fifo", fs::file_type::fifo}};
  const std::string socketPath = (d / "socket").string();
  sockaddr_un address{};
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  if (socketPath.size() < sizeof address.sun_path) {
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    specials.emplace_back("socket", fs::file_type::socket);
  }
  // A device node like /dev/null's (character device 1, 3) needs the privilege to make one.
  if (::mknod((d / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    specials.emplace_back("null", fs::file_type::character);
  } else {
    std::printf("no privilege to make a device node: that case is not run\n");
  }
  for (const auto& [name, type] : specials) {
    for (const char16_t* flags : {u"", u", 1", u", 5"}) {
      EXPECT_EQ(integer(u"writeFile(\"D/" + u16(name) + u"\", \"x\"" + flags + u")"), -1) << name;
      EXPECT_EQ(fs::symlink_status(d / name).type(), type) << name;
    }
  }
  ::close(sock);
  // A link to a regular file is written through, as before.
  EXPECT_EQ(integer(u"writeFile(\"D/linkToFile\", \"y\")"), 0);
  EXPECT_EQ(readBytes(d / "file.txt"), "y\n");
  EXPECT_TRUE(fs::is_symlink(d / "linkToFile"));
}

}  // namespace

namespace {

// An engine that counts the cookie calls it is given.
class CookieEngine : public ScriptEngine {
 public:
  int calls = 0;
  bool nullCookie = false;
  std::u16string address;
  int32_t setCookie(const char16_t* cookie, const char16_t* to) override {
    ++calls;
    nullCookie = cookie == nullptr;
    address = to ? to : u"";
    return -1;  // not looked at
  }
};

TEST(ClearCookies, AsksTheEngineToForgetEveryCookie) {
  CookieEngine engine;
  FakeScriptJob job;
  job.interpreter.engine = &engine;
  job.runText(u"$v = 7; $v = clearCookies(); clearCookies();");
  EXPECT_FALSE(job.scriptErrors.isSet);
  EXPECT_EQ(engine.calls, 2);
  EXPECT_TRUE(engine.nullCookie);
  EXPECT_EQ(engine.address, u"*");
  job.runText(u"clearCookies(1);");
  EXPECT_EQ(job.scriptErrors.code, 98012903);
  job.runText(u"clearCookies;");
  EXPECT_EQ(job.scriptErrors.code, 98012902);
  EXPECT_EQ(engine.calls, 2);
}

}  // namespace
