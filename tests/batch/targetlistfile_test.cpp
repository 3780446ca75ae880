// Target-list files: one target's element and the default follow settings, the node form read
// and written back byte for byte, the line form and the old list with their failure codes and
// version boxes, and the open and save steps with scripted dialogs and boxes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <functional>
#include <optional>
#include <filesystem>
#include <string>
#include <vector>

#include "app/batchjoboptions.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "app/targetlistoptions.h"
#include "batch/batchjob.h"
#include "batch/settingpools.h"
#include "batch/targetlistfile.h"
#include "core/qznodeclassw.h"
#include "core/qznodewriter.h"
#include "document/webrequest.h"
#include "tests/app/appfakes.h"
#include "tests/support/fakeengine.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

using T = BatchTarget;
namespace fs = std::filesystem;

std::u16string wide(const std::string& s) { return QString::fromStdString(s).toStdU16String(); }
std::string narrow(std::u16string_view s) { return QString::fromStdU16String(std::u16string(s)).toStdString(); }
std::u16string wide(const fs::path& p) { return wide(p.string()); }

std::string fixture(const std::string& name) {
  const char* root = std::getenv("ORVANE_TEST_SOURCE_DIR");
  return readFileBytes(fs::path(root ? root : ".") / "tests/batch/lists" / name);
}

// The element one target writes, as text.
std::string elementText(const T& target) {
  QZNodeClassW root;
  QZNodeClassW* parent = root.addChildElement(u"list", 0);
  target.saveToNode(parent);
  FileStoreW lines;
  QZNodeWriter ctx;
  ctx.out = &lines;
  parent->childAt(0)->writeNodeTree(ctx);
  std::string out;
  for (uint32_t i = 0; i < lines.lines.inarray; ++i) {
    if (i) out += "\n";
    out += narrow(lines.lines.items[i]->view());
  }
  return out;
}

std::unique_ptr<T> fileTarget(const char16_t* text) {
  auto t = std::make_unique<T>(nullptr);
  t->text.setString(text);
  t->flags |= T::kFile;
  return t;
}

class TargetListFiles : public ::testing::Test {
 protected:
  void SetUp() override { app = makeSettingsApplication(); }
  void TearDown() override { setCurrentTargetListOptions(nullptr); }
  std::u16string write(const std::string& name, const std::string& bytes) {
    writeFileBytes(dir / name, bytes);
    return wide(dir / name);
  }
  std::vector<std::string> captions() const {
    std::vector<std::string> out;
    for (const auto& box : presenter.boxes) out.push_back(narrow(box.caption));
    return out;
  }
  FakeEngine engine;
  std::unique_ptr<EditorApplication> app;
  RecordingPresenter presenter;
  TempDir dir;
};

TEST_F(TargetListFiles, OneTargetElementOverItsFields) {
  struct Case {
    const char* name;
    std::function<void(T&)> change;
    std::string element;
  };
  const std::string head = "<target flags=\"1069547537\" target=\"/site/index.html\"";
  const std::vector<Case> cases = {
      {"new file target", [](T&) {}, head + " />"},
      {"days 30", [](T& t) { t.daysLimit = 30; }, head + " dayslimit=\"30\" />"},
      {"days 0.5", [](T& t) { t.daysLimit = 0.5; }, head + " dayslimit=\"0.5\" />"},
      {"days 0 left out", [](T& t) { t.daysLimit = 0; }, head + " />"},
      {"depth 0", [](T& t) { t.depthLimit = 0; }, head + " fldepthlimit=\"0\" />"},
      {"depth -1 left out", [](T& t) { t.depthLimit = -1; }, head + " />"},
      {"depth -2", [](T& t) { t.depthLimit = -2; }, head + " fldepthlimit=\"-2\" />"},
      {"bit 31 alone", [](T& t) { t.flags = 0x80000000u; },
       "<target flags=\"2147483648\" target=\"/site/index.html\" />"},
      {"lists in order, empty left out",
       [](T& t) {
         t.mimeTypes = mimeTypesPool().intern(u"text/html");
         t.followExtensions = followExtensionsPool().intern(u"");
         t.setStringAttribute(u"/site/", T::kSetLimitTo);
       },
       head + " fllimitto=\"/site/\" flmimetypes=\"text/html\" />"},
  };
  for (const Case& c : cases) {
    auto t = fileTarget(u"/site/index.html");
    c.change(*t);
    EXPECT_EQ(elementText(*t), c.element) << c.name;
  }
}

TEST_F(TargetListFiles, DefaultFollowSettings) {
  // Follow links on a file target: its folder becomes the limit-to text.
  auto file = fileTarget(u"/site/docs/index.html");
  EXPECT_FALSE(file->applyDefaultFollowSettings(T::kFollowLinks, true, 1));
  ASSERT_NE(file->limitTo, nullptr);
  EXPECT_EQ(narrow(file->limitTo->view()), "/site/docs/");
  EXPECT_TRUE(file->applyDefaultFollowSettings(T::kFollowLinks, true, 1));

  // A URL target's folder with "*:" for the scheme; an existing limit-to text is kept.
  auto web = std::make_unique<T>(nullptr);
  web->text.setString(u"https://site.example/docs/page.html");
  web->flags |= T::kUrl;
  web->applyDefaultFollowSettings(T::kFollowLinks, true, 1);
  ASSERT_NE(web->limitTo, nullptr);
  EXPECT_EQ(narrow(web->limitTo->view()), "*://site.example/docs/");
  web->setStringAttribute(u"*://site.example/", T::kSetLimitTo);
  web->applyDefaultFollowSettings(T::kFollowLinks, true, 1);
  EXPECT_EQ(narrow(web->limitTo->view()), "*://site.example/");

  // 0x88 sets both bits and leaves the limit-to text alone.
  auto both = fileTarget(u"/site/a.html");
  EXPECT_FALSE(both->applyDefaultFollowSettings(T::kFollowLinks | T::kIncludeSubfolders, true, 1));
  EXPECT_EQ(both->flags & 0x88u, 0x88u);
  EXPECT_EQ(both->limitTo, nullptr);

  // Clearing the process bit twice: true, then false.
  EXPECT_TRUE(both->applyDefaultFollowSettings(T::kProcess, false, 0));
  EXPECT_FALSE(both->applyDefaultFollowSettings(T::kProcess, false, 0));
  EXPECT_EQ(both->flags & T::kProcess, 0u);
}

TEST_F(TargetListFiles, NodeFormRoundTripKeepsWhatItDoesNotKnow) {
  BatchWizardTargetList list;
  ErrorStoreW error;
  ASSERT_EQ(list.loadTargetListFile(StrStoreW(write("in.lst", fixture("roundtrip.lst"))), nullptr, &error), 0);
  EXPECT_TRUE(presenter.boxes.empty());
  EXPECT_TRUE(list.saved);
  ASSERT_EQ(list.targets.inarray, 3u);
  ASSERT_NE(currentTargetListOptions, nullptr);
  EXPECT_EQ(narrow(currentTargetListOptions->c_str(TargetListOptions::kReportFile)->view()),
            "/r/report.html");

  // URLs first, then the file.
  T* other = list.targets.items[0];
  T* site = list.targets.items[1];
  T* file = list.targets.items[2];
  EXPECT_EQ(narrow(site->text.view()), "https://site.example/");
  EXPECT_EQ(file->errors, 3);
  EXPECT_EQ(file->warnings, 4);
  EXPECT_EQ(file->daysLimit, 2.5);
  EXPECT_EQ(file->depthLimit, -1);
  EXPECT_EQ(site->followExtensions, nullptr);  // "(default)"
  ASSERT_NE(other->requestOptions, nullptr);
  EXPECT_EQ(narrow(other->requestOptions->acceptLanguage.view()), "de");

  // Cleared limit-to and removed request options disappear from the file.
  site->setStringAttribute(nullptr, T::kSetLimitTo);
  other->requestOptions.reset();
  list.saved = false;
  const fs::path out = dir / "out.lst";
  ASSERT_EQ(list.writeTargetListNodes(StrStoreW(wide(out))), 0);
  EXPECT_TRUE(list.saved);
  EXPECT_EQ(readFileBytes(out), fixture("roundtrip.expected.lst"));
}

TEST_F(TargetListFiles, NodeFormReaderCases) {
  const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
  struct Case {
    const char* name;
    std::string text;
    int result;
    int version;
    std::vector<std::string> targets;  // text and flags
    std::string error;
  };
  const std::vector<Case> cases = {
      {"empty root", decl + "<qelbatchwizardtargetlist/>", 0, -1, {}, ""},
      {"version not a number", decl + "<qelbatchwizardtargetlist version=\"x\"/>", 0, 0, {}, ""},
      {"root in other case", decl + "<QelBatchWizardTargetList version=\"8\"/>", -3, -1, {},
       "2004120706: can't find \"qelbatchwizardtargetlist\" tag"},
      {"other case and nested targets ignored",
       decl + "<qelbatchwizardtargetlist version=\"8\"><Target flags=\"1\" target=\"/a\"/>"
              "<group><target flags=\"1\" target=\"/b\"/></group><target flags=\"1\" target=\"/c\"/>"
              "</qelbatchwizardtargetlist>",
       0, 8, {"/c 1"}, ""},
      {"equal targets side by side",
       decl + "<qelbatchwizardtargetlist version=\"8\"><target flags=\"1\" target=\"/a\"/>"
              "<target flags=\"1\" target=\"/a\"/></qelbatchwizardtargetlist>",
       0, 8, {"/a 1", "/a 1"}, ""},
      {"flags abc",
       decl + "<qelbatchwizardtargetlist><target flags=\"abc\" target=\"/a\"/></qelbatchwizardtargetlist>", 0, -1,
       {"/a 0"}, ""},
  };
  for (const Case& c : cases) {
    BatchWizardTargetList list;
    FileStoreW text;
    text.addText(wide(c.text).c_str(), 0);
    TargetListOptions options;
    ErrorStoreW error;
    int version = -1;
    EXPECT_EQ(list.readTargetListNodes(text, nullptr, version, options, &error), c.result) << c.name;
    EXPECT_EQ(version, c.version) << c.name;
    std::vector<std::string> targets;
    for (uint32_t i = 0; i < list.targets.inarray; ++i)
      targets.push_back(narrow(list.targets.items[i]->text.view()) + " " +
                        std::to_string(list.targets.items[i]->flags));
    EXPECT_EQ(targets, c.targets) << c.name;
    EXPECT_EQ(error.isSet ? narrow(error.formatted()) : "", c.error) << c.name;
  }

  // "(default)" lists are no own value; "fllimitto" keeps the text as it stands.
  BatchWizardTargetList list;
  FileStoreW text;
  text.addText(wide(decl + "<qelbatchwizardtargetlist><target flags=\"1\" target=\"/a\" flextensions=\"(default)\" "
                          "flextnofollow=\"(default)\" flmimetypes=\"(default)\" fllimitto=\"(default)\"/>"
                          "</qelbatchwizardtargetlist>")
                   .c_str(),
               0);
  TargetListOptions options;
  int version = 0;
  ASSERT_EQ(list.readTargetListNodes(text, nullptr, version, options, nullptr), 0);
  const T& t = *list.targets.items[0];
  EXPECT_EQ(t.followExtensions, nullptr);
  EXPECT_EQ(t.noFollowExtensions, nullptr);
  EXPECT_EQ(t.mimeTypes, nullptr);
  EXPECT_EQ(narrow(t.limitTo->view()), "(default)");
  EXPECT_EQ(elementText(t), "<target flags=\"1\" target=\"/a\" fllimitto=\"(default)\" />");
}

TEST_F(TargetListFiles, LoadingCodesAndVersionBoxes) {
  const std::string head = "<QELBATCHWIZARDTARGETLIST>\n";
  const std::string tail = "</QELBATCHWIZARDTARGETLIST>\n";
  struct Case {
    const char* name;
    std::string bytes;  // empty name: no file at all
    int result;
    std::vector<std::string> boxes;
    size_t targets = 0;
  };
  const std::string oldBox = "Orvane: Old Format Target List";
  const std::string newBox = "Orvane: New Format Target List";
  const std::string changeBox = "Orvane: Important Option Change";
  const std::vector<Case> cases = {
      {"missing file", "\x01", -2, {}},
      {"empty file", "", -10, {}},
      {"white space only", "\xEF\xBB\xBF \r\n\t\n", -10, {}},
      {"no header", "some text\n", -3, {}},
      {"header only", head, -4, {}},
      {"open target block", head + "VERSION=8\n<TARGET>\nTARGET=/a\n", -5, {}},
      {"open options block", head + "<OPTIONS>\n", -5, {}},
      {"open request block", head + "<TARGET>\nTARGET=http://a/\n<FIEC>\nURL=http://a/\n", -6, {}},
      {"header ends an old list", "URL : http://a.example/\n" + head, -7, {"Orvane: Old Format"}, 1},
      {"xml then lines", "<?xml version=\"1.0\"?>\n" + head + tail, -11, {}},
      {"version 8", head + "VERSION=8\n" + tail, 0, {}},
      {"version 7", head + "VERSION=7\n" + tail, 0, {oldBox}},
      {"version 5 with both strings",
       head + "VERSION=5\n<OPTIONS>\nEXCLUDEBEGINSTRINGS=/tmp\nCIBEGINSTRINGS=http://A\n</OPTIONS>\n" + tail, 0,
       {oldBox, changeBox, changeBox}},
      {"version 12", head + "VERSION=12\n" + tail, 0, {newBox}},
      {"no version", head + tail, 0, {}},
      {"first of two versions counts", head + "VERSION=9\nVERSION=8\n" + tail, 0, {newBox}},
      {"targets",
       head + "VERSION=8\n<TARGET>\nFLAGS=1069547537\nTARGET=/site/a.html\n</TARGET>\n<TARGET>\n  FLAGS=5\n"
              "flags=5\nFLAGS=1069547540\nTARGET=http://a/\n<FIEC>\nURL=http://a/\n</FIEC>\n</TARGET>\n" +
           tail,
       0, {}, 2},
  };
  for (const Case& c : cases) {
    presenter.boxes.clear();
    BatchWizardTargetList list;
    const std::u16string path = c.bytes == "\x01" ? wide(dir / "none.lst") : write("case.lst", c.bytes);
    EXPECT_EQ(list.loadTargetListFile(StrStoreW(path), nullptr, nullptr), c.result) << c.name;
    EXPECT_EQ(captions(), c.boxes) << c.name;
    EXPECT_EQ(list.targets.inarray, c.targets) << c.name;
    for (const auto& box : presenter.boxes) EXPECT_EQ(box.type, 65600u) << c.name;
  }
}

TEST_F(TargetListFiles, LineFormTargetFieldsAndOptions) {
  setCurrentTargetListOptions(std::make_unique<TargetListOptions>());
  TargetListOptions* before = currentTargetListOptions;
  BatchWizardTargetList list;
  const std::string text =
      "junk before the header\r\n<QELBATCHWIZARDTARGETLIST>\r\nVERSION=8\r\n<OPTIONS>\r\n"
      "HTMLREPORTFILENAME=/r/x.html\r\nFUNCTIONSFILENAME=/ignored\r\n</OPTIONS>\r\n<TARGET>\r\nFLAGS=1069547537\r\n"
      "TARGET=/site/a.html\r\nFLEXTNOFOLLOW=.php\r\nFLEXTENSIONS=(default)\r\nFLDEPTHLIMIT=-3\r\n"
      "FLLIMITTO= /site/\r\nERRORS=2\r\nWARNINGS=x\r\n</TARGET>\r\n</QELBATCHWIZARDTARGETLIST>\r\n";
  ASSERT_EQ(list.loadTargetListFile(StrStoreW(write("line.lst", text)), nullptr, nullptr), 0);
  ASSERT_EQ(list.targets.inarray, 1u);
  const T& t = *list.targets.items[0];
  EXPECT_EQ(narrow(t.noFollowExtensions->view()), ".php");
  EXPECT_EQ(t.followExtensions, nullptr);
  EXPECT_EQ(t.depthLimit, -1);
  EXPECT_EQ(narrow(t.limitTo->view()), " /site/");  // values are not trimmed
  EXPECT_EQ(t.errors, 2);
  EXPECT_EQ(t.warnings, 0);
  EXPECT_EQ(t.daysLimit, 0.0);
  EXPECT_NE(currentTargetListOptions, before);
  EXPECT_EQ(narrow(currentTargetListOptions->c_str(TargetListOptions::kReportFile)->view()), "/r/x.html");
  EXPECT_TRUE(currentTargetListOptions->functionsFileName.isEmpty());
  // Written back in the node form with the table's attribute order.
  EXPECT_EQ(elementText(t), "<target flags=\"1069547537\" target=\"/site/a.html\" fllimitto=\" /site/\" "
                            "flextnofollow=\".php\" />");

  // A failed load keeps the options and leaves what was read.
  TargetListOptions* kept = currentTargetListOptions;
  EXPECT_EQ(list.loadTargetListFile(StrStoreW(write("bad.lst", "<QELBATCHWIZARDTARGETLIST>\n<TARGET>\n")), nullptr,
                                    nullptr),
            -5);
  EXPECT_EQ(currentTargetListOptions, kept);
}

TEST_F(TargetListFiles, OldFormatList) {
  setCurrentTargetListOptions(std::make_unique<TargetListOptions>());
  currentTargetListOptions->setString(TargetListOptions::kReportFile, u"/r/old.html");
  BatchWizardTargetList list;
  const std::string text =
      "URL : http://a.example/\n\nfile: /site/a.html\nDir : /site/\nFile: /site/a.html\nunknown: thing\n";
  ASSERT_EQ(list.loadTargetListFile(StrStoreW(write("old.lst", text)), nullptr, nullptr), 0);
  EXPECT_EQ(captions(), std::vector<std::string>{"Orvane: Old Format"});
  ASSERT_EQ(presenter.boxes.size(), 1u);
  EXPECT_EQ(narrow(presenter.boxes[0].footer),
            "If the target list is saved, then it will automatically be saved in the current format and may not "
            "be readable by older versions of the Batch Wizard.");
  ASSERT_EQ(list.targets.inarray, 3u);  // the second "File: " line adds nothing
  EXPECT_EQ(list.targets.items[0]->flags & T::kKindMask, T::kUrl);
  EXPECT_EQ(list.targets.items[1]->flags & T::kKindMask, T::kFolder);
  EXPECT_EQ(list.targets.items[2]->flags & T::kKindMask, T::kFile);
  EXPECT_TRUE(currentTargetListOptions->c_str(TargetListOptions::kReportFile)->isEmpty());  // defaults

  // A line of blanks is not empty: -7, with the targets before it kept.
  EXPECT_EQ(list.loadTargetListFile(StrStoreW(write("blank.lst", "File: /a.html\n   \nFile: /b.html\n")), nullptr,
                                    nullptr),
            -7);
  EXPECT_EQ(list.targets.inarray, 1u);
}

// The window's dialogs, answered from a script: each entry a file name, or nullopt for Cancel.
class ScriptedDialogs : public TargetListFileHost {
 public:
  std::deque<std::optional<std::u16string>> answers;
  std::vector<TargetListDialogSetup> shown;
  std::vector<bool> saves;
  ScriptedDialogs() { setTargetListFileHost(this); }
  ~ScriptedDialogs() override { setTargetListFileHost(nullptr); }
  bool chooseTargetListFile(bool save, const TargetListDialogSetup& setup, std::u16string& name) override {
    shown.push_back(setup);
    saves.push_back(save);
    if (answers.empty()) return false;
    const std::optional<std::u16string> answer = answers.front();
    answers.pop_front();
    if (!answer) return false;
    name = *answer;
    return true;
  }
  QWidget* boxOwner() override { return reinterpret_cast<QWidget*>(this); }
};

TEST_F(TargetListFiles, OpeningWithTheDialogAndTheBoxes) {
  ScriptedDialogs dialogs;
  const std::string good = "<QELBATCHWIZARDTARGETLIST>\nVERSION=8\n<TARGET>\nFLAGS=1069547537\nTARGET=/a.html\n"
                           "</TARGET>\n</QELBATCHWIZARDTARGETLIST>\n";
  write("list.lst", good);
  BatchWizardTargetList list;
  StrStoreW path(0, size_t(0));

  // "list" opens "list.lst"; the folder is remembered.
  dialogs.answers.push_back(wide(dir / "list"));
  EXPECT_EQ(list.openTargetListFile(path, nullptr, 1), 0);
  EXPECT_EQ(path.toU16String(), wide(dir / "list.lst"));
  EXPECT_EQ(narrow(dialogs.shown.back().title), "Select Target List to Open");
  EXPECT_FALSE(dialogs.saves.back());
  EXPECT_EQ(list.targets.inarray, 1u);
  EXPECT_EQ(appBatchJobOptions()->lastOpenedList.toU16String(), wide(dir / "list.lst"));
  TargetListOptions* options = currentTargetListOptions;

  // Only "other" exists: box A names "other.lst", nothing changes.
  write("other", good);
  dialogs.answers.push_back(wide(dir / "other"));
  EXPECT_EQ(list.openTargetListFile(path, nullptr, 2), 1);
  ASSERT_EQ(presenter.boxes.size(), 1u);
  EXPECT_EQ(narrow(presenter.boxes[0].caption), "Orvane: Cannot Open Target List");
  EXPECT_EQ(narrow(presenter.boxes[0].instruction), "Can't open file.");
  EXPECT_EQ(presenter.boxes[0].content,
            u"Cannot open the file \"" + wide(dir / "other.lst") + u"\".\n\nThe file may not exist.");
  EXPECT_EQ(presenter.boxes[0].type, 0x10010u);
  EXPECT_EQ(presenter.boxes[0].owner, reinterpret_cast<QWidget*>(&dialogs));
  EXPECT_EQ(path.toU16String(), wide(dir / "list.lst"));
  EXPECT_EQ(list.targets.inarray, 1u);

  // Cancel: 1, untouched; the dialog proposed the current file.
  dialogs.answers.push_back(std::nullopt);
  EXPECT_EQ(list.openTargetListFile(path, nullptr, 2), 1);
  EXPECT_EQ(dialogs.shown.back().path, wide(dir / "list.lst"));
  EXPECT_EQ(list.targets.inarray, 1u);

  // A recent list that was deleted: box B without " Error(s): ", list and name emptied, saved,
  // the options of the list before kept.
  presenter.boxes.clear();
  StrStoreW gone(wide(dir / "gone.lst"));
  list.saved = false;
  EXPECT_EQ(list.openTargetListFile(gone, nullptr, 1), -2);
  ASSERT_EQ(presenter.boxes.size(), 1u);
  EXPECT_EQ(narrow(presenter.boxes[0].instruction), "Can't open the target list.");
  EXPECT_EQ(presenter.boxes[0].content,
            u"The target list \"" + wide(dir / "gone.lst") + u"\" cannot be opened: it does not exist.");
  EXPECT_TRUE(gone.isEmpty());
  EXPECT_EQ(list.targets.inarray, 0u);
  EXPECT_TRUE(list.saved);
  EXPECT_EQ(currentTargetListOptions, options);

  // A parse error: box B with the record's text.
  presenter.boxes.clear();
  StrStoreW broken(write("broken.lst", "<?xml version=\"1.0\"?>\n<qelbatchwizardtargetlist>\n<target"));
  EXPECT_EQ(list.openTargetListFile(broken, nullptr, 1), -8);
  ASSERT_EQ(presenter.boxes.size(), 1u);
  EXPECT_NE(presenter.boxes[0].content.find(u"cannot be opened: its XML cannot be read. Error(s): 20"),
            std::u16string::npos)
      << narrow(presenter.boxes[0].content);

  // Elements nested past the reader's limit: one sentence says so, and the record names the
  // refused element once.
  presenter.boxes.clear();
  std::string deep = "<?xml version=\"1.0\"?>\n<qelbatchwizardtargetlist version=\"8\">\n";
  for (int i = 0; i < 1000; ++i) deep += "<target>\n";
  StrStoreW nested(write("nested.lst", deep));
  const std::u16string nestedName = nested.toU16String();
  EXPECT_EQ(list.openTargetListFile(nested, nullptr, 1), target_list_load::kNestedTooDeep);
  ASSERT_EQ(presenter.boxes.size(), 1u);
  const std::u16string& box = presenter.boxes[0].content;
  EXPECT_EQ(box.rfind(u"The target list \"" + nestedName +
                          u"\" cannot be opened: it nests elements more than 512 levels deep, which no target list "
                          u"does. Error(s): 2004120702: 2002071604: 2004120706: ",
                      0),
            0u)
      << narrow(box);
  EXPECT_LT(box.size(), 600u) << narrow(box);
  EXPECT_EQ(list.targets.inarray, 0u);
}

TEST_F(TargetListFiles, SavingWithTheDialogAndTheBoxes) {
  ScriptedDialogs dialogs;
  BatchWizardTargetList list;
  list.targets.add(fileTarget(u"/site/a.html").release(), compareTargetEntries);
  StrStoreW name(0, size_t(0));

  // Save with no name acts as Save As; the name gets ".lst".
  dialogs.answers.push_back(wide(dir / "mine"));
  EXPECT_EQ(list.saveTargetListAs(name, 5), 0);
  EXPECT_TRUE(dialogs.saves.back());
  EXPECT_TRUE(dialogs.shown.back().title.empty());
  EXPECT_EQ(name.toU16String(), wide(dir / "mine.lst"));
  EXPECT_TRUE(list.saved);
  EXPECT_NE(readFileBytes(dir / "mine.lst").find("target=\"/site/a.html\""), std::string::npos);
  EXPECT_EQ(fs::status(dir / "mine.lst").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);

  // Save As onto another existing file asks box C; No keeps the old name and writes nothing. The
  // same name in other letters is another file here.
  write("Mine.lst", "theirs");
  dialogs.answers.push_back(wide(dir / "Mine.lst"));
  presenter.answer = mb::kIdNo;
  EXPECT_EQ(list.saveTargetListAs(name, 6), 1);
  ASSERT_EQ(presenter.boxes.size(), 1u);
  EXPECT_EQ(narrow(presenter.boxes[0].caption), "Orvane: File Already Exists");
  EXPECT_EQ(narrow(presenter.boxes[0].instruction), "File already exists.");
  EXPECT_EQ(presenter.boxes[0].content, u"File \"" + wide(dir / "Mine.lst") + u"\" already exists. Overwrite?");
  EXPECT_EQ(presenter.boxes[0].type, 0x10024u);
  EXPECT_EQ(name.toU16String(), wide(dir / "mine.lst"));
  EXPECT_EQ(readFileBytes(dir / "Mine.lst"), "theirs");
  // A box backed out of (Cancel, as a box that went away answers) overwrites nothing either.
  presenter.boxes.clear();
  dialogs.answers.push_back(wide(dir / "Mine.lst"));
  presenter.answer = mb::kIdCancel;
  EXPECT_EQ(list.saveTargetListAs(name, 6), 1);
  EXPECT_EQ(presenter.boxes.size(), 1u);
  EXPECT_EQ(readFileBytes(dir / "Mine.lst"), "theirs");
  presenter.answer = mb::kIdNo;
  // Onto its own file: no box.
  presenter.boxes.clear();
  dialogs.answers.push_back(wide(dir / "mine.lst"));
  EXPECT_EQ(list.saveTargetListAs(name, 6), 0);
  EXPECT_TRUE(presenter.boxes.empty());

  // A mode the user gave the file is kept; a list with a password is written 0600.
  fs::permissions(dir / "mine.lst", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                        fs::perms::group_write);
  EXPECT_EQ(list.saveTargetListAs(name, 5), 0);
  EXPECT_EQ(fs::status(dir / "mine.lst").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write);
  auto web = std::make_unique<T>(nullptr);
  web->text.setString(u"https://site.example/");
  web->flags |= T::kUrl;
  web->requestOptions = std::make_unique<WebRequest>();
  web->requestOptions->setCredentials(u"me", u"secret");
  web->requestOptions->flags |= WebRequest::kHasCredentials;
  list.targets.add(web.release(), compareTargetEntries);
  EXPECT_EQ(list.saveTargetListAs(name, 5), 0);
  EXPECT_EQ(fs::status(dir / "mine.lst").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  const std::string saved = readFileBytes(dir / "mine.lst");
  EXPECT_NE(saved.find("password=\""), std::string::npos);
  EXPECT_EQ(saved.find("secret"), std::string::npos);

  // A "folder" that is a file: -2, one box naming the file and the reason, the new name kept.
  write("plain", "x");
  presenter.boxes.clear();
  list.saved = false;
  dialogs.answers.push_back(wide(dir / "plain/new.lst"));
  EXPECT_EQ(list.saveTargetListAs(name, 6), -2);
  EXPECT_EQ(name.toU16String(), wide(dir / "plain/new.lst"));
  EXPECT_FALSE(list.saved);
  ASSERT_EQ(captions(), std::vector<std::string>{"Orvane: Cannot Save Target List"});
  EXPECT_EQ(narrow(presenter.boxes[0].instruction), "Can't save the target list.");
  EXPECT_NE(presenter.boxes[0].content.find(u"Not a directory"), std::u16string::npos)
      << narrow(presenter.boxes[0].content);

  // A folder that cannot be written (not for root, who writes anyway): the old file intact.
  if (::geteuid() != 0) {
    fs::create_directory(dir / "locked");
    write("locked/old.lst", "old");
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    presenter.boxes.clear();
    list.saved = false;
    dialogs.answers.push_back(wide(dir / "locked/old.lst"));
    presenter.answer = mb::kIdYes;
    EXPECT_EQ(list.saveTargetListAs(name, 6), -2);
    EXPECT_EQ(name.toU16String(), wide(dir / "locked/old.lst"));
    EXPECT_FALSE(list.saved);
    EXPECT_EQ(readFileBytes(dir / "locked/old.lst"), "old");
    ASSERT_EQ(captions(), (std::vector<std::string>{"Orvane: File Already Exists", "Orvane: Cannot Save Target List"}));
    EXPECT_EQ(presenter.boxes[1].type, 0x10010u);
    EXPECT_NE(presenter.boxes[1].content.find(wide(dir / "locked/old.lst")), std::u16string::npos);
    EXPECT_NE(presenter.boxes[1].content.find(u"Permission denied"), std::u16string::npos);
    fs::permissions(dir / "locked", fs::perms::owner_all);
  }
  list.clearTargets(nullptr);
}

TEST_F(TargetListFiles, TextsOutsideAsciiSurviveAndOldListsReadAsWindows1252) {
  BatchWizardTargetList list;
  list.targets.add(fileTarget(u"/site/caf\u00e9 \u4e2d.html").release(), compareTargetEntries);
  const fs::path out = dir / "utf8.lst";
  ASSERT_EQ(list.writeTargetListNodes(StrStoreW(wide(out))), 0);
  BatchWizardTargetList again;
  ASSERT_EQ(again.loadTargetListFile(StrStoreW(wide(out)), nullptr, nullptr), 0);
  ASSERT_EQ(again.targets.inarray, 1u);
  EXPECT_EQ(again.targets.items[0]->text.toU16String(), u"/site/caf\u00e9 \u4e2d.html");
  // An old list without a declaration, written in windows-1252.
  ASSERT_EQ(again.loadTargetListFile(StrStoreW(write("ansi.lst", "File: /site/caf\xe9.html\r\n")), nullptr, nullptr),
            0);
  ASSERT_EQ(again.targets.inarray, 1u);
  EXPECT_EQ(again.targets.items[0]->text.toU16String(), u"/site/caf\u00e9.html");
  list.clearTargets(nullptr);
}

TEST_F(TargetListFiles, LargeSortedListLoads) {
  std::string text = "<QELBATCHWIZARDTARGETLIST>\nVERSION=8\n";
  for (int i = 0; i < 100000; ++i) text += "<TARGET>\nFLAGS=1069547537\nTARGET=/s/" + std::to_string(100000 + i) + "\n</TARGET>\n";
  text += "</QELBATCHWIZARDTARGETLIST>\n";
  BatchWizardTargetList list;
  ASSERT_EQ(list.loadTargetListFile(StrStoreW(write("big.lst", text)), nullptr, nullptr), 0);
  EXPECT_EQ(list.targets.inarray, 100000u);
}

}  // namespace
}  // namespace orvane::test
