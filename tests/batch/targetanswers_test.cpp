// The answers of a job's downloads to the links to its targets: the key an address is known by, the
// answer a link gets after redirects (followed, permanent, through another target, in a loop), and
// the settling of the claimed links: answered ones flagged final, the others handed back.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "batch/targetanswers.h"
#include "document/linkrecords.h"

namespace {

std::string narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

LinkCheckAnswer response(int status, const char16_t* text, const char16_t* type = u"text/html") {
  LinkCheckAnswer a;
  a.status = status;
  a.statusText = text;
  a.contentType = type;
  a.size = 120;
  a.responseMs = 5;
  return a;
}

TEST(TargetLinkAnswers, TheKeyOfAnAddress) {
  struct Case {
    const char16_t* address;
    bool anyCase;
    const char16_t* key;
  } cases[] = {
      {u"http://site.test/a/index.html", false, u"http://site.test/a/index.html"},
      {u"http://site.test/a/index.html#top", false, u"http://site.test/a/index.html"},
      {u"http://site.test/a/index.html#", false, u"http://site.test/a/index.html"},
      {u"http://site.test/a/p.html?x=1#f", false, u"http://site.test/a/p.html?x=1"},
      // Written as parsed: the host in lower case, the default port left out.
      {u"HTTP://Site.Test:80/A.html", false, u"http://site.test/A.html"},
      {u"https://site.test/A.html", true, u"https://site.test/a.html"},
      {u"file:///tmp/a.html", false, u""},
      {u"mailto:someone@site.test", false, u""},
      {u"", false, u""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(narrow(TargetLinkAnswers::keyOf(c.address, c.anyCase)), narrow(c.key)) << narrow(c.address);
}

TEST(TargetLinkAnswers, TheAnswerALinkGets) {
  const std::u16string page = u"http://site.test/p.html";
  const std::u16string moved = u"http://site.test/moved";
  const std::u16string gone = u"http://site.test/gone.html";
  TargetLinkAnswers answers;
  answers.noteTarget(page);
  answers.noteTarget(gone);
  answers.noteTarget(u"http://site.test/waiting.html");
  answers.answer(page, response(2, u"200 OK"));
  answers.answer(gone, response(3, u"404 Not Found"));
  // Followed redirects: the chain is the detail; a first permanent one makes a found page a warning.
  answers.answer(u"http://site.test/r302", response(2, u"200 OK"), u"302 " + page, false, page);
  answers.answer(u"http://site.test/r301", response(2, u"200 OK"), u"301 " + page, true, page);
  answers.answer(u"http://site.test/r301gone", response(3, u"404 Not Found"), u"301 " + gone, true, gone);
  // A redirect that ended at another target: that target answers, after this one's redirects.
  answers.redirectTo(moved, u"http://site.test/r302", u"307 http://site.test/r302", false,
                     u"http://site.test/r302");
  answers.redirectTo(u"http://site.test/perm", page, u"308 " + page, true, page);
  answers.redirectTo(u"http://site.test/loop1", u"http://site.test/loop2", u"302 x", false, u"x");
  answers.redirectTo(u"http://site.test/loop2", u"http://site.test/loop1", u"302 y", false, u"y");
  answers.redirectTo(u"http://site.test/tonowhere", u"http://site.test/waiting.html", u"302 w", false, u"w");

  struct Case {
    const char16_t* key;
    int status;  // 0: no answer
    const char16_t* statusText;
    std::u16string detail;
  } cases[] = {
      {u"http://site.test/p.html", 2, u"200 OK", u""},
      {u"http://site.test/gone.html", 3, u"404 Not Found", u""},
      {u"http://site.test/r302", 2, u"200 OK", u"302 " + page},
      {u"http://site.test/r301", 4, u"200 OK", u"Moved permanently to " + page},
      {u"http://site.test/r301gone", 3, u"404 Not Found", u"301 " + gone},
      {u"http://site.test/moved", 2, u"200 OK", u"307 http://site.test/r302 -> 302 " + page},
      {u"http://site.test/perm", 4, u"200 OK", u"Moved permanently to " + page},
      {u"http://site.test/waiting.html", 0, u"", u""},
      {u"http://site.test/tonowhere", 0, u"", u""},
      {u"http://site.test/loop1", 0, u"", u""},
      {u"http://site.test/unknown", 0, u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(narrow(c.key));
    const std::optional<LinkCheckAnswer> got = answers.find(c.key);
    if (c.status == 0) {
      EXPECT_FALSE(got.has_value());
      continue;
    }
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->status, c.status);
    EXPECT_EQ(narrow(got->statusText), narrow(c.statusText));
    EXPECT_EQ(narrow(got->detail), narrow(c.detail));
    EXPECT_EQ(narrow(got->contentType), "text/html");
  }
}

TEST(TargetLinkAnswers, ClaimedLinksAreSettledOnceAndFinal) {
  LinkListsRecord pools;
  EditorLinkStore toPage(u"http://site.test/p.html#a", &pools);
  EditorLinkStore toGone(u"http://site.test/gone.html", &pools);
  EditorLinkStore toWaiting(u"http://site.test/waiting.html", &pools);
  EditorLinkStore elsewhere(u"http://other.test/", &pools);
  TargetLinkAnswers answers;
  answers.noteTarget(u"http://site.test/p.html");
  answers.noteTarget(u"http://site.test/waiting.html");
  // Claimed while the targets are still being fetched; the missing page becomes a target later.
  EXPECT_TRUE(answers.claim(TargetLinkAnswers::keyOf(toPage.text.view(), false), &toPage));
  EXPECT_TRUE(answers.claim(u"http://site.test/waiting.html", &toWaiting));
  EXPECT_FALSE(answers.claim(u"http://other.test/", &elsewhere));
  EXPECT_FALSE(answers.claim(u"", &elsewhere));
  answers.noteTarget(u"http://site.test/gone.html");
  EXPECT_TRUE(answers.claim(u"http://site.test/gone.html", &toGone));
  answers.answer(u"http://site.test/p.html", response(2, u"200 OK"));
  answers.answer(u"http://site.test/gone.html", response(3, u"404 Not Found"));

  const std::vector<EditorLinkStore*> left = answers.settle(nullptr);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0], &toWaiting);
  EXPECT_EQ(toPage.status, EditorLinkStore::kGood);
  EXPECT_EQ(narrow(toPage.statusText->text.toU16String()), "200 OK");
  EXPECT_EQ(toPage.byteCount, 120u);
  EXPECT_EQ(toPage.responseTime, 5);
  EXPECT_TRUE(toPage.flags & EditorLinkStore::kFinal);
  EXPECT_EQ(toGone.status, EditorLinkStore::kBad);
  EXPECT_TRUE(toGone.flags & EditorLinkStore::kFinal);
  EXPECT_EQ(toWaiting.status, EditorLinkStore::kNotChecked);
  EXPECT_FALSE(toWaiting.flags & EditorLinkStore::kFinal);
  EXPECT_FALSE(elsewhere.flags & EditorLinkStore::kFinal);
  // The claims are gone: a second settle hands nothing back.
  EXPECT_TRUE(answers.settle(nullptr).empty());
}

}  // namespace
