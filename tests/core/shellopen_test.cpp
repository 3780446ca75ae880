#include "core/shellopen.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct FakeOpener : ShellOpener {
  bool accept = true;
  std::vector<std::u16string> urls;
  bool openUrl(intptr_t, const std::u16string& url) override {
    urls.push_back(url);
    return accept;
  }
};

struct FakeBox : ShellMessageBox {
  std::vector<std::pair<std::u16string, std::u16string>> shown;
  void showError(const std::u16string& caption, const std::u16string& text) override {
    shown.emplace_back(caption, text);
  }
};

class OpenDocumentWithShell : public testing::Test {
 protected:
  void SetUp() override {
    setShellOpener(&opener);
    setShellMessageBox(&box);
  }
  void TearDown() override {
    setShellOpener(nullptr);
    setShellMessageBox(nullptr);
  }
  FakeOpener opener;
  FakeBox box;
};

TEST_F(OpenDocumentWithShell, HandsOnWellFormedAddresses) {
  const std::pair<const char16_t*, int> accepted[] = {
      {u"  https://example.com/a?b=c  ", 0},
      {u"http://example.com/", 0},
      {u"mailto:someone@example.com", 0},
      {u"FILE:///tmp/page.htm", 1},
      {u"/tmp/my page#1.htm", 0},
      {u"/tmp/x.htm", 1},
  };
  const char16_t* expected[] = {
      u"https://example.com/a?b=c", u"http://example.com/", u"mailto:someone@example.com",
      u"file:///tmp/page.htm",      u"file:///tmp/my%20page%231.htm", u"file:///tmp/x.htm",
  };
  for (auto [document, flags] : accepted) EXPECT_TRUE(openDocumentWithShell(0, document, flags));
  ASSERT_EQ(opener.urls.size(), 6u);
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(opener.urls[i], expected[i]);
  EXPECT_TRUE(box.shown.empty());
}

TEST_F(OpenDocumentWithShell, EmptyDocumentFailsSilently) {
  EXPECT_FALSE(openDocumentWithShell(0, u"", 0));
  EXPECT_FALSE(openDocumentWithShell(0, nullptr, 0));
  EXPECT_TRUE(opener.urls.empty());
  EXPECT_TRUE(box.shown.empty());
}

TEST_F(OpenDocumentWithShell, RefusedOrFailedOpenShowsTheDocumentAsGiven) {
  opener.accept = false;
  EXPECT_FALSE(openDocumentWithShell(0, u"  http://example.com/", 0));
  EXPECT_FALSE(openDocumentWithShell(0, u"javascript:alert(1)", 0));  // never handed on
  EXPECT_FALSE(openDocumentWithShell(0, u"ftp://example.com/f", 0));
  ASSERT_EQ(opener.urls.size(), 1u);
  ASSERT_EQ(box.shown.size(), 3u);
  EXPECT_EQ(box.shown[0].first, u"Error: Could Not Open Document");
  EXPECT_EQ(box.shown[0].second,
            u"The operating system was unable to open the document \"  http://example.com/\". If this document is a "
            u"URL or HTML document, then you may need an installed web browser and/or an active Internet connection "
            u"to view it. Otherwise, you may need to tell Windows to associate a program with the file extension of "
            u"the document.");
  EXPECT_NE(box.shown[1].second.find(u"\"javascript:alert(1)\""), std::u16string::npos);
}

TEST_F(OpenDocumentWithShell, WithoutAnOpenerTheOpenFails) {
  setShellOpener(nullptr);
  EXPECT_FALSE(openDocumentWithShell(0, u"https://example.com/", 0));
  EXPECT_EQ(box.shown.size(), 1u);
}

}  // namespace
