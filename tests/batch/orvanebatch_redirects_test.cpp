// orvane-batch end to end over the fixture server, on the real engine library: a page reached
// through a redirect is reported as the page it is (its section named by where it is, the address it
// was reached by beside it), a redirect to a page that is a target already is counted once, a start
// address that redirects into another folder is crawled from where it ended, and a redirect loop is
// requested once, its answer serving the link check too.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <regex>
#include <string>

#include "tests/batch/shellquote.h"
#include "tests/engine/fixture_server.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

std::string percentEncoded(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string allPages(const fs::path& folder) {
  std::string all;
  for (const auto& entry : fs::directory_iterator(folder)) all += readFileBytes(entry.path());
  return all;
}

class OrvaneBatchRedirects : public ::testing::Test {
 protected:
  CommandOutput run(const std::string& arguments) {
    fs::remove_all(dir / "out");
    fs::create_directories(dir / "out");
    return runCommand(quoted(ORVANE_BATCH) + " --report " + quoted((dir / "out" / "site.html").string()) + " " +
                      arguments + " 2>&1");
  }
  static std::string address(const FixtureServer& server, const std::string& path) {
    const std::u16string url = server.url(path);
    return std::string(url.begin(), url.end());
  }
  static int requests(const FixtureServer& server, const std::string& method, const std::string& path) {
    return server.countOf("\"port\": " + std::to_string(server.firstPort()) + ", \"method\": \"" + method +
                          "\", \"path\": \"" + path + "\"");
  }
  static std::string log(const FixtureServer& server) {
    std::string all;
    for (const std::string& r : server.requests()) all += r + "\n";
    return all;
  }
  TempDir dir;
  ScopedXdgHome home;
};

TEST_F(OrvaneBatchRedirects, APageReachedThroughARedirectIsReportedAsThePageItIs) {
  FixtureServer server{dir / "requests.log"};
  ASSERT_TRUE(server.running());
  // The hub links the site's index (which has a broken link) through a redirect only, and a page
  // both through a redirect and directly.
  const std::string hub = "/hub?to=" + percentEncoded("/goto/site/index.html") + "&to=" +
                          percentEncoded("/site/p2.html") + "&to=" + percentEncoded("/goto/site/p2.html");
  const CommandOutput r = run("--follow 1 --link-check on " + quoted(address(server, hub)));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("3 targets validated"), std::string::npos) << r.out;
  const std::string index = address(server, "/site/index.html");
  const std::string movedIndex = address(server, "/goto/site/index.html");
  const std::string pages = allPages(dir / "out");
  // The index's section is named by its own address, with the address it was reached by beside it.
  EXPECT_NE(pages.find(">" + index + "</a> <span class=\"redirectedfrom\">(reached through " + movedIndex +
                       ")</span></h3>"),
            std::string::npos)
      << pages;
  // Every list and the Master Link Report name it where it is; the address it was reached by
  // stands only beside its heading.
  EXPECT_EQ(pages.find(movedIndex + "</a>"), std::string::npos) << pages;
  EXPECT_EQ(pages.find(movedIndex + "</li>"), std::string::npos) << pages;
  EXPECT_NE(readFileBytes(dir / "out" / "site_MLR.html").find("(linked from <a href=\"" + index + "\">"),
            std::string::npos);
  // The redirect to a page that is a target itself is in no list: the main page lists each
  // document once, as many as Grand Totals count.
  const std::string main = readFileBytes(dir / "out" / "site.html");
  EXPECT_EQ(main.find(address(server, "/goto/site/p2.html")), std::string::npos) << main;
  std::smatch listed, counted;
  ASSERT_TRUE(std::regex_search(main, listed, std::regex("Documents with no errors or warnings \\(([0-9]+) listed\\)")))
      << main;
  ASSERT_TRUE(std::regex_search(
      main, counted, std::regex("No errors or warnings</a></td><td class=\"grandtotaldata1\">([0-9]+)</td>")))
      << main;
  EXPECT_EQ(listed[1].str(), "3");
  EXPECT_EQ(counted[1].str(), "3");
}

TEST_F(OrvaneBatchRedirects, AStartAddressThatRedirectsIsCrawledFromWhereItEnded) {
  FixtureServer server{dir / "requests.log"};
  ASSERT_TRUE(server.running());
  const CommandOutput r = run("--follow 1 " + quoted(address(server, "/goto/site/index.html")));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(requests(server, "GET", "/site/index.html"), 1) << log(server);
  for (int k = 0; k < 5; ++k)
    EXPECT_EQ(requests(server, "GET", "/site/p" + std::to_string(k) + ".html"), 1) << log(server);
  // The crawl kept to the start page's server: the second server's page is not fetched.
  EXPECT_EQ(server.countOf("\"port\": " + std::to_string(server.secondPort())), 0) << log(server);
  const std::u16string folder = server.url("/site/");
  const std::u16string given = server.url("/goto/site/");
  EXPECT_NE(r.out.find("so the links followed are limited to \"*" +
                       std::string(folder.begin() + 4, folder.end()) + "\" instead of \"*" +
                       std::string(given.begin() + 4, given.end()) + "\"."),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("6 targets validated"), std::string::npos) << r.out;
}

TEST_F(OrvaneBatchRedirects, ARedirectLoopIsRequestedOnce) {
  FixtureServer server{dir / "requests.log"};
  ASSERT_TRUE(server.running());
  const CommandOutput r =
      run("--follow 1 --link-check on " + quoted(address(server, "/hub?to=" + percentEncoded("/loop"))));
  // The loop's download gives up after the redirects a download follows; the link check takes its
  // answer instead of walking the loop again.
  EXPECT_EQ(requests(server, "GET", "/loop"), 11) << log(server);
  EXPECT_EQ(requests(server, "HEAD", "/loop"), 0) << log(server);
  EXPECT_NE(r.out.find("More than 10 redirects"), std::string::npos) << r.out;
  const std::string pages = allPages(dir / "out");
  EXPECT_NE(pages.find("Too many redirects"), std::string::npos) << pages;
}

}  // namespace
}  // namespace orvane::test
