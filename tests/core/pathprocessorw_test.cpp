#include "core/pathprocessorw.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

std::string narrow(const std::u16string& s) {
  std::string r;
  for (char16_t c : s) r += c < 0x80 ? static_cast<char>(c) : '?';
  return r;
}

TEST(PathProcessor, RemoveLastPathSegment) {
  struct Case {
    const char16_t* in;
    const char16_t* out;
    int result;
  };
  const Case cases[] = {
      {u"http://h/a/b", u"http://h/a", 1},
      {u"http://h/a", u"http://h", 1},
      {u"http://h", u"http://h", 0},  // the "//" after the scheme is never cut
      {u"http://h/", u"http://h", 0},
      {u"page.htm", u"page.htm", 0},
      {u"/x", u"", 1},
      {u"/", u"", 0},
      {u"  /a/b/  ", u"/a", 1},  // trimmed first
      {u"", u"", 0},
  };
  for (const auto& c : cases) {
    StrStoreW s(c.in);
    EXPECT_EQ(removeLastPathSegment(s, kPathSeparatorUrl), c.result) << narrow(c.in);
    EXPECT_EQ(s.toU16String(), c.out) << narrow(c.in);
  }
  StrStoreW s(u"/a/b");
  EXPECT_EQ(removeLastPathSegment(s, 0), -1);
  EXPECT_EQ(s.toU16String(), u"/a/b");
  EXPECT_EQ(removeLastPathSegment(s, kPathSeparatorFile), 1);
  EXPECT_EQ(s.toU16String(), u"/a");
}

TEST(PathProcessor, CollapseDotSegments) {
  struct Case {
    const char16_t* in;
    const char16_t* out;
    int status;
  };
  const Case cases[] = {
      {u"http://h/a/b/../c", u"http://h/a/c", 0},
      {u"http://h/a/./b", u"http://h/a/b", 0},
      {u"http://h/a/b/c/../../d", u"http://h/a/d", 0},
      {u"/a/./b/../c", u"/a/c", 0},
      {u"http://h/../c", u"", kDotSegmentsFailed},  // the host is never dropped
      {u"a/../b", u"", kDotSegmentsFailed},          // nothing in front of 'a' to drop
      {u"../a/..", u"../a/..", 0},                   // ".." needs a separator on both sides
      {u"", u"", 0},
  };
  for (const auto& c : cases) {
    StrStoreW out(u"junk");
    int status = 99;
    collapseDotSegments(out, c.in, kPathSeparatorUrl, &status);
    EXPECT_EQ(out.toU16String(), c.out) << narrow(c.in);
    EXPECT_EQ(status, c.status) << narrow(c.in);
  }
  StrStoreW inPlace(u"/a/./b/../c");  // the output may be the input's own store
  collapseDotSegments(inPlace, inPlace.buffer, kPathSeparatorFile, nullptr);
  EXPECT_EQ(inPlace.toU16String(), u"/a/c");
  try {
    collapseDotSegments(inPlace, u"/a", 0, nullptr);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.message(), u"2012121102");
  }
}

struct ResolveCase {
  const char16_t* base;
  const char16_t* rel;
  unsigned flags;
  const char16_t* out;
  int status;
};

void checkResolve(const ResolveCase& c) {
  StrStoreW out(u"junk");
  EXPECT_EQ(resolveRelativePath(out, c.base, c.rel, c.flags), c.status) << narrow(c.base) << " + " << narrow(c.rel);
  EXPECT_EQ(out.toU16String(), c.out) << narrow(c.base) << " + " << narrow(c.rel);
}

const unsigned docUrl = kPathSeparatorUrl | kPathBaseIsDocument;    // 6
const unsigned docPath = kPathSeparatorFile | kPathBaseIsDocument;  // 5

TEST(PathProcessor, ResolveRelativeUrls) {
  const ResolveCase cases[] = {
      {u"http://h/a/b/page.htm", u"../c.htm", docUrl, u"http://h/a/c.htm", 0},
      {u"http://h/a/b/page.htm", u"/img/x.png", docUrl, u"http://h/img/x.png", 0},
      {u"http://h/a/b/page.htm", u"./", docUrl, u"http://h/a/b/", 0},
      {u"http://h/a/b/page.htm", u"https://k/x", docUrl, u"https://k/x", 0},
      {u"http://h/page.htm", u"../../x", docUrl, u"", kPathAboveRoot},
      {u"http://h/a/page.htm?x=1", u"#top", docUrl, u"http://h/a/#top", 0},
      {u"http://h/a/", u"b.htm", docUrl, u"http://h/a/b.htm", 0},
      {u"http://h/a/page.htm?q=1", u"x.htm", docUrl, u"http://h/a/x.htm", 0},
      {u"http://h/a/b.htm", u" c.htm ", docUrl, u"http://h/a/c.htm", 0},
      {u"http://h/a/b/c.htm", u"./../d.htm", docUrl, u"http://h/a/d.htm", 0},
      {u"http://h/a/b.htm", u"x.htm?y=1#z", docUrl, u"http://h/a/x.htm?y=1#z", 0},
      {u"http://h/dir/page.htm", u"//k/x.js", docUrl, u"http://k/x.js", 0},
      {u"http://h/dir/page.htm", u"//k", docUrl, u"http://k/", 0},
      {u"http://h/a/../../b.htm", u"x", docUrl, u"", kPathCollapseFailed},  // ".." inside the base
      {u"http://h/a/b.htm", u"c/../../../x", docUrl, u"", kPathCollapseFailed},
      {u"http://h/b.htm", u"x.htm", kPathSeparatorFromBase | kPathBaseIsDocument, u"http://h/x.htm", 0},
  };
  for (const auto& c : cases) checkResolve(c);
}

TEST(PathProcessor, ResolveRelativeFilePaths) {
  const ResolveCase cases[] = {
      {u"/docs/site/index.htm", u"../css/a.css", docPath, u"/docs/css/a.css", 0},
      {u"/docs/site/index.htm", u"/top.htm", docPath, u"/top.htm", 0},
      {u"/docs/site/index.htm", u"../../../x", docPath, u"", kPathAboveRoot},
      {u"/docs", u"x.htm", kPathSeparatorFile, u"/docs/x.htm", 0},
      {u"/docs/", u"sub/x.htm", kPathSeparatorFile, u"/docs/sub/x.htm", 0},
      {u"/", u"x.htm", kPathSeparatorFile, u"/x.htm", 0},
      {u"/a/b.htm", u"c.htm", kPathSeparatorFromBase | kPathBaseIsDocument, u"/a/c.htm", 0},
      {u"/a/b.htm", u"file:///x.htm", docPath, u"file:///x.htm", 0},
      {u"/a/b.htm", u"//host/x.htm", docPath, u"file://host/x.htm", 0},
  };
  for (const auto& c : cases) checkResolve(c);
}

TEST(PathProcessor, ResolveRelativePathAliasesAndErrors) {
  StrStoreW s(u"http://h/a/b.htm");
  EXPECT_EQ(resolveRelativePath(s, s.buffer, u"c.htm", 6), 0);
  EXPECT_EQ(s.toU16String(), u"http://h/a/c.htm");
  StrStoreW r(u"../x");
  EXPECT_EQ(resolveRelativePath(r, u"http://h/a/b/c.htm", r.buffer, 6), 0);
  EXPECT_EQ(r.toU16String(), u"http://h/a/x");

  try {
    resolveRelativePath(s, u"http://h/a", u"x", kPathBaseIsDocument);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.message(), u"2012121100: flag 1 or 2 is required");
  }
  StrStoreW out;
  EXPECT_EQ(resolveRelativePath(out, nullptr, nullptr, kPathSeparatorUrl), 0);
}

TEST(PathProcessor, QueryFragmentAndNameParts) {
  StrStoreW out;
  removeQueryPart(out, u"http://h/p.htm?a=1?b");
  EXPECT_EQ(out.toU16String(), u"http://h/p.htm");
  removeQueryPart(out, out.buffer);
  EXPECT_EQ(out.toU16String(), u"http://h/p.htm");
  setWithoutFragment(out, u"a#b#c");
  EXPECT_EQ(out.toU16String(), u"a#b");
  setWithoutFragment(out, out.buffer);
  EXPECT_EQ(out.toU16String(), u"a");

  struct NameCase {
    const char16_t* path;
    bool isUrl;
    const char16_t* out;
    bool found;
  };
  const NameCase names[] = {
      {u"/dir/file.htm", false, u"file.htm", true},
      {u"file.htm", false, u"file.htm", false},
      {u"/dir/", false, u"", true},
      {u"a:b.htm", false, u"a:b.htm", false},  // ':' is a plain character in a file name
      {u"http://h/x.htm", true, u"x.htm", true},
      {u"mailto:someone", true, u"someone", true},
  };
  for (const auto& c : names) {
    EXPECT_EQ(getFileNamePart(out, c.path, c.isUrl), c.found) << narrow(c.path);
    EXPECT_EQ(out.toU16String(), c.out) << narrow(c.path);
  }
  EXPECT_FALSE(getFileNamePart(out, nullptr, true));
  EXPECT_TRUE(out.isEmpty());

  struct UrlCase {
    const char16_t* url;
    unsigned flags;
    const char16_t* out;
  };
  const UrlCase urls[] = {
      {u"http://h/d/page.htm?x=1", 0, u"page.htm"},
      {u"http://h/d/", 0, u"d/"},
      {u"http://h", 0, u"h"},
      {u"report.htm", 0, u"report.htm"},
      {u"http://h/d/p.htm#top", 2, u"p.htm"},
      {u"http://h/d/p.htm#top", 0, u"p.htm#top"},
      {u"?x", 0, u""},
      {u"", 0, u""},
  };
  for (const auto& c : urls) {
    getUrlFileName(out, c.url, c.flags);
    EXPECT_EQ(out.toU16String(), c.out) << narrow(c.url);
  }
}

TEST(PathProcessor, KindsOfPaths) {
  EXPECT_TRUE(hasSchemeOrDrive(u"  http://h/"));
  EXPECT_TRUE(hasSchemeOrDrive(u"/abs/x.htm"));
  EXPECT_FALSE(hasSchemeOrDrive(u"dir/a:b"));
  EXPECT_FALSE(hasSchemeOrDrive(u"x.htm"));
  EXPECT_FALSE(hasSchemeOrDrive(nullptr));

  EXPECT_TRUE(isDrivePath(u"/x", kPathSeparatorFile));
  EXPECT_TRUE(isDrivePath(u"/x", kPathSeparatorUrl));
  EXPECT_FALSE(isDrivePath(u"/x", 0));
  EXPECT_FALSE(isDrivePath(u"x/y", kPathSeparatorFile));
  EXPECT_FALSE(isDrivePath(u"", kPathSeparatorFile));
  EXPECT_FALSE(isDrivePath(nullptr, kPathSeparatorFile));

  EXPECT_TRUE(isFolderPath(u"/dir/"));
  EXPECT_TRUE(isFolderPath(u"http://h/dir/?q=a/b"));
  EXPECT_FALSE(isFolderPath(u"http://h/dir?q=a/"));
  EXPECT_FALSE(isFolderPath(u""));

  EXPECT_TRUE(isAbsoluteFilePath(u"/dir/x.htm"));
  EXPECT_FALSE(isAbsoluteFilePath(u"/dir/"));  // a folder path
  EXPECT_FALSE(isAbsoluteFilePath(u"dir/x.htm"));
  EXPECT_FALSE(isAbsoluteFilePath(u"http://h/x.htm"));
  EXPECT_FALSE(isAbsoluteFilePath(nullptr));
}

TEST(PathProcessor, FileUrlToPath) {
  struct Case {
    const char16_t* in;
    const char16_t* out;
    bool converted;
  };
  const Case cases[] = {
      {u"file:///dir/a.htm", u"/dir/a.htm", true},
      {u"FILE:/dir/a.htm", u"/dir/a.htm", true},
      {u"file://server/share/a.htm", u"/server/share/a.htm", true},
      {u"file:///my%20docs/caf%C3%A9.htm", u"/my docs/caf\u00e9.htm", true},
      {u"file:///a%zz%2", u"/a%zz%2", true},         // malformed escapes stay
      {u"file:///a%FF.htm", u"/a%FF.htm", true},     // not UTF-8: nothing decoded
      {u"file:///a%00b", u"/a%00b", true},           // never a NUL inside a path
      {u"http://h/a.htm", u"http://h/a.htm", false},
      {u"file:a.htm", u"file:a.htm", false},
  };
  for (const auto& c : cases) {
    StrStoreW s(c.in);
    EXPECT_EQ(fileUrlToWindowsPath(s), c.converted) << narrow(c.in);
    EXPECT_EQ(s.toU16String(), c.out) << narrow(c.in);
  }
}

TEST(PathProcessor, MakeFullPath) {
  char cwdBytes[4096];
  ASSERT_NE(getcwd(cwdBytes, sizeof cwdBytes), nullptr);
  std::string cwd(cwdBytes);
  std::u16string wcwd(cwd.begin(), cwd.end());  // the test folder's name is ASCII
  std::u16string parent = wcwd.substr(0, wcwd.rfind(u'/'));
  if (parent.empty()) parent = u"/";

  struct Case {
    std::u16string in;
    std::u16string out;
  };
  const Case cases[] = {
      {u"/a/./b//c/../d", u"/a/b/d"},
      {u"/a/b/", u"/a/b/"},
      {u"/../..", u"/"},
      {u"/a/b/.", u"/a/b"},
      {u"x.htm", wcwd + u"/x.htm"},
      {u"../x.htm", (parent == u"/" ? u"" : parent) + u"/x.htm"},
      {u"http://h/a/../b", u"http://h/a/../b"},
      {u"HTTPS://h/./b", u"HTTPS://h/./b"},
      {u"", u""},
      {u"/./" + std::u16string(5000, u'a'), u"/./" + std::u16string(5000, u'a')},  // too long: unchanged
  };
  for (const auto& c : cases) {
    StrStoreW s(c.in);
    makeFullPath(s);
    EXPECT_EQ(s.toU16String(), c.out) << narrow(c.in);
  }
}

}  // namespace
