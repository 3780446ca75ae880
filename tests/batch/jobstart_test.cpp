// The start of a batch run: the credential list and what requests get from it, the filter lists,
// the By Message entries, writing a report page, the report file checks and the deletion of old
// pages, the report footer, the start phase through its steps, and the documents the user
// functions ask to open in the editor.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/batchjoboptions.h"
#include "app/deferredcommands.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "app/targetlistoptions.h"
#include "batch/batchjob.h"
#include "document/document.h"
#include "document/webrequest.h"
#include "script/programstore.h"
#include "script/symboltable.h"
#include "script/variablearraystore.h"
#include "tests/app/appfakes.h"
#include "tests/batch/u16text.h"
#include "tests/support/fakeengine.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;
using O = BatchWizardJobOptions;

class JobStart : public ::testing::Test {
 protected:
  void SetUp() override {
    app = makeSettingsApplication();
    app->engineState->editorJobHandle = 5;
    engine.answer("QELFreeHandle", FakeEngine::kAny, 0);
    options().setVerbosity(O::kVerbosityModerate);
  }
  void TearDown() override { setCurrentTargetListOptions(nullptr); }
  static O& options() { return *appBatchJobOptions(); }
  static void setVerbosity(BatchJob& job, int level) {
    options().setVerbosity(level);
    job.optionFlags = options().Flags40.load();
    job.optionFlags2 = options().Flags2.load();
  }
  static TargetListOptions& list() {
    if (!currentTargetListOptions) setCurrentTargetListOptions(std::make_unique<TargetListOptions>());
    return *currentTargetListOptions;
  }
  static std::vector<std::string> lines(BatchJob& job) {
    std::vector<std::string> out;
    std::lock_guard<std::recursive_timed_mutex> hold(job.statusLock);
    job.takePendingLines([&](const StrStoreW& text, uint32_t flags) {
      out.push_back(std::to_string(flags & ~0x200u) + " " + narrow(text.view()));
    });
    return out;
  }
  static std::string joined(const std::vector<std::string>& all) {
    std::string out;
    for (const auto& l : all) out += l + "\n";
    return out;
  }
  static std::string member(BatchJob& job, VariableStore& array, const char16_t* key) {
    std::lock_guard<std::recursive_mutex> hold(job.scriptLock);
    uint32_t index = 0;
    if (!array.isArray() || !array.array->findKey(&index, key, 0)) return "<none>";
    VariableStore* value = array.array->elementAt(index);
    if (!value || value->type != VariableStore::typeString) return "<not a string>";
    return narrow(value->stringView());
  }
  FakeEngine engine;
  std::unique_ptr<EditorApplication> app;
};

std::unique_ptr<BatchTarget> webTarget(const char16_t* address, const char16_t* user, const char16_t* pass) {
  auto t = std::make_unique<BatchTarget>(nullptr);
  t->text.setString(address);
  t->flags |= BatchTarget::kUrl;
  t->requestOptions = std::make_unique<WebRequest>();
  t->requestOptions->setUrl(address);
  t->requestOptions->setCredentials(user, pass);
  return t;
}

TEST_F(JobStart, CredentialEntriesAndWhatRequestsGet) {
  struct Case {
    const char* name;
    bool wholeSite;
    std::vector<std::u16string> targets;  // each with user "u<i>" and password "p<i>"
    const char16_t* url;
    const char* user;  // "" none
    size_t entries;
  } cases[] = {
      {"same folder, host in other case: one entry, the first password",
       false,
       {u"https://Site.Example/docs/a.html", u"https://site.example/docs/b.html"},
       u"https://site.example/docs/c.html",
       "u0",
       1},
      {"whole site: every target of the site gives the root", true,
       {u"https://site.example/a/x.html", u"https://site.example/b/y.html"}, u"https://site.example/c/z.html", "u0",
       1},
      {"folder setting: a sibling folder is not covered", false, {u"https://site.example/a/x.html"},
       u"https://site.example/b/y.html", "", 1},
      {"the folder itself without its final slash", false, {u"https://site.example/docs/a.html"},
       u"https://site.example/docs", "u0", 1},
      {"the parent folder is not covered", false, {u"https://site.example/docs/a.html"}, u"https://site.example/",
       "", 1},
      {"two folders, two entries, the second found", false,
       {u"https://site.example/a/x.html", u"https://site.example/b/y.html"}, u"https://site.example/b/q", "u1", 2},
      {"no entry for a non-web address", false, {u"ftp://site.example/a/x.html", u"/local/page.html"},
       u"ftp://site.example/a/y.html", "", 0},
      {"no entry for an empty address", false, {u""}, u"https://site.example/", "", 0},
      {"a host that merely begins with the entry's host", false, {u"https://site.example/x.html"},
       u"https://site.example.evil.test/x.html", "", 1},
      {"another port", false, {u"https://site.example/x.html"}, u"https://site.example:8443/x.html", "", 1},
      {"http for an https entry", false, {u"https://site.example/x.html"}, u"http://site.example/x.html", "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.wholeSite)
      appSettings()->Flags2V45 |= EditorSettings::kLinkCredentialsWholeSite;
    else
      appSettings()->Flags2V45 &= ~EditorSettings::kLinkCredentialsWholeSite;
    BatchJob job(nullptr);
    std::vector<std::unique_ptr<BatchTarget>> targets;
    for (size_t i = 0; i < c.targets.size(); ++i) {
      const std::u16string n = wide(std::to_string(i));
      targets.push_back(webTarget(c.targets[i].c_str(), (u"u" + n).c_str(), (u"p" + n).c_str()));
      job.addCredentialRecord(targets.back().get());
    }
    EXPECT_EQ(job.credentials ? job.credentials->inarray : 0u, c.entries);
    const LinkCredentialEntry* found = job.findCredentialEntry(StrStoreW(c.url));
    EXPECT_EQ(found ? narrow(found->userName.view()) : "", c.user);
    // A request that had credentials of its own: given the entry's, or only the bit cleared.
    WebRequest request;
    request.setCredentials(u"own", u"secret");
    job.applyCredentialsForUrl(&request, StrStoreW(c.url));
    if (*c.user) {
      EXPECT_NE(request.flags & WebRequest::kHasCredentials, 0u);
      EXPECT_EQ(narrow(request.userName().view()), c.user);
      EXPECT_EQ(narrow(request.password().view()), "p" + std::string(c.user).substr(1));
    } else {
      EXPECT_EQ(request.flags & WebRequest::kHasCredentials, 0u);
      EXPECT_EQ(narrow(request.userName().view()), "own");
      EXPECT_EQ(narrow(request.password().view()), "secret");
    }
    // The link checker asks through the link's address.
    EditorLinkStore link(c.url, nullptr);
    EXPECT_EQ(job.findCredentialEntry(&link), found);
  }
  appSettings()->Flags2V45 &= ~EditorSettings::kLinkCredentialsWholeSite;

  // The setters: the same text twice changes nothing; a new user name makes the pair.
  WebRequest bare;
  bare.setUserName(u"");
  EXPECT_EQ(bare.credentials, nullptr);
  bare.setUserName(u"ann");
  bare.setUserName(u"ann");
  ASSERT_NE(bare.credentials, nullptr);
  EXPECT_EQ(narrow(bare.userName().view()), "ann");
  EXPECT_TRUE(bare.password().isEmpty());
}

TEST_F(JobStart, FilterListsAndCaseInsensitiveTargets) {
  BatchJob job(nullptr);
  auto pieces = [&] {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < job.caseInsensitiveTargetStrings.inarray; ++i)
      out.push_back(narrow(job.caseInsensitiveTargetStrings.items[i]->view()));
    return out;
  };
  const StrStoreW any(u"https://Site.example/Page");
  job.setFilterStrings(2, u"");
  EXPECT_TRUE(pieces().empty());
  EXPECT_FALSE(job.isCaseInsensitiveTarget(any));
  job.setFilterStrings(2, u"*");
  EXPECT_TRUE(pieces().empty());
  EXPECT_TRUE(job.isCaseInsensitiveTarget(any));
  job.setFilterStrings(2, u"*;a");
  EXPECT_EQ(pieces(), (std::vector<std::string>{"*", "a"}));
  EXPECT_TRUE(job.isCaseInsensitiveTarget(StrStoreW(u"zzz")));  // "*" as a piece matches every text
  job.setFilterStrings(2, u";;abc;;de;");
  EXPECT_EQ(pieces(), (std::vector<std::string>{"abc", "de"}));
  EXPECT_TRUE(job.isCaseInsensitiveTarget(StrStoreW(u"https://x.example/ABC")));  // contains, any case
  EXPECT_FALSE(job.isCaseInsensitiveTarget(StrStoreW(u"https://x.example/ab")));
  job.setFilterStrings(2, u" x;abc");
  EXPECT_EQ(pieces(), (std::vector<std::string>{" x", "abc"}));

  job.setFilterStrings(1, u" a ; ;b;");
  job.setFilterStrings(1, u"c");
  std::vector<std::string> excluded;
  for (uint32_t i = 0; i < job.targetExcludeStrings.inarray; ++i)
    excluded.push_back(narrow(job.targetExcludeStrings.items[i]->text.view()));
  EXPECT_EQ(excluded, (std::vector<std::string>{"a", "b", "c"}));
  job.setFilterStrings(9, u"ignored");
}

TEST_F(JobStart, MessageEntriesReportPagesAndRequestAddresses) {
  ByMessageEntryList list;
  ByMessageEntry* a = BatchJob::getMessageEntry(&list, -1, 1, u"Missing alt");
  EXPECT_EQ(BatchJob::getMessageEntry(&list, -1, 1, u"Missing alt"), a);
  ByMessageEntry* warning = BatchJob::getMessageEntry(&list, -1, 2, u"Missing alt");
  EXPECT_NE(warning, a);
  ByMessageEntry* byId = BatchJob::getMessageEntry(&list, 77, 1, u"first text");
  EXPECT_EQ(BatchJob::getMessageEntry(&list, 77, 2, u"another text"), byId);
  EXPECT_EQ(list.entries.inarray, 3u);
  EXPECT_EQ(byId->messageId, 77);

  TempDir dir;
  BatchJob job(nullptr);
  FileStoreW page;
  page.addText(u"<p>one</p>");
  job.saveReportFile(StrStoreW(u""), &page, 0);  // nothing, nothing logged
  const std::u16string good = wide((dir / "page.htm").string());
  job.saveReportFile(StrStoreW(good.c_str()), &page, 0);
  EXPECT_NE(readFileBytes(dir / "page.htm").find("<p>one</p>"), std::string::npos);
  EXPECT_TRUE(lines(job).empty());
  fs::create_directory(dir / "ro");
  ::chmod((dir / "ro").c_str(), 0500);
  const bool rootIgnoresModes = ::geteuid() == 0;
  const std::u16string blocked = wide((dir / "ro" / "page.htm").string());
  FileStoreW filled;
  filled.addText(u"x");
  job.saveReportFile(StrStoreW(blocked.c_str()), &filled, 0);
  FileStoreW empty;
  job.saveReportFile(StrStoreW(blocked.c_str()), &empty, 1);
  ::chmod((dir / "ro").c_str(), 0700);
  if (!rootIgnoresModes) {
    const std::string path = narrow(blocked);
    EXPECT_EQ(lines(job), (std::vector<std::string>{
                              "2 *** Error writing report file \"" + path + "\". ***",
                              "2 *** Error appending to report file \"" + path + "\". The report file is empty. ***"}));
  }

  BatchHttpRequest request;
  StrStoreW* text = request.getUrlText();
  EXPECT_TRUE(text->isEmpty());
  StrStoreW address(u"https://site.example/x");
  request.client = reinterpret_cast<BatchHttpClient*>(&address);
  request.clientUrl = &address;
  EXPECT_EQ(request.getUrlText(), text);
  EXPECT_TRUE(text->isEmpty());
  BatchHttpRequest withClient;
  withClient.client = reinterpret_cast<BatchHttpClient*>(&address);
  withClient.clientUrl = &address;
  EXPECT_EQ(narrow(withClient.getUrlText()->view()), "https://site.example/x");
}

TEST_F(JobStart, ReportFileChecksNamesAndOldPages) {
  TempDir dir;
  const std::string root = dir.path().string();
  struct Check {
    std::string path;
    bool ok;
    std::string reason;
  } checks[] = {
      {root + "/new.html", true, ""},
      {root + "/notes.odt", true, ""},
      {"HTTPS://site.example/r.html", false, "The report file must be a file. It cannot be an HTTP/HTTPS link."},
      {"http://site.example/r.html", false, "The report file must be a file. It cannot be an HTTP/HTTPS link."},
      {root + "/missing/r.html", false,
       "Does the folder path exist? Do you have permission to write to the report file and folder?"},
      {"", false, "Does the folder path exist? Do you have permission to write to the report file and folder?"},
  };
  for (const Check& c : checks) {
    SCOPED_TRACE(c.path);
    BatchJob job(nullptr);
    setVerbosity(job, O::kVerbosityMaximum);
    EXPECT_EQ(job.checkReportFile(StrStoreW(wide(c.path).c_str())), c.ok);
    if (c.ok) {
      EXPECT_TRUE(fs::is_regular_file(c.path));
      EXPECT_EQ(fs::file_size(c.path), 0u);
      EXPECT_EQ(lines(job), (std::vector<std::string>{
                                "1025 Report file is \"" + c.path + "\".",
                                "1 Successfully verified write access to the report file \"" + c.path + "\"."}));
      EXPECT_EQ(job.control(), 0u);
    } else {
      EXPECT_EQ(lines(job), (std::vector<std::string>{"2 Cannot write to the report file \"" + c.path + "\". " +
                                                      c.reason + " Aborting..."}));
      EXPECT_EQ(job.control(), job_control::kAbort | job_control::kNoReports);
    }
  }
  // An existing report keeps its content; at "Minimum" the check says nothing.
  writeFileBytes(dir / "kept.html", "old");
  BatchJob quiet(nullptr);
  setVerbosity(quiet, O::kVerbosityMinimum);
  EXPECT_TRUE(quiet.checkReportFile(StrStoreW(wide(root + "/kept.html").c_str())));
  EXPECT_EQ(readFileBytes(dir / "kept.html"), "old");
  EXPECT_TRUE(lines(quiet).empty());
  options().setVerbosity(O::kVerbosityModerate);

  // Names: the members, the base and the base name.
  struct Name {
    std::string path;
    bool functions;
    std::string ext, base, baseName, folder;
  } names[] = {
      {"/R/site.html", true, "html", "/R/site", "site", "/R"},
      {"/R/site.", true, "", "/R/site", "site", "/R"},
      {"/R/site", false, "", "/R/site", "site", "<none>"},
      {"/my.reports/site", true, "", "/my.reports/site", "site", "/my.reports"},
      {"site.html", true, "html", "site", "site", "site"},
      {"/site.HTM", true, "HTM", "/site", "site", "/"},
  };
  for (const Name& n : names) {
    SCOPED_TRACE(n.path);
    BatchJob job(nullptr);
    job.userFunctionsActive = n.functions;
    job.setReportFilename(StrStoreW(wide(n.path).c_str()));
    EXPECT_EQ(member(job, job.jobReportMember(), u"filename"), n.path);
    EXPECT_EQ(member(job, job.jobReportMember(), u"filenameext"), n.ext);
    EXPECT_EQ(narrow(job.reportBase.view()), n.base);
    EXPECT_EQ(narrow(job.reportBaseName.view()), n.baseName);
    EXPECT_EQ(member(job, job.jobReportMember(), u"folder"), n.folder);
  }

  // Deleting the old pages of "<dir>/R/site.html".
  const fs::path r = dir / "R";
  fs::create_directories(r);
  fs::create_directories(dir / "elsewhere");
  for (const char* name : {"site.html", "site1.html", "site12.html", "site_MLR.html", "site_DMD.html", "site.css",
                           "site_old.html", "site.HTML", "site1a.html", "site_MLR1.html", "site1.html.bak"})
    writeFileBytes(r / name, name);
  fs::create_directory(r / "site2.html");
  writeFileBytes(dir / "elsewhere" / "target.html", "keep me");
  fs::create_symlink(dir / "elsewhere" / "target.html", r / "site3.html");
  BatchJob job(nullptr);
  setVerbosity(job, O::kVerbosityMaximum);
  const std::string report = r.string() + "/site.html";
  job.setReportFilename(StrStoreW(wide(report).c_str()));
  job.deleteOldReportFiles(StrStoreW(wide(report).c_str()), 2);  // another mode: nothing
  EXPECT_TRUE(lines(job).empty());
  job.deleteOldReportFiles(StrStoreW(wide(report).c_str()), 1);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(r)) left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"site.HTML", "site.css", "site1.html.bak", "site1a.html", "site2.html",
                                            "site3.html", "site_MLR1.html", "site_old.html"}));
  EXPECT_EQ(readFileBytes(dir / "elsewhere" / "target.html"), "keep me");
  const std::string base = r.string() + "/site";
  EXPECT_EQ(lines(job), (std::vector<std::string>{
                            "129 Deleting old report files \"" + base + "*.html\"...",
                            "1 -- Deleting \"" + base + ".html\"...",
                            "1 -- Deleting \"" + base + "1.html\"...",
                            "1 -- Deleting \"" + base + "12.html\"...",
                            "1 -- Deleting \"" + base + "_DMD.html\"...",
                            "1 -- Deleting \"" + base + "_MLR.html\"...",
                        }));

  // Without an extension: "site" goes, "site1" and "site.html" stay.
  const fs::path s = dir / "S";
  fs::create_directories(s);
  for (const char* name : {"site", "site1", "site.html"}) writeFileBytes(s / name, name);
  BatchJob bare(nullptr);
  const std::string bareReport = s.string() + "/site";
  bare.setReportFilename(StrStoreW(wide(bareReport).c_str()));
  bare.deleteOldReportFiles(StrStoreW(wide(bareReport).c_str()), 1);
  EXPECT_FALSE(fs::exists(s / "site"));
  EXPECT_TRUE(fs::exists(s / "site1"));
  EXPECT_TRUE(fs::exists(s / "site.html"));

  // A name without a folder: the line, nothing deleted.
  BatchJob loose(nullptr);
  loose.setReportFilename(StrStoreW(u"site.html"));
  loose.deleteOldReportFiles(StrStoreW(u"site.html"), 1);
  EXPECT_EQ(lines(loose), (std::vector<std::string>{"129 Deleting old report files \"site*.html\"..."}));
}

TEST_F(JobStart, ReportFooter) {
  TempDir dir;
  writeFileBytes(dir / "footer.html",
                 "<p>Made $\"CURRENTDATE\" and $\"currentdate\"</p>\n<p>at $\"CURRENTTIME\" $CURRENTTIME</p>\n");
  writeFileBytes(dir / "list footer.html", "list's own");
  const std::u16string fired = u"function onReportFooterLoaded() { $fired = 1; }";
  struct Case {
    const char* name;
    std::string file;  // the options' footer file
    std::string listFile;
    int tool;
    bool functions;
    std::string footer;  // "<none>": no member
    std::vector<std::string> log;
    bool fires;
  } cases[] = {
      {"no file, maximum", "", "", 1, true, "<none>",
       {"1 Footer filename not specified so using internal default footer."}, true},
      {"two lines with the placeholders", (dir / "footer.html").string(), "", 7, false,
       "<p>Made D-DAY and $\"currentdate\"</p>\n<p>at T-TIME $CURRENTTIME</p>",
       {"1 Successfully using footer file \"" + (dir / "footer.html").string() + "\"."}, false},
      {"a quoted name", "\"" + (dir / "footer.html").string() + "\"", "", 8, true,
       "<p>Made D-DAY and $\"currentdate\"</p>\n<p>at T-TIME $CURRENTTIME</p>",
       {"1 Successfully using footer file \"\"" + (dir / "footer.html").string() + "\"\"."}, true},
      {"missing file", (dir / "gone.html").string(), "", 1, true, "<none>",
       {"2 External footer file \"" + (dir / "gone.html").string() +
        "\" cannot be opened. Does it exist? Falling back to using the internal default footer instead."},
       true},
      {"the list's own file wins", (dir / "gone.html").string(), (dir / "list footer.html").string(), 1, false,
       "list's own", {"1 Successfully using footer file \"" + (dir / "list footer.html").string() + "\"."}, false},
      {"tool 2: nothing", (dir / "footer.html").string(), "", 2, true, "<none>", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    options().setString(wide(c.file).c_str(), O::kSetFooterFile);
    list().setString(TargetListOptions::kFooterFile, wide(c.listFile).c_str());
    BatchJob job(nullptr);
    job.takeOptionSnapshot();
    setVerbosity(job, O::kVerbosityMaximum);
    job.tool = c.tool;
    {
      std::lock_guard<std::recursive_mutex> hold(job.scriptLock);
      job.jobVariable().arraySetString(u"D-DAY", u"startdate", 0);
      job.jobVariable().arraySetString(u"T-TIME", u"starttime", 0);
      if (c.functions) {
        auto program = std::make_unique<QZProgramStore>();
        program->tokenize(StrStoreW(fired), QZProgramStore::buildFunctionTable);
        job.interpreter.program = std::move(program);
        job.userFunctionsActive = true;
      }
    }
    job.loadReportFooter();
    EXPECT_EQ(member(job, job.jobReportMember(), u"footer"), c.footer);
    std::vector<std::string> log = c.log;
    if (c.fires) log.push_back("1 Executing user function onReportFooterLoaded()...");
    EXPECT_EQ(lines(job), log);
    EXPECT_EQ(job.interpreter.globals.findValue(u"fired", 5) != nullptr, c.fires);
  }
  options().setVerbosity(O::kVerbosityModerate);
}

TEST_F(JobStart, OpeningRequestedDocuments) {
  auto posted = [&] {
    std::vector<std::string> out;
    StringArrayStoreW& queue = app->engineState->commandQueue;
    for (uint32_t i = 0; i < queue.inarray; ++i) out.push_back(narrow(queue.items[i]->text.view()));
    queue.clear();
    return out;
  };
  auto run = [&](const std::u16string& script, int verbosity) {
    BatchJob job(nullptr);
    setVerbosity(job, verbosity);
    std::lock_guard<std::recursive_mutex> hold(job.scriptLock);
    auto program = std::make_unique<QZProgramStore>();
    program->tokenize(StrStoreW(u"function go() { " + script + u" }"), QZProgramStore::buildFunctionTable);
    job.interpreter.program = std::move(program);
    job.userFunctionsActive = true;
    job.runEventFunction(u"go", -1, nullptr, 0);
    job.openRequestedDocuments();
    return lines(job);
  };
  posted();
  EXPECT_TRUE(run(u"$_JOB[\"openineditor\"] = \"a.html\";", O::kVerbosityMaximum).empty());
  EXPECT_TRUE(posted().empty());
  EXPECT_EQ(run(u"$_JOB[\"openineditor\"][] = \"a.html\"; $_JOB[\"openineditor\"][] = 5; "
                u"$_JOB[\"openineditor\"][] = \"\"; $_JOB[\"openineditor\"][] = \"my b.html\";",
                O::kVerbosityMaximum),
            (std::vector<std::string>{"1 Opening in editor (#1 of 4): \"a.html\"",
                                      "1 Opening in editor (#2 of 4): \"my b.html\""}));
  EXPECT_EQ(posted(), (std::vector<std::string>{"\"a.html\"", "\"my b.html\""}));
  // A quote inside one name stays inside that one document; a line feed is not posted.
  EXPECT_EQ(run(u"$_JOB[\"openineditor\"][] = \"a\\\" b.html\"; $_JOB[\"openineditor\"][] = \"x\\ny.html\";",
                O::kVerbosityModerate),
            (std::vector<std::string>{"1 Not opening in editor: the document name \"x?y.html\" holds a control "
                                      "character."}));
  const std::vector<std::string> quoted = posted();
  ASSERT_EQ(quoted.size(), 1u);
  std::u16string_view text = u"\"a\"\" b.html\"";
  EXPECT_EQ(quoted[0], narrow(text));
  std::u16string commandText = wide(quoted[0]);
  std::u16string_view rest = commandText;
  EXPECT_EQ(narrow(takeCommandWord(rest)), "a\" b.html");
  EXPECT_TRUE(rest.empty());
}


// The start phase over a fixture: the options as the case sets them, the Batch Wizard's target list
// holding the given files, and the job's lines without the banner.
struct PhaseResult {
  std::vector<std::string> log;
  uint32_t control = 0;
};

class StartPhase : public JobStart {
 protected:
  void SetUp() override {
    JobStart::SetUp();
    list();
    options().tool = 1;
    options().Flags2 = options().Flags2.load() & ~(0x4u | 0x80u | 0x100u);
    options().setString(u"", O::kSetStyleSheetFile);
    options().setString(u"", O::kSetFooterFile);
  }
  void TearDown() override {
    if (BatchWizardTargetList* targets = currentBatchTargetList()) targets->clearTargets(nullptr);
    JobStart::TearDown();
  }
  void setTargets(int count) {
    BatchWizardTargetList* targets = ensureBatchTargetList();
    targets->clearTargets(nullptr);
    for (int i = 0; i < count; ++i) {
      auto t = new BatchTarget(nullptr);
      t->text.setString(wide((dir / ("p" + std::to_string(i) + ".html")).string()).c_str());
      t->flags |= BatchTarget::kFile;
      targets->targets.add(t);
    }
  }
  std::string at(const std::string& name) const { return (dir / name).string(); }
  PhaseResult run(BatchJob& job, uint32_t flags = 0, const std::vector<EditorDocumentTarget>* docs = nullptr) {
    job.beginJobProcessing(docs, flags);
    PhaseResult out;
    out.log = lines(job);
    EXPECT_FALSE(out.log.empty());
    if (!out.log.empty()) {
      EXPECT_EQ(out.log[0].rfind("1 Begin processing at ", 0), 0u) << out.log[0];
      out.log.erase(out.log.begin());
    }
    out.control = job.control();
    return out;
  }
  TempDir dir;
};

TEST_F(StartPhase, ListRunReportNamesListsAndCopies) {
  setTargets(1);
  options().setString(wide(at("site.XML")).c_str(), O::kSetReportFile);
  options().setString(u"", O::kSetStyleSheetFile);
  list().setString(TargetListOptions::kExcludeStrings, u" a ; b");
  list().setString(TargetListOptions::kCaseInsensitiveStrings, u"*");
  list().setString(TargetListOptions::kProcessOnlyStrings, u"only");
  list().engineOptionsFileName.setString(u"/x/engine.veo");
  options().currentListFile.setString(u"/lists/R&D sites.lst");
  BatchJob job(nullptr);
  const PhaseResult r = run(job);
  const std::string report = at("site.html");
  EXPECT_EQ(r.log, (std::vector<std::string>{
                       "1025 Report file is \"" + report + "\".",
                       "2 External CSS file \"\" cannot be accessed. Does it exist? Falling back to using the internal "
                       "default CSS instead.",
                       "1 1 initial target to process.", "1 1 active target added to the temporary list."}));
  EXPECT_EQ(r.control, 0u);
  EXPECT_TRUE(fs::exists(report));
  EXPECT_EQ(narrow(job.reportBase.view()), at("site"));
  EXPECT_EQ(narrow(options().getString(O::kGetLastReportFile)->view()), report);
  EXPECT_EQ(narrow(job.targetListName.view()), "R&D sites.lst");
  EXPECT_EQ(narrow(job.targetListNameHtml.view()), "R&amp;D sites.lst");
  EXPECT_EQ(member(job, job.jobVariable(), u"veofile"), "/x/engine.veo");
  EXPECT_NE(member(job, job.jobVariable(), u"startdate"), "<none>");
  EXPECT_NE(member(job, job.jobVariable(), u"starttime"), "<none>");
  EXPECT_EQ(job.targetExcludeStrings.inarray, 2u);
  EXPECT_EQ(job.targetLimitStrings.inarray, 1u);
  EXPECT_NE(job.jobFlags2.load() & BatchJob::kAllCaseInsensitive, 0u);
  EXPECT_EQ(job.jobFlags2.load() & BatchJob::kStyleSheetInUse, 0u);
  EXPECT_EQ(job.originalTargets, currentBatchTargetList());
  EXPECT_EQ(job.temporaryTargets->inarray, 1u);
  EXPECT_EQ(job.titleDescriptionRecords, nullptr);
  // The run keeps its copies when the program's options change afterwards.
  options().tool = 7;
  list().setString(TargetListOptions::kReportFile, u"/elsewhere.html");
  EXPECT_EQ(job.jobOptions->tool, 1);
  EXPECT_TRUE(job.listOptions->c_str(TargetListOptions::kReportFile)->isEmpty());
  options().currentListFile.setString(u"");
  list().setString(TargetListOptions::kReportFile, u"");

  // ".xml.bak" stays as it is; no targets: the plural.
  setTargets(0);
  options().setString(wide(at("site.xml.bak")).c_str(), O::kSetReportFile);
  BatchJob bak(nullptr);
  const PhaseResult b = run(bak);
  EXPECT_EQ(b.log.front(), "1025 Report file is \"" + at("site.xml.bak") + "\".");
  EXPECT_EQ(b.log[b.log.size() - 2], "1 0 initial targets to process.");
  EXPECT_EQ(narrow(bak.reportBase.view()), at("site.xml"));
}

TEST_F(StartPhase, AStopTakenWhileStartingSurvivesTheStart) {
  // The window's word before the job ran: a Stop (0x01) and stale bits of the last run.
  setTargets(1);
  options().setString(wide(at("stop.html")).c_str(), O::kSetReportFile);
  BatchJob job(nullptr);
  job.controlWord->store(job_control::kAbort | job_control::kPaused | job_control::kResultsMerged);
  job.beginJobProcessing(nullptr, 0);
  EXPECT_EQ(job.control(), job_control::kAbort);
  BatchJob calm(nullptr);
  calm.controlWord->store(job_control::kPaused | job_control::kNoReports);
  calm.beginJobProcessing(nullptr, 0);
  EXPECT_EQ(calm.control(), 0u);
}

TEST_F(StartPhase, StyleSheetCopiedOrUsedWhereItIs) {
  setTargets(0);
  writeFileBytes(dir / "mine.css", "p { color: red }");
  options().setString(wide(at("site.html")).c_str(), O::kSetReportFile);
  options().setString(wide(at("mine.css")).c_str(), O::kSetStyleSheetFile);
  options().setVerbosity(O::kVerbosityMaximum);
  writeFileBytes(dir / "site.css", "old");
  BatchJob job(nullptr);
  const PhaseResult r = run(job);
  EXPECT_EQ(readFileBytes(dir / "site.css"), "p { color: red }");  // overwritten
  EXPECT_NE(joined(r.log).find("Successfully copied external CSS file \"" + at("mine.css") + "\" to \"" +
                               at("site.css") + "\". Using this external stylesheet."),
            std::string::npos);
  EXPECT_EQ(narrow(job.cssFileName.view()), "site.css");
  EXPECT_NE(job.jobFlags2.load() & BatchJob::kStyleSheetInUse, 0u);

  // The same file in another spelling is used where it is, never copied onto itself.
  options().setString(wide(dir.path().string() + "/./site.css").c_str(), O::kSetStyleSheetFile);
  BatchJob same(nullptr);
  const PhaseResult s = run(same);
  EXPECT_EQ(readFileBytes(dir / "site.css"), "p { color: red }");
  EXPECT_NE(joined(s.log).find("Not copying external CSS file"), std::string::npos);
  EXPECT_NE(same.jobFlags2.load() & BatchJob::kStyleSheetInUse, 0u);

  // A missing sheet: the internal one.
  options().setString(wide(at("none.css")).c_str(), O::kSetStyleSheetFile);
  BatchJob missing(nullptr);
  const PhaseResult m = run(missing);
  EXPECT_NE(joined(m.log).find("2 External CSS file \"" + at("none.css") + "\" cannot be accessed."),
            std::string::npos);
  EXPECT_EQ(missing.jobFlags2.load() & BatchJob::kStyleSheetInUse, 0u);

  // The option's default, the template in the data folder, is placed there with the report's own
  // style the first time a run asks for it; a template the user has there is kept.
  app->userFolder.setString(wide(at("data")).c_str());
  const std::string folderTemplate = at("data") + "/batchreporttemplate.css";
  options().setString(wide(folderTemplate).c_str(), O::kSetStyleSheetFile);
  BatchJob placed(nullptr);
  const PhaseResult p = run(placed);
  EXPECT_EQ(joined(p.log).find("External CSS file"), std::string::npos) << joined(p.log);
  const std::string css = readFileBytes(dir / "data" / "batchreporttemplate.css");
  EXPECT_EQ(css.rfind("body {", 0), 0u) << css;
  EXPECT_EQ(css.find("style>"), std::string::npos);
  EXPECT_EQ(readFileBytes(dir / "site.css"), css);
  EXPECT_NE(placed.jobFlags2.load() & BatchJob::kStyleSheetInUse, 0u);
  // Neither the template nor the report's copy is writable by others, whatever the umask.
  const mode_t oldMask = ::umask(0);
  BatchJob unmasked(nullptr);
  ::unlink((dir / "site.css").c_str());
  run(unmasked);
  ::umask(oldMask);
  for (const fs::path& written : {dir / "data" / "batchreporttemplate.css", dir / "site.css"}) {
    const fs::perms perms = fs::status(written).permissions();
    EXPECT_EQ(perms & (fs::perms::group_write | fs::perms::others_write), fs::perms::none) << written;
  }
  writeFileBytes(dir / "data" / "batchreporttemplate.css", "p { color: green }");
  BatchJob kept(nullptr);
  run(kept);
  EXPECT_EQ(readFileBytes(dir / "data" / "batchreporttemplate.css"), "p { color: green }");
  EXPECT_EQ(readFileBytes(dir / "site.css"), "p { color: green }");
  options().setVerbosity(O::kVerbosityModerate);
}

TEST_F(StartPhase, UserFunctionsLoadedOrTheRunAborted) {
  setTargets(1);
  writeFileBytes(dir / "a.txt", "function onFunctionsLoad() { $loaded = $loaded + 1; }\n");
  writeFileBytes(dir / "b.txt", "function other() { }\n");
  options().setString(wide(at("site.html")).c_str(), O::kSetReportFile);
  options().setVerbosity(O::kVerbosityMaximum);
  const std::string setting = at("a.txt") + ";;" + at("b.txt");
  list().functionsFileName.setString(wide(setting).c_str());
  BatchJob job(nullptr);
  const PhaseResult r = run(job);
  EXPECT_NE(joined(r.log).find("1 Successfully loaded the functions file \"" + setting + "\"."), std::string::npos);
  EXPECT_TRUE(job.userFunctionsActive.load());
  ASSERT_NE(job.interpreter.globals.findValue(u"loaded", 6), nullptr);

  // A missing file: two error lines, the abort bits, nothing after.
  list().functionsFileName.setString(wide(at("gone.txt")).c_str());
  BatchJob broken(nullptr);
  const PhaseResult b = run(broken);
  ASSERT_GE(b.log.size(), 2u);
  EXPECT_EQ(b.log[b.log.size() - 2],
            "2 Cannot properly initialize the user functions file(s) \"" + at("gone.txt") + "\". Aborting...");
  EXPECT_EQ(b.log.back().rfind("2 ERROR: ", 0), 0u);
  EXPECT_EQ(b.control, job_control::kAbort | job_control::kNoReports);
  EXPECT_FALSE(broken.userFunctionsActive.load());
  EXPECT_EQ(joined(b.log).find("initial target"), std::string::npos);
  EXPECT_EQ(broken.temporaryTargets->inarray, 0u);

  // A report that cannot be written still loads the functions and fires onFunctionsLoad.
  list().functionsFileName.setString(wide(at("a.txt")).c_str());
  options().setString(wide(at("no/such/folder/site.html")).c_str(), O::kSetReportFile);
  BatchJob unwritable(nullptr);
  const PhaseResult u = run(unwritable);
  EXPECT_EQ(u.control, job_control::kAbort | job_control::kNoReports);
  // The event fires; the aborted job stops the script at its first step.
  EXPECT_NE(joined(u.log).find("1 Executing user function onFunctionsLoad()..."), std::string::npos) << joined(u.log);
  EXPECT_EQ(joined(u.log).find("initial target"), std::string::npos);
  EXPECT_TRUE(unwritable.reportBase.isEmpty());
  options().setVerbosity(O::kVerbosityModerate);
}

TEST_F(StartPhase, ToolsDocumentRunsAndTheDuplicateRecords) {
  setTargets(1);
  options().setString(wide(at("site.html")).c_str(), O::kSetReportFile);
  // HTML Tidy: no report step.
  options().tool = 10;
  BatchJob tidy(nullptr);
  const PhaseResult t = run(tidy);
  EXPECT_EQ(joined(t.log).find("Report file"), std::string::npos);
  EXPECT_TRUE(tidy.reportBase.isEmpty());
  EXPECT_FALSE(fs::exists(at("site.html")));

  // Link check: its two option bits.
  options().tool = 7;
  BatchJob links(nullptr);
  run(links);
  EXPECT_EQ(links.optionFlags.load() & 0x28u, 0x28u);

  // A document run while the tool is Uppercase: the report step, no style sheet step, no user
  // functions or lists, and the documents counted.
  options().tool = 2;
  list().functionsFileName.setString(u"/never/loaded.txt");
  list().setString(TargetListOptions::kExcludeStrings, u"a;b");
  std::vector<EditorDocumentTarget> documents(2);
  for (size_t i = 0; i < documents.size(); ++i) {
    documents[i].snapshot = std::make_shared<const DocumentJobSnapshot>();
    documents[i].sourceAddress = u"https://site.example/d/" + wide(std::to_string(i)) + u".html";
  }
  documents[1].credentialsInUse = true;
  documents[1].userName = u"ann";
  documents[1].password = u"pw";
  BatchJob docs(nullptr);
  const PhaseResult d = run(docs, BatchJob::kDocumentRun, &documents);
  EXPECT_EQ(d.log, (std::vector<std::string>{"1025 Report file is \"" + at("site.html") + "\".",
                                             "1 2 initial targets to process.",
                                             "1 2 active targets added to the temporary list."}));
  EXPECT_EQ(docs.tool, 1);
  EXPECT_EQ(docs.originalTargets, nullptr);
  EXPECT_FALSE(docs.userFunctionsActive.load());
  EXPECT_EQ(docs.targetExcludeStrings.inarray, 0u);
  const LinkCredentialEntry* entry = docs.findCredentialEntry(StrStoreW(u"https://site.example/d/x.html"));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(narrow(entry->userName.view()), "ann");

  // The duplicate title and description records: Validate with either report only.
  list().functionsFileName.setString(u"");
  struct Case {
    int tool;
    uint32_t bits;
    bool made;
  } cases[] = {{1, 0x80, true}, {1, 0x100, true}, {1, 0, false}, {8, 0x180, false}};
  for (const Case& c : cases) {
    options().tool = c.tool;
    options().Flags2 = (options().Flags2.load() & ~0x180u) | c.bits;
    BatchJob job(nullptr);
    const PhaseResult r = run(job);
    EXPECT_EQ(job.titleDescriptionRecords != nullptr, c.made) << c.tool << " " << c.bits << joined(r.log);
  }
}

TEST_F(StartPhase, OptionsChangedByAnotherThreadDuringThePhase) {
  setTargets(1);
  options().setString(wide(at("site.html")).c_str(), O::kSetReportFile);
  writeFileBytes(dir / "f.txt", "function onFunctionsLoad() { }\n");
  list().functionsFileName.setString(wide(at("f.txt")).c_str());
  options().tool = 1;
  BatchJob job(nullptr);
  std::atomic<bool> stop{false};
  std::thread changer([&] {
    while (!stop.load()) options().Flags2 = options().Flags2.load() ^ 0x80u;
  });
  job.beginJobProcessing(nullptr, 0);
  const uint32_t copied = job.optionFlags2.load();
  const int tool = job.jobOptions->tool;
  for (int i = 0; i < 200; ++i) std::this_thread::yield();
  stop = true;
  changer.join();
  EXPECT_EQ(job.optionFlags2.load(), copied);
  EXPECT_EQ(job.jobOptions->Flags2.load() & ~0x80u, copied & ~0x80u);
  EXPECT_EQ(tool, 1);
}

}  // namespace
}  // namespace orvane::test
