// The installation folder look-up, the file-manager actions added and removed over a recording
// desktop and with the real desktop tools, and the source-viewer commands that change nothing.
#include "app/fileassociations.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QWidget>

#include <cstdlib>
#include <map>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/installfolder.h"
#include "core/registrykeychain.h"
#include "tests/app/appfakes.h"
#include "tests/support/registrytestsupport.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

class FakeDesktop : public DesktopAssociations {
 public:
  std::map<std::u16string, std::u16string> known;  // extension -> type
  std::string package, entry;
  std::vector<std::string> failWhenEntryHas;  // entry writes holding one of these fail
  bool entryWritesFail = false;
  int packageWrites = 0, entryWrites = 0;

  FakeDesktop() { setDesktopAssociations(this); }
  ~FakeDesktop() override { setDesktopAssociations(nullptr); }
  std::u16string typeOfExtension(const std::u16string& extension) override {
    auto it = known.find(extension);
    return it == known.end() ? std::u16string() : it->second;
  }
  std::string readPackage() override { return package; }
  std::string readEntry() override { return entry; }
  bool writePackage(const std::string& text) override {
    ++packageWrites;
    package = text;
    return true;
  }
  bool writeEntry(const std::string& text) override {
    ++entryWrites;
    if (entryWritesFail) return false;
    for (const std::string& bad : failWhenEntryHas)
      if (text.find(bad) != std::string::npos) return false;
    entry = text;
    return true;
  }
  // The value of key in the group (first match), or "".
  std::string value(const std::string& group, const std::string& key) const {
    const size_t g = entry.find("[" + group + "]");
    if (g == std::string::npos) return {};
    const size_t k = entry.find("\n" + key + "=", g);
    if (k == std::string::npos) return {};
    const size_t start = k + key.size() + 2;
    return entry.substr(start, entry.find('\n', start) - start);
  }
};

const char16_t* const kAllExtensions[] = {u".htm", u".html", u".xht", u".xhtml", u".css", u".wml", u".txt",
                                          u".htaccess", u".asp", u".php4", u".php3", u".php", u".cfm", u".cfml",
                                          u".shtml", u".shtm", u".smi", u".smil", u".rt"};

class Associations : public ::testing::Test {
 protected:
  void SetUp() override {
    app = makeSettingsApplication();
    setInstallValues(u"/opt/o", u"orvane", u"orvane");
  }
  void TearDown() override { app.reset(); }
  void setInstallValues(const char16_t* folder, const char16_t* validator, const char16_t* editor) {
    RegistryKeyChain registry(false);
    ASSERT_TRUE(registry.openKey(kSettingsRootKey, true));
    for (auto [name, value] : {std::pair{u"InstallDirV180", folder}, std::pair{u"ZarerizuzEXE", validator},
                               std::pair{u"EditorEXE", editor}}) {
      if (value)
        registry.writeStringW(name, value, 0);
      else
        registry.deleteValue(name);
    }
  }
  void knowAll(FakeDesktop& desktop) {
    for (const char16_t* ext : kAllExtensions) desktop.known[ext] = u"text/x-known" + std::u16string(ext + 1);
  }
  std::vector<std::u16string> instructions() const {
    std::vector<std::u16string> out;
    for (const PresentedBox& b : presenter.boxes) out.push_back(b.instruction);
    return out;
  }

  ScopedXdgHome xdg;
  ScopedConfigDirs configDirs;
  // The question is answered Yes unless a test says otherwise.
  struct YesPresenter : RecordingPresenter {
    YesPresenter() { answer = mb::kIdYes; }
  } presenter;
  std::unique_ptr<EditorApplication> app;
};

TEST_F(Associations, GetPathFromRegistryJoinsTheFolderAndTheName) {
  struct Row {
    const char16_t* folder;
    const char16_t* path;
  };
  for (const Row& row : {Row{u"/opt/o", u"/opt/o/orvane"}, Row{u"/opt/o/", u"/opt/o/orvane"},
                         Row{u"/opt/o//", u"/opt/o//orvane"}}) {
    setInstallValues(row.folder, u"orvane", u"orvane-editor");
    StrStoreW value(0, size_t(0)), path(0, size_t(0));
    EXPECT_TRUE(GetPathFromRegistry(0, &value, &path, u"ZarerizuzEXE", 0));
    EXPECT_EQ(path.toU16String(), row.path);
    EXPECT_EQ(value.toU16String(), u"orvane");
  }
  StrStoreW value(u"kept"), path(0, size_t(0));
  EXPECT_TRUE(GetPathFromRegistry(0, &value, &path, u"other-name", 1));
  EXPECT_EQ(path.toU16String(), u"/opt/o//other-name");
  EXPECT_EQ(value.toU16String(), u"kept");
  EXPECT_TRUE(GetPathFromRegistry(0, &value, &path, u"other-name", 2));
  EXPECT_EQ(path.toU16String(), u"/opt/o//");
  EXPECT_TRUE(presenter.boxes.empty());
}

TEST_F(Associations, GetPathFromRegistryFallsBackOnTheMirrorAndReportsWhatIsMissing) {
  {
    RegistryKeyChain registry(false);
    registry.deleteKey(kSettingsRootKey);
  }
  writeFileBytes(configDirs.defaultsFile(),
                 "[Software\\Kestrune\\Tarnwick v4]\n\"InstallDirV180\" = string \"/usr/lib/orvane\"\n"
                 "\"ZarerizuzEXE\" = string \"orvane\"\n");
  StrStoreW value(0, size_t(0)), path(0, size_t(0));
  EXPECT_TRUE(GetPathFromRegistry(0, &value, &path, u"ZarerizuzEXE", 0));
  EXPECT_EQ(path.toU16String(), u"/usr/lib/orvane/orvane");

  QWidget owner;
  EXPECT_FALSE(GetPathFromRegistry(reinterpret_cast<intptr_t>(&owner), &value, &path, u"EditorEXE", 0));
  ASSERT_EQ(presenter.boxes.size(), 1u);
  EXPECT_EQ(presenter.boxes[0].caption, u"Orvane: GetPathFromRegistry() Failed");
  EXPECT_EQ(presenter.boxes[0].instruction, u"Failed!");
  EXPECT_EQ(presenter.boxes[0].type, 0x10010u);
  RegistryKeyChain registry(false);
  EXPECT_TRUE(registry.keyExists(kSettingsRootKey));  // made by the look-up
}

// No, and a box backed out of (Cancel, as a box that went away answers), write nothing.
TEST_F(Associations, AnsweringNoWritesNothing) {
  for (int answer : {mb::kIdNo, mb::kIdCancel}) {
    SCOPED_TRACE(answer);
    FakeDesktop desktop;
    presenter.boxes.clear();
    presenter.answer = answer;
    addEditFileAssociations(0, false, true);
    EXPECT_EQ(presenter.boxes.size(), 1u);
    EXPECT_EQ(presenter.boxes[0].footer,
              u"They are added for your user account only, in your own data folder; no administrator rights are "
              u"needed.");
    EXPECT_EQ(desktop.entryWrites + desktop.packageWrites, 0);
  }
}

TEST_F(Associations, KnownTypesAreUsedAndTheExecLinesRunTheValidatorProgram) {
  FakeDesktop desktop;
  knowAll(desktop);
  setInstallValues(u"/opt/o/", u"orvane-validate", u"orvane-edit");
  addEditFileAssociations(0, false, true);
  EXPECT_EQ(instructions(), (std::vector<std::u16string>{u"Add file associations?", u"Success!"}));
  EXPECT_EQ(presenter.boxes[1].content, u"The Orvane file associations were successfully added to your desktop's file types and menus.");
  EXPECT_EQ(presenter.boxes[1].footer, u"You may need to restart your file manager to see the new commands.");
  EXPECT_TRUE(desktop.package.empty());
  EXPECT_EQ(desktop.value("Desktop Entry", "Exec"), "\"/opt/o/orvane-validate\" -o %f");
  EXPECT_EQ(desktop.value("Desktop Entry", "NoDisplay"), "true");
  EXPECT_EQ(desktop.value("Desktop Entry", "Actions"), "ValidateQEL;EditQEL;");
  EXPECT_EQ(desktop.value("Desktop Action ValidateQEL", "Exec"), "\"/opt/o/orvane-validate\" -v %f");
  EXPECT_EQ(desktop.value("Desktop Action ValidateQEL", "Name"), "Validate with Orvane");
  EXPECT_EQ(desktop.value("Desktop Action EditQEL", "Exec"), "\"/opt/o/orvane-validate\" -o %f");
  const std::string types = desktop.value("Desktop Entry", "MimeType");
  EXPECT_NE(types.find("text/x-knownhtm;"), std::string::npos);
  EXPECT_NE(types.find("text/x-knownhtaccess;"), std::string::npos);
  EXPECT_EQ(types.find("smi"), std::string::npos);  // not in the table of additions
}

TEST_F(Associations, UnknownExtensionsGetOurTypeAndTheLastDescriptionStays) {
  FakeDesktop desktop;
  knowAll(desktop);
  for (const char16_t* ext : {u".htm", u".html", u".xht", u".xhtml"}) desktop.known.erase(ext);
  addEditFileAssociations(0, false, false);
  EXPECT_EQ(instructions(), std::vector<std::u16string>{u"Add file associations?"});  // no summary asked for
  const std::string& p = desktop.package;
  EXPECT_NE(p.find("<mime-type type=\"application/x-kestrune-htmlfile\">"), std::string::npos);
  EXPECT_NE(p.find("<comment>XHTML Document</comment>"), std::string::npos);
  EXPECT_EQ(p.find("HTML Document</comment>", p.find("XHTML") + 6), std::string::npos);
  for (const char* glob : {"*.htm\"", "*.html\"", "*.xht\"", "*.xhtml\""}) EXPECT_NE(p.find(glob), std::string::npos);
  EXPECT_NE(desktop.value("Desktop Entry", "MimeType").find("application/x-kestrune-htmlfile;"), std::string::npos);

  // A second run finds our type and keeps its description.
  desktop.package.replace(desktop.package.find("XHTML Document"), 14, "Edited comment");
  addEditFileAssociations(0, false, false);
  EXPECT_NE(desktop.package.find("Edited comment"), std::string::npos);
}

TEST_F(Associations, FailingGroupsAreReportedAtOnceAndCounted) {
  struct Row {
    std::vector<std::string> failing;
    std::u16string note;
  };
  const Row rows[] = {
      {{"text/x-knowncss"}, u"NOTE: 1 error occurred so not all associations may have been added successfully."},
      {{"text/x-knowncss", "text/x-knowncfml"},
       u"NOTE: 2 errors occurred so not all associations may have been added successfully."},
  };
  for (const Row& row : rows) {
    presenter.boxes.clear();
    FakeDesktop desktop;
    knowAll(desktop);
    desktop.failWhenEntryHas = row.failing;
    addEditFileAssociations(0, false, true);
    ASSERT_EQ(presenter.boxes.size(), row.failing.size() + 2);
    EXPECT_EQ(presenter.boxes[1].content, u"An error occurred attempting to add the associations for css files.");
    EXPECT_EQ(presenter.boxes[1].caption, u"Orvane: Error");
    EXPECT_EQ(presenter.boxes[1].type, 0x10010u);
    const std::u16string& summary = presenter.boxes.back().content;
    EXPECT_EQ(summary.substr(summary.size() - row.note.size()), row.note);
    EXPECT_NE(desktop.entry.find("text/x-knownhtm;"), std::string::npos);  // the other groups stay written
    EXPECT_EQ(desktop.entry.find(row.failing[0]), std::string::npos);
  }

  presenter.boxes.clear();
  FakeDesktop desktop;
  knowAll(desktop);
  desktop.entryWritesFail = true;
  addEditFileAssociations(0, false, true);
  ASSERT_EQ(presenter.boxes.size(), 13u);  // the question, 11 groups, the failure summary
  EXPECT_EQ(presenter.boxes[11].content, u"An error occurred attempting to add the associations for shtm files.");
  EXPECT_EQ(presenter.boxes[12].content,
            u"The Orvane file associations could not be added to your desktop's file types and menus.");
}

TEST_F(Associations, TheDeferredCommandMentionsLaterAndAnUnreadableLocationShowsItsOwnMessage) {
  FakeDesktop desktop;
  setInstallValues(nullptr, nullptr, nullptr);
  addEditFileAssociations(0, true, false);  // null owner, no summary: only the look-up's message
  ASSERT_EQ(presenter.boxes.size(), 2u);
  EXPECT_NE(presenter.boxes[0].content.find(u"starting the program with the option \"-6\""), std::u16string::npos);
  EXPECT_EQ(presenter.boxes[1].caption, u"Orvane: GetPathFromRegistry() Failed");
  EXPECT_EQ(desktop.entryWrites, 0);

  presenter.boxes.clear();
  QWidget owner;
  addEditFileAssociations(reinterpret_cast<intptr_t>(&owner), true, false);  // with an owner: the failure summary
  ASSERT_EQ(presenter.boxes.size(), 3u);
  EXPECT_EQ(presenter.boxes[2].instruction, u"Error adding file associations.");
}

TEST_F(Associations, ProgramPathsAreQuotedByTheDesktopEntryRules) {
  FakeDesktop desktop;
  desktop.known[u".htm"] = u"text/html";
  EXPECT_TRUE(registerShellVerb(u".htm", u"&Edit with Tarnwick Ruv", u"\"/opt/o/orvane\"", u" -o \"%1\"", u"htmlfile",
                                u"EditQEL", u"HTML Document"));
  EXPECT_EQ(desktop.value("Desktop Action EditQEL", "Exec"), "\"/opt/o/orvane\" -o %f");  // not quoted again

  EXPECT_TRUE(registerShellVerb(u".htm", u"&Validate with Tarnwick Ruv", u"/home/a b/\"q\"/$HOME/100%/orvane",
                                u" -v \"%1\"", u"htmlfile", u"ValidateQEL", u"HTML Document"));
  EXPECT_EQ(desktop.value("Desktop Action ValidateQEL", "Exec"),
            "\"/home/a b/\\\\\"q\\\\\"/\\\\$HOME/100%%/orvane\" -v %f");
  EXPECT_FALSE(registerShellVerb(u".htm", u"&Edit", u"/opt/o\n/orvane", u" -o \"%1\"", u"htmlfile", u"EditQEL",
                                 u"HTML Document"));

  const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
  if (validator.isEmpty()) GTEST_SKIP() << "desktop-file-validate is not installed";
  TempDir dir;
  writeFileBytes(dir / "orvane-verbs.desktop", desktop.entry);
  QProcess check;
  check.start(validator, {QString::fromStdString((dir / "orvane-verbs.desktop").string())});
  ASSERT_TRUE(check.waitForFinished(60000));
  EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
}

TEST_F(Associations, RemovalResults) {
  {
    // Every verb already absent, every counted extension typed: success (".scp" and ".lst" never count).
    FakeDesktop desktop;
    knowAll(desktop);
    desktop.known[u".wml"] = u"text/vnd.wap.wml";
    EXPECT_TRUE(removeFileAssociations(0, true));
    ASSERT_EQ(presenter.boxes.size(), 1u);
    EXPECT_EQ(presenter.boxes[0].instruction, u"Success!");
    EXPECT_EQ(presenter.boxes[0].type, 0x10040u);
  }
  presenter.boxes.clear();
  {
    // Added first, then removed: the entry goes, our package too.
    FakeDesktop desktop;
    knowAll(desktop);
    desktop.known.erase(u".htaccess");
    addEditFileAssociations(0, false, false);
    ASSERT_FALSE(desktop.package.empty());
    // ".htaccess" is typed by our package now.
    EXPECT_TRUE(removeFileAssociations(0, false));
    EXPECT_TRUE(desktop.entry.empty());
    EXPECT_TRUE(desktop.package.empty());
    EXPECT_EQ(presenter.boxes.size(), 1u);  // only the question of the addition: the removal was silent
  }
  presenter.boxes.clear();
  {
    FakeDesktop desktop;
    knowAll(desktop);
    desktop.known.erase(u".smi");
    EXPECT_FALSE(removeFileAssociations(0, true));
    ASSERT_EQ(presenter.boxes.size(), 1u);
    EXPECT_EQ(presenter.boxes[0].instruction, u"Not all associations removed.");
    EXPECT_EQ(presenter.boxes[0].caption, u"Orvane: Status");
  }
  presenter.boxes.clear();
  {
    // A failed look-up: its message even when silent, every row still runs, the result is false.
    FakeDesktop desktop;
    knowAll(desktop);
    addEditFileAssociations(0, false, false);
    presenter.boxes.clear();
    setInstallValues(nullptr, u"orvane", u"orvane");
    EXPECT_FALSE(removeFileAssociations(0, false));
    ASSERT_EQ(presenter.boxes.size(), 1u);
    EXPECT_EQ(presenter.boxes[0].caption, u"Orvane: GetPathFromRegistry() Failed");
    EXPECT_TRUE(desktop.entry.empty());
  }
}

TEST_F(Associations, TheSourceViewerCommandsChangeNothing) {
  RegistryKeyChain registry(false);
  registry.registry->setRootKey(HKEY_LOCAL_MACHINE);
  EXPECT_FALSE(hasWow6432Node(&registry));
  QWidget owner;
  setIESourceViewer(&owner);
  setIESourceViewer(nullptr);
  EXPECT_TRUE(restoreIESourceViewer(reinterpret_cast<intptr_t>(&owner), 0));
  EXPECT_TRUE(restoreIESourceViewer(0, 1));
  EXPECT_FALSE(isIESourceViewerAvailable());
  EXPECT_TRUE(presenter.boxes.empty());
  EXPECT_FALSE(registry.keyExists(u"SOFTWARE\\Microsoft\\Internet Explorer"));
  EXPECT_FALSE(std::filesystem::exists(xdg.root() / "XDG_DATA_HOME" / "applications"));
}

// The real tools in a temporary data folder.
TEST_F(Associations, TheRealDesktopTakesTheEntryAndThePackage) {
  for (const char* tool : {"xdg-mime", "update-desktop-database", "update-mime-database", "gio"})
    if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) GTEST_SKIP() << tool << " missing";
  const char* oldDesktop = std::getenv("XDG_CURRENT_DESKTOP");
  const std::string savedDesktop = oldDesktop ? oldDesktop : "";
  ::setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);  // xdg-mime then asks gio, which reads the user's database

  XdgDesktopAssociations real;
  std::u16string unknown;
  for (const char16_t* ext : kAllExtensions)
    if (real.typeOfExtension(ext).empty()) {
      unknown = ext;
      break;
    }
  const std::filesystem::path data = xdg.root() / "XDG_DATA_HOME";
  std::filesystem::create_directories(data / "applications");
  writeFileBytes(data / "applications" / "other.desktop",
                 "[Desktop Entry]\nType=Application\nName=Other\nExec=other %f\nMimeType=text/html;\n");
  writeFileBytes(data / "applications" / "mimeapps.list", "[Default Applications]\ntext/html=other.desktop\n");

  addEditFileAssociations(0, false, true);
  ASSERT_EQ(presenter.boxes.back().instruction, u"Success!");
  EXPECT_NE(readFileBytes(data / "applications" / "mimeinfo.cache").find("orvane-verbs.desktop"), std::string::npos);
  const auto query = [&](const std::filesystem::path& file) {
    QProcess p;
    p.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("filetype"),
                                         QString::fromStdString(file.string())});
    p.waitForFinished(60000);
    return p.readAllStandardOutput().trimmed().toStdString();
  };
  const std::filesystem::path sample = data / ("sample" + QString::fromStdU16String(unknown).toStdString());
  if (!unknown.empty()) {
    writeFileBytes(sample, "sample\n");
    EXPECT_EQ(query(sample).rfind("application/x-kestrune-", 0), 0u) << query(sample);
    EXPECT_TRUE(std::filesystem::exists(data / "mime" / "packages" / "kestrune-orvane.xml"));
  }

  EXPECT_TRUE(removeFileAssociations(0, false));
  EXPECT_FALSE(std::filesystem::exists(data / "applications" / "orvane-verbs.desktop"));
  EXPECT_FALSE(std::filesystem::exists(data / "mime" / "packages" / "kestrune-orvane.xml"));
  if (!unknown.empty()) {
    EXPECT_EQ(query(sample).find("x-kestrune"), std::string::npos);
  }
  EXPECT_TRUE(std::filesystem::exists(data / "applications" / "other.desktop"));
  EXPECT_EQ(readFileBytes(data / "applications" / "mimeapps.list"),
            "[Default Applications]\ntext/html=other.desktop\n");
  if (oldDesktop)
    ::setenv("XDG_CURRENT_DESKTOP", savedDesktop.c_str(), 1);
  else
    ::unsetenv("XDG_CURRENT_DESKTOP");
}

}  // namespace
}  // namespace orvane::test
