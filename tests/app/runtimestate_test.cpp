#include "app/runtimestate.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "app/debuglog.h"
#include "app/editorapplication.h"
#include "tests/app/appfakes.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

std::string utf8(const StrStoreW& s) { return std::string(s.view().begin(), s.view().end()); }

class EngineStateTest : public ::testing::Test {
 protected:
  void SetUp() override { qtApp(); }
  fs::path userTempFolder() const { return xdg.root() / "XDG_RUNTIME_DIR" / "orvane"; }
  ScopedXdgHome xdg;
  RecordingPresenter presenter;
  std::vector<std::string> log;
};

TEST_F(EngineStateTest, ANewEngineStateHasItsStartValuesAndTheFiveInserters) {
  RuntimeState state(recordingFactories(&log).inserter);
  EXPECT_EQ(state.stateFlags.load(), 0x10u);
  EXPECT_EQ(state.editorJobHandle.load(), -1);
  EXPECT_EQ(state.engineModule, nullptr);
  EXPECT_EQ(state.fullScreenState, -1);
  EXPECT_EQ(state.startupFinished.load(), 0);
  EXPECT_EQ(state.shuttingDown.load(), 0);
  EXPECT_EQ(state.engineLibraryName.toU16String(), u"libqelvalidatorV180.so");
  EXPECT_EQ(state.engineLibraryFallbackName.toU16String(), u"libqelvalidator.so");
  EXPECT_EQ(state.optionsFileName.toU16String(), u"qeloptions.ini");
  EXPECT_EQ(state.batchWizardDocuments->ownsItems, false);
  EXPECT_EQ(state.openDocuments->ownsItems, true);
  EXPECT_TRUE(presenter.boxes.empty());

  // Slots 0-4 in table order; the table is indexed and spans 16 slots.
  const int32_t ids[5] = {1, 2, 0x2000, 0x4000, 0x1000};
  ASSERT_TRUE(state.inserters->indexedMode);
  EXPECT_EQ(state.inserters->allocated, 16u);
  int found = 0;
  for (uint32_t i = 0; i < state.inserters->allocated; ++i) {
    auto* inserter = static_cast<RecordingInserter*>(state.inserters->at(i));
    if (!inserter) continue;
    ASSERT_LT(i, 5u);
    EXPECT_EQ(inserter->entry.id, ids[i]);
    ++found;
  }
  EXPECT_EQ(found, 5);
  auto* php = static_cast<RecordingInserter*>(state.inserters->at(4));
  EXPECT_EQ(std::u16string(php->entry.caption), u"PHP Inserter");
  EXPECT_EQ(std::u16string(php->entry.menuName), u"PHPInserterMenuSPX");
  EXPECT_EQ(php->entry.top, 300);
  EXPECT_EQ(php->entry.left, 50);
  EXPECT_EQ(php->entry.width, 300);
}

TEST_F(EngineStateTest, WithoutAnInserterFactoryTheSlotsStayEmpty) {
  RuntimeState state;
  for (uint32_t i = 0; i < state.inserters->allocated; ++i) EXPECT_EQ(state.inserters->at(i), nullptr);
}

TEST_F(EngineStateTest, EachEngineStateHasItsOwnInstanceFolderRemovedByItsDestructor) {
  fs::path first, second;
  {
    RuntimeState a;
    RuntimeState b;
    first = utf8(a.tempFolder);
    second = utf8(b.tempFolder);
    EXPECT_NE(first, second);
    EXPECT_EQ(first.parent_path(), userTempFolder());
    EXPECT_TRUE(fs::is_directory(first));
    EXPECT_TRUE(fs::is_directory(second));
    EXPECT_EQ(fs::status(userTempFolder()).permissions() & fs::perms::all, fs::perms::owner_all);
    // Files and a link to a folder outside are removed with the folder; the outside stays.
    writeFileBytes(first / "QELAddNewHTTP.txt", "x");
    fs::create_directory(xdg.root() / "outside");
    writeFileBytes(xdg.root() / "outside" / "keep.txt", "k");
    fs::create_directory_symlink(xdg.root() / "outside", first / "link");
    EXPECT_EQ(a.instanceFolder().toU16String(), a.tempFolder.toU16String());
  }
  EXPECT_FALSE(fs::exists(first));
  EXPECT_FALSE(fs::exists(second));
  EXPECT_TRUE(fs::exists(xdg.root() / "outside" / "keep.txt"));
  EXPECT_TRUE(presenter.boxes.empty());
}

TEST_F(EngineStateTest, AnUnusableUserTemporaryFolderGivesOneBoxAndAFullObject) {
  enum Kind { kFile, kSymlink, kOpenToOthers };
  for (Kind kind : {kFile, kSymlink, kOpenToOthers}) {
    SCOPED_TRACE(kind);
    fs::remove_all(userTempFolder());
    if (kind == kFile) writeFileBytes(userTempFolder(), "not a folder");
    if (kind == kSymlink) {
      fs::create_directory(xdg.root() / "elsewhere");
      ::chmod((xdg.root() / "elsewhere").c_str(), 0700);
      fs::create_directory_symlink(xdg.root() / "elsewhere", userTempFolder());
    }
    if (kind == kOpenToOthers) {
      fs::create_directory(userTempFolder());
      ::chmod(userTempFolder().c_str(), 0755);
    }
    presenter.boxes.clear();
    RuntimeState state(recordingFactories(&log).inserter);
    ASSERT_EQ(presenter.boxes.size(), 1u);
    const PresentedBox& box = presenter.boxes[0];
    EXPECT_EQ(box.caption, u"Orvane: Temporary Folder Does Not Exist");
    EXPECT_EQ(box.instruction, u"The temporary folder \"" + state.tempFolder.toU16String() + u"\" does not exist.");
    EXPECT_EQ(box.content, u"This may cause miscellaneous problems and should be fixed.");
    EXPECT_EQ(box.type, 0x10010u);
    EXPECT_EQ(fs::path(utf8(state.tempFolder)), userTempFolder());
    EXPECT_TRUE(state.instanceFolder().isEmpty());
    int inserters = 0;
    for (uint32_t i = 0; i < state.inserters->allocated; ++i) inserters += state.inserters->at(i) != nullptr;
    EXPECT_EQ(inserters, 5);
    StrStoreW folder(u"x");
    EXPECT_FALSE(getTempFolder(nullptr, &folder));
    EXPECT_TRUE(folder.isEmpty());
  }
  // Nothing was made inside the folder the link pointed at.
  EXPECT_TRUE(fs::is_empty(xdg.root() / "elsewhere"));
}

TEST_F(EngineStateTest, GetTempFolderAnswersThisInstancesFolder) {
  EditorApplication app(&editorApplication);
  StrStoreW folder(0, size_t(0));
  ASSERT_TRUE(getTempFolder(&app, &folder));
  EXPECT_EQ(folder.toU16String(), app.engineState->tempFolder.toU16String());
  EXPECT_NE(folder.c_str()[folder.length - 1], u'/');
}

TEST_F(EngineStateTest, ADocumentInBothListsIsDestroyedOnce) {
  {
    RuntimeState state;
    auto* doc = new RecordingOwned(&log, "doc");
    state.openDocuments->add(doc);
    state.batchWizardDocuments->add(doc);
    state.batchTargetList = new RecordingOwned(&log, "targets");
    state.editorMarkers = new RecordingOwned(&log, "markers");
    state.httpRequests->add(new RecordingOwned(&log, "request"));
    state.endTagElements->add(new SmallStrW);
    state.endTagElements->at(0)->assign(u"blockquote-and-longer-than-fifteen");
  }
  const std::vector<std::string> expected = {"+doc", "+targets", "+markers", "+request",
                                             "-request", "-doc", "-targets", "-markers"};
  EXPECT_EQ(log, expected);
}

TEST_F(EngineStateTest, FreeDocumentsEmptiesTheListAndKeepsIt) {
  RuntimeState state;
  state.openDocuments->add(new RecordingOwned(&log, "a"));
  state.openDocuments->add(new RecordingOwned(&log, "b"));
  AppOwnedList* list = state.openDocuments;
  RuntimeState::freeDocuments(&state);
  EXPECT_EQ(state.openDocuments, list);
  EXPECT_EQ(list->items, nullptr);
  EXPECT_EQ(list->allocated, 0u);
  EXPECT_EQ(list->inarray, 0u);
  EXPECT_EQ(log, (std::vector<std::string>{"+a", "+b", "-a", "-b"}));
  delete state.openDocuments;
  state.openDocuments = nullptr;
  RuntimeState::freeDocuments(&state);  // no list: nothing happens
}

TEST(ValidateFirstHint, KindsOneToThreeHaveTextsOthersAreEmpty) {
  EXPECT_EQ(std::u16string(getValidateFirstHint(1)),
            u"You must first validate the document (F6 or click here) to see the messages.");
  EXPECT_EQ(std::u16string(getValidateFirstHint(2)),
            u"You must first validate the document (F6 or click here) to extract the links.");
  EXPECT_EQ(std::u16string(getValidateFirstHint(3)),
            u"You must first validate the document (F6 or click here) to see the structure.");
  EXPECT_EQ(std::u16string(getValidateFirstHint(0)), u"");
  EXPECT_EQ(std::u16string(getValidateFirstHint(4)), u"");
}

}  // namespace
}  // namespace orvane::test
