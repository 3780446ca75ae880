// The Open command: the open dialog (or the file-encoding dialog) and the chosen files opened into
// tabs, each missing one offered for creation first.
#include <QApplication>
#include <QFileDialog>
#include <QTabWidget>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/cursorguard.h"
#include "app/editorapplication.h"
#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/filedialogs.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "core/strcut.h"
#include "editor/mainwindow.h"
#include "platform/utf8text.h"

namespace {

bool fileExists(const std::u16string& path) {
  const std::optional<std::string> bytes = orvane::platform::utf16ToUtf8(path);
  struct stat facts {};
  return bytes && ::stat(bytes->c_str(), &facts) == 0;
}

// Creates the file empty; never touches a file that appeared meanwhile. A failure is not reported:
// opening the name then tells what is wrong.
void createEmptyFile(const std::u16string& path) {
  const std::optional<std::string> bytes = orvane::platform::utf16ToUtf8(path);
  if (!bytes) return;
  const int fd = ::open(bytes->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) ::close(fd);
}

// A name for a box whose content is shown as written: backslash, n keeps its backslash.
std::u16string nameForBox(const std::u16string& name) {
  std::u16string out;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == u'\\' && i + 1 < name.size() && name[i + 1] == u'n') out += u'\\';
    out += name[i];
  }
  return out;
}

bool askCreateMissingFile(QWidget* owner, const std::u16string& name) {
  const std::u16string content = u"Cannot open the file \"" + nameForBox(name) +
                                 u"\".\\n\\nThe file may not exist. Do you want to create this file?";
  return showMessageBox(owner, content.c_str(), u"Orvane: Can't Open File", mb::kQuestionBox,
                        u"Can't open file. Create it?", nullptr) == mb::kIdYes;
}

}  // namespace

void MainWindow::FileOpenClick(QObject* sender) {
  RuntimeState* state = appEngineState();
  if (!state || !state->startupFinished.load()) return;
  openFiles(sender, nullptr, nullptr, -1, 0);
}

void MainWindow::openFiles(QObject* sender, const char16_t* initialFolder, const char16_t* fileName, int codePage,
                           unsigned flags) {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  const bool withEncoding = (flags & 0x1) || (sender && sender == FileOpenWithEncoding) ||
                            (QApplication::keyboardModifiers() & Qt::ShiftModifier);

  // The folder the dialog proposes.
  const std::u16string givenName = fileName ? std::u16string(fileName) : std::u16string();
  if (!givenName.empty()) {
    const size_t slash = givenName.rfind(u'/');
    if (slash != std::u16string::npos) settings->LastOpenFileFolder.setString(givenName.substr(0, slash + 1).c_str());
  } else if (initialFolder) {
    settings->LastOpenFileFolder.setString(initialFolder);
  }
  if (settings->LastOpenFileFolder.isEmpty()) {
    StrStoreW folder(0, size_t(0));
    if (selectedFolder(1, folder)) settings->LastOpenFileFolder.setString(folder.c_str());
  }

  FileDialogSetup setup;
  setup.title = u"Select File or Files to Open";
  setup.folder = settings->LastOpenFileFolder.toU16String();
  setup.fileName = givenName;
  setup.nameFilters = fileDialogNameFilters(settings->FileDialogFilter);
  setup.filterIndex = openFilterIndex;
  setup.multiple = true;
  if (!givenName.empty() && openDialog) setupFileDialog(openDialog, StrStoreW(givenName.c_str()), 0);

  FileDialogAnswer answer;
  answer.filterIndex = openFilterIndex;
  int chosenCodePage = codePage;
  if (withEncoding) {
    if (!encodingChooser)
      encodingChooser = createEncodingChooser(this, [this] { return fileChooser.get(); }, openDialog, SaveDialog);
    if (!encodingChooser) return;
    // Several files chosen there all open with the chosen encoding.
    if (!encodingChooser->executeForOpen(setup, codePage, answer, chosenCodePage)) return;
  } else {
    if (!fileChooser || !fileChooser->chooseOpen(openDialog, setup, answer)) return;
  }
  if (answer.files.empty()) return;

  CursorStateGuard cursor(this, CursorStateGuard::kScreenCursor);
  cursor.showWaitCursor();
  if (MainPageControl) {
    QWidget* page = MainPageControl->currentWidget();
    if (page != editorsPage && page != VertPreviewSheet && page != HorzPreviewSheet) {
      QWidget* target = lastEditorPage ? lastEditorPage : editorsPage;
      if (target && MainPageControl->indexOf(target) >= 0) MainPageControl->setCurrentWidget(target);
    }
  }
  repaint();

  openFilterIndex = answer.filterIndex;
  {
    const std::u16string& first = answer.files.front();
    const size_t slash = first.rfind(u'/');
    if (slash != std::u16string::npos) settings->LastOpenFileFolder.setString(first.substr(0, slash).c_str());
  }

  const EditorOptionsRecord* options = appEditorOptions();
  const char16_t* extension = options ? options->DefaultFileExtension.c_str() : u"html";
  for (size_t i = 0; i < answer.files.size(); ++i) {
    std::u16string name = answer.files[i];
    if (withEncoding) {
      StrStoreW unquoted(name.c_str());
      unquoted.unquote();
      name = unquoted.toU16String();
    }
    name = addDefaultExtension(name.c_str(), extension, 1).toU16String();
    bool created = false;
    if (!fileExists(name)) {
      if (!askCreateMissingFile(this, name)) continue;
      createEmptyFile(name);
      created = true;
    }
    NewFileTabRequest request;
    request.hasFileName = true;
    request.fileName = name;
    request.codePage = chosenCodePage;
    request.filterIndex = answer.filterIndex;
    if (i + 1 < answer.files.size()) request.flags |= 0x300;
    if (created) request.flags |= 0x40;
    if (flags & 0x4) request.flags |= 0x8000;
    AddNewFileTab(&request);
  }
  adviseManyOpenDocuments();
}
