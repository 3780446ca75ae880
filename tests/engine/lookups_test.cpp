// The questions the editor asks the engine by name or by text: element, CSS and function lookups with
// their help texts, mode numbers by name, media-type classes, address judgement, display texts, path
// mappings (also for root-relative links of local documents), and which configuration answers.
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/run_support.h"

namespace orvane::test {
namespace {

class EngineLookups : public EngineTest {
 protected:
  void writeUserConfiguration(const std::string& content) { writeFileBytes(configDir() / "validator.conf", content); }
};

std::u16string repeated(char16_t unit, size_t count) { return std::u16string(count, unit); }

TEST_F(EngineLookups, EndTagsFollowTheElementsTableAndUnknownNamesNeedOne) {
  const int32_t h = editorConfiguration();
  struct Case {
    const char16_t* name;
    int32_t takesEndTag;
  } cases[] = {
      {u"br", 0}, {u"BR", 0},   {u"Img", 0},         {u"wbr", 0},  {u"p", 1},          {u"TABLE", 1},
      {u"my-widget", 1},       {u"", 1},             {u"br ", 1},  {u"param", 0},      {u"!DOCTYPE", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(e.GetInteger4EZW(h, qel::kLookupTakesEndTag, c.name), c.takesEndTag) << narrow(c.name);
  EXPECT_EQ(e.GetInteger4EZW(h, qel::kLookupTakesEndTag, nullptr), -1);
  EXPECT_EQ(e.GetInteger4EZW(-1, qel::kLookupTakesEndTag, u"br"), -1);
  EXPECT_EQ(e.GetInteger4EZW(h, 21099, u"br"), -1);
}

TEST_F(EngineLookups, DynamicHelpKnowsTagsPropertiesColonNamesAndFunctionsWithTheirHelp) {
  const int32_t h = editorConfiguration();
  struct Case {
    const char16_t* name;
    int32_t cssProperty, tag, beforeColon, function;
  } cases[] = {
      {u"p", 0, 1, 0, 0},          {u"!DOCTYPE", 0, 1, 0, 0},   {u"!--", 0, 1, 0, 0},       {u"color", 1, 0, 0, 0},
      {u"Background-Color", 1, 0, 0, 0}, {u"--brand-colour", 1, 0, 0, 0}, {u"--", 0, 0, 0, 0},  {u"hover", 0, 0, 1, 0},
      {u"media", 0, 0, 1, 0},      {u"first-line", 0, 0, 1, 0}, {u"rgb", 0, 0, 0, 1},       {u"CALC", 0, 0, 0, 1},
      {u"url", 0, 0, 0, 1},        {u"var", 0, 1, 0, 1},        {u"parseInt", 0, 0, 0, 1},  {u"parseint", 0, 0, 0, 0},
      {u"fnord", 0, 0, 0, 0},      {u"", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(e.GetInteger4EZW(h, qel::kLookupCssProperty, c.name), c.cssProperty) << narrow(c.name);
    EXPECT_EQ(e.GetInteger4EZW(h, qel::kLookupTag, c.name), c.tag) << narrow(c.name);
    EXPECT_EQ(e.GetInteger4EZW(h, qel::kLookupNameBeforeColon, c.name), c.beforeColon) << narrow(c.name);
    EXPECT_EQ(e.GetInteger4EZW(h, qel::kLookupFunction, c.name), c.function) << narrow(c.name);
  }

  EXPECT_EQ(text(e.GetString5W(qel::kHelpTag, u"p")), u"Paragraph");
  EXPECT_EQ(text(e.GetString5W(qel::kHelpTag, u"BR")), u"Line break, e.g. in poem or postal address");
  EXPECT_FALSE(text(e.GetString5W(qel::kHelpTag, u"!DOCTYPE")).empty());
  EXPECT_TRUE(text(e.GetString5W(qel::kHelpCssProperty, u"COLOR")).find(u"<color>") != std::u16string::npos);
  EXPECT_EQ(e.GetString5W(qel::kHelpTag, u"color"), nullptr);  // the dynamic help asks 24009 after 24008 for CSS names
  EXPECT_TRUE(text(e.GetString5W(qel::kHelpFunction, u"rgb")).starts_with(u"rgb("));
  EXPECT_TRUE(text(e.GetString5W(qel::kHelpFunction, u"parseInt")).starts_with(u"parseInt("));
  EXPECT_EQ(e.GetString5W(qel::kHelpFunction, u"parseint"), nullptr);
  EXPECT_EQ(e.GetString5W(qel::kHelpCssProperty, u"fnord"), nullptr);
  // Engine-wide texts are interned: the same text comes back at the same address.
  EXPECT_EQ(e.GetString5W(qel::kHelpTag, u"p"), e.GetString5W(qel::kHelpTag, u"P"));
}

TEST_F(EngineLookups, HostileNamesAreNotKnownAndNeverCrash) {
  const int32_t h = editorConfiguration();
  const std::u16string longName = repeated(u'a', 257);
  const std::u16string hugeName = repeated(u'p', 1 << 20);
  const std::u16string loneHigh = u"colo\xD800r";
  const std::u16string loneLow = u"\xDC00p";
  for (const std::u16string* name : {&longName, &hugeName, &loneHigh, &loneLow}) {
    for (int32_t key : {qel::kLookupCssProperty, qel::kLookupTag, qel::kLookupNameBeforeColon, qel::kLookupFunction})
      EXPECT_EQ(e.GetInteger4EZW(h, key, name->c_str()), 0);
    EXPECT_EQ(e.GetInteger4EZW(h, qel::kLookupTakesEndTag, name->c_str()), 1);
    EXPECT_EQ(e.GetInteger4EZW(h, qel::kLookupModeNumber, name->c_str()), -1);
    for (int32_t key : {qel::kHelpCssProperty, qel::kHelpTag, qel::kHelpFunction, qel::kPathWebAddress, qel::kPathRootFolder})
      EXPECT_EQ(e.GetString5W(key, name->c_str()), nullptr);
  }
  // A name of 256 units is still looked up.
  EXPECT_EQ(e.GetInteger4EZW(h, qel::kLookupTag, repeated(u'a', 256).c_str()), 0);
  for (int32_t key : {qel::kHelpCssProperty, qel::kHelpTag, qel::kHelpFunction, qel::kPathWebAddress, qel::kPathRootFolder, 24099})
    EXPECT_EQ(e.GetString5W(key, nullptr), nullptr);
}

TEST_F(EngineLookups, ModeNumbersByNameAreTrimmedAndWithoutCase) {
  writeUserConfiguration("[modes]\n1 = Errors only\n2 =\n3 = Strict\n");
  const int32_t h = editorConfiguration();
  struct Case {
    const char16_t* name;
    int32_t number;
  } cases[] = {{u"errors ONLY ", 1}, {u"Errors only", 1}, {u"Full", 0}, {u"  full", 0},
               {u"strict", 3},       {u"Unknown", -1},    {u"", -1},    {u"   ", -1}};
  for (const Case& c : cases) EXPECT_EQ(e.GetInteger4EZW(h, qel::kLookupModeNumber, c.name), c.number) << narrow(c.name);
}

TEST_F(EngineLookups, MediaTypeClasses) {
  struct Case {
    int32_t key;
    const char16_t* type;
    int32_t inClass;
  } cases[] = {
      {qel::kMediaCss, u"text/css", 1},
      {qel::kMediaCss, u"TEXT/CSS", 1},
      {qel::kMediaCss, u" text/css ; charset=utf-8", 1},
      {qel::kMediaCss, u"text/cssx", 0},
      {qel::kMediaCss, u"text/html; charset=utf-8", 0},
      {qel::kMediaJavaScript, u"application/javascript", 1},
      {qel::kMediaJavaScript, u"Text/ECMAScript", 1},
      {qel::kMediaJavaScript, u"text/plain", 0},
      {qel::kMediaImage, u"image/png", 1},
      {qel::kMediaImage, u"IMAGE/SVG+XML", 1},
      {qel::kMediaImage, u"image/", 0},
      {qel::kMediaImage, u"image", 0},
      {qel::kMediaImage, u"imagex/png", 0},
      {qel::kMediaImage, u"text/html; charset=utf-8", 0},
      {qel::kMediaAudio, u"audio/ogg", 1},
      {qel::kMediaAudio, u"application/ogg", 1},
      {qel::kMediaAudio, u"video/ogg", 0},
      {qel::kMediaVideo, u"application/ogg", 1},
      {qel::kMediaVideo, u"video/mp4", 1},
      {qel::kMediaXml, u"application/xml", 1},
      {qel::kMediaXml, u"text/xml", 1},
      {qel::kMediaXml, u"application/atom+xml", 1},
      {qel::kMediaXml, u"application/+xml", 0},
      {qel::kMediaXml, u"application/xmlx", 0},
      {qel::kMediaPng, u"image/png", 1},
      {qel::kMediaPng, u"image/apng", 1},
      {qel::kMediaPng, u"image/jpeg", 0},
      {qel::kMediaJson, u"application/json", 1},
      {qel::kMediaJson, u"text/json", 1},
      {qel::kMediaJson, u"application/ld+json", 1},
      {qel::kMediaJson, u"application/jsonp", 0},
      // the media-type check asks 25021 for each type alone: only interchangeable types may be in it.
      {qel::kMediaEquivalent, u"text/javascript", 1},
      {qel::kMediaEquivalent, u"application/x-javascript", 1},
      {qel::kMediaEquivalent, u"Text/CSS", 0},
      {qel::kMediaEquivalent, u"image/png", 0},
      {qel::kMediaEquivalent, u"application/ogg", 0},
      {qel::kMediaEquivalent, u"audio/ogg", 0},
      {qel::kMediaEquivalent, u"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(e.GetInteger5EZW(c.key, c.type), c.inClass) << c.key << " " << narrow(c.type);
  EXPECT_EQ(e.GetInteger5EZW(qel::kMediaCss, nullptr), 0);
  EXPECT_EQ(e.GetInteger5EZW(qel::kMediaCss, u"text/c\xD800ss"), 0);
  EXPECT_EQ(e.GetInteger5EZW(25099, u"text/css"), -1);
}

TEST_F(EngineLookups, BinaryContentIsEveryTypeThatIsNotTextLike) {
  struct Case {
    const char16_t* type;
    int32_t binary;
  } cases[] = {
      {u"image/png", 1},          {u"application/pdf", 1},      {u"application/octet-stream", 1},
      {u"text/html", 0},          {u"text/html ", 0},           {u" TEXT/PLAIN", 0},
      {u"application/xhtml+xml", 0}, {u"application/json", 0},  {u"application/vnd.api+json", 0},
      {u"application/javascript", 0}, {u"application/xml", 0},  {u"application/x-php", 0},
      {u"application/x-httpd-php", 0}, {u"", 0},                {u"   ", 0},
      {u"garbage", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(e.GetInteger5EZW(qel::kMediaBinary, c.type), c.binary) << narrow(c.type);
  EXPECT_EQ(e.GetInteger5EZW(qel::kMediaBinary, nullptr), 0);
}

TEST_F(EngineLookups, ScriptTextJudgementAcceptsAbsoluteAddressesWithAHost) {
  struct Case {
    const char16_t* text;
    int32_t out;
  } cases[] = {
      {u"http://example.com/", 1}, {u"https://example.com:8080/a?b=c#d", 1}, {u"FTP://ftp.example.org/f.txt", 1},
      {u"http://", 0},             {u"http:/example.com", 0},                {u"http:example.com", 0},
      {u"mailto:a@example.com", 0}, {u"file:///etc/passwd", 0},              {u"example.com", 0},
      {u"", 0},                    {u" http://example.com/", 0},             {u"http://exa mple.com/", 0},
  };
  for (const Case& c : cases) {
    int32_t out = -7;
    EXPECT_EQ(e.GetInteger5W(qel::kScriptTextJudgement, c.text, &out), 0);
    EXPECT_EQ(out, c.out) << narrow(c.text);
  }
  int32_t out = -7;
  EXPECT_EQ(e.GetInteger5W(qel::kScriptTextJudgement, nullptr, &out), 0);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(e.GetInteger5W(qel::kScriptTextJudgement, u"http://example.com/", nullptr), -1);
}

TEST_F(EngineLookups, DisplayTexts) {
  struct Case {
    int32_t key, value;
    const char16_t* text;  // null: none
  } cases[] = {
      {qel::kTextTypeName, 1, u"Error"},          {qel::kTextTypeName, 2, u"Warning"},
      {qel::kTextTypeName, 3, u"Comment"},        {qel::kTextTypeName, 4, u"Message"},
      {qel::kTextTypeName, 0, nullptr},           {qel::kTextTypeName, 5, nullptr},
      {qel::kTextToolName, 1, u"Lowercase Tags"}, {qel::kTextToolName, 2, u"Uppercase Tags"},
      {qel::kTextToolName, 3, u"Remove Tags"},    {qel::kTextToolName, 4, u"Template"},
      {qel::kTextToolName, 5, u"Convert File Format"}, {qel::kTextToolName, 11, u"Quote Attribute Values"},
      {qel::kTextToolName, 12, u"HTML Tidy"},     {qel::kTextToolName, 13, u"HTML Tidy"},
      {qel::kTextToolName, 16, u"Path Mapping"},  {qel::kTextToolName, 6, nullptr},
      {qel::kTextToolName, -1, nullptr},          {qel::kTextFlagLabel, 0x1, u"Style"},
      {qel::kTextFlagLabel, 0x2, u"Access"},      {qel::kTextFlagLabel, 0x3, u"Style+Access"},
      {qel::kTextFlagLabel, 0x3f, u"Style+Access+SEO+Mobile+Spelling+Repeat"},
      {qel::kTextFlagLabel, 0x24, u"SEO+Repeat"}, {qel::kTextFlagLabel, 0x40, nullptr},
      {qel::kTextFlagLabel, 0x48, u"Mobile"},     {qel::kTextFlagLabel, static_cast<int32_t>(0x80000080u), nullptr},
      {qel::kTextFlagLabel, 0, nullptr},          {27001, 1, nullptr},
  };
  for (const Case& c : cases) {
    const char16_t* got = e.GetString6W(c.key, c.value);
    if (!c.text)
      EXPECT_EQ(got, nullptr) << c.key << " " << c.value;
    else
      EXPECT_EQ(text(got), c.text) << c.key << " " << c.value;
  }
}

const char kMappings[] =
    "[path mappings]\n"
    "/srv/site = http://localhost/\n"
    "/srv/site/blog/ = https://blog.example.com/b\n"
    "/srv/site2 = http://two.example/\n"
    "/srv/a=b = http://equals.example/x/\n"
    "relative/folder = http://bad.example/\n"
    "/srv/ftp = ftp://bad.example/\n"
    "/srv/query = http://bad.example/?q\n";

TEST_F(EngineLookups, PathMappingGivesEncodedWebAddressesOnlyInsideMappedFolders) {
  writeUserConfiguration(kMappings);
  editorConfiguration();
  struct Case {
    const char16_t* path;
    const char16_t* address;  // null: no mapping
  } cases[] = {
      {u"/srv/site/index.html", u"http://localhost/index.html"},
      {u"/srv/site", u"http://localhost/"},
      {u"/srv/site/", u"http://localhost/"},
      {u"/srv/site//sub///", u"http://localhost/sub/"},
      {u"/srv/site/./a/../b.html", u"http://localhost/b.html"},
      {u"/srv/site/blog/post 1.html", u"https://blog.example.com/b/post%201.html"},
      {u"/srv/site/blogger/x.html", u"http://localhost/blogger/x.html"},
      {u"/srv/site2/a.html", u"http://two.example/a.html"},
      {u"/srv/site/../site2/a.html", u"http://two.example/a.html"},
      {u"/srv/site/../etc/passwd", nullptr},
      {u"/srv/site/../../srv/site/a.html", u"http://localhost/a.html"},
      {u"/srv/site/a#b?c%d.html", u"http://localhost/a%23b%3Fc%25d.html"},
      {u"/srv/site/\u00e9t\u00e9/\u65e5.html", u"http://localhost/%C3%A9t%C3%A9/%E6%97%A5.html"},
      {u"/srv/a=b/c.html", u"http://equals.example/x/c.html"},
      {u"/srv/sitex/a.html", nullptr},
      {u"/srv/relative/folder/a", nullptr},
      {u"/srv/ftp/a", nullptr},
      {u"/srv/query/a", nullptr},
      {u"srv/site/a.html", nullptr},
      {u"", nullptr},
      {u" /srv/site/a.html", nullptr},
  };
  for (const Case& c : cases) {
    const char16_t* got = e.GetString5W(qel::kPathWebAddress, c.path);
    if (!c.address)
      EXPECT_EQ(got, nullptr) << narrow(c.path) << " -> " << narrow(text(got));
    else
      EXPECT_EQ(text(got), c.address) << narrow(c.path);
  }

  struct Folder {
    const char16_t* path;
    const char16_t* folder;
  } folders[] = {
      {u"/srv/site/blog/post.html", u"/srv/site/blog/"},
      {u"/srv/site/a/b/c.html", u"/srv/site/"},
      {u"/srv/site2/x.html", u"/srv/site2/"},
      {u"/srv/site/../elsewhere/a.html", nullptr},
      {u"/elsewhere/a.html", nullptr},
      {u"relative.html", nullptr},
  };
  for (const Folder& f : folders) {
    const char16_t* got = e.GetString5W(qel::kPathRootFolder, f.path);
    if (!f.folder)
      EXPECT_EQ(got, nullptr) << narrow(f.path);
    else
      EXPECT_EQ(text(got), f.folder) << narrow(f.path);
  }
  // A very long path costs time in its length and answers like any other.
  std::u16string longPath = u"/srv/site";
  for (int i = 0; i < 20000; ++i) longPath += u"/d";
  EXPECT_TRUE(text(e.GetString5W(qel::kPathWebAddress, longPath.c_str())).starts_with(u"http://localhost/d/d/"));
}

TEST_F(EngineLookups, RootRelativeLinksOfLocalDocumentsResolveUnderTheMappedFolder) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "site" / "css");
  std::filesystem::create_directories(dir.path() / "site" / "pages");
  writeFileBytes(dir.path() / "site" / "css" / "a.css", "p { color: red }\n");
  const std::filesystem::path doc = dir.path() / "site" / "pages" / "doc.html";
  writeFileBytes(doc, "<!DOCTYPE html><title>t</title><link rel=stylesheet href=\"/css/a.css\">\n");
  const std::u16string site = u16path(dir.path() / "site");
  const std::u16string fileSite = u"file://" + site;

  auto run = [&](int32_t cfg) {
    const int32_t job = fileJob(e, u16path(doc));
    const int32_t res = runOk(e, cfg, job);
    const int32_t statuses = e.GetInteger4EZW(res, qel::kArrayId, u"links_statusint_loc");
    const int32_t status = e.GetInteger7EZ(res, qel::kArrayInteger, statuses, 0);
    EXPECT_EQ(e.SetStringW(res, qel::kResBaseAddress, u16path(doc).c_str()), 0);
    const std::u16string css = text(e.GetString8W(res, qel::kResolveAddress, u"/css/a.css"));
    const std::u16string climbing = text(e.GetString8W(res, qel::kResolveAddress, u"/../../etc/passwd?x#y"));
    const std::u16string otherHost = text(e.GetString8W(res, qel::kResolveAddress, u"//example.com/a"));
    e.FreeHandle(res, 0);
    e.FreeHandle(job, 0);
    return std::tuple{status, css, climbing, otherHost};
  };

  const auto [unmappedStatus, unmappedCss, unmappedClimb, unmappedHost] = run(editorConfiguration());
  EXPECT_EQ(unmappedStatus, 3);  // stays file:///css/a.css, which does not exist
  EXPECT_EQ(unmappedCss, u"file:///css/a.css");
  EXPECT_EQ(unmappedClimb, u"file:///etc/passwd?x#y");
  EXPECT_EQ(unmappedHost, u"file://example.com/a");

  writeUserConfiguration("[path mappings]\n" + std::string(site.begin(), site.end()) + " = http://localhost/\n");
  const auto [status, css, climbing, otherHost] = run(editorConfiguration());
  EXPECT_EQ(status, 2);
  EXPECT_EQ(css, fileSite + u"/css/a.css");
  EXPECT_EQ(climbing, fileSite + u"/etc/passwd?x#y");
  EXPECT_EQ(otherHost, u"file://example.com/a");
}

TEST_F(EngineLookups, TheLatestEditorLoadAnswersEngineWideAndABatchHandleKeepsItsOwnTables) {
  // Before any load the shipped configuration answers.
  const std::u16string shippedHelp = text(e.GetString5W(qel::kHelpCssProperty, u"color"));
  EXPECT_FALSE(shippedHelp.empty());
  const int32_t batch = e.GetNewHandle(qel::kKindBatchConfiguration);
  ASSERT_GE(batch, 1);
  ASSERT_EQ(e.HTMLConfiguration(0, batch, qel::kOpLoad), 0);

  writeUserConfiguration(
      "[css properties]\ncolor = Our own colour help\n"
      "[elements]\np = void | A paragraph without end tag\n");
  // The batch handle's load does not change what the engine-wide keys answer.
  EXPECT_EQ(text(e.GetString5W(qel::kHelpCssProperty, u"color")), shippedHelp);

  const int32_t editor = editorConfiguration();
  EXPECT_EQ(text(e.GetString5W(qel::kHelpCssProperty, u"color")), u"Our own colour help");
  EXPECT_EQ(e.GetString5W(qel::kHelpCssProperty, u"margin"), nullptr);  // the user's section replaces the shipped one
  EXPECT_EQ(text(e.GetString5W(qel::kHelpTag, u"P")), u"A paragraph without end tag");
  EXPECT_EQ(e.GetInteger4EZW(editor, qel::kLookupTakesEndTag, u"p"), 0);
  EXPECT_EQ(e.GetInteger4EZW(editor, qel::kLookupTakesEndTag, u"br"), 1);  // no longer in the elements table
  EXPECT_EQ(e.GetInteger4EZW(editor, qel::kLookupFunction, u"rgb"), 1);  // a section the copy lacks: shipped
  EXPECT_EQ(e.GetInteger5EZW(qel::kMediaCss, u"text/css"), 1);

  EXPECT_EQ(e.GetInteger4EZW(batch, qel::kLookupTakesEndTag, u"p"), 1);
  EXPECT_EQ(e.GetInteger4EZW(batch, qel::kLookupTakesEndTag, u"br"), 0);

  // Freeing the editor handle keeps its tables answering until another load.
  EXPECT_EQ(e.FreeHandle(editor, 0), 0);
  EXPECT_EQ(text(e.GetString5W(qel::kHelpCssProperty, u"color")), u"Our own colour help");
}

TEST_F(EngineLookups, LookupsArePolledWhileValidationsRunAndTheEditorConfigurationReloads) {
  std::atomic<bool> done{false};
  std::atomic<int> bad{0};
  std::thread poller([&] {
    while (!done) {
      const int32_t cfg = e.GetNewHandle(qel::kKindEditorConfiguration);
      if (cfg >= 1) {
        const int32_t known = e.GetInteger4EZW(cfg, qel::kLookupCssProperty, u"color");
        if (known != 0 && known != 1) ++bad;
        e.FreeHandle(cfg, 0);
      }
      const char16_t* help = e.GetString5W(qel::kHelpCssProperty, u"color");
      if (!help || std::u16string(help).empty()) ++bad;
      if (e.GetInteger5EZW(qel::kMediaImage, u"image/png") != 1) ++bad;
    }
  });
  std::thread reloader([&] {
    for (int i = 0; i < 30; ++i) {
      const int32_t cfg = editorConfiguration();
      if (e.GetInteger4EZW(cfg, qel::kLookupTakesEndTag, u"br") != 0) ++bad;
      e.FreeHandle(cfg, 0);
    }
  });
  std::vector<std::thread> validators;
  for (int t = 0; t < 2; ++t) {
    validators.emplace_back([&] {
      const int32_t cfg = e.GetNewHandle(qel::kKindBatchConfiguration);
      e.HTMLConfiguration(0, cfg, qel::kOpLoad);
      for (int i = 0; i < 10; ++i) {
        const int32_t job = documentJob(e, {u"<!DOCTYPE html><title>x</title><p>a<br>b", u"<a href=\"/x.html\">x</a>"});
        const int32_t res = e.RunJob(0, cfg, job, 0);
        if (res < 1) ++bad;
        e.FreeHandle(res, 0);
        e.FreeHandle(job, 0);
      }
      e.FreeHandle(cfg, 0);
    });
  }
  reloader.join();
  for (std::thread& v : validators) v.join();
  done = true;
  poller.join();
  EXPECT_EQ(bad.load(), 0);
}

}  // namespace
}  // namespace orvane::test
