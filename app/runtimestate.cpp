#include "app/runtimestate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/editorapplication.h"
#include "app/filetypes.h"
#include "app/messagebox.h"
#include "app/sslcontext.h"
#include "core/filestorew.h"
#include "platform/schemes/schemedocument.h"
#include "platform/utf8text.h"

const InserterEntry kInserterTable[5] = {
    {1, u"HTML Inserter", u"TagInserter", u"TagInserterMenuSPX", 100, 10, 300},
    {2, u"CSS Inserter", u"CSSInserter", u"CSSInserterMenuSPX", 150, 20, 300},
    {0x2000, u"User Inserter", u"UserInserter", u"UserInserterMenuSPX", 200, 30, 300},
    {0x4000, u"JavaScript Inserter", u"JavaScriptInserter", u"JavaScriptInserterMenuSPX", 250, 40, 300},
    {0x1000, u"PHP Inserter", u"PHPInserter", u"PHPInserterMenuSPX", 300, 50, 300},
};

void PointerArrayElementTraits<ControlPairRecord>::destroy(ControlPairRecord* item) {
  clearHeldComponentTag(item);
  delete item;
}

namespace {

std::u16string toUtf16(const std::string& bytes) { return orvane::platform::utf8ToUtf16(bytes); }

// The user's own folder for temporary files, made when missing; empty when it cannot be had as a
// real directory of the user's without group or other rights. *folder receives its path either way.
bool userTempBase(std::string* folder) {
  const uid_t uid = ::getuid();
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && run[0] == '/') {
    *folder = std::string(run) + "/orvane";
  } else {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = (tmp && tmp[0] == '/') ? tmp : "/tmp";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    *folder = base + "/orvane-" + std::to_string(uid);
  }
  if (::mkdir(folder->c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (::lstat(folder->c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == uid && (st.st_mode & 077) == 0;
}

}  // namespace

RuntimeState::RuntimeState(const std::function<AppOwned*(const InserterEntry&)>& inserterFactory) {
  openDocuments = new AppOwnedList(true);
  schemeDocument = std::make_unique<SchemeDocument>();
  tabSets = new ControlPairList(true);
  inserters = new AppOwnedList(true);
  fileTypes = new FileTypeList(true);
  batchWizardDocuments = new AppOwnedList(false);
  endTagElements = new PointerArrayManagerT<SmallStrW>(true);
  httpRequests = new AppOwnedList(true);
  try {
    setUpTempFolder();
    for (int slot = 0; slot < 5; ++slot) {
      AppOwned* inserter = inserterFactory ? inserterFactory(kInserterTable[slot]) : nullptr;
      if (!inserters->setAt(inserter, static_cast<uint32_t>(slot), true, 0)) delete inserter;
    }
  } catch (...) {
    release();
    throw;
  }
}

void RuntimeState::setUpTempFolder() {
  std::string base;
  const bool usable = userTempBase(&base);
  if (usable) {
    std::string templ = base + "/run-XXXXXX";
    if (::mkdtemp(templ.data())) {
      const std::u16string path = toUtf16(templ);
      instanceFolder_.setString(path.c_str());
      tempFolder.setString(path.c_str());
      // A save that writes a file in place keeps the old bytes here while it writes.
      setSaveBackupFolder(templ);
      return;
    }
  }
  const std::u16string path = toUtf16(base);
  tempFolder.setString(path.c_str());
  StrStoreW instruction(u"The temporary folder \"");
  instruction += tempFolder;
  instruction += u"\" does not exist.";
  showMessageBox(nullptr, u"This may cause miscellaneous problems and should be fixed.",
                 u"Orvane: Temporary Folder Does Not Exist", mb::kErrorBox, instruction.c_str(), nullptr);
}

RuntimeState::~RuntimeState() { release(); }

void RuntimeState::release() noexcept {
  auto dispose = [](auto*& list) {
    delete list;
    list = nullptr;
  };
  dispose(httpRequests);
  dispose(tabSets);
  dispose(openDocuments);
  dispose(fileTypes);
  dispose(batchWizardDocuments);
  dispose(inserters);
  dispose(batchTargetList);
  forgetSslContext();
  dispose(instanceChannelName);
  dispose(editorMarkers);
  if (endTagElements) {
    releaseEndTagElementSet(endTagElements);
    dispose(endTagElements);
  }
  unloadEngineLibrary();
  if (!instanceFolder_.isEmpty()) {
    // remove_all removes links themselves and never follows them.
    const auto bytes = orvane::platform::utf16ToUtf8(instanceFolder_.view());
    std::error_code ec;
    if (bytes) std::filesystem::remove_all(*bytes, ec);
    if (bytes && saveBackupFolder() == *bytes) setSaveBackupFolder(std::string());
    instanceFolder_.setString(nullptr);
  }
}

void RuntimeState::freeDocuments(RuntimeState* state) {
  if (!state || !state->openDocuments) return;
  AppOwnedList* list = state->openDocuments;
  list->clear();
  AppOwnedList empty(list->ownsItems);
  *list = std::move(empty);
}

void releaseEndTagElementSet(PointerArrayManagerT<SmallStrW>* set) {
  if (!set || !set->items) return;
  const bool owns = set->ownsItems;
  PointerArrayManagerT<SmallStrW> empty(owns);
  *set = std::move(empty);  // the old contents are released with their items when owned
}

const char16_t* getValidateFirstHint(int kind) {
  switch (kind) {
    case 1:
      return u"You must first validate the document (F6 or click here) to see the messages.";
    case 2:
      return u"You must first validate the document (F6 or click here) to extract the links.";
    case 3:
      return u"You must first validate the document (F6 or click here) to see the structure.";
    default:
      return u"";
  }
}
