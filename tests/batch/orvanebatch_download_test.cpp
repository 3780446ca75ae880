// orvane-batch end to end over the fixture server, on the real engine library: a page fetched over
// HTTP is read as a file of the same bytes is, whatever bytes it holds; a page reached through a
// redirect is fetched once, however else the job reaches it.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/batch/shellquote.h"
#include "tests/engine/fixture_server.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

class OrvaneBatchDownload : public ::testing::Test {
 protected:
  CommandOutput run(const std::string& arguments) {
    return runCommand(quoted(ORVANE_BATCH) + " " + arguments + " 2>&1");
  }
  static std::string address(const FixtureServer& server, const std::string& path) {
    const std::u16string url = server.url(path);
    return std::string(url.begin(), url.end());
  }
  // The message rows of a one-file report: each row's place and its message text.
  static std::vector<std::string> messageRows(const std::string& report) {
    std::vector<std::string> rows;
    static const std::regex row("<td class=\"locationcell\">([^<]*)</td>.*?<span class=\"msgdescription\">([^<]*)");
    for (auto it = std::sregex_iterator(report.begin(), report.end(), row); it != std::sregex_iterator(); ++it)
      rows.push_back((*it)[1].str() + " " + (*it)[2].str());
    return rows;
  }
  // One run over one target into its own one-file report; the report's text.
  std::string reportOf(const std::string& target, const std::string& name) {
    const fs::path out = dir / name;
    fs::create_directories(out);
    const CommandOutput r = run("--multiple-pages off --report " + quoted((out / "site.html").string()) + " " +
                                quoted(target));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("1 target validated"), std::string::npos) << r.out;
    return readFileBytes(out / "site.html");
  }
  TempDir dir;
  ScopedXdgHome home;
};

TEST_F(OrvaneBatchDownload, AFetchedPageGivesTheMessagesOfAFileOfTheSameBytes) {
  FixtureServer server{dir / "requests.log"};
  ASSERT_TRUE(server.running());
  struct Case {
    const char* path;
    std::vector<std::string> rows;  // what both reports hold, in order
    const char* text;               // a text of the page the report shows decoded
  } cases[] = {
      // NUL bytes in the title and the text: each reported once, and what follows them is read.
      {"/nul",
       {"2:57 A NUL character (U+0000) is in the text; it was read as U+FFFD. Browsers drop or replace NUL characters; "
        "remove it.",
        "4:1 \"fnord\" is not an element of HTML. Browsers show its content but give it no meaning; check the "
        "spelling, or give a custom element a name with a hyphen."},
       nullptr},
      // UTF-8 that names no character set anywhere is read as UTF-8.
      {"/utf8bare",
       {"3:24 \"fnord\" is not an element of HTML. Browsers show its content but give it no meaning; check the "
        "spelling, or give a custom element a name with a hyphen."},
       "na\xc3\xafve \xe2\x80\x94 \xe6\x97\xa5\xe6\x9c\xac"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string url = address(server, c.path);
    // The file: the very bytes the server sends.
    const fs::path file = dir / (std::string(c.path + 1) + ".html");
    const CommandOutput fetched = runCommand(
        "python3 -c 'import sys,urllib.request; sys.stdout.buffer.write(urllib.request.urlopen(sys.argv[1]).read())' " +
        quoted(url) + " > " + quoted(file.string()));
    ASSERT_EQ(fetched.status, 0) << fetched.out;
    ASSERT_GT(fs::file_size(file), 0u);
    const std::string served = reportOf(url, std::string("served") + (c.path + 1));
    const std::string read = reportOf(file.string(), std::string("file") + (c.path + 1));
    EXPECT_EQ(messageRows(served), std::vector<std::string>(c.rows)) << served;
    EXPECT_EQ(messageRows(read), std::vector<std::string>(c.rows)) << read;
    if (c.text) {
      EXPECT_NE(served.find(c.text), std::string::npos) << served;
      EXPECT_NE(read.find(c.text), std::string::npos) << read;
    }
  }
}

TEST_F(OrvaneBatchDownload, APageReachedThroughARedirectIsFetchedOnce) {
  FixtureServer server{dir / "requests.log"};
  ASSERT_TRUE(server.running());
  // A redirect to the second page, and the start page, whose links name that page as it is.
  const std::string moved = address(server, "/redirect/302?to=/site/p1.html");
  const std::string index = address(server, "/site/index.html");
  fs::create_directories(dir / "out");
  const CommandOutput r = run("--follow 1 --link-check off --verbosity moderate --report " +
                              quoted((dir / "out" / "site.html").string()) + " " + quoted(moved) + " " + quoted(index));
  EXPECT_EQ(r.status, 0) << r.out;
  auto gets = [&](const std::string& path) {
    return server.countOf("\"method\": \"GET\", \"path\": \"" + path + "\"");
  };
  EXPECT_EQ(gets("/site/index.html"), 1) << r.out;
  for (int k = 0; k < 5; ++k) EXPECT_EQ(gets("/site/p" + std::to_string(k) + ".html"), 1) << k << r.out;
  EXPECT_NE(r.out.find("6 targets validated"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace orvane::test
