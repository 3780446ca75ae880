// The text tools as the editor, the drag-and-drop window and the Batch Wizard run them: each tool's
// output on small documents, file mode writing the file back in its own encoding, mark and line
// ends (and refusing what it cannot write), HTML Tidy with the profiles file, and path mapping of
// preview copies.
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/run_support.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

using Lines = std::vector<std::u16string>;

class EngineTextTools : public EngineTest {
 protected:
  struct Output {
    int32_t result = 0;
    Lines lines;
    int32_t outputFlags = 0;
    int32_t statusFlags = 0;
  };

  Output read(int32_t res) {
    Output out;
    out.result = res;
    const int32_t count = e.GetIntegerEZ(res, qel::kResOutputLines);
    for (int32_t i = 0; i < count; ++i) {
      const char16_t* line = e.GetString2W(res, qel::kResOutputLine, i);
      EXPECT_NE(line, nullptr) << "line " << i;
      out.lines.push_back(text(line));
    }
    EXPECT_EQ(e.GetString2W(res, qel::kResOutputLine, count), nullptr);
    out.outputFlags = e.GetFlag(res, qel::kFlagsToolOutput, 0);
    out.statusFlags = e.GetFlag(res, qel::kFlagsToolStatus, 0);
    return out;
  }

  Output runDocument(int32_t cfg, int32_t kind, const Lines& lines, const std::u16string& name = u"/site/page.html") {
    const int32_t job = documentJob(e, lines, kind, name);
    return read(runOk(e, cfg, job));
  }

  Output runFile(int32_t cfg, int32_t kind, const std::filesystem::path& path) { return read(runOk(e, cfg, fileJob(e, u16path(path), kind))); }

  // The engine options store, as the options window leaves it.
  void writeOptions(const std::string& members) {
    writeFileBytes(configDir() / "options.json", R"({"format":"engine-options","version":1,)" + members + "}");
  }

  void writeProfiles(const std::string& content) { writeFileBytes(configDir() / "tidyprofiles.conf", content); }
};

TEST_F(EngineTextTools, CaseToolsChangeOnlyTagAndAttributeNames) {
  const int32_t cfg = editorConfiguration();
  const Lines mixed = {
      u"<P Class=\"Intro\" DATA-x='<B>'>Text <B>Bold</B></P>",
      u"<!-- <EM>comment</EM> -->",
      u"<?php echo \"<DIV>\"; ?><Span>after php</sPan>",
      u"<SCRIPT>var s = \"<B>\";</SCRIPT><Style>P { Color: Red }</Style>",
      u"",
  };
  struct Case {
    int32_t kind;
    Lines expected;
  } cases[] = {
      {1,
       {u"<p class=\"Intro\" data-x='<B>'>Text <b>Bold</b></p>", u"<!-- <EM>comment</EM> -->",
        u"<?php echo \"<DIV>\"; ?><span>after php</span>", u"<script>var s = \"<B>\";</script><style>P { Color: Red }</style>",
        u""}},
      {2,
       {u"<P CLASS=\"Intro\" DATA-X='<B>'>Text <B>BOLD</B></P>", u"<!-- <EM>comment</EM> -->",
        u"<?php echo \"<DIV>\"; ?><SPAN>after php</SPAN>", u"<SCRIPT>var s = \"<B>\";</SCRIPT><STYLE>P { Color: Red }</STYLE>",
        u""}},
  };
  cases[1].expected[0] = u"<P CLASS=\"Intro\" DATA-X='<B>'>Text <B>Bold</B></P>";
  for (const Case& c : cases) {
    const Output out = runDocument(cfg, c.kind, mixed);
    EXPECT_EQ(out.lines, c.expected) << "tool " << c.kind;
    EXPECT_EQ(out.outputFlags, 0) << "tool " << c.kind;
    EXPECT_EQ(out.statusFlags, 0);
    // Run again on its own output: nothing changes, and the empty line is still "".
    const Output again = runDocument(cfg, c.kind, c.expected);
    EXPECT_EQ(again.lines, c.expected);
    EXPECT_EQ(again.outputFlags, static_cast<int32_t>(qel::kToolOutputUnchanged));
  }
}

TEST_F(EngineTextTools, RemoveTagsKeepsTextDecodesReferencesAndDropsScriptAndStyle) {
  const int32_t cfg = editorConfiguration();
  const Output out = runDocument(cfg, 3,
                                 {u"<html><head><title>T &amp; U</title><style>p { color: red }</style></head>",
                                  u"<body><p class=x>Caf&eacute; &#x1F600; &lt;ok&gt;<!-- gone --></p>",
                                  u"<script>", u"if (a < b) alert('x');", u"</script>",
                                  u"<?php echo '<b>'; ?>tail", u"</body></html>"});
  EXPECT_EQ(out.lines, (Lines{u"T & U", u"Caf\u00e9 \U0001F600 <ok>", u"", u"tail", u""}));
}

TEST_F(EngineTextTools, QuoteAttributeValuesQuotesUnquotedValuesAndCountsThem) {
  const int32_t cfg = editorConfiguration();
  const Lines doc = {u"<a href=page.html title=say\"hi\" class='kept' id=\"kept\" hidden>x</a>",
                     u"<img src=a.png alt=both\"and'>"};
  const Output out = runDocument(cfg, 11, doc);
  EXPECT_EQ(out.lines, (Lines{u"<a href=\"page.html\" title='say\"hi\"' class='kept' id=\"kept\" hidden>x</a>",
                              u"<img src=\"a.png\" alt=\"both&quot;and'\">"}));
  EXPECT_EQ(e.GetInteger2EZ(out.result, qel::kToolChangedValues, 0), 4);
  const Output again = runDocument(cfg, 11, out.lines);
  EXPECT_EQ(again.outputFlags, static_cast<int32_t>(qel::kToolOutputUnchanged));
  EXPECT_EQ(e.GetInteger2EZ(again.result, qel::kToolChangedValues, 0), 0);
}

TEST_F(EngineTextTools, TemplateFillsTheMarkersFromThePicturesAndTheClock) {
  writeOptions(R"("strings":{"7014":"yyyy-MM-dd 'day' d","7013":"HH:mm"})");
  int32_t cfg = editorConfiguration();
  const Lines doc = {u"<p>Updated [[qel:date]] at [[qel:time]]</p>", u"<p>[[qel:filename]] [[qel:other]]</p>"};
  const QDateTime before = QDateTime::currentDateTime();
  const Output out = runDocument(cfg, 4, doc, u"/site/news/index.html");
  const QDateTime after = QDateTime::currentDateTime();
  const auto line = [](const QDateTime& t) {
    return (QStringLiteral("<p>Updated ") + t.toString(QStringLiteral("yyyy-MM-dd 'day' d")) + QStringLiteral(" at ") +
            t.toString(QStringLiteral("HH:mm")) + QStringLiteral("</p>"))
        .toStdU16String();
  };
  ASSERT_EQ(out.lines.size(), 2u);
  EXPECT_TRUE(out.lines[0] == line(before) || out.lines[0] == line(after)) << narrow(out.lines[0]);
  EXPECT_EQ(out.lines[1], u"<p>index.html [[qel:other]]</p>");

  // 12-hour clock with the AM/PM marker, and a document without markers is unchanged.
  writeOptions(R"("strings":{"7013":"h:mm tt"})");
  cfg = editorConfiguration();
  const Output twelve = runDocument(cfg, 4, {u"[[qel:time]]"});
  ASSERT_EQ(twelve.lines.size(), 1u);
  EXPECT_TRUE(twelve.lines[0].find(u':') != std::u16string::npos);
  EXPECT_LE(twelve.lines[0].find(u':'), 2u);
  // Output beyond a small multiple of the input is refused, however the markers multiply it.
  std::u16string markers;
  for (int k = 0; k < 1000; ++k) markers += u"[[qel:filename]]";
  const Output huge = runDocument(cfg, 4, {markers}, u"/site/" + std::u16string(4000, u'n') + u".html");
  EXPECT_EQ(huge.statusFlags, static_cast<int32_t>(qel::kToolStatusError));
  EXPECT_EQ(e.GetIntegerEZ(huge.result, qel::kResOutputLines), -1);
  const Output none = runDocument(cfg, 4, {u"<p>plain</p>", u""});
  EXPECT_EQ(none.outputFlags, static_cast<int32_t>(qel::kToolOutputUnchanged));
  EXPECT_EQ(none.lines, (Lines{u"<p>plain</p>", u""}));
}

TEST_F(EngineTextTools, ConvertFormatRefusesDocumentsAndReadsItsLineEndsFromTheOptions) {
  int32_t cfg = editorConfiguration();
  const Output out = runDocument(cfg, 5, {u"a"});
  EXPECT_EQ(out.statusFlags, static_cast<int32_t>(qel::kToolStatusError));
  EXPECT_EQ(e.GetIntegerEZ(cfg, qel::kIntToolLineEnds), 2);
  writeOptions(R"("integers":{"4040":3})");
  cfg = editorConfiguration();
  EXPECT_EQ(e.GetIntegerEZ(cfg, qel::kIntToolLineEnds), 3);
  TempDir dir;
  writeFileBytes(dir / "dos.html", "a\nb\rc\r\n");
  runFile(cfg, 5, dir / "dos.html");
  EXPECT_EQ(readFileBytes(dir / "dos.html"), "a\r\nb\r\nc\r\n");
}

// File mode: the file is written back in its own encoding with its own mark.
struct EncodedFile {
  const char* name;
  std::string bytes;     // "<p>\r\n<b>\u00e9</b>\n</p>" in the encoding
  std::string unix;      // after tool 5 with Unix line ends
  std::string upper;     // after tool 2
};

std::string utf16le(const std::u16string& s, bool mark) {
  std::string out = mark ? std::string("\xFF\xFE") : std::string();
  for (char16_t c : s) {
    out += static_cast<char>(c & 0xff);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

TEST_F(EngineTextTools, FileModeKeepsEncodingMarkAndLineEndsAndChangesOnlyWhatTheToolChanges) {
  const int32_t cfg = editorConfiguration();
  const std::u16string original = u"<p>\r\n<b>\u00e9</b>\n</p>\r";
  const EncodedFile files[] = {
      {"utf16.html", utf16le(original, true), utf16le(u"<p>\n<b>\u00e9</b>\n</p>\n", true),
       utf16le(u"<P>\r\n<B>\u00e9</B>\n</P>\r", true)},
      {"latin.html", "<p>\r\n<b>\xE9</b>\n</p>\r", "<p>\n<b>\xE9</b>\n</p>\n", "<P>\r\n<B>\xE9</B>\n</P>\r"},
      {"plain.html", "<p>\r\n<b>\xC3\xA9</b>\n</p>\r", "<p>\n<b>\xC3\xA9</b>\n</p>\n", "<P>\r\n<B>\xC3\xA9</B>\n</P>\r"},
  };
  TempDir dir;
  for (const EncodedFile& f : files) {
    const auto path = dir / f.name;
    writeFileBytes(path, f.bytes);
    ::chmod(path.c_str(), 0640);
    Output out = runFile(cfg, 5, path);
    EXPECT_EQ(out.outputFlags, static_cast<int32_t>(qel::kToolOutputNotToApply)) << f.name;
    EXPECT_EQ(readFileBytes(path), f.unix) << f.name;
    writeFileBytes(path, f.bytes);
    out = runFile(cfg, 2, path);
    EXPECT_EQ(out.outputFlags, static_cast<int32_t>(qel::kToolOutputNotToApply)) << f.name;
    EXPECT_EQ(readFileBytes(path), f.upper) << f.name;
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << f.name;
    // Unchanged: the file stays as it is (not even rewritten).
    const auto inode = st.st_ino;
    out = runFile(cfg, 2, path);
    EXPECT_EQ(out.outputFlags, static_cast<int32_t>(qel::kToolOutputNotToApply | qel::kToolOutputUnchanged));
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_ino, inode);
  }
}

TEST_F(EngineTextTools, FileModeRefusesWhatItCannotWriteAndKeepsTheOldFile) {
  const int32_t cfg = editorConfiguration();
  TempDir dir;
  // A character windows-1252 cannot hold (from a reference the remove-tags tool decodes).
  const std::string latin = "<p>caf\xE9 &#x1F600;</p>";
  writeFileBytes(dir / "latin.html", latin);
  Output out = runFile(cfg, 3, dir / "latin.html");
  EXPECT_EQ(out.statusFlags, static_cast<int32_t>(qel::kToolStatusError));
  EXPECT_EQ(readFileBytes(dir / "latin.html"), latin);

  // A symbolic link stays a link; its file changes.
  writeFileBytes(dir / "target.html", "<p>x</p>");
  std::filesystem::create_symlink(dir / "target.html", dir / "link.html");
  out = runFile(cfg, 2, dir / "link.html");
  EXPECT_EQ(out.statusFlags, 0);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.html"));
  EXPECT_EQ(readFileBytes(dir / "target.html"), "<P>x</P>");

  // A folder and a FIFO are refused.
  std::filesystem::create_directory(dir / "folder.html");
  ASSERT_EQ(::mkfifo((dir / "fifo.html").c_str(), 0600), 0);
  for (const char* name : {"folder.html", "fifo.html"}) {
    out = runFile(cfg, 2, dir / name);
    EXPECT_EQ(out.statusFlags, static_cast<int32_t>(qel::kToolStatusError)) << name;
    EXPECT_EQ(e.GetIntegerEZ(out.result, qel::kResOutputLines), -1);
  }
  // A file in a folder where no new file can be made.
  if (::geteuid() != 0) {
    std::filesystem::create_directory(dir / "locked");
    writeFileBytes(dir / "locked" / "page.html", "<p>x</p>");
    ::chmod((dir / "locked").c_str(), 0500);
    out = runFile(cfg, 2, dir / "locked" / "page.html");
    ::chmod((dir / "locked").c_str(), 0700);
    EXPECT_EQ(out.statusFlags, static_cast<int32_t>(qel::kToolStatusError));
    EXPECT_EQ(readFileBytes(dir / "locked" / "page.html"), "<p>x</p>");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "locked"), {}), 1);
  }
}

TEST_F(EngineTextTools, TidyProfilesAreListedSetAndReread) {
  writeProfiles(
      "# profiles\n[profile Clean]\nhint = Indents.\nindent = auto\n\n[profile Bare]\nwrap = 0\nno-such-option = 1\n");
  const int32_t cfg = editorConfiguration();
  EXPECT_EQ(text(e.GetString2W(cfg, qel::kListTidyProfile, 0)), u"Clean");
  EXPECT_EQ(text(e.GetString2W(cfg, qel::kListTidyProfileHint, 0)), u"Indents.");
  EXPECT_EQ(text(e.GetString2W(cfg, qel::kListTidyProfile, 1)), u"Bare");
  EXPECT_EQ(e.GetString2W(cfg, qel::kListTidyProfileHint, 1), nullptr);
  EXPECT_EQ(e.GetString2W(cfg, qel::kListTidyProfile, 2), nullptr);

  EXPECT_EQ(e.SetStringW(cfg, qel::kStrTidyProfile, u"Bare"), 0);
  EXPECT_EQ(e.SetStringW(cfg, qel::kStrTidyProfile, u"Missing"), -1);
  EXPECT_EQ(text(e.GetStringW(cfg, qel::kStrTidyProfile)), u"Bare");

  // The file changes: only operation 0x200000 reads it again.
  writeProfiles("[profile Fresh]\nhint = New.\n");
  EXPECT_EQ(text(e.GetString2W(cfg, qel::kListTidyProfile, 0)), u"Clean");
  EXPECT_EQ(e.HTMLConfiguration(0, cfg, qel::kOpReloadTidyProfiles), 0);
  EXPECT_EQ(text(e.GetString2W(cfg, qel::kListTidyProfile, 0)), u"Fresh");
  EXPECT_EQ(e.GetString2W(cfg, qel::kListTidyProfile, 1), nullptr);
  // The stored name has gone: Tidy still runs, with its defaults.
  const Output out = runDocument(cfg, 13, {u"<title>t</title><p>x"});
  EXPECT_EQ(out.statusFlags, 0);
  EXPECT_FALSE(out.lines.empty());
}

TEST_F(EngineTextTools, TidyRunsWithTheProfileAndWritesNoFiles) {
  TempDir dir;
  const std::string errorFile = (dir / "errors.txt").string();
  const std::string outputFile = (dir / "out.html").string();
  writeProfiles("[profile Files]\nwrite-back = yes\nerror-file = " + errorFile + "\noutput-file = " + outputFile +
                "\nindent = yes\nuppercase-tags = yes\n");
  const int32_t cfg = editorConfiguration();
  ASSERT_EQ(e.SetStringW(cfg, qel::kStrTidyProfile, u"Files"), 0);
  writeFileBytes(dir / "page.html", "<title>t</title><p>x");
  const Output out = runFile(cfg, 13, dir / "page.html");
  EXPECT_EQ(out.statusFlags, 0);
  EXPECT_FALSE(std::filesystem::exists(errorFile));
  EXPECT_FALSE(std::filesystem::exists(outputFile));
  const std::string tidied = readFileBytes(dir / "page.html");
  EXPECT_NE(tidied.find("<TITLE>"), std::string::npos) << tidied;
  EXPECT_NE(tidied.find("</P>"), std::string::npos) << tidied;
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST_F(EngineTextTools, TidyReportsCodePageAndMarkAndRefusesWhatItCannotTake) {
  const int32_t cfg = editorConfiguration();
  struct Case {
    int32_t codePage;  // -1: none sent
    int32_t bomKind;   // 0: none sent
    int32_t expectedCodePage;
    int32_t expectedMark;
  } cases[] = {{1252, 8, 1252, 0}, {65001, 1, 65001, 1}, {-1, 0, 65001, 0}};
  for (const Case& c : cases) {
    const int32_t job = documentJob(e, {u"<title>t</title><p>caf\u00e9"}, 13);
    if (c.codePage >= 0) {
      ASSERT_EQ(e.SetInteger(job, qel::kJobCodePage, c.codePage), 0);
    }
    if (c.bomKind) {
      ASSERT_EQ(e.SetInteger(job, qel::kJobBomKind, c.bomKind), 0);
    }
    const Output out = read(runOk(e, cfg, job));
    EXPECT_EQ(out.statusFlags, 0);
    EXPECT_EQ(e.GetIntegerEZ(out.result, qel::kResOutputCodePage), c.expectedCodePage);
    EXPECT_EQ(e.GetIntegerEZ(out.result, qel::kResOutputHasBom), c.expectedMark);
    bool found = false;
    for (const auto& l : out.lines) found |= l.find(u"caf\u00e9") != std::u16string::npos;
    EXPECT_TRUE(found);
  }
  // Deep nesting never reaches libtidy.
  Lines deep(1, std::u16string());
  for (int k = 0; k < 3000; ++k) deep[0] += u"<div>";
  Output out = runDocument(cfg, 13, deep);
  EXPECT_EQ(out.statusFlags, static_cast<int32_t>(qel::kToolStatusError));
  EXPECT_EQ(e.GetIntegerEZ(out.result, qel::kResOutputLines), -1);
  // Errors libtidy does not repair (an element it does not know) give no output.
  out = runDocument(cfg, 13, {u"<title>t</title><p><fnord>x</fnord></p>"});
  EXPECT_EQ(out.statusFlags, static_cast<int32_t>(qel::kToolStatusError));
  EXPECT_EQ(e.GetIntegerEZ(out.result, qel::kResOutputLines), -1);
}

TEST_F(EngineTextTools, TidyWithItsDialogRunsWithoutOneOnAWorkerThread) {
  const int32_t cfg = editorConfiguration();
  const Lines doc = {u"<title>t</title>", u"<p>one<p>two"};
  const Output plain = runDocument(cfg, 13, doc);
  Output threaded;
  std::thread worker([&] { threaded = runDocument(cfg, 12, doc); });
  worker.join();
  EXPECT_EQ(threaded.statusFlags, 0);
  EXPECT_EQ(threaded.lines, plain.lines);
  EXPECT_EQ(runDocument(cfg, 12, doc).lines, plain.lines);
}

TEST_F(EngineTextTools, PathMappingTurnsMappedAddressesIntoLocalFiles) {
  TempDir site;
  writeFileBytes(configDir() / "validator.conf", "[path mappings]\n" + site.path().string() + " = http://example.test/site/\n");
  const int32_t cfg = editorConfiguration();
  const std::string root = "file://" + site.path().string();
  const Lines doc = {u"<a href=\"http://example.test/site/docs/a%20b.html#part\">mapped</a>",
                     u"<img src=http://example.test/other/x.png><a href=\"../rel/page.html\">relative</a>",
                     u"<a href=\"http://example.test/site/../../etc/passwd\">out</a>"};
  const Output out = runDocument(cfg, 16, doc, u"/tmp/preview-copy.html");
  const std::string expected = "<a href=\"" + root + "/docs/a%20b.html#part\">mapped</a>";
  ASSERT_EQ(out.lines.size(), 3u);
  EXPECT_EQ(narrow(out.lines[0]), expected);
  EXPECT_EQ(out.lines[1], doc[1]);
  EXPECT_EQ(out.lines[2], doc[2]);
  const Output none = runDocument(cfg, 16, {u"<a href=\"http://elsewhere.test/\">x</a>"});
  EXPECT_EQ(none.outputFlags, static_cast<int32_t>(qel::kToolOutputUnchanged));
}

}  // namespace
}  // namespace orvane::test
