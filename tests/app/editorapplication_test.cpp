#include "app/editorapplication.h"

#include <gtest/gtest.h>

#include <QTabBar>
#include <QVariant>
#include <stdexcept>

#include "app/runtimestate.h"
#include "core/hash.h"
#include "core/registrykeychain.h"
#include "tests/app/appfakes.h"
#include "tests/support/registrytestsupport.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

class EditorApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override { qtApp(); }
  ScopedXdgHome xdg;
  ScopedConfigDirs configDirs;
  RecordingPresenter presenter;
  std::vector<std::string> log;
};

void setAppDataFolderValue(const char16_t* value) {
  RegistryKeyChain chain(false);
  ASSERT_TRUE(chain.openKey(u"Software\\Kestrune\\Tarnwick v4", true));
  if (value)
    ASSERT_TRUE(chain.writeStringW(u"AppDataFolder", value, 0));
  else
    chain.deleteValue(u"AppDataFolder");
  chain.closeKey();
}

TEST_F(EditorApplicationTest, AppDataFolderValueSwitchesThePerUserFolderOffOnlyForNone) {
  const std::u16string dataHome = StrStoreW(std::getenv("XDG_DATA_HOME")).toU16String();
  struct Case {
    const char16_t* value;
    bool inUse;
  } cases[] = {{u"none", false}, {u"NONE", false}, {u"None", false},
               {u"none ", true}, {u"/srv/data", true}, {nullptr, true}};
  for (const Case& c : cases) {
    setAppDataFolderValue(c.value);
    EditorApplication app(&editorApplication);
    SCOPED_TRACE(c.value ? std::string(c.value, c.value + std::char_traits<char16_t>::length(c.value)) : "missing");
    EXPECT_EQ(app.userFolderInUse, c.inUse ? 1 : 0);
    if (c.inUse) {
      EXPECT_EQ(app.appDataFolder.toU16String(), dataHome);
      EXPECT_EQ(app.userFolder.toU16String(), dataHome + u"/orvane");
    } else {
      EXPECT_TRUE(app.appDataFolder.isEmpty());
      EXPECT_TRUE(app.userFolder.isEmpty());
    }
    // Nothing is created: not the folder.
    EXPECT_FALSE(std::filesystem::exists(xdg.root() / "XDG_DATA_HOME" / "orvane"));
  }
  EXPECT_EQ(editorApplication, nullptr);
}

TEST_F(EditorApplicationTest, BuildsItsRecordsInOrderAndReleasesThemInTheDestructorsOrder) {
  {
    EditorApplication app(&editorApplication, recordingFactories(&log));
    EXPECT_EQ(editorApplication, &app);
    ASSERT_NE(app.registry, nullptr);
    ASSERT_NE(app.engineState, nullptr);
    ASSERT_NE(app.toolSettings, nullptr);
    EXPECT_EQ(app.toolSettings->DefaultDragAndDropTool, 1);
    EXPECT_EQ(app.toolSettings->Flags40, 0x3FFF0001u);
    EXPECT_EQ(app.flags, 0u);
    EXPECT_FALSE(app.programFolder.isEmpty());
    EXPECT_NE(app.programFolder.c_str()[app.programFolder.length - 1], u'/');
    // The tick source is the system's millisecond tick (two readings of it are not compared: the
    // boot-time clock of a virtual machine can read a millisecond back between processors).
    EXPECT_EQ(app.getTickCount64, &::getTickCount64);
    EXPECT_FALSE(app.osVersion.release.isEmpty());
    log.push_back("|");
  }
  const std::vector<std::string> expected = {
      "+inserter1", "+inserter2", "+inserter8192", "+inserter16384", "+inserter4096", "+editorOptions",
      "+updateCheck", "settings-args-ok", "+settings", "+batchJobOptions", "|", "-settings", "-editorOptions",
      "-updateCheck", "-batchJobOptions", "-inserter1", "-inserter2", "-inserter8192", "-inserter16384",
      "-inserter4096"};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(editorApplication, nullptr);
}

TEST_F(EditorApplicationTest, FreeMembersThenTheDestructorReleaseEachRecordOnce) {
  {
    EditorApplication app(&editorApplication, recordingFactories(&log));
    log.clear();
    app.freeMembers();
    EXPECT_EQ(app.batchJobOptions, nullptr);
    EXPECT_EQ(app.engineState, nullptr);
    EXPECT_EQ(app.settings, nullptr);
    EXPECT_EQ(app.editorOptions, nullptr);
    EXPECT_EQ(app.toolSettings, nullptr);
    EXPECT_NE(app.updateCheck, nullptr);
    EXPECT_NE(app.commandQueueLock, nullptr);
    EXPECT_NE(app.registry, nullptr);
  }
  const std::vector<std::string> expected = {"-batchJobOptions", "-inserter1",     "-inserter2", "-inserter8192",
                                             "-inserter16384",   "-inserter4096",  "-settings",  "-editorOptions",
                                             "-updateCheck"};
  EXPECT_EQ(log, expected);
}

TEST_F(EditorApplicationTest, AnExceptionWhileARecordIsBuiltReleasesWhatWasBuiltAndClearsTheGlobal) {
  AppFactories f = recordingFactories(&log);
  f.settings = [](RegistryKeyChain*, RuntimeState*) -> AppOwned* { throw std::runtime_error("no settings"); };
  EXPECT_THROW(EditorApplication app(&editorApplication, f), std::runtime_error);
  EXPECT_EQ(editorApplication, nullptr);
  // Everything built before the failure is gone again.
  int built = 0, released = 0;
  for (const auto& entry : log) (entry[0] == '+' ? built : released) += 1;
  EXPECT_EQ(built, 7);
  EXPECT_EQ(released, built);
}

TEST_F(EditorApplicationTest, BatchWizardBusyAndSafeToInstallFollowTheWindowState) {
  EditorApplication app(&editorApplication);
  FakeBatchWizard wizard;
  bool documentsSaved = true;
  setAllDocumentsSavedCheck([&](const AppOwnedList* list) {
    EXPECT_EQ(list, app.engineState->openDocuments);
    return documentsSaved;
  });
  struct Case {
    bool saved, exists, job, running, held, listPresent, listUnsaved;
    bool busy, safe;
  } cases[] = {
      {true, false, false, false, false, false, false, false, true},  // no window
      {true, false, true, true, true, true, true, false, true},       // no window: its fields do not count
      {true, true, false, false, false, false, false, false, true},   // idle window, no list
      {true, true, true, false, false, false, false, true, false},    // job present
      {true, true, false, true, false, false, false, true, false},    // running
      {true, true, false, false, true, false, false, true, false},    // one held command
      {true, true, false, false, false, true, false, false, true},    // saved list
      {true, true, false, false, false, true, true, false, false},    // modified list
      {false, false, false, false, false, false, false, false, false},  // an unsaved document
  };
  for (const Case& c : cases) {
    documentsSaved = c.saved;
    wizard.exists = c.exists;
    wizard.job = c.job;
    wizard.running = c.running;
    wizard.held.clear();
    if (c.held) wizard.held.addStringEx2(u"-SearchNext", StringArrayStoreW::kPtrText, nullptr, 0);
    wizard.listPresent = c.listPresent;
    wizard.listUnsaved = c.listUnsaved;
    EXPECT_EQ(isBatchWizardBusy(), c.busy) << &c - cases;
    EXPECT_EQ(isSafeToInstallUpdate(&app), c.safe) << &c - cases;
  }
  setAllDocumentsSavedCheck(nullptr);
}

TEST_F(EditorApplicationTest, TabSetRecordsLetGoOfTheirTabControlBeforeTheyAreDeleted) {
  QTabBar tabs;
  QWidget panel;
  {
    EditorApplication app(&editorApplication);
    auto* record = new ControlPairRecord;
    record->documents = app.engineState->openDocuments;
    initControlPairRecord(record, &tabs, &panel);
    EXPECT_EQ(record->documents, nullptr);
    EXPECT_EQ(record->editView, nullptr);
    EXPECT_EQ(record->tabControl, &tabs);
    EXPECT_EQ(record->panel, &panel);
    tabs.setProperty("tag", QVariant::fromValue(static_cast<void*>(record)));
    app.engineState->tabSets->add(record);
  }
  EXPECT_FALSE(tabs.property("tag").isValid());
}

}  // namespace
}  // namespace orvane::test
