#include "document/linkreader.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "app/editorsettings.h"
#include "tests/app/appfakes.h"
#include "tests/document/fakelinkengine.h"
#include "tests/support/testsupport.h"

namespace {

using orvane::test::FakeLinkEngine;

std::string narrow(std::u16string_view s) { return std::string(s.begin(), s.end()); }
std::string str(const StrStoreW* s) { return s ? narrow(s->view()) : "<null>"; }
std::string str(const StringArrayItemW* item) { return item ? narrow(item->text.view()) : "<null>"; }

class LinkReader : public ::testing::Test {
 protected:
  int fill(const WebRequest* options = nullptr, const char16_t* source = u"https://site.example/docs/",
           int32_t handle = FakeLinkEngine::kHandle) {
    return fillLinkStoreFromEngine(handle, list, pools, options, &count, source, engine.calls());
  }
  EditorLinkStore& link(unsigned i) { return *list->items.at(i)->link; }
  FakeLinkEngine engine;
  std::unique_ptr<EditorLinkList> list;
  std::unique_ptr<LinkListsRecord> pools;
  int32_t count = -99;
};

TEST_F(LinkReader, NegativeHandleThenFilledUntilMarkedUnfilled) {
  EXPECT_EQ(fill(nullptr, u"x", -1), kLinksNoResult);
  EXPECT_EQ(list, nullptr);  // a missing list stays missing

  engine.texts[u"links"] = {u"a.html", u"b.html"};
  EXPECT_EQ(fill(), kLinksFilled);
  EXPECT_EQ(list->items.size(), 2u);
  EXPECT_EQ(fill(nullptr, u"x", -1), kLinksNoResult);
  EXPECT_EQ(list->items.size(), 0u);
  EXPECT_TRUE(list->isFilled());
  EXPECT_EQ((*list->counts)[kLinkCountsValid], 0);

  EXPECT_EQ(fill(), kLinksAlreadyFilled);
  EXPECT_EQ(list->items.size(), 0u);
  EXPECT_EQ(engine.baseAddresses().size(), 1u);  // nothing was asked of the engine
  (*list->counts)[kLinkCountFilled] = 0;
  EXPECT_EQ(fill(), kLinksFilled);
  EXPECT_EQ(list->items.size(), 2u);
  EXPECT_EQ(engine.baseAddresses().back(), u"https://site.example/docs/");
}

// Read in parts, the list ends as read at once: the same links in the same order, the base address
// given once, and marked filled only once the last part is in (a reader that needs it whole
// meanwhile sees it unfilled).
TEST_F(LinkReader, ReadInPartsEndsAsReadAtOnce) {
  engine.texts[u"links"] = {u"0.html", u"1.html", std::nullopt, u"3.html", u"4.html"};
  engine.integers[u"links_line"] = {1, 2, 3, 4, 5};
  ASSERT_EQ(fill(), kLinksFilled);
  std::vector<std::string> atOnce;
  for (unsigned i = 0; i < list->items.size(); ++i) atOnce.push_back(str(&link(i).text) + "@" + std::to_string(list->items.at(i)->line));
  const size_t basesBefore = engine.baseAddresses().size();

  (*list->counts)[kLinkCountFilled] = 0;
  int32_t next = 0;
  std::vector<int> answers;
  for (int turn = 0; turn < 10; ++turn) {
    answers.push_back(fillLinkStoreFromEngine(FakeLinkEngine::kHandle, list, pools, nullptr, &count,
                                              u"https://site.example/docs/", engine.calls(), &next, 2));
    if (answers.back() != kLinksUnfinished) break;
    EXPECT_FALSE(list->isFilled());
  }
  EXPECT_EQ(answers, (std::vector<int>{kLinksUnfinished, kLinksUnfinished, kLinksFilled}));
  EXPECT_EQ(next, 5);
  EXPECT_TRUE(list->isFilled());
  std::vector<std::string> inParts;
  for (unsigned i = 0; i < list->items.size(); ++i) inParts.push_back(str(&link(i).text) + "@" + std::to_string(list->items.at(i)->line));
  EXPECT_EQ(inParts, atOnce);
  EXPECT_EQ(engine.baseAddresses().size(), basesBefore + 1);
}

TEST_F(LinkReader, NoLinksArrayAndNullElements) {
  EXPECT_EQ(fill(), kLinksFilled);
  EXPECT_EQ(count, 0);
  ASSERT_TRUE(list && pools);
  EXPECT_EQ(list->items.size(), 0u);
  EXPECT_TRUE(list->isFilled());

  engine.texts[u"links"] = {u"0.html", u"1.html", u"2.html", std::nullopt, u"4.html"};
  engine.integers[u"links_line"] = {1, 2, 3, 4, 5};
  engine.integers[u"links_char"] = {10, -20, 30, 40, 50};
  (*list->counts)[kLinkCountFilled] = 0;
  EXPECT_EQ(fill(), kLinksFilled);
  EXPECT_EQ(count, 5);
  ASSERT_EQ(list->items.size(), 4u);
  EXPECT_EQ(str(list->items.at(3)->link->asWritten.get()), "4.html");
  EXPECT_EQ(list->items.at(3)->line, 5);
  EXPECT_EQ(list->items.at(1)->column, 0);  // negative values become 0
  EXPECT_TRUE(list->items.at(0)->ownsLink);
}

TEST_F(LinkReader, RecordFieldsFromTheArrays) {
  engine.texts[u"links"] = {u"style.css", u" https://cdn.example/ ", u"pic.png", u"local.html"};
  engine.texts[u"linkstypes"] = {u"stylesheet", u"dns-prefetch", std::nullopt, u""};
  engine.texts[u"linkscomments"] = {u"", u"prefetch only", std::nullopt, u"c"};
  engine.texts[u"links_expmediatype"] = {u"text/css; charset=utf-8", std::nullopt, u"image/png", u""};
  engine.texts[u"links_statusstring_loc"] = {u"", u"", u"", u"File found"};
  engine.integers[u"links_flags"] = {0x0080, 0, 0x4000 | 0x0200, 0x0001 | 0x0040};
  engine.integers[u"links_statusint_loc"] = {0, 0, 0, 0x102};
  WebRequest options;
  options.setUrl(u"https://site.example/docs/index.html");
  options.setUserAgent(u"Agent/1.0");
  options.acceptLanguage.setString(u"en-GB");
  ASSERT_EQ(fill(&options), kLinksFilled);
  ASSERT_EQ(list->items.size(), 4u);

  EditorLinkStore& css = link(0);
  EXPECT_EQ(str(&css.text), "https://site.example/docs/style.css");
  EXPECT_EQ(css.flags, EditorLinkStore::kKindCss);
  EXPECT_EQ(str(css.typeText), "stylesheet");
  EXPECT_EQ(css.comments, nullptr);
  EXPECT_EQ(str(css.expectedMediaType), "text/css");
  EXPECT_EQ(str(css.userAgent), "Agent/1.0");
  EXPECT_EQ(css.userAgent->text.view(), options.agent->text.view());
  EXPECT_NE(css.userAgent, options.agent);  // pooled in the list's own pools
  EXPECT_EQ(str(css.acceptLanguage.get()), "en-GB");
  EXPECT_EQ(css.status, EditorLinkStore::kNotChecked);
  EXPECT_EQ(str(css.statusText), "[not checked]");
  EXPECT_TRUE(css.decodedIsShared());

  EditorLinkStore& prefetch = link(1);
  EXPECT_EQ(prefetch.flags, EditorLinkStore::kDnsPrefetch);
  EXPECT_EQ(str(prefetch.asWritten.get()), " https://cdn.example/ ");  // as written, blanks kept
  EXPECT_EQ(str(&prefetch.text), "https://cdn.example/");
  EXPECT_EQ(str(prefetch.comments.get()), "prefetch only");
  EXPECT_EQ(prefetch.expectedMediaType, nullptr);

  EditorLinkStore& png = link(2);
  EXPECT_EQ(png.flags, EditorLinkStore::kKindImage);  // the first kind bit in the order wins
  EXPECT_EQ(str(png.typeText), "[not available]");
  EXPECT_EQ(link(3).typeText, png.typeText);

  EditorLinkStore& local = link(3);
  EXPECT_TRUE(local.isLocal);
  EXPECT_EQ(local.flags, EditorLinkStore::kKindJavaScript);
  EXPECT_EQ(local.status, 2);  // the low eight bits
  EXPECT_EQ(str(local.statusText), "File found");
  EXPECT_EQ(str(local.comments.get()), "c");
  EXPECT_EQ(local.status, 2);
  EXPECT_EQ(css.statusText, prefetch.statusText);
  EXPECT_EQ(pools->linkStatusTexts.size(), 2u);
}

TEST_F(LinkReader, LocalLinksWithoutStatusArraysAndIsLocalFallback) {
  engine.texts[u"links"] = {u"a.html", u"b.html", u"c.html"};
  engine.integers[u"links_islocal"] = {1, 0, 0x0081};
  ASSERT_EQ(fill(), kLinksFilled);
  EXPECT_TRUE(link(0).isLocal);
  EXPECT_EQ(link(0).status, EditorLinkStore::kBad);
  EXPECT_EQ(str(link(0).statusText), "[not checked]");
  EXPECT_EQ(link(0).flags, 0u);
  EXPECT_FALSE(link(1).isLocal);
  EXPECT_EQ(link(1).status, EditorLinkStore::kNotChecked);
  EXPECT_EQ(link(2).flags, EditorLinkStore::kKindCss);  // kinds only when the values carry them
}

TEST_F(LinkReader, NoAddressToResolve) {
  engine.texts[u"links"] = {u"mailto:someone@site.example", u"#top"};
  engine.integers[u"links_flags"] = {0x0100, 0x0100 | 0x0001};
  engine.integers[u"links_statusint_loc"] = {0, 4};
  engine.texts[u"links_statusstring_loc"] = {u"", u"Warning"};
  ASSERT_EQ(fill(), kLinksFilled);
  EXPECT_TRUE(engine.resolvedTexts().empty());  // nothing handed to the resolver
  for (unsigned i : {0u, 1u}) {
    EXPECT_EQ(str(&link(i).text), "(NA)");
    EXPECT_EQ(link(i).decodedAddress, nullptr);
    EXPECT_EQ(link(i).localPath, nullptr);
  }
  EXPECT_EQ(link(0).status, EditorLinkStore::kNotChecked);
  EXPECT_EQ(link(1).status, EditorLinkStore::kWarning);
  EXPECT_EQ(str(link(1).statusText), "Warning");
}

TEST_F(LinkReader, AddressesThatCannotBeComputed) {
  struct Case {
    const char16_t* source;  // null: none
    const char16_t* written;
    const char16_t* why;  // the 9006 text, null: none
    int8_t status;
    const char* note;
  };
  const char* hint = "Check the relative path and make sure that an absolute path can be properly computed from it.";
  const Case cases[] = {
      {u"https://site.example/docs/", u"bad link", nullptr, 3, hint},
      {u"https://site.example/docs/", u"bad link", u"Invalid address", 3, "Error(s): Invalid address"},
      {nullptr, u"page.html", u"No base address", 1, "Info: No base address"},
      {u"", u"page.html", nullptr, 1, "<null>"},
      {nullptr, u"http://[bad", nullptr, 3, "<null>"},
      {nullptr, u"http://[bad", u"Invalid address", 3, "Error(s): Invalid address"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(narrow(c.written));
    engine.texts[u"links"] = {c.written};
    engine.resolve = [](const std::u16string&) { return std::u16string(); };
    engine.resolveError = c.why ? std::optional<std::u16string>(c.why) : std::nullopt;
    list.reset();
    ASSERT_EQ(fill(nullptr, c.source), kLinksFilled);
    EditorLinkStore& l = link(0);
    EXPECT_EQ(str(&l.text), "[error computing path] (" + narrow(c.written) + ")");
    EXPECT_EQ(l.status, c.status);
    EXPECT_EQ(str(l.statusText), "Can't compute abs path");
    EXPECT_EQ(str(l.note.get()), c.note);
    EXPECT_EQ(l.flags, EditorLinkStore::kQueued | EditorLinkStore::kNoAddress | EditorLinkStore::kFinal);
    EXPECT_EQ(l.decodedAddress, nullptr);
  }
}

TEST_F(LinkReader, WrittenTextsDecodingAndScriptCalls) {
  engine.texts[u"links"] = {u"a.html?x=1&amp;y=2", u"a.html?x=1&amp;y=2", u"javascript:openwindow('popup.html', 300)",
                            u"b%20c.html", u"file:///home/user/My%20Site/x.html"};
  engine.integers[u"links_flags"] = {0, 0x0020, 0, 0, 0};
  ASSERT_EQ(fill(), kLinksFilled);
  const std::vector<std::u16string> asked = engine.resolvedTexts();
  ASSERT_EQ(asked.size(), 5u);
  EXPECT_EQ(asked[0], u"a.html?x=1&y=2");
  EXPECT_EQ(asked[1], u"a.html?x=1&amp;y=2");
  EXPECT_EQ(asked[2], u"popup.html");
  EXPECT_EQ(str(link(0).asWritten.get()), "a.html?x=1&amp;y=2");
  EXPECT_EQ(str(link(2).asWritten.get()), "popup.html");
  EXPECT_EQ(str(link(3).decodedAddress), "https://site.example/docs/b c.html");
  EXPECT_FALSE(link(3).decodedIsShared());
  EXPECT_EQ(str(link(4).localPath.get()), "/home/user/My Site/x.html");
}

TEST_F(LinkReader, CredentialsForSameSiteLinksOnly) {
  engine.texts[u"links"] = {u"https://site.example/docs/a.html", u"https://site.example/other/b.html",
                            u"https://SITE.example/DOCS/c.html", u"https://site.example.evil.test/docs/x.html",
                            u"http://site.example/docs/d.html", u"https://site.example:8443/docs/e.html",
                            u"https://site.example:443/docs/f.html"};
  WebRequest options;
  options.setUrl(u"https://site.example/docs/index.html");
  options.setCredentials(u"user", u"secret");
  struct Expect {
    bool wholeSite;
    std::vector<bool> sameSite;
  };
  // The choice is the settings record's Flags2V45 bit 0x0001; without a record, the folder.
  orvane::test::ScopedXdgHome xdg;
  std::unique_ptr<EditorApplication> app = orvane::test::makeSettingsApplication();
  EditorSettings& settings = *appSettings();
  EXPECT_EQ(settings.Flags2V45 & EditorSettings::kLinkCredentialsWholeSite, 0u);  // folder by default
  for (const Expect& e : {Expect{false, {true, false, true, false, false, false, true}},
                          Expect{true, {true, true, true, false, false, false, true}}}) {
    if (e.wholeSite)
      settings.Flags2V45 |= EditorSettings::kLinkCredentialsWholeSite;
    else
      settings.Flags2V45 &= ~EditorSettings::kLinkCredentialsWholeSite;
    list.reset();
    ASSERT_EQ(fill(&options), kLinksFilled);
    for (unsigned i = 0; i < e.sameSite.size(); ++i) {
      SCOPED_TRACE(str(&link(i).text) + (e.wholeSite ? " whole site" : " folder"));
      EXPECT_EQ((link(i).flags & EditorLinkStore::kSameSite) != 0, e.sameSite[i]);
      if (e.sameSite[i]) {
        EXPECT_EQ(str(link(i).userName.get()), "user");
        EXPECT_EQ(str(link(i).password.get()), "secret");
      } else {
        EXPECT_EQ(link(i).userName, nullptr);
        EXPECT_EQ(link(i).password, nullptr);
      }
    }
  }
  app.reset();
  EXPECT_FALSE(linkCredentialsForWholeSite());
  // Without the credentials flag nothing is attached.
  options.clearCredentials();
  list.reset();
  ASSERT_EQ(fill(&options), kLinksFilled);
  EXPECT_EQ(link(0).flags & EditorLinkStore::kSameSite, 0u);
}

TEST_F(LinkReader, TwoListsSharingOnePoolsRecordFilledAtOnce) {
  for (int i = 0; i < 300; ++i) {
    engine.texts[u"links"].push_back(u"page" + std::u16string(1, char16_t(u'a' + i % 26)) + u".html");
    engine.texts[u"linkstypes"].push_back(u"type" + std::u16string(1, char16_t(u'a' + i % 7)));
    engine.texts[u"links_expmediatype"].push_back(u"text/t" + std::u16string(1, char16_t(u'a' + i % 5)));
    engine.integers[u"links_flags"].push_back(i % 2);
    engine.texts[u"links_statusstring_loc"].push_back(u"status " + std::u16string(1, char16_t(u'a' + i % 3)));
  }
  WebRequest options;
  options.setUserAgent(u"Agent/2.0");
  std::unique_ptr<LinkListsRecord> shared;
  std::unique_ptr<EditorLinkList> serial1, serial2;
  resetLinkEntryList(serial1, shared);
  const LinkEngineCalls calls = engine.calls();
  ASSERT_EQ(fillLinkStoreFromEngine(FakeLinkEngine::kHandle, serial1, shared, &options, nullptr, u"https://s/", calls), 0);
  const uint32_t types = shared->linkTypeTexts.size();
  const uint32_t statuses = shared->linkStatusTexts.size();
  const uint32_t media = shared->mediaTypeTexts.size();

  std::unique_ptr<LinkListsRecord> together;
  std::unique_ptr<EditorLinkList> a, b;
  resetLinkEntryList(a, together);
  resetLinkEntryList(b, together);
  std::thread t1([&] { fillLinkStoreFromEngine(FakeLinkEngine::kHandle, a, together, &options, nullptr, u"https://s/", calls); });
  std::thread t2([&] { fillLinkStoreFromEngine(FakeLinkEngine::kHandle, b, together, &options, nullptr, u"https://s/", calls); });
  t1.join();
  t2.join();
  EXPECT_EQ(together->linkTypeTexts.size(), types);
  EXPECT_EQ(together->linkStatusTexts.size(), statuses);
  EXPECT_EQ(together->mediaTypeTexts.size(), media);
  EXPECT_EQ(together->userAgentTexts.size(), 1u);
  ASSERT_EQ(a->items.size(), serial1->items.size());
  ASSERT_EQ(b->items.size(), serial1->items.size());
  for (uint32_t i = 0; i < a->items.size(); ++i) {
    const EditorLinkStore* expected = serial1->items.at(i)->link;
    for (const EditorLinkList* l : {a.get(), b.get()}) {
      const EditorLinkStore* got = l->items.at(i)->link;
      EXPECT_EQ(EditorLinkStore::compare(got, expected), 0) << i;
      EXPECT_EQ(str(got->statusText), str(expected->statusText)) << i;
      EXPECT_EQ(str(got->expectedMediaType), str(expected->expectedMediaType)) << i;
      EXPECT_EQ(got->status, expected->status) << i;
    }
    EXPECT_EQ(a->items.at(i)->link->typeText, b->items.at(i)->link->typeText) << i;
  }
}

TEST(WebRequestOptions, EngineJobAndCodePage) {
  WebRequest options;
  options.setUrl(u"HTTPS://site.example/");
  EXPECT_TRUE(options.flags & WebRequest::kHttps);
  options.setUrl(u"http://site.example/");
  EXPECT_FALSE(options.flags & WebRequest::kHttps);
  EXPECT_EQ(options.getCodePage(1252), 1252);
  options.responseCharset.setString(u"UTF-8");
  EXPECT_EQ(options.getCodePage(1252), 65001);
  options.responseCharset.setString(u"no-such-charset");
  EXPECT_EQ(options.getCodePage(1252), 1252);

  static std::vector<std::pair<int32_t, std::u16string>> sent;
  sent.clear();
  auto record = [](int32_t, int32_t key, const char16_t* text) -> int32_t {
    sent.emplace_back(key, text ? text : u"<null>");
    return 0;
  };
  options.responseCharset.setString(u"");
  options.applyToEngineJob(7, record);
  EXPECT_TRUE(sent.empty());
  options.responseCharset.setString(u"iso-8859-1");
  options.setContentType(u"text/html; charset=iso-8859-1");
  options.responseHeaders.addText(u"Server: x", FileStoreW::kAddStartNewLine);
  options.responseHeaders.addText(u"Date: y", FileStoreW::kAddStartNewLine);
  options.applyToEngineJob(7, record);
  const std::vector<std::pair<int32_t, std::u16string>> expected = {{qel::kJobCharset, u"iso-8859-1"},
                                                                     {qel::kJobContentType, u"text/html; charset=iso-8859-1"},
                                                                     {qel::kJobResponseHeader, u"Server: x"},
                                                                     {qel::kJobResponseHeader, u"Date: y"}};
  EXPECT_EQ(sent, expected);

  options.setCredentials(u"u", u"p");
  EXPECT_TRUE(options.flags & WebRequest::kHasCredentials);
  options.clearCredentials();
  EXPECT_FALSE(options.flags & WebRequest::kHasCredentials);
  EXPECT_EQ(options.credentials, nullptr);
  WebRequest other;
  other.setUserAgent(u"Same/1");
  options.setUserAgent(u"Same/1");
  EXPECT_EQ(other.agent, options.agent);
  options.setUserAgent(u"");
  EXPECT_EQ(options.agentText(), u"");  // the pool's empty item: no agent is sent
}

}  // namespace
