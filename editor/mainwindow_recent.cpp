// The recent files and recent folders: remembering a file opened or saved (most recent first, at
// most 15, paths compared case-sensitively as the file system does), the menus built from the
// lists (the File menu's "Open Recent File", the Open button's drop-down, and the two folder
// submenus, which list the folders alphabetically without regard to case), their items, and
// clearing either list after a confirmation.
#include <QAction>
#include <QMenu>
#include <QTabBar>

#include <algorithm>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "core/stringarraystorew.h"
#include "document/document.h"
#include "editor/mainwindow.h"

namespace {

constexpr int kRecentSlots = 15;
constexpr int kClearImage = 78;

// A path as a menu caption: "&" shows as itself.
QString menuCaption(std::u16string_view text) {
  QString caption = QString::fromUtf16(text.data(), qsizetype(text.size()));
  caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
  return caption;
}

QAction* makeItem(QMenu* menu, const QString& caption, const QString& hint) {
  auto* item = new QAction(caption, menu);
  item->setStatusTip(hint);
  item->setToolTip(hint);
  menu->addAction(item);
  return item;
}

bool confirmClear(QWidget* owner, const char16_t* content) {
  return showMessageBox(owner, content, u"Orvane: Clear List?", mb::kQuestionBox, u"Are you sure?",
                        nullptr) == mb::kIdYes;
}

}  // namespace

std::u16string MainWindow::recentFolderOf(std::u16string_view path) {
  const size_t first = path.find_first_not_of(u" \t");
  const size_t last = path.find_last_not_of(u" \t");
  std::u16string text = first == std::u16string_view::npos ? std::u16string()
                                                              : std::u16string(path.substr(first, last - first + 1));
  if (text.size() > 1 && text.back() == u'/') text.pop_back();
  const size_t slash = text.rfind(u'/');
  if (slash == std::u16string::npos) return text;
  if (slash == 0) return u"/";
  return text.substr(0, slash);
}

void MainWindow::rememberRecentFile(const char16_t* path, int codePage) {
  EditorSettings* settings = appSettings();
  if (!settings || !path || !*path) return;
  // Flags 7: at the front, an equal path (compared case-sensitively) leaves, cut to 15 entries.
  int index = -1;
  if (settings->Reopen.addStringEx2(path, StringArrayStoreW::kPtrText, &index, StringArrayStoreW::kAddMostRecent)) {
    if (codePage > 0 && index >= 0) settings->Reopen.setItemInt(unsigned(index), 0, codePage);
    buildRecentFilesMenu(settings->Reopen);
  }
  const std::u16string folder = recentFolderOf(path);
  if (!folder.empty())
    settings->ReopenFolders.addStringEx2(folder.c_str(), StringArrayStoreW::kPtrText, nullptr,
                                         StringArrayStoreW::kAddMostRecent);
}

void MainWindow::buildRecentFilesMenu() {
  if (EditorSettings* settings = appSettings()) buildRecentFilesMenu(settings->Reopen);
}

bool MainWindow::buildRecentFilesMenu(StringArrayStoreW& list) {
  if (!FileRecentFiles || !FileOpenBtnMenu) return false;
  // The items may be the sender of the click that changed the list: they go later.
  const auto drop = [](QMenu* menu, QAction* item) {
    menu->removeAction(item);
    item->deleteLater();
  };
  for (QAction* item : FileRecentFiles->actions()) drop(FileRecentFiles, item);
  const QList<QAction*> dropDown = FileOpenBtnMenu->actions();
  for (qsizetype i = 2; i < dropDown.size(); ++i) drop(FileOpenBtnMenu, dropDown[i]);
  int shown = 0;
  for (int i = 0; i < kRecentSlots; ++i) {
    if (uint32_t(i) >= list.inarray || !list.items[i]) continue;
    const std::u16string path = list.items[i]->text.toU16String();
    const QString hint = QStringLiteral("Open \"%1\".").arg(QString::fromStdU16String(path));
    for (QMenu* menu : {FileRecentFiles, FileOpenBtnMenu}) {
      QAction* item = makeItem(menu, menuCaption(path), hint);
      item->setData(i);
      connect(item, &QAction::triggered, this, [this, item] { recentFileItemClick(item); });
    }
    ++shown;
  }
  if (shown > 0) {
    const QIcon icon = V11EditorIcons ? V11EditorIcons->images.value(kClearImage) : QIcon();
    for (QMenu* menu : {FileRecentFiles, FileOpenBtnMenu}) {
      menu->addSeparator();
      QAction* clear = makeItem(menu, tr("Clear Recent Files List"),
                                menu == FileOpenBtnMenu ? tr("Clear all entries in the recent files list.") : QString());
      clear->setIcon(icon);
      connect(clear, &QAction::triggered, this, [this] { clearRecentFilesClick(); });
    }
  }
  return true;
}

void MainWindow::recentFileItemClick(QAction* item) {
  EditorSettings* settings = appSettings();
  if (!settings || !item) return;
  const int index = item->data().toInt();
  if (index < 0 || uint32_t(index) >= settings->Reopen.inarray || !settings->Reopen.items[index]) return;
  const std::u16string path = settings->Reopen.items[index]->text.toU16String();
  const int codePage = settings->Reopen.getItemInt(unsigned(index), 0);
  if (currentKeyboardModifiers() & Qt::ShiftModifier) {
    openFiles(item, nullptr, path.c_str(), codePage, 7);
    return;
  }
  NewFileTabRequest request;
  request.codePage = codePage >= 0 ? codePage : -1;
  request.flags = 0x8000;
  request.hasFileName = true;
  request.fileName = path;
  AddNewFileTab(&request);
}

void MainWindow::clearRecentFilesClick() {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  if (!confirmClear(this, u"Are you sure you want to clear the recent files list?")) {
    setStatusBarText(u"Clear canceled.", 4);
    return;
  }
  settings->Reopen.clear();
  buildRecentFilesMenu(settings->Reopen);
  setStatusBarText(u"Recent files list cleared.", 4);
}

namespace {

// The folder submenus: the folders sorted without regard to case, each item holding its own copy
// of the folder, then the clear item.
int buildFolderMenu(MainWindow* form, QMenu* menu, const QString& hintStart, void (MainWindow::*click)(QAction*)) {
  EditorSettings* settings = appSettings();
  if (!settings || !menu) return 0;
  std::vector<std::u16string> folders;
  for (uint32_t i = 0; i < settings->ReopenFolders.inarray; ++i)
    if (settings->ReopenFolders.items[i]) folders.push_back(settings->ReopenFolders.items[i]->text.toU16String());
  std::stable_sort(folders.begin(), folders.end(), [](const std::u16string& a, const std::u16string& b) {
    return QString::compare(QString::fromStdU16String(a), QString::fromStdU16String(b), Qt::CaseInsensitive) < 0;
  });
  MainWindow::clearSubmenuItems(menu);
  int shown = 0;
  for (const std::u16string& folder : folders) {
    if (shown == kRecentSlots) break;
    QAction* item = makeItem(menu, menuCaption(folder), hintStart + QString::fromStdU16String(folder) + QStringLiteral("\"."));
    item->setData(QVariant::fromValue(static_cast<void*>(new StrStoreW(folder.c_str()))));
    QObject::connect(item, &QAction::triggered, form, [form, item, click] { (form->*click)(item); });
    ++shown;
  }
  if (shown > 0) {
    menu->addSeparator();
    QAction* clear = makeItem(menu, QObject::tr("Clear Recent Folders List"),
                              QObject::tr("Clear all entries in the recent folders list."));
    if (form->V11EditorIcons) clear->setIcon(form->V11EditorIcons->images.value(kClearImage));
    QObject::connect(clear, &QAction::triggered, form, [form] { form->clearRecentFoldersClick(); });
  }
  return shown;
}

const StrStoreW* folderOfItem(QAction* item) {
  return item ? static_cast<const StrStoreW*>(item->data().value<void*>()) : nullptr;
}

}  // namespace

int MainWindow::buildOpenFromFolderMenu() {
  return buildFolderMenu(this, FileOpenFromRecentFolder, QStringLiteral("Open from folder \""),
                         &MainWindow::openFromFolderItemClick);
}

int MainWindow::buildSaveToFolderMenu() {
  return buildFolderMenu(this, FileSaveAsToRecentFolder, QStringLiteral("Save to folder \""),
                         &MainWindow::saveToFolderItemClick);
}

void MainWindow::openFromFolderItemClick(QAction* item) {
  if (const StrStoreW* folder = folderOfItem(item)) {
    const std::u16string text = folder->toU16String();
    openFiles(item, text.c_str(), nullptr, -1, 0);
  }
}

void MainWindow::saveToFolderItemClick(QAction* item) {
  const StrStoreW* folder = folderOfItem(item);
  if (!folder) return;
  const std::u16string text = folder->toU16String();
  auto* tabs = qobject_cast<QTabBar*>(getCurrentTabControl());
  Document* document = tabs && tabs->currentIndex() >= 0 ? tabDocument(tabs, -1) : nullptr;
  saveFileTab(tabs, document, text.c_str(), 1);
}

void MainWindow::clearRecentFoldersClick() {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  if (!confirmClear(this, u"Are you sure you want to clear the recent folder list?")) {
    setStatusBarText(u"Clear canceled.", 4);
    return;
  }
  settings->ReopenFolders.clear();
  setStatusBarText(u"Recent folder list cleared.", 4);
}
