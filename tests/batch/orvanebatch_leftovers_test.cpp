// orvane-batch end to end, on the real engine library: what a run leaves behind and what it tells
// others. The temporary page files a killed run left in the report folder are removed by the next
// run into that folder (only those names, only plain files nobody holds); a page given with a user
// name, a password and a fragment is never named that way to a server as the referring page, nor
// with its password in the log or the report.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/batch/shellquote.h"
#include "tests/engine/fixture_server.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

class OrvaneBatchLeftovers : public ::testing::Test {
 protected:
  CommandOutput run(const std::string& arguments) {
    return runCommand(quoted(ORVANE_BATCH) + " " + arguments + " 2>&1");
  }
  void writePage(const fs::path& path, const std::string& body) {
    writeFileBytes(path, "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Page</title></head>\n"
                         "<body>" + body + "</body></html>\n");
  }
  // Every report file of the run, read whole.
  std::string reportText() {
    std::string all;
    for (const auto& entry : fs::directory_iterator(dir / "out"))
      if (entry.path().extension() == ".html") all += readFileBytes(entry.path());
    return all;
  }
  TempDir dir;
  ScopedXdgHome home;
};

TEST_F(OrvaneBatchLeftovers, TemporaryPagesOfAKilledRunAreRemovedByTheNextRun) {
  fs::create_directories(dir / "site");
  fs::create_directories(dir / "out");
  writePage(dir / "site" / "page.html", "<p><a href=\"missing.html\">x</a></p>");
  const fs::path out = dir / "out";
  // The names a report "site.html" writes its pages' temporary files under.
  const std::vector<std::string> left = {"site.html.0123456789ab.tmp", "site3.html.00000000beef.tmp",
                                         "site_MLR.html.abcdef012345.tmp", "site_bymsg.html.000000000000.tmp"};
  // Other names, a link, a folder and a file another run holds: none of them is touched.
  const std::vector<std::string> kept = {"site.html.tmp",
                                         "other.html.0123456789ab.tmp",
                                         "site.html.0123456789AB.tmp",
                                         "site.html.0123456789ab.tmp.keep",
                                         "site.html.0123456789a.tmp",
                                         "site_X.html.0123456789ab.tmp",
                                         "site.htm.0123456789ab.tmp",
                                         "site12x.html.0123456789ab.tmp",
                                         "notes.tmp"};
  for (const std::string& name : left) writeFileBytes(out / name, "<!DOCTYPE html>\n<html><body>half");
  for (const std::string& name : kept) writeFileBytes(out / name, "keep");
  writeFileBytes(dir / "elsewhere.txt", "keep");
  fs::create_symlink(dir / "elsewhere.txt", out / "site2.html.0123456789ab.tmp");
  fs::create_directories(out / "site4.html.0123456789ab.tmp");
  writeFileBytes(out / "site5.html.0123456789ab.tmp", "being written");
  const int held = ::open((out / "site5.html.0123456789ab.tmp").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  const CommandOutput r =
      run("--link-check on --report " + quoted((out / "site.html").string()) + " " + quoted((dir / "site").string()));
  ::close(held);
  EXPECT_EQ(r.status, 0) << r.out;
  for (const std::string& name : left) EXPECT_FALSE(fs::exists(out / name)) << name;
  for (const std::string& name : kept) EXPECT_EQ(readFileBytes(out / name), "keep") << name;
  EXPECT_TRUE(fs::is_symlink(out / "site2.html.0123456789ab.tmp"));
  EXPECT_EQ(readFileBytes(dir / "elsewhere.txt"), "keep");
  EXPECT_TRUE(fs::is_directory(out / "site4.html.0123456789ab.tmp"));
  EXPECT_EQ(readFileBytes(out / "site5.html.0123456789ab.tmp"), "being written");
  // The run's own pages are whole, and it leaves no temporary file of its own.
  EXPECT_NE(readFileBytes(out / "site.html").find("</html>"), std::string::npos);
  for (const auto& entry : fs::directory_iterator(out)) {
    const std::string name = entry.path().filename().string();
    const bool known = name == "site2.html.0123456789ab.tmp" || name == "site4.html.0123456789ab.tmp" ||
                       name == "site5.html.0123456789ab.tmp" ||
                       std::find(kept.begin(), kept.end(), name) != kept.end();
    if (name.size() > 4 && name.substr(name.size() - 4) == ".tmp") EXPECT_TRUE(known) << name;
  }
}

TEST_F(OrvaneBatchLeftovers, AFollowedLinkNamesItsPageWithoutCredentialsOrFragment) {
  FixtureServer server{dir / "requests.log"};
  ASSERT_TRUE(server.running());
  fs::create_directories(dir / "out");
  const std::string port = std::to_string(server.firstPort());
  const std::string start = "http://u:pw@127.0.0.1:" + port + "/site/index.html#top";
  const CommandOutput r = run("--follow -1 --link-check on --verbosity maximum --report " +
                              quoted((dir / "out" / "site.html").string()) + " " + quoted(start));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Following 6 of 6 new targets from last pass."), std::string::npos) << r.out;
  // Every followed page was asked for with the start page as the referring page, as a browser
  // names it: no user name, no password, no fragment.
  int followed = 0;
  for (const std::string& request : server.requests()) {
    if (request.find("\"method\": \"GET\"") == std::string::npos ||
        request.find("\"path\": \"/site/p") == std::string::npos)
      continue;
    ++followed;
    EXPECT_NE(request.find("\"referer\": \"http://127.0.0.1:" + port + "/site/index.html\""), std::string::npos)
        << request;
  }
  EXPECT_GE(followed, 5);
  // Nor does any other request name a page with them.
  for (const std::string& request : server.requests()) {
    EXPECT_EQ(request.find("pw@"), std::string::npos) << request;
    EXPECT_EQ(request.find("#top"), std::string::npos) << request;
  }
  // Neither the log nor the report shows the password.
  EXPECT_EQ(r.out.find(":pw@"), std::string::npos) << r.out;
  EXPECT_EQ(reportText().find(":pw@"), std::string::npos);
}

}  // namespace
}  // namespace orvane::test
