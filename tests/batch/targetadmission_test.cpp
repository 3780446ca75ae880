// The order of targets (a table of the cases and a property test over random targets), the flag
// letters, the makers of targets from texts, links, listed targets and editor documents, and the
// checked admission into a list with its duplicate box, properties dialog and report pages.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/batchjoboptions.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "app/targetlistoptions.h"
#include "batch/batchjob.h"
#include "document/document.h"
#include "document/webrequest.h"
#include "tests/app/appfakes.h"
#include "tests/batch/u16text.h"
#include "tests/support/fakeengine.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

using T = BatchTarget;

std::unique_ptr<T> target(const char16_t* text, uint32_t kind) {
  auto t = std::make_unique<T>(nullptr);
  t->text.setString(text);
  t->flags |= kind;
  return t;
}
std::unique_ptr<T> url(const char16_t* text, const char16_t* agent = nullptr, const char16_t* post = nullptr,
                       const char16_t* user = nullptr, bool password = false) {
  auto t = target(text, T::kUrl);
  t->requestOptions = std::make_unique<WebRequest>();
  if (agent) t->requestOptions->setUserAgent(agent);
  if (post) t->requestOptions->sendStream = std::make_unique<StrStoreW>(post);
  if (user) t->requestOptions->setCredentials(user, u"pw");
  if (!password) t->requestOptions->flags &= ~WebRequest::kHasCredentials;
  return t;
}

TEST(TargetOrder, CompareTargetsOverTheCases) {
  struct Case {
    const char* name;
    std::unique_ptr<T> a, b;
    int options;
    int sign;  // of compareTargets(a, b)
  };
  std::vector<Case> cases;
  auto add = [&](const char* name, std::unique_ptr<T> a, std::unique_ptr<T> b, int options, int sign) {
    cases.push_back({name, std::move(a), std::move(b), options, sign});
  };
  add("URL before folder", url(u"https://z.example/"), target(u"/a/", T::kFolder), 0, -1);
  add("folder before file", target(u"/z/", T::kFolder), target(u"/a/a.html", T::kFile), 0, -1);
  add("other first", target(u"", 0), url(u"https://a.example/"), 0, -1);
  add("a folder's files before its subfolder's", target(u"/a/z.html", T::kFile), target(u"/a/b/c.html", T::kFile), 0,
      -1);
  add("two files differing in case are two", target(u"/a/X.html", T::kFile), target(u"/a/x.html", T::kFile), 0, -1);
  add("trimmed and collapsed paths are one", target(u" /a//x.html", T::kFile), target(u"/a/x.html", T::kFile), 0, 0);
  add("URLs differing in case, options 0", url(u"https://a.example/X"), url(u"https://a.example/x"), 0, -1);
  add("URLs differing in case, options 1", url(u"https://a.example/X"), url(u"https://a.example/x"), 1, 0);
  add("no POST before POST", url(u"https://a.example/f"), url(u"https://a.example/f", nullptr, u"q=1"), 0, -1);
  // Missing request options are empty ones (equal texts must stay transitive for the sorted lists).
  add("one without request options", target(u"https://a.example/f", T::kUrl),
      url(u"https://a.example/f", nullptr, u"q=1"), 0, -1);
  add("without request options, none sent", target(u"https://a.example/f", T::kUrl), url(u"https://a.example/f"), 0,
      0);
  add("agents differ", url(u"https://a.example/", u"A/1"), url(u"https://a.example/", u"B/1"), 0, -1);
  add("unused credentials count as none", url(u"https://a.example/", nullptr, nullptr, u"zed", true),
      url(u"https://a.example/", nullptr, nullptr, u"ann", false), 0, 1);
  add("neither uses them", url(u"https://a.example/", nullptr, nullptr, u"zed", false),
      url(u"https://a.example/", nullptr, nullptr, u"ann", false), 0, 0);
  add("both use them: user names", url(u"https://a.example/", nullptr, nullptr, u"zed", true),
      url(u"https://a.example/", nullptr, nullptr, u"ann", true), 0, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int ab = c.a->compareTargets(*c.b, c.options), ba = c.b->compareTargets(*c.a, c.options);
    EXPECT_EQ((ab > 0) - (ab < 0), c.sign);
    EXPECT_EQ((ba > 0) - (ba < 0), -c.sign);
  }
}

TEST(TargetOrder, RandomTargetsOrderStrictlySoSortAndSearchHold) {
  std::mt19937 random(20261214);
  const char16_t* texts[] = {u"/a/x.html", u"/a/X.html", u"/a/b/", u"/a/b/c.html", u"/b", u"https://s.example/",
                             u"https://S.example/", u"https://s.example/a?x=1", u" /a/x.html", u""};
  const char16_t* agents[] = {nullptr, u"A", u"B"};
  const char16_t* posts[] = {nullptr, u"", u"p=1"};
  std::vector<std::unique_ptr<T>> all;
  for (int i = 0; i < 300; ++i) {
    const char16_t* text = texts[random() % 10];
    const uint32_t kinds[] = {0, T::kFile, T::kFolder, T::kUrl};
    const uint32_t kind = kinds[random() % 4];
    if (kind == T::kUrl && random() % 3)
      all.push_back(url(text, agents[random() % 3], posts[random() % 3], random() % 2 ? u"u" : u"v", random() % 2));
    else
      all.push_back(target(text, kind));
  }
  auto sign = [](int v) { return (v > 0) - (v < 0); };
  for (size_t i = 0; i < all.size(); i += 7)
    for (size_t j = 0; j < all.size(); j += 5) {
      const int ij = sign(compareTargetEntries(all[i].get(), all[j].get()));
      ASSERT_EQ(ij, -sign(compareTargetEntries(all[j].get(), all[i].get())));
      for (size_t k = 0; k < all.size(); k += 11) {
        const int jk = sign(compareTargetEntries(all[j].get(), all[k].get()));
        const int ik = sign(compareTargetEntries(all[i].get(), all[k].get()));
        if (ij <= 0 && jk <= 0) {
          ASSERT_LE(ik, 0);
        }
        if (ij == 0 && jk == 0) {
          ASSERT_EQ(ik, 0);
        }
      }
    }
  // Sorted, every target is found again by the binary search.
  PointerArrayManagerT<T> sorted(false);
  for (auto& t : all) sorted.add(t.get(), compareTargetEntries);
  for (uint32_t i = 1; i < sorted.inarray; ++i)
    ASSERT_LE(compareTargetEntries(sorted.items[i - 1], sorted.items[i]), 0);
  for (auto& t : all) {
    const int at = BatchJob::findSorted(sorted, *t);
    ASSERT_NE(at, BatchJob::kNotFound);
    EXPECT_EQ(compareTargetEntries(sorted.items[at], t.get()), 0);
  }
  PointerArrayManagerT<T> empty(false);
  EXPECT_EQ(BatchJob::findSorted(empty, *all[0]), -1000000001);
  auto last = target(u"/zzz/zzz.html", T::kFile);
  EXPECT_EQ(BatchJob::findSorted(sorted, *last), -1000000001);
}

TEST(TargetOrder, FlagLetters) {
  StrStoreW out(0, size_t(0));
  auto u = url(u"https://a.example/", nullptr, u"q=1", u"ann", true);
  u->flags |= T::kFollowLinks;
  EXPECT_EQ(narrow(u->formatFlags(out, 1).view()), "UOPL");
  auto o = url(u"https://a.example/", nullptr, u"q=1");
  o->flags |= T::kFollowLinks | T::kNeverValidate;
  EXPECT_EQ(narrow(o->formatFlags(out, 1).view()), "UOLN");
  EXPECT_EQ(narrow(target(u"/d/", T::kFolder | T::kIncludeSubfolders | T::kNeverValidate)->formatFlags(out, 1).view()),
            "DIN");
  EXPECT_EQ(narrow(target(u"/f", T::kFile | T::kFollowLinks)->formatFlags(out, 1).view()), "FL");
  EXPECT_EQ(narrow(target(u"", 0)->formatFlags(out, 1).view()), "");
}

class TargetMakers : public ::testing::Test {
 protected:
  void SetUp() override {
    app = makeSettingsApplication();
    app->engineState->editorJobHandle = 5;
  }
  void TearDown() override { setCurrentTargetListOptions(nullptr); }
  FakeEngine engine;
  std::unique_ptr<EditorApplication> app;
  TempDir dir;
};

TEST_F(TargetMakers, TargetsFromTextsAndLinks) {
  const std::string folder = (dir.path() / "site").string();
  std::filesystem::create_directory(folder);
  const std::u16string existing(folder.begin(), folder.end());
  auto local = target(u"/site/index.html", T::kFile | T::kFollowLinks | T::kIncludeSubfolders);
  local->depthLimit = 3;
  local->followExtensions = reinterpret_cast<const StrStoreW*>(&local);  // any entry: copied as it is
  auto web = url(u"https://site.example/", u"Crawler/2");
  web->requestOptions->acceptLanguage.setString(u"de");
  auto plain = target(u"/other/a.html", T::kFile);

  struct Case {
    const char* name;
    std::u16string text;
    BatchTarget* parent;
    int how;
    uint32_t ignoreQueryOption;  // 2: no list options
    std::u16string kept;
    uint32_t kind;  // 0xFF: no target
  } cases[] = {
      {"query and fragment, option on", u"https://s.example/a.html?x=1#top", local.get(), 0x180, 1,
       u"https://s.example/a.html", T::kUrl},
      {"query and fragment, option off", u"https://s.example/a.html?x=1#top", local.get(), 0x180, 0,
       u"https://s.example/a.html?x=1", T::kUrl},
      {"no list options", u"https://s.example/a.html?x=1#top", local.get(), 0x180, 2, u"https://s.example/a.html",
       T::kUrl},
      {"fragment only", u"https://s.example/a.html#top", local.get(), 0x180, 1, u"https://s.example/a.html", T::kUrl},
      {"# before ?", u"https://s.example/a#b?c", local.get(), 0x180, 1, u"https://s.example/a#b", T::kUrl},
      {"HTTP in capitals", u"HTTP://S.example/", local.get(), 0x180, 1, u"HTTP://S.example/", T::kUrl},
      {"a folder path, no file access", u"/nowhere/dir/", local.get(), 0x180, 1, u"/nowhere/dir/", T::kFolder},
      {"a file path", u"/nowhere/a.html", local.get(), 0x180, 1, u"/nowhere/a.html", T::kFile},
      {"a folder that exists", existing, local.get(), 0x180, 1, existing, T::kFolder},
      {"a network path", u"//server/x", local.get(), 0x180, 1, u"//server/x", 0},
      {"a relative path", u"docs/a.html", local.get(), 0x180, 1, u"docs/a.html", 0},
      {"a local path found in a web page", u"/etc/passwd", web.get(), 0x180, 1, u"/etc/passwd", 0},
      {"a link without parent", u"https://s.example/", nullptr, 0x180, 1, u"", 0xFF},
      {"dropped folder", existing, nullptr, 0x2, 1, existing, T::kFolder},
      {"dropped file", u"/nowhere/x.html", nullptr, 0x2, 1, u"/nowhere/x.html", T::kFile},
      {"folder with subfolders", u"/d/", nullptr, 0x50, 1, u"/d/", T::kFolder | T::kIncludeSubfolders},
      {"URL", u"https://s.example/", nullptr, 0x20, 1, u"https://s.example/", T::kUrl},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.ignoreQueryOption == 2) {
      setCurrentTargetListOptions(nullptr);
    } else {
      auto options = std::make_unique<TargetListOptions>();
      options->optionFlags = c.ignoreQueryOption ? 0xFFFF : 0xFFFE;
      setCurrentTargetListOptions(std::move(options));
    }
    std::unique_ptr<T> made(BatchJob::addTargetFromText(nullptr, c.text.c_str(), c.parent, c.how));
    if (c.kind == 0xFF) {
      EXPECT_EQ(made, nullptr);
      continue;
    }
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(narrow(made->text.view()), narrow(c.kept));
    EXPECT_EQ(made->flags & 0xFF & ~T::kProcess & ~T::kFollowLinks & ~(c.parent ? T::kIncludeSubfolders : 0u), c.kind);
    EXPECT_EQ(made->row != nullptr, !(c.how & 0x100));
    if (c.parent) {
      EXPECT_EQ(made->rootTarget, c.parent);
      EXPECT_EQ(made->flags & (T::kFollowLinks | T::kIncludeSubfolders),
                c.parent->flags & (T::kFollowLinks | T::kIncludeSubfolders));
      EXPECT_EQ(made->followExtensions, c.parent->followExtensions);
      EXPECT_EQ(made->depthLimit, c.parent->depthLimit);
    }
    if (made->flags & T::kUrl) {
      ASSERT_NE(made->requestOptions, nullptr);
      EXPECT_EQ(narrow(made->requestOptions->url.view()), narrow(c.kept));
    }
  }
  // A link of a web target takes its agent and languages.
  std::unique_ptr<T> child(BatchJob::addTargetFromText(nullptr, u"https://site.example/b", web.get(), 0x180));
  StrStoreW out(0, size_t(0));
  EXPECT_EQ(narrow(child->getStringAux(out, 0x80).view()), "Crawler/2");
  EXPECT_EQ(narrow(child->getStringAux(out, 0x4000).view()), "de");
  std::unique_ptr<T> none(BatchJob::addTargetFromText(nullptr, nullptr, nullptr, 0x8));
  EXPECT_EQ(none, nullptr);
  (void)plain;
}

TEST_F(TargetMakers, JobCopiesWhatItsToolWorksOn) {
  BatchWizardTargetList listed;
  auto add = [&](std::unique_ptr<T> t) {
    T* raw = t.release();
    listed.targets.add(raw, compareTargetEntries);
    return raw;
  };
  T* web = add(url(u"HTTPS://Site.example/a b"));
  T* never = add(target(u"/n.html", T::kFile | T::kNeverValidate));
  T* off = add(target(u"/off.html", T::kFile));
  off->flags &= ~T::kProcess;
  T* file = add(target(u"/f.html", T::kFile));
  file->errors = 3;
  struct Case {
    int tool;
    std::vector<T*> copied;
  } cases[] = {{2, {file, never}}, {1, {web, file}}, {7, {web, file, never}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    BatchJob job(nullptr);
    job.tool = c.tool;
    BatchJob::addActiveTargetsToTemporaryList(&job, &listed);
    std::vector<T*> roots;
    for (uint32_t i = 0; i < job.temporaryTargets->inarray; ++i) {
      T* copy = job.temporaryTargets->items[i];
      roots.push_back(copy->rootTarget);
      EXPECT_EQ(copy->owner, &job);
      EXPECT_EQ(copy->row, nullptr);
      EXPECT_NE(copy->anchorName.toU16String(), copy->rootTarget->anchorName.toU16String());
      if (copy->rootTarget == web) {
        EXPECT_EQ(narrow(copy->text.view()), "https://site.example/a%20b");
      }
      if (copy->rootTarget == file) {
        EXPECT_EQ(copy->errors, 3);
      }
    }
    std::sort(roots.begin(), roots.end());
    std::vector<T*> expected = c.copied;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(roots, expected);
    EXPECT_EQ(job.temporaryTargets->saved, c.copied.empty());
  }
}

TEST_F(TargetMakers, EditorDocumentsBecomeTargetsOfTheirCopies) {
  BatchJob job(nullptr);
  std::vector<EditorDocumentTarget> documents(2);
  documents[0].documentId = 7;
  documents[0].snapshot = std::make_shared<DocumentJobSnapshot>();
  documents[0].sourceAddress = u"https://site.example/page.html";
  documents[0].title = u"https://site.example/page.html";
  documents[1].documentId = 8;
  documents[1].snapshot = std::make_shared<DocumentJobSnapshot>();  // no name, no address
  BatchJob::addEditorDocumentsAsTargets(&job, documents);
  ASSERT_EQ(job.temporaryTargets->inarray, 2u);
  T* first = job.temporaryTargets->items[0];
  EXPECT_EQ(first->documentId, 7u);
  EXPECT_EQ(first->document, documents[0].snapshot);
  EXPECT_EQ(first->flags, T::kDefaultFlags);  // no kind
  EXPECT_FALSE(job.temporaryTargets->saved);
  T* second = job.temporaryTargets->items[1];
  EXPECT_TRUE(second->text.isEmpty());
  StrStoreW out(0, size_t(0));
  EXPECT_EQ(narrow(second->getDisplayName(out).view()), "[Untitled]");
}

// A window that answers the properties dialog and owns the boxes.
class AdmissionWindow : public BatchJobWindow {
 public:
  std::atomic<uint32_t> control{0};
  bool accept = true;
  int dialogs = 0;
  std::atomic<uint32_t>& controlWord() override { return control; }
  void setCurrentJob(BatchJob*) override {}
  BatchJob* currentJob() const override { return nullptr; }
  void runOnMainThread(const std::function<void()>& work) override { work(); }
  void updateFromJob(BatchJob&) override {}
  void returnResultsToEditor(BatchJob&) override {}
  bool editTargetProperties(BatchTarget&) override {
    ++dialogs;
    return accept;
  }
  void sortTargetList() override {}
  void refillTargetList() override {}
  QWidget* ownerWidget() override { return reinterpret_cast<QWidget*>(this); }
};

// A list view that notes the row updates it is asked for.
class NotingView : public TargetRowView {
 public:
  std::vector<int> modes;
  void updateTargetRow(BatchTarget& t, int mode) override {
    modes.push_back(mode);
    if (mode == 2 && t.row) t.row->item = nullptr;
    if (mode & 1) t.row->item = reinterpret_cast<TargetRowItem*>(t.row.get());
  }
  void removeItem(TargetRowItem*) override {}
  void beginUpdate() override {}
  void endUpdate() override {}
};

TEST_F(TargetMakers, CheckedAdmissionOverTheFlagWords) {
  RecordingPresenter presenter;
  AdmissionWindow window;
  NotingView view;
  setBatchJobWindow(&window);
  setBatchTargetListView(&view);
  BatchWizardTargetList list;
  const std::string folder = (dir.path() / "site").string();
  std::filesystem::create_directory(folder);
  const std::u16string existing(folder.begin(), folder.end());

  // Add Folder twice: the second is a duplicate with one box owned by the window, one row.
  list.saved = true;
  EXPECT_EQ(BatchJob::addTargetChecked(nullptr, &list, existing.c_str(), 0x610), 0);
  EXPECT_FALSE(list.saved);
  EXPECT_EQ(list.targets.items[0]->flags & T::kIncludeSubfolders, T::kIncludeSubfolders);  // automatic I flag
  EXPECT_EQ(view.modes, (std::vector<int>{9, 0x20}));
  EXPECT_EQ(BatchJob::addTargetChecked(nullptr, &list, existing.c_str(), 0x610), 1);
  EXPECT_EQ(list.targets.inarray, 1u);
  ASSERT_EQ(presenter.boxes.size(), 1u);
  EXPECT_EQ(presenter.boxes[0].caption, u"Orvane: Target Already Exists");
  EXPECT_EQ(presenter.boxes[0].instruction, u"Target already exists.");
  EXPECT_EQ(presenter.boxes[0].content, u"Can't add the target \"" + existing + u"\" because it already exists.");
  EXPECT_EQ(presenter.boxes[0].type, 0x10010u);
  EXPECT_EQ(presenter.boxes[0].owner, reinterpret_cast<QWidget*>(&window));

  // Add URL cancelled in the properties dialog: 2, nothing added; ASan checks the options go.
  window.accept = false;
  auto request = std::make_unique<WebRequest>();
  request->setUrl(u"https://site.example/");
  EXPECT_EQ(BatchJob::addTargetChecked(nullptr, &list, std::move(request), 0xc04), 2);
  EXPECT_EQ(window.dialogs, 1);
  EXPECT_EQ(list.targets.inarray, 1u);
  window.accept = true;
  request = std::make_unique<WebRequest>();
  request->setUrl(u"https://site.example/");
  EXPECT_EQ(BatchJob::addTargetChecked(nullptr, &list, std::move(request), 0xc04), 0);
  EXPECT_EQ(list.targets.inarray, 2u);
  EXPECT_EQ(list.targets.items[0]->flags & T::kUrl, T::kUrl);  // URLs first

  // Folder expansion of a file already in a job's list: null, no box, no row.
  BatchJob job(nullptr);
  view.modes.clear();
  EXPECT_NE(BatchJob::addTargetChecked(&job, job.temporaryTargets.get(), u"/site/a.html", 0x189), 0);
  EXPECT_EQ(BatchJob::addTargetChecked(&job, job.temporaryTargets.get(), u"/site/a.html", 0x189), 0);
  EXPECT_EQ(presenter.boxes.size(), 1u);
  EXPECT_TRUE(view.modes.empty());
  EXPECT_NE(BatchJob::addTargetChecked(&job, job.temporaryTargets.get(), u"/site/a.html", 0x1189), 0);
  EXPECT_EQ(job.temporaryTargets->inarray, 2u);  // 0x1000: no duplicate check

  // Dropped folder (0x203) gets the automatic I flag; automatic follow links sets the limit-to.
  appBatchJobOptions()->Flags40 |= 0x400;
  EXPECT_EQ(BatchJob::addTargetChecked(nullptr, &list, u"/nowhere/page.html", 0x409), 0);
  T* added = list.targets.items[BatchJob::findSorted(list.targets, *target(u"/nowhere/page.html", T::kFile))];
  EXPECT_NE(added->flags & T::kFollowLinks, 0u);
  ASSERT_NE(added->limitTo, nullptr);
  EXPECT_EQ(narrow(added->limitTo->view()), "/nowhere/");
  appBatchJobOptions()->Flags40 &= ~0x400u;

  EXPECT_EQ(BatchJob::addTargetChecked(nullptr, static_cast<BatchWizardTargetList*>(nullptr), u"x", 8), -1);
  EXPECT_EQ(BatchJob::addTargetChecked(nullptr, &list, static_cast<const char16_t*>(nullptr), 8), -2);
  list.clearTargets(nullptr);
  setBatchJobWindow(nullptr);
  setBatchTargetListView(nullptr);
}

TEST_F(TargetMakers, ReportPagesFollowTheOrderSectionsAreWritten) {
  BatchJob job(nullptr);
  std::vector<std::unique_ptr<T>> targets;
  for (int i = 0; i < 12; ++i) targets.push_back(target(u"/a", T::kFile));
  appBatchJobOptions()->reportsPerPage = 10;
  job.optionFlags = 0x10;
  for (auto& t : targets) job.assignReportPage(t.get());
  EXPECT_EQ(targets[0]->reportPage, 1);
  EXPECT_EQ(targets[9]->reportPage, 1);
  EXPECT_EQ(targets[10]->reportPage, 2);
  job.assignReportPage(targets[10].get());  // keeps its page, not counted again
  EXPECT_EQ(job.reportPageCounter.load(), 12u);
  // A number of targets per page below 1 counts as 1, as the page count reads it.
  BatchJob tiny(nullptr);
  appBatchJobOptions()->reportsPerPage = 0;
  tiny.optionFlags = 0x10;
  auto first = target(u"/b", T::kFile), second = target(u"/c", T::kFile);
  tiny.assignReportPage(first.get());
  tiny.assignReportPage(second.get());
  EXPECT_EQ(first->reportPage, 1);
  EXPECT_EQ(second->reportPage, 2);
  EXPECT_EQ(tiny.reportPageCountFor(tiny.reportPageCounter.load()), 3);
  // A one-file report puts every target on page 0.
  BatchJob single(nullptr);
  auto t = target(u"/b", T::kFile);
  single.assignReportPage(t.get());
  EXPECT_EQ(t->reportPage, 0);
  EXPECT_EQ(single.reportPageCounter.load(), 1u);
  // The admission event of a temporary copy asks about its display name.
  single.targetExcludeStrings.split(u"*.pdf", u';', 0);
  auto pdf = target(u"/x.pdf", T::kFile);
  EXPECT_FALSE(single.admitTemporaryTarget(pdf.get()));
  EXPECT_TRUE(single.admitTemporaryTarget(t.get()));
}

}  // namespace
}  // namespace orvane::test
