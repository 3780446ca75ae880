// orvane-batch end to end over the fixture server, on the real engine library: a crawl with the
// link check on asks the server once per page. A page the job fetches as a target is not asked
// again by the link check (the links to it take the answer of its download), a start address with
// a fragment is the page its own links name, and a page reached through a redirect and through a
// link of its own is fetched once.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/batch/shellquote.h"
#include "tests/engine/fixture_server.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

// A text as it stands in a query value.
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

class OrvaneBatchRequests : public ::testing::Test {
 protected:
  CommandOutput run(const std::string& arguments) {
    fs::create_directories(dir / "out");
    return runCommand(quoted(ORVANE_BATCH) + " --report " + quoted((dir / "out" / "site.html").string()) + " " +
                      arguments + " 2>&1");
  }
  static std::string address(const FixtureServer& server, const std::string& path, bool second = false) {
    const std::u16string url = server.url(path, second);
    return std::string(url.begin(), url.end());
  }
  // How many requests of one method the server's first port had for a path (the query included).
  static int requests(const FixtureServer& server, const std::string& method, const std::string& path) {
    return server.countOf("\"port\": " + std::to_string(server.firstPort()) + ", \"method\": \"" + method +
                          "\", \"path\": \"" + path + "\"");
  }
  // Every request of the first port, one line each, for the failure messages.
  static std::string log(const FixtureServer& server) {
    std::string all;
    for (const std::string& r : server.requests()) all += r + "\n";
    return all;
  }
  TempDir dir;
  ScopedXdgHome home;
};

TEST_F(OrvaneBatchRequests, ACrawlWithTheLinkCheckAsksOncePerPage) {
  FixtureServer server{dir / "requests.log"};
  ASSERT_TRUE(server.running());
  const CommandOutput r = run("--follow -1 --link-check on " + quoted(address(server, "/site/index.html")));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("6 targets validated"), std::string::npos) << r.out;
  // The index, its five pages and the missing page: one GET each and no HEAD, although every page
  // links back to the index and the index links to each of them.
  for (const std::string page : {"index", "p0", "p1", "p2", "p3", "p4", "gone"}) {
    SCOPED_TRACE(page);
    EXPECT_EQ(requests(server, "GET", "/site/" + page + ".html"), 1) << log(server);
    EXPECT_EQ(requests(server, "HEAD", "/site/" + page + ".html"), 0) << log(server);
  }
  // The other site's page is not a target: the link check asks for it.
  EXPECT_EQ(server.countOf("\"port\": " + std::to_string(server.secondPort()) + ", \"method\": \"HEAD\""), 1);
  // The answers of the downloads are the link check's results: the missing page is the one broken
  // link, linked from the index, with its status and size; the pages the index links to are found.
  std::string pages;
  for (const auto& entry : fs::directory_iterator(dir / "out")) pages += readFileBytes(entry.path());
  EXPECT_NE(pages.find("7 links extracted; 1 bad, 0 warning, 6 good, 0 not checked"), std::string::npos) << pages;
  EXPECT_NE(pages.find("<span class=\"linkstatus badlinkstatus\">404 Not Found</span></td><td>a href</td>"
                       "<td class=\"bytes\">6</td>"),
            std::string::npos)
      << pages;
  const std::string mlr = readFileBytes(dir / "out" / "site_MLR.html");
  EXPECT_NE(mlr.find("/site/gone.html"), std::string::npos) << mlr;
  EXPECT_NE(mlr.find("404"), std::string::npos) << mlr;
  for (int k = 0; k < 5; ++k)
    EXPECT_EQ(mlr.find(address(server, "/site/p" + std::to_string(k) + ".html")), std::string::npos) << mlr;
  EXPECT_EQ(mlr.find("not checked"), std::string::npos) << mlr;
}

TEST_F(OrvaneBatchRequests, AStartAddressWithAFragmentIsThePageItsLinksName) {
  FixtureServer server{dir / "requests.log"};
  ASSERT_TRUE(server.running());
  const CommandOutput r = run("--follow -1 --link-check on " + quoted(address(server, "/site/index.html#top")));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("6 targets validated"), std::string::npos) << r.out;
  // The pages' links back to "index.html" (followed, at any depth) are the start target: neither
  // fetched again nor asked by the link check.
  EXPECT_EQ(requests(server, "GET", "/site/index.html"), 1) << log(server);
  EXPECT_EQ(requests(server, "HEAD", "/site/index.html"), 0) << log(server);
}

TEST_F(OrvaneBatchRequests, APageReachedThroughARedirectAndItsOwnLinkIsAskedOnce) {
  const std::string moved = "/goto/site/p1.html";
  const std::string page = "/site/p1.html";
  // The hub page links to both, in either order; the redirect leads to a page the job has as a
  // target (in the same pass), and the links to both take the answer of the page's one download.
  for (const std::vector<std::string>& order : {std::vector<std::string>{moved, page}, std::vector<std::string>{page, moved}}) {
    SCOPED_TRACE(order[0]);
    FixtureServer fresh{dir / ("requests-" + std::to_string(order[0] == page) + ".log")};
    fs::remove_all(dir / "out");
    ASSERT_TRUE(fresh.running());
    const std::string hub = "/hub?to=" + percentEncoded(order[0]) + "&to=" + percentEncoded(order[1]);
    const CommandOutput r = run("--follow 1 --link-check on --verbosity moderate " + quoted(address(fresh, hub)));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(requests(fresh, "GET", page), 1) << log(fresh);
    EXPECT_EQ(requests(fresh, "HEAD", page), 0) << log(fresh);
    EXPECT_EQ(requests(fresh, "GET", moved), 1) << log(fresh);
    EXPECT_EQ(requests(fresh, "HEAD", moved), 0) << log(fresh);
    EXPECT_NE(r.out.find("2 targets validated"), std::string::npos) << r.out;
    // Neither link is broken.
    EXPECT_EQ(readFileBytes(dir / "out" / "site_MLR.html").find("/site/p1.html"), std::string::npos);
  }
}

TEST_F(OrvaneBatchRequests, ARedirectWhoseEndBecameATargetMeanwhileStandsForIt) {
  FixtureServer server{dir / "requests.log"};
  ASSERT_TRUE(server.running());
  // The hub's two links are fetched in one pass: the redirect's second hop takes 1.5 s, and
  // meanwhile the other page's link makes the page it leads to a target waiting for the next pass.
  const std::string hub = "/hub?to=" + percentEncoded("/slowmoved") + "&to=" + percentEncoded("/linksto/delay/1500");
  const CommandOutput r = run("--follow 2 --link-check off --verbosity moderate " + quoted(address(server, hub)));
  EXPECT_EQ(r.status, 0) << r.out;
  // Whether the page became a target before or after the redirect ended, it is fetched once.
  EXPECT_EQ(requests(server, "GET", "/delay/1500"), 1) << log(server) << r.out;
  EXPECT_NE(r.out.find("3 targets validated"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace orvane::test
