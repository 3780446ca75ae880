// Fixtures of the update tests: a settings application with the update-check state in temporary
// XDG folders, Ed25519 keys made with OpenSSL, a presenter that answers boxes from a script and
// notes their buttons, and a recording shell opener.
#pragma once

#include <openssl/evp.h>

#include <QByteArray>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/editorsettings.h"
#include "app/messagebox.h"
#include "app/updatestate.h"
#include "core/registrykeychain.h"
#include "core/shellopen.h"
#include "tests/app/recordingopener.h"
#include "tests/app/appfakes.h"
#include "tests/app/updatekit.h"
#include "tests/support/registrytestsupport.h"
#include "tests/support/testsupport.h"

namespace orvane::test {

struct ScriptedBox {
  std::u16string content, caption, instruction, footer, expanded;
  unsigned type = 0;
  QWidget* owner = nullptr;
  QWidget* parentWindow = nullptr;
  int32_t footerIcon = 0;
  uint32_t requestFlags = 0;
  std::vector<std::u16string> buttons;  // the custom buttons' captions
  std::vector<int> buttonIds;           // every button's answer, custom ones first
};

// Answers from answers in turn (then OK); notes what each box showed, as built for the screen.
class ScriptedPresenter : public MessageBoxPresenter {
 public:
  std::vector<ScriptedBox> boxes;
  std::deque<int> answers;

  ScriptedPresenter() { setMessageBoxPresenter(this); }
  ~ScriptedPresenter() override { setMessageBoxPresenter(nullptr); }
  int present(QWidget* owner, const char16_t* content, const char16_t* caption, unsigned type,
              const char16_t* instruction, MessageBoxRequest* request) override {
    ScriptedBox box;
    box.owner = owner;
    box.parentWindow = request && request->useOwnerWindow ? request->ownerWindow : nullptr;
    box.requestFlags = request ? request->flags : 0;
    MessageBoxModel m = buildMessageBoxModel(content, caption, type, instruction, request);
    box.content = m.content;
    box.caption = m.title;
    box.instruction = m.instruction;
    box.footer = m.footer;
    box.footerIcon = m.footerIcon;
    box.expanded = m.expandedText;
    box.type = type;
    for (const auto& b : m.buttons) {
      if (b.custom) box.buttons.push_back(b.caption);
      box.buttonIds.push_back(b.id);
    }
    boxes.push_back(box);
    if (answers.empty()) return mb::kIdOk;
    const int a = answers.front();
    answers.pop_front();
    return a;
  }
};

// Temporary XDG folders and system defaults, and the application object with the settings records
// and the update-check state.
class UpdateEnvironment {
 public:
  ScopedXdgHome home;
  ScopedConfigDirs systemDefaults;
  std::unique_ptr<EditorApplication> application;

  UpdateEnvironment() {
    qtApp();
    AppFactories f;
    addSettingsFactories(f);
    addUpdateCheckFactory(f);
    application = std::make_unique<EditorApplication>(&editorApplication, f);
  }
  UpdateCheckState* state() const { return updateCheckState(); }
  EditorSettings* settings() const { return appSettings(); }

  static void setRootValue(const char16_t* name, const std::string& value) { setSettingsRootValue(name, value); }
  static void setRootInteger(const char16_t* name, int value) { setSettingsRootInteger(name, value); }
  static bool rootValueExists(const char16_t* name) { return settingsRootValueExists(name); }

  // The update folder (made) as a path.
  std::filesystem::path updateFolder() const {
    StrStoreW folder(0, size_t(0));
    if (!getUpdateFolder(folder)) return {};
    const std::u16string text = folder.toU16String();
    return std::filesystem::path(std::string(text.begin(), text.end()));
  }
  // A package with its signature by key in the update folder, recorded as downloaded in the
  // settings and in the state's record.
  std::filesystem::path recordDownload(const TestKey& key, const std::string& name = "orvane_18.5_amd64.deb",
                                       const std::string& bytes = "!<arch>\ndebian-binary\n2.0\n") {
    const std::filesystem::path file = updateFolder() / name;
    writeFileBytes(file, bytes);
    writeFileBytes(file.string() + ".sig", key.sign(bytes));
    setRootValue(u"AutoUpdateFilename", file.string());
    setRootInteger(u"AutoUpdateVersion", 180500);
    const std::string bytesPath = file.string();
    const std::u16string path(bytesPath.begin(), bytesPath.end());
    state()->setDownloadedUpdate(StrStoreW(path), 180500);
    return file;
  }
};

}  // namespace orvane::test
