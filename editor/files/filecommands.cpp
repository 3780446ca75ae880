// The file commands: New and the "New from Template" submenu, Open and Open with Encoding, Open
// From Web, the recent files and folders with their menus, and reloading after changes on disk.
//
// New: File > New and the File toolbar's New button open a blank document; the "New from
// Template" submenu (also the New button's drop-down) lists the ".txt" templates of the user's and
// the shared template folders, with the shared folder's "More" subfolder one level down, and opens
// a chosen template's text as a new untitled document. The submenu is built at its first opening
// and again after Refresh.
//
// Open: the open dialog (or the file-encoding dialog) and the chosen files opened into tabs, each
// missing one offered for creation first.
//
// Open From Web: the command that asks for an address and request options, starting a download
// into a file of this instance's temporary folder, and opening a finished download as a new,
// unnamed document that keeps its request options. Each download writes its own unique file, so
// two downloads never share one.
//
// The recent files and recent folders: remembering a file opened or saved (most recent first, at
// most 15, paths compared case-sensitively as the file system does), the menus built from the
// lists (the File menu's "Open Recent File", the Open button's drop-down, and the two folder
// submenus, which list the folders alphabetically without regard to case), their items, and
// clearing either list after a confirmation.
//
// Changes on disk and reloading: comparing the current or every open document with its file, the
// reload question and the warning for a vanished file, reloading one document or all of them, and
// the File menu's Reload and Reload All commands. The user's answers travel between the calls of
// one pass in the caller's out-flags word.
//
// Exit: File > Exit closes the window, and its making puts the File menu in its order.
#include "editor/files/filecommands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QStyle>
#include <QTemporaryFile>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QWidgetAction>
#include <algorithm>
#include <string>
#include <vector>

#include "app/cursorguard.h"
#include "app/editorapplication.h"
#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/enginebinding.h"
#include "app/filedialogs.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "core/strcut.h"
#include "core/stringarraystorew.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/templatefolders.h"
#include "document/webrequest.h"
#include "editor/filechooser.h"
#include "editor/idletasks.h"
#include "platform/utf8text.h"
#include "web/openfromwebdialog.h"

namespace {

// ---- New documents and the templates ----

// Kinds of template items (their tag): the folder the template comes from.
constexpr int kSharedFolder = 0;
constexpr int kUserFolder = 1;
constexpr int kMoreFolder = 2;

// Flag words of the new document: no file name kept, not validated on opening, unchanged; 0x20000
// opens it as a JavaScript document.
constexpr uint32_t kTemplateDocument = 0xc49;
constexpr uint32_t kJavaScriptTemplate = 0x20c49;
// Tip bits of "TipFlags".
constexpr uint32_t kHtml5RecommendationTip = 0x1000;
constexpr uint32_t kEngineHtml5Tip = 0x800000;
// The engine-wide text of the HTML5 tip.
constexpr int32_t kEngineHtml5TipText = 17013;

constexpr const char* kTagProperty = "tag";

QString ownText(const StrStoreW& text) {
  return QString::fromStdU16String(text.toU16String());
}

// A caption shows a name as it is: "&" is no mnemonic there.
QString captionOf(const QString& name) {
  QString caption = name;
  return caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// A toolbar button shown with a drop-down beside it.
void showDropDownBeside(QAction* item) {
  for (QObject* shown : item->associatedObjects())
    if (auto* button = qobject_cast<QToolButton*>(shown)) button->setPopupMode(QToolButton::MenuButtonPopup);
}

// A toolbar button for a menu command: it runs the command and is enabled with it.
void followCommand(QAction* copy, QAction* source) {
  copy->setEnabled(source->isEnabled());
  QObject::connect(source, &QAction::enabledChanged, copy, &QAction::setEnabled);
  QObject::connect(copy, &QAction::triggered, source, &QAction::trigger);
}

// ---- Open ----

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

// ---- Open From Web ----

// The Open From the Web dialog in its editor use; tests may put another in its place.
FileCommands::OpenFromWebDialogRunner& openFromWebDialog() {
  static FileCommands::OpenFromWebDialogRunner dialog = showOpenFromWebDialog;
  return dialog;
}

// Boxes about a download belong to its progress window while that lives, else to the main window.
QWidget* progressOwner(const WebRequest* request, QWidget* mainWindow) {
  if (auto* window = dynamic_cast<QWidget*>(request->progressWindow)) return window;
  return mainWindow;
}

// A redirected page is named after the address it came from in the end, which is also what its
// relative links resolve against and what a reload fetches. Credentials given for the first
// address are not kept for another origin.
void takeFinalAddress(WebRequest& request) {
  const QUrl first(QString::fromStdU16String(request.url.toU16String()));
  const QUrl last(QString::fromStdU16String(request.location.toU16String()));
  if (!last.isValid() || last.isRelative()) return;
  if (first.scheme().compare(last.scheme(), Qt::CaseInsensitive) != 0 ||
      first.host().compare(last.host(), Qt::CaseInsensitive) != 0 ||
      first.port(first.scheme() == QLatin1String("https") ? 443 : 80) !=
          last.port(last.scheme() == QLatin1String("https") ? 443 : 80))
    request.clearCredentials();
  request.setUrl(request.location.view());
}

void removeFile(const StrStoreW& path) {
  if (!path.isEmpty()) QFile::remove(QString::fromStdU16String(path.toU16String()));
}

// ---- The recent lists ----

constexpr int kRecentSlots = 15;
constexpr int kClearImage = 78;

// A path as a menu caption: "&" shows as itself.
QString menuCaption(std::u16string_view text) {
  QString caption = QString::fromUtf16(text.data(), qsizetype(text.size()));
  caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
  return caption;
}

QAction* addListItem(QMenu* menu, const QString& caption, const QString& hint) {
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

const StrStoreW* folderOfItem(QAction* item) {
  return item ? static_cast<const StrStoreW*>(item->data().value<void*>()) : nullptr;
}

// The folder an item holds goes with it.
void deleteTagText(QAction* action) {
  auto* text = static_cast<StrStoreW*>(action->data().value<void*>());
  delete text;
  action->setData(QVariant());
}

// ---- Changes on disk ----

// Settings read here.
constexpr uint32_t kCheckAllDocuments = 0x8000;       // Flags5
constexpr uint32_t kRevalidateOnReload = 0x20000000;  // Flags2V45

// Bits of the out-flags word.
constexpr uint32_t kOutReloadWithoutPrompt = 0x01;
constexpr uint32_t kOutCanceled = 0x04;
constexpr uint32_t kOutReloaded = 0x08;
constexpr uint32_t kOutNoMorePrompts = 0x10;

std::u16string quotedTitle(Document* document) {
  StrStoreW title(0, size_t(0));
  return document->getQuotedTitle(title, 1).toU16String();
}

// The File menu in the usual order: making and opening, saving and reloading, closing, the rest,
// printing, and Exit last, each group after a separator. Items not named here keep their order in
// the group of the rest.
void arrangeFileMenu(QMenu* menu) {
  static const std::vector<std::vector<const char*>> kGroups = {
      {"FileNew", "FileNewFromTemplate", "FileOpen", "FileOpenWithEncoding", "FileOpenFromTheWeb", "FileRecentFiles",
       "FileOpenFromRecentFolder", "FileOpenFileLocation"},
      {"FileSave", "FileSaveAs", "FileSaveCopy", "FileSaveAsToRecentFolder", "FileSaveAll", "FileReload",
       "FileReloadAll"},
      {"FileClose", "FileCloseAll", "FileCloseComplete"},
      {},  // the rest
      {"FilePrintOptionsSubmenu", "FilePrint"},
      {"FileExit"}};
  constexpr size_t kRest = 3;
  auto nameOf = [](QAction* item) { return item->menu() ? item->menu()->objectName() : item->objectName(); };
  std::vector<std::vector<QAction*>> grouped(kGroups.size());
  const QList<QAction*> items = menu->actions();
  for (QAction* item : items) {
    menu->removeAction(item);
    if (item->isSeparator()) {
      if (item->parent() == menu) item->deleteLater();
      continue;
    }
    size_t group = kRest;
    for (size_t g = 0; g < kGroups.size(); ++g)
      for (const char* name : kGroups[g])
        if (nameOf(item) == QLatin1String(name)) group = g;
    grouped[group].push_back(item);
  }
  for (size_t g = 0; g < kGroups.size(); ++g) {
    std::vector<QAction*>& group = grouped[g];
    if (g != kRest) {
      const std::vector<const char*>& order = kGroups[g];
      auto rank = [&](QAction* item) {
        for (size_t i = 0; i < order.size(); ++i)
          if (nameOf(item) == QLatin1String(order[i])) return i;
        return order.size();
      };
      std::stable_sort(group.begin(), group.end(), [&](QAction* a, QAction* b) { return rank(a) < rank(b); });
    }
    if (group.empty()) continue;
    if (!menu->actions().isEmpty()) menu->addSeparator();
    for (QAction* item : group) menu->addAction(item);
  }
}

}  // namespace

FileCommands::FileCommands(WindowFrame& frame) : CommandFamily(frame, "FileCommands") {}

void FileCommands::updateItems(bool canReload) {
  FileReload->setEnabled(canReload);
}

void FileCommands::makeItems() {
  QMenu* fileMenu = frame_.containerMenu(Container::FileMenu);
  QToolBar* fileToolbar = frame_.containerToolbar(Container::FileToolbar);

  // The templates submenu, built as it opens.
  FileNewFromTemplate = new QMenu(tr("New from &Template"), fileMenu);
  FileNewFromTemplate->setObjectName(QStringLiteral("FileNewFromTemplate"));
  connect(FileNewFromTemplate, &QMenu::aboutToShow, this, [this] { frame_.updateInterface(0x2000); });
  frame_.place(Container::FileMenu, FileNewFromTemplate->menuAction());

  // Open and Open with Encoding.
  FileOpen = makeItem(Container::FileMenu, "FileOpen", tr("&Open..."),
                      tr("Open an already existing document in the editor. (Ctrl+O)"),
                      QKeySequence(Qt::CTRL | Qt::Key_O));
  connect(FileOpen, &QAction::triggered, this, [this] { open(FileOpen); });
  FileOpenWithEncoding =
      makeItem(Container::FileMenu, "FileOpenWithEncoding", tr("Open with Encoding..."),
               tr("Open an already existing document with specified encoding in the editor."));
  connect(FileOpenWithEncoding, &QAction::triggered, this, [this] { open(FileOpenWithEncoding); });

  // The recent files and the two folder submenus, built as they open.
  FileRecentFiles = new QMenu(tr("Open Recent &File"), frame_.frameWidget());
  FileRecentFiles->setObjectName(QStringLiteral("FileRecentFiles"));
  FileRecentFiles->menuAction()->setStatusTip(tr("Open a recently opened file."));
  frame_.place(Container::FileMenu, FileRecentFiles->menuAction());
  FileOpenFromRecentFolder = new QMenu(tr("Open from Recent Fol&der..."), fileMenu);
  FileOpenFromRecentFolder->setObjectName(QStringLiteral("FileOpenFromRecentFolder"));
  connect(FileOpenFromRecentFolder, &QMenu::aboutToShow, this, [this] { buildOpenFromFolderMenu(); });
  frame_.place(Container::FileMenu, FileOpenFromRecentFolder->menuAction());
  FileSaveAsToRecentFolder = new QMenu(tr("Save As to Recent Folder..."), fileMenu);
  FileSaveAsToRecentFolder->setObjectName(QStringLiteral("FileSaveAsToRecentFolder"));
  connect(FileSaveAsToRecentFolder, &QMenu::aboutToShow, this, [this] { buildSaveToFolderMenu(); });
  frame_.place(Container::FileMenu, FileSaveAsToRecentFolder->menuAction());

  // The Open button: a click runs Open, its drop-down the recent folders and files.
  FileOpenBtnMenu = new QMenu(frame_.frameWidget());
  FileOpenBtnMenu->setObjectName(QStringLiteral("FileOpenBtnMenu"));
  QAction* fromFolder = FileOpenBtnMenu->addAction(tr("Open from Recent Folder"));
  fromFolder->setObjectName(QStringLiteral("TBXSubmenuItem2"));
  fromFolder->setMenu(FileOpenFromRecentFolder);
  FileOpenBtnMenu->addSeparator();
  auto* openButton = new QToolButton(fileToolbar);
  openButton->setObjectName(QStringLiteral("FileOpenBtn"));
  openButton->setText(tr("Open"));
  openButton->setIcon(frame_.frameWidget()->style()->standardIcon(QStyle::SP_DialogOpenButton));
  openButton->setPopupMode(QToolButton::MenuButtonPopup);
  openButton->setMenu(FileOpenBtnMenu);
  connect(openButton, &QToolButton::clicked, this, [this] { open(nullptr); });
  auto* openButtonPlace = new QWidgetAction(fileToolbar);
  openButtonPlace->setDefaultWidget(openButton);
  frame_.place(Container::FileToolbar, openButtonPlace);

  // Open From Web.
  FileOpenFromTheWeb = makeItem(Container::FileMenu, "FileOpenFromTheWeb", tr("Open from the We&b..."),
                                tr("Open a document from the web."));
  connect(FileOpenFromTheWeb, &QAction::triggered, this, [this] { openFromWeb(); });

  // Reload and Reload All.
  FileReload = makeItem(Container::FileMenu, "FileReload", tr("&Reload"), QString(),
                        QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_R));
  FileReload->setStatusTip(tr("Reload only the current document. (Shift+Ctrl+R)"));
  connect(FileReload, &QAction::triggered, this, [this] { reload(); });
  FileReloadAll =
      makeItem(Container::FileMenu, "FileReloadAll", tr("R&eload All"), tr("Reload all documents."));
  connect(FileReloadAll, &QAction::triggered, this, [this] { reloadAll(); });

  buildRecentFilesMenu();
}

void FileCommands::makeNewItemAndButtons() {
  QToolBar* fileToolbar = frame_.containerToolbar(Container::FileToolbar);

  // New, with the templates submenu's image.
  FileNew = makeItem(Container::FileMenu, "FileNew", tr("&New"),
                     tr("Create a new, blank document in the editor. (Ctrl+N)"),
                     QKeySequence(Qt::CTRL | Qt::Key_N));
  FileNew->setIcon(frame_.editorIcon(0, QStyle::SP_FileIcon));
  connect(FileNew, &QAction::triggered, this, [this] { newDocument(); });
  FileNewFromTemplate->menuAction()->setIcon(frame_.editorIcon(1, QStyle::SP_FileDialogNewFolder));
  // The New button: a click opens a blank document, its drop-down the template submenu.
  FileNewBtn = makeItem(Container::FileToolbar, "FileNewBtn", tr("New"), FileNew->toolTip());
  FileNewBtn->setIcon(FileNew->icon());
  connect(FileNewBtn, &QAction::triggered, this, [this] { newDocument(); });
  FileNewBtn->setMenu(mirrorMenu(FileNewFromTemplate, fileToolbar, this));
  showDropDownBeside(FileNewBtn);

  // The Open From Web button.
  FileOpenFromTheWebBtn = makeItem(Container::FileToolbar, "FileOpenFromTheWebBtn", tr("Open from the Web"));
  FileOpenFromTheWebBtn->setIcon(FileOpenFromTheWeb->icon());
  followCommand(FileOpenFromTheWebBtn, FileOpenFromTheWeb);

  // The Reload button, with Reload All in its drop-down.
  FileReloadBtn = new QAction(FileReload->icon(), tr("Reload"), fileToolbar);
  FileReloadBtn->setObjectName(QStringLiteral("FileReloadBtn"));
  followCommand(FileReloadBtn, FileReload);
  if (FileReloadBtn->icon().isNull())
    FileReloadBtn->setIcon(frame_.frameWidget()->style()->standardIcon(QStyle::SP_BrowserReload));
  auto* reloadMenu = new QMenu(fileToolbar);
  reloadMenu->setObjectName(QStringLiteral("FileReloadBtnMenu"));
  QAction* reloadAllButton = makeMenuItem(reloadMenu, "FileReloadAllBtn", tr("Reload All"));
  followCommand(reloadAllButton, FileReloadAll);
  FileReloadBtn->setMenu(reloadMenu);
  frame_.place(Container::FileToolbar, FileReloadBtn);
  showDropDownBeside(FileReloadBtn);
}

void FileCommands::makeExitItem() {
  QMenu* fileMenu = frame_.containerMenu(Container::FileMenu);
  fileMenu->addSeparator();
  FileExit = fileMenu->addAction(tr("E&xit"));
  FileExit->setObjectName(QStringLiteral("FileExit"));
  FileExit->setStatusTip(tr("Exit Orvane. (Alt+F4)"));
  FileExit->setToolTip(FileExit->statusTip());
  FileExit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
  connect(FileExit, &QAction::triggered, this, [this] { exitProgram(); });
  arrangeFileMenu(fileMenu);
}

void FileCommands::exitProgram() { frame_.frameWidget()->close(); }

// ---- New documents and the templates submenu ----

void FileCommands::buildTemplateMenu() {
  RuntimeState* state = appEngineState();
  QMenu* menu = FileNewFromTemplate;
  if (!state || !menu) return;
  // Already built: nothing to do until Refresh clears the mark.
  if (state->hasStateFlags(RuntimeState::kTemplatesMenuBuilt)) return;
  // The previous items go once the event that rebuilds them (Refresh's click) is over.
  for (QAction* item : menu->actions()) {
    menu->removeAction(item);
    if (item->menu() && item->menu()->parent() == menu) item->menu()->deleteLater();
    if (item->parent() == menu) item->deleteLater();
  }
  auto add = [menu](QMenu* parent, const QString& caption, const QIcon& icon, const QString& hint) {
    auto* item = new QAction(icon, caption, menu);
    item->setToolTip(hint.isEmpty() ? caption : hint);
    item->setStatusTip(hint);
    parent->addAction(item);
    return item;
  };
  // Blank Document first.
  QAction* blank = add(menu, tr("Blank Document"), FileNew ? FileNew->icon() : QIcon(),
                       FileNew ? FileNew->toolTip() : QString());
  blank->setObjectName(QStringLiteral("FileNewBlankDocument"));
  connect(blank, &QAction::triggered, this, [this] { newDocument(); });
  menu->addSeparator();
  // The user's templates, the shared ones, then the shared "More" subfolder as a submenu.
  PointerArrayManagerT<StrStoreExW> names(true);
  auto read = [&names](const StrStoreW& folder, const char16_t* pattern) {
    StrStoreW full(folder);
    full += pattern;
    listFolderFiles(&names, full);
  };
  read(state->userTemplatesFolder, u"/*.txt");
  addTemplateItems(menu, names, kUserFolder);
  names.clear();
  read(state->templatesFolder, u"/*.txt");
  addTemplateItems(menu, names, kSharedFolder);
  names.clear();
  read(state->templatesFolder, u"/More/*.txt");
  if (names.inarray > 0) {
    auto* more = new QMenu(tr("More"), menu);
    more->setObjectName(QStringLiteral("FileNewFromTemplateMore"));
    menu->addMenu(more);
    addTemplateItems(more, names, kMoreFolder);
    menu->addSeparator();
  }
  names.clear();
  // Refresh and Quick Help last.
  QAction* refresh = add(menu, tr("Refresh"), frame_.editorIcon(4, QStyle::SP_BrowserReload),
                         tr("Refresh new document templates to update for newly added templates."));
  refresh->setObjectName(QStringLiteral("FileNewTemplatesRefresh"));
  connect(refresh, &QAction::triggered, this, [this] { refreshTemplates(); });
  QAction* help = add(menu, tr("Quick Help"), frame_.editorIcon(73, QStyle::SP_MessageBoxQuestion),
                      tr("Help about editing and adding new document templates."));
  help->setObjectName(QStringLiteral("FileNewTemplatesQuickHelp"));
  connect(help, &QAction::triggered, this, [this] { showTemplatesHelp(); });
  // Marked built; Refresh clears the mark.
  state->setStateFlags(RuntimeState::kTemplatesMenuBuilt);
}

void FileCommands::addTemplateItems(QMenu* parent, const PointerArrayManagerT<StrStoreExW>& names, int kind) {
  QMenu* owner = FileNewFromTemplate;
  const QIcon icon = owner ? owner->menuAction()->icon() : QIcon();
  for (uint32_t i = 0; i < names.inarray; ++i) {
    const StrStoreExW* entry = names.items[i];
    if (!entry) continue;
    const QString name = ownText(entry->text);
    if (name.endsWith(QLatin1Char('-'))) {
      parent->addSeparator();
      continue;
    }
    auto* item = new QAction(icon, captionOf(name), parent);
    // The name itself, not the caption, makes the path.
    item->setData(name);
    item->setProperty(kTagProperty, kind);
    const QString hint = tr("New document using \"%1.txt\" as a template.").arg(name);
    item->setToolTip(hint);
    item->setStatusTip(hint);
    connect(item, &QAction::triggered, this, [this, item] { newFromTemplate(item); });
    parent->addAction(item);
  }
  if (names.inarray > 0) parent->addSeparator();
}

void FileCommands::newFromTemplate(QAction* item) {
  RuntimeState* state = appEngineState();
  if (!item || item->isSeparator() || item->menu() || !item->property(kTagProperty).isValid() || !state)
    return;
  // The template's path from the folder it was listed from.
  const int kind = item->property(kTagProperty).toInt();
  const QString name = item->data().toString();
  QString path = ownText((kind & kUserFolder) ? state->userTemplatesFolder : state->templatesFolder);
  if (!(kind & kUserFolder) && (kind & kMoreFolder)) path += QStringLiteral("/More");
  path += QLatin1Char('/') + name + QStringLiteral(".txt");
  // A tip that fits the template's kind of HTML; a JavaScript template opens as JavaScript.
  EditorSettings* settings = appSettings();
  uint32_t flags = kTemplateDocument;
  const auto has = [&name](const char* part) {
    return name.contains(QLatin1String(part), Qt::CaseInsensitive);
  };
  if (has("XHTML 1") || has("HTML 4")) {
    if (settings)
      frame_.showTip(
          u"We recommend that new documents use HTML5, but be careful when using the parts of HTML5 that are "
          u"not "
          u"yet stable and well-supported.\n\nUsing HTML5 should improve document structure, compatibility, "
          u"and "
          u"accessibility.",
          &settings->TipFlags, kHtml5RecommendationTip);
  } else if (has("HTML 5") || has("HTML5")) {
    if (settings && (settings->TipFlags & kEngineHtml5Tip)) {
      const char16_t* tip = QEL.QELGetString3W ? QEL.QELGetString3W(kEngineHtml5TipText) : nullptr;
      if (tip && *tip) frame_.showTip(tip, &settings->TipFlags, kEngineHtml5Tip);
    }
  } else if (has("JavaScript")) {
    flags = kJavaScriptTemplate;
  }
  // The robots.txt and PHP templates get their own document types.
  int type = 0;
  if (path.contains(QLatin1String("robots.txt"), Qt::CaseInsensitive))
    type = 39;
  else if ((name + QStringLiteral(".txt")).compare(QLatin1String("PHP.txt"), Qt::CaseInsensitive) == 0)
    type = 33;
  // The template's text in a new untitled document; the template file is only read.
  NewFileTabRequest request;
  request.codePage = -1;
  request.flags = flags;
  request.documentType = type;
  request.hasFileName = true;
  request.fileName = path.toStdU16String();
  frame_.addNewFileTab(request);
}

void FileCommands::newDocument() {
  NewFileTabRequest request;
  request.codePage = -1;
  frame_.addNewFileTab(request);
}

void FileCommands::refreshTemplates() {
  if (RuntimeState* state = appEngineState()) state->clearStateFlags(RuntimeState::kTemplatesMenuBuilt);
  frame_.updateInterface(0x2000);
  frame_.setStatusBarText(u"New document templates refreshed.", 0);
}

void FileCommands::showTemplatesHelp() {
  RuntimeState* state = appEngineState();
  const std::u16string user = state ? state->userTemplatesFolder.toU16String() : std::u16string();
  const std::u16string shared = state ? state->templatesFolder.toU16String() : std::u16string();
  const std::u16string content =
      u"New current-user document templates are stored in the \"" + user +
      u"\" folder. New all-user document templates are stored in the \"" + shared +
      u"\" folder. The existing templates may be edited or new ones may be created by creating new *.txt "
      u"files in "
      u"the appropriate folder.\\n\\nNote that when the template menu is created, current-user templates "
      u"appear "
      u"before all-user templates and the template filenames are alphabetized.\\n\\nEnding the template "
      u"filename "
      u"with a '-' causes it to be a separator. Example: \"MyNewTemplate-.txt\". The actual filenames ending "
      u"in '-' "
      u"will not appear in the template menu because they will only result in a new separator. The filename "
      u"before "
      u"the '-' is used to determine where the separator will go because it is alphabetized with the other "
      u"filenames.";
  MessageBoxRequest request;
  request.setFooterInfo(
      u"If a new template is added, then Orvane must be restarted or the Refresh menu option chosen "
      u"so that the new template becomes available.",
      0);
  frame_.showMessage(content.c_str(), u"Orvane: New Document Template Help", 0x102,
                     u"Information about adding and editing templates.", &request);
  destroyMessageBoxRequest(&request);
}

// ---- Open ----

void FileCommands::open(QObject* sender) {
  RuntimeState* state = appEngineState();
  if (!state || !state->startupFinished.load()) return;
  openFiles(sender, nullptr, nullptr, -1, 0);
}

void FileCommands::openFiles(QObject* sender, const char16_t* initialFolder, const char16_t* fileName,
                             int codePage, unsigned flags) {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  const bool withEncoding = (flags & 0x1) || (sender && sender == FileOpenWithEncoding) ||
                            (QApplication::keyboardModifiers() & Qt::ShiftModifier);

  // The folder the dialog proposes.
  const std::u16string givenName = fileName ? std::u16string(fileName) : std::u16string();
  if (!givenName.empty()) {
    const size_t slash = givenName.rfind(u'/');
    if (slash != std::u16string::npos)
      settings->LastOpenFileFolder.setString(givenName.substr(0, slash + 1).c_str());
  } else if (initialFolder) {
    settings->LastOpenFileFolder.setString(initialFolder);
  }
  if (settings->LastOpenFileFolder.isEmpty()) {
    StrStoreW folder(0, size_t(0));
    if (frame_.fileBrowserFolder(folder)) settings->LastOpenFileFolder.setString(folder.c_str());
  }

  const WindowFrame::OpenDialogs dialogs = frame_.openDialogs(withEncoding);
  FileDialogSetup setup;
  setup.title = u"Select File or Files to Open";
  setup.folder = settings->LastOpenFileFolder.toU16String();
  setup.fileName = givenName;
  setup.nameFilters = fileDialogNameFilters(settings->FileDialogFilter);
  setup.filterIndex = *dialogs.filterIndex;
  setup.multiple = true;
  if (!givenName.empty() && dialogs.dialog) setupFileDialog(dialogs.dialog, StrStoreW(givenName.c_str()), 0);

  FileDialogAnswer answer;
  answer.filterIndex = *dialogs.filterIndex;
  int chosenCodePage = codePage;
  if (withEncoding) {
    if (!dialogs.encodingChooser) return;
    // Several files chosen there all open with the chosen encoding.
    if (!dialogs.encodingChooser->executeForOpen(setup, codePage, answer, chosenCodePage)) return;
  } else {
    if (!dialogs.chooser || !dialogs.chooser->chooseOpen(dialogs.dialog, setup, answer)) return;
  }
  if (answer.files.empty()) return;

  CursorStateGuard cursor(frame_.frameWidget(), CursorStateGuard::kScreenCursor);
  cursor.showWaitCursor();
  frame_.showEditorsPage();
  frame_.frameWidget()->repaint();

  *dialogs.filterIndex = answer.filterIndex;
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
      if (!askCreateMissingFile(frame_.frameWidget(), name)) continue;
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
    frame_.addNewFileTab(&request);
  }
  frame_.adviseManyOpenDocuments();
}

// ---- Open From Web ----

void FileCommands::setOpenFromWebDialog(OpenFromWebDialogRunner dialog) {
  openFromWebDialog() = dialog ? std::move(dialog) : OpenFromWebDialogRunner(showOpenFromWebDialog);
}

void FileCommands::openFromWeb() {
  RuntimeState* state = appEngineState();
  if (!state || !state->startupFinished.load()) return;
  if (WebRequest* request = openFromWebDialog()(frame_.frameWidget()))
    startOpenFromWeb(request, u"QELOpenFromWeb", 1);
}

void FileCommands::startOpenFromWeb(WebRequest* request, const char16_t* fileName, int flags) {
  if (!request) return;
  std::unique_ptr<WebRequest> owned;
  if (flags & 0x2) {
    owned = std::make_unique<WebRequest>();
    owned->assign(*request);
  } else {
    owned.reset(request);
  }
  RuntimeState* state = appEngineState();
  if (!state) return;
  // A new file of its own (created exclusively) named after fileName, in this instance's folder.
  const QString pattern = QString::fromStdU16String(state->tempFolder.toU16String()) + QLatin1Char('/') +
                          QString::fromUtf16(fileName ? fileName : u"") + QStringLiteral("-XXXXXX.txt");
  QTemporaryFile local(pattern);
  local.setAutoRemove(false);
  if (!local.open()) {
    // Nothing can be received without its file: say which and why, and fetch nothing.
    const std::u16string content = u"Cannot create the temporary file that receives the document (" +
                                   local.errorString().toStdU16String() + u"): " +
                                   QFileInfo(pattern).absolutePath().toStdU16String();
    frame_.setStatusBarText(content.c_str(), 2);
    showMessageBox(frame_.frameWidget(), content.c_str(), u"Orvane: Open From The Web Failed", mb::kErrorBox,
                   u"Failed.", nullptr);
    return;
  }
  local.close();
  owned->downloadFile.setString(local.fileName().toStdU16String().c_str());
  owned->downloadFlags = WebRequest::kOpenAsNewDocument;
  if (downloadDocumentFromWeb(owned.get()) < 0) {
    removeFile(owned->downloadFile);
    return;
  }
  // The download owns the request until its completion hands it to openDownloadedDocument.
  pendingDownloads.push_back(std::move(owned));
}

void FileCommands::openDownloadedDocument(WebRequest* request) {
  // The request stays owned by the pending list until it is handed to a document or dropped here.
  std::unique_ptr<WebRequest> owned;
  for (auto it = pendingDownloads.begin(); it != pendingDownloads.end(); ++it) {
    if (it->get() == request) {
      owned = std::move(*it);
      pendingDownloads.erase(it);
      break;
    }
  }
  if (!request || !programMayAct()) return;
  const QString local = QString::fromStdU16String(request->downloadFile.toU16String());
  const QFileInfo file(local);
  if (local.isEmpty() || !file.exists()) return;
  if (request->result < 0) {
    // A failed download (an error status, no answer, a cancel) has had its one box: neither the
    // server's error page nor an empty file is opened or reported again.
    QFile::remove(local);
    return;
  }
  if (file.size() == 0) {
    if (!(request->flags & WebRequest::kQuietWhenEmpty)) {
      frame_.setStatusBarText(u"Document is empty.", 0x18);
      showMessageBox(progressOwner(request, frame_.frameWidget()), u"", u"Orvane: Document Empty",
                     mb::kInformationBox, u"Document is empty.", nullptr);
    }
    // An empty download opens nothing; its file is left in the folder.
    return;
  }
  // Flag 1: the file's content as a new, unnamed, unchanged HTML document with the request's
  // options, quiet and without focus change, made writable. Flag 2: the opening that started the
  // download, the same document without the quiet and writable steps. The file goes either way.
  const bool asNewDocument = request->downloadFlags & WebRequest::kOpenAsNewDocument;
  if (!asNewDocument && !(request->downloadFlags & WebRequest::kOpenIntoNewTab)) return;
  if (!(request->downloadFlags & WebRequest::kDownloadNoOpen)) {
    if ((request->flags & WebRequest::kRedirected) && !request->location.isEmpty())
      takeFinalAddress(*request);
    NewFileTabRequest open;
    // The charset the server named decides how the bytes read; without one they are detected.
    open.codePage = request->getCodePage(-1);
    open.hasFileName = true;
    open.fileName = local.toStdU16String();
    open.webOptions = owned ? owned.release() : nullptr;
    open.flags = asNewDocument ? 0x580f : (0x80f | 0x4000);
    frame_.addNewFileTab(&open);
    // A request that was not taken over (no document made) is dropped here.
    delete open.webOptions;
    if (asNewDocument && open.newDocument && open.newDocument->editDocument)
      open.newDocument->editDocument->setReadOnly(false);
  }
  QFile::remove(local);
}

// ---- The recent files and folders ----

std::u16string FileCommands::recentFolderOf(std::u16string_view path) {
  const size_t first = path.find_first_not_of(u" \t");
  const size_t last = path.find_last_not_of(u" \t");
  std::u16string text = first == std::u16string_view::npos
                            ? std::u16string()
                            : std::u16string(path.substr(first, last - first + 1));
  if (text.size() > 1 && text.back() == u'/') text.pop_back();
  const size_t slash = text.rfind(u'/');
  if (slash == std::u16string::npos) return text;
  if (slash == 0) return u"/";
  return text.substr(0, slash);
}

void FileCommands::rememberRecentFile(const char16_t* path, int codePage) {
  EditorSettings* settings = appSettings();
  if (!settings || !path || !*path) return;
  // Flags 7: at the front, an equal path (compared case-sensitively) leaves, cut to 15 entries.
  int index = -1;
  if (settings->Reopen.addStringEx2(path, StringArrayStoreW::kPtrText, &index,
                                    StringArrayStoreW::kAddMostRecent)) {
    if (codePage > 0 && index >= 0) settings->Reopen.setItemInt(unsigned(index), 0, codePage);
    buildRecentFilesMenu(settings->Reopen);
  }
  const std::u16string folder = recentFolderOf(path);
  if (!folder.empty())
    settings->ReopenFolders.addStringEx2(folder.c_str(), StringArrayStoreW::kPtrText, nullptr,
                                         StringArrayStoreW::kAddMostRecent);
}

void FileCommands::buildRecentFilesMenu() {
  if (EditorSettings* settings = appSettings()) buildRecentFilesMenu(settings->Reopen);
}

bool FileCommands::buildRecentFilesMenu(StringArrayStoreW& list) {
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
      QAction* item = addListItem(menu, menuCaption(path), hint);
      item->setData(i);
      connect(item, &QAction::triggered, this, [this, item] { openRecentFile(item); });
    }
    ++shown;
  }
  if (shown > 0) {
    const QIcon icon = frame_.editorImage(kClearImage);
    for (QMenu* menu : {FileRecentFiles, FileOpenBtnMenu}) {
      menu->addSeparator();
      QAction* clear = addListItem(
          menu, tr("Clear Recent Files List"),
          menu == FileOpenBtnMenu ? tr("Clear all entries in the recent files list.") : QString());
      clear->setIcon(icon);
      connect(clear, &QAction::triggered, this, [this] { clearRecentFiles(); });
    }
  }
  return true;
}

void FileCommands::openRecentFile(QAction* item) {
  EditorSettings* settings = appSettings();
  if (!settings || !item) return;
  const int index = item->data().toInt();
  if (index < 0 || uint32_t(index) >= settings->Reopen.inarray || !settings->Reopen.items[index]) return;
  const std::u16string path = settings->Reopen.items[index]->text.toU16String();
  const int codePage = settings->Reopen.getItemInt(unsigned(index), 0);
  if (frame_.heldKeyboardModifiers() & Qt::ShiftModifier) {
    openFiles(item, nullptr, path.c_str(), codePage, 7);
    return;
  }
  NewFileTabRequest request;
  request.codePage = codePage >= 0 ? codePage : -1;
  request.flags = 0x8000;
  request.hasFileName = true;
  request.fileName = path;
  frame_.addNewFileTab(&request);
}

void FileCommands::clearRecentFiles() {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  if (!confirmClear(frame_.frameWidget(), u"Are you sure you want to clear the recent files list?")) {
    frame_.setStatusBarText(u"Clear canceled.", 4);
    return;
  }
  settings->Reopen.clear();
  buildRecentFilesMenu(settings->Reopen);
  frame_.setStatusBarText(u"Recent files list cleared.", 4);
}

int FileCommands::buildFolderMenu(QMenu* menu, const QString& hintStart,
                                  void (FileCommands::*choose)(QAction*)) {
  EditorSettings* settings = appSettings();
  if (!settings || !menu) return 0;
  std::vector<std::u16string> folders;
  for (uint32_t i = 0; i < settings->ReopenFolders.inarray; ++i)
    if (settings->ReopenFolders.items[i])
      folders.push_back(settings->ReopenFolders.items[i]->text.toU16String());
  std::stable_sort(folders.begin(), folders.end(), [](const std::u16string& a, const std::u16string& b) {
    return QString::compare(QString::fromStdU16String(a), QString::fromStdU16String(b), Qt::CaseInsensitive) <
           0;
  });
  clearSubmenuItems(menu);
  int shown = 0;
  for (const std::u16string& folder : folders) {
    if (shown == kRecentSlots) break;
    QAction* item = addListItem(menu, menuCaption(folder),
                                hintStart + QString::fromStdU16String(folder) + QStringLiteral("\"."));
    item->setData(QVariant::fromValue(static_cast<void*>(new StrStoreW(folder.c_str()))));
    connect(item, &QAction::triggered, this, [this, item, choose] { (this->*choose)(item); });
    ++shown;
  }
  if (shown > 0) {
    menu->addSeparator();
    QAction* clear = addListItem(menu, tr("Clear Recent Folders List"),
                                 tr("Clear all entries in the recent folders list."));
    clear->setIcon(frame_.editorImage(kClearImage));
    connect(clear, &QAction::triggered, this, [this] { clearRecentFolders(); });
  }
  return shown;
}

void FileCommands::clearSubmenuItems(QMenu* submenu) {
  if (!submenu) return;
  const QList<QAction*> actions = submenu->actions();
  for (qsizetype i = actions.size() - 1; i >= 0; --i) {
    QAction* action = actions[i];
    deleteTagText(action);
    submenu->removeAction(action);
    if (action->parent() == submenu) delete action;
  }
}

void FileCommands::clearFolderMenus() {
  clearSubmenuItems(FileOpenFromRecentFolder);
  clearSubmenuItems(FileSaveAsToRecentFolder);
}

int FileCommands::buildOpenFromFolderMenu() {
  return buildFolderMenu(FileOpenFromRecentFolder, QStringLiteral("Open from folder \""),
                         &FileCommands::openFromFolder);
}

int FileCommands::buildSaveToFolderMenu() {
  return buildFolderMenu(FileSaveAsToRecentFolder, QStringLiteral("Save to folder \""),
                         &FileCommands::saveToFolder);
}

void FileCommands::openFromFolder(QAction* item) {
  if (const StrStoreW* folder = folderOfItem(item)) {
    const std::u16string text = folder->toU16String();
    openFiles(item, text.c_str(), nullptr, -1, 0);
  }
}

void FileCommands::saveToFolder(QAction* item) {
  const StrStoreW* folder = folderOfItem(item);
  if (!folder) return;
  const std::u16string text = folder->toU16String();
  frame_.saveCurrentDocumentToFolder(text.c_str());
}

void FileCommands::clearRecentFolders() {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  if (!confirmClear(frame_.frameWidget(), u"Are you sure you want to clear the recent folder list?")) {
    frame_.setStatusBarText(u"Clear canceled.", 4);
    return;
  }
  settings->ReopenFolders.clear();
  frame_.setStatusBarText(u"Recent folder list cleared.", 4);
}

// ---- Changes on disk and reloading ----

int FileCommands::checkFilesChangedOnDisk(int flags, uint32_t* outFlags) {
  if (!programMayAct()) return 3;
  EditorSettings* settings = appSettings();
  RuntimeState* state = appEngineState();
  Document* current = frame_.currentDocument();
  // A pass of reloadAllDocuments has just tested the document; the prompt must see the change.
  const int testFlags = 1 | (reloadAllInProgress ? Document::kTestNow : 0);
  Document* document = nullptr;
  int answer = 0;
  if ((flags & 0x40) && settings && (settings->Flags5 & kCheckAllDocuments)) {
    AppOwnedList* documents = state->openDocuments;
    for (uint32_t i = 0; documents && i < documents->inarray; ++i) {
      auto* candidate = dynamic_cast<Document*>(documents->items[i]);
      if (!candidate) continue;
      answer = candidate->hasFileChangedOnDisk(testFlags);
      if (answer == 1 || answer == 2) {
        document = candidate;
        break;
      }
    }
    if (!document) return 0;
  } else {
    if (!current || !current->hasFilePath) return 0;
    flags &= ~0x40;
    document = current;
    answer = document->hasFileChangedOnDisk(testFlags);
  }
  if (answer == 2) {
    const std::u16string content =
        u"Warning! Document " + quotedTitle(document) +
        u" appears to no longer exist.\\n\\nIt may have been deleted, renamed, moved.\\n\\nIf "
        u"this is a document on a networked drive then the network connection may have failed.";
    showMessageBox(frame_.frameWidget(), content.c_str(), u"Orvane: Warning",
                   mb::kIconWarning | mb::kSetForeground, u"Warning! Document gone.", nullptr);
    return 0;
  }
  if (answer != 1) return 0;
  if (flags & 0x01) return 1;
  if (outFlags && (*outFlags & kOutReloadWithoutPrompt)) {
    *outFlags |= kOutReloaded;
    reloadDocument(document, 0);
    return 2;
  }
  const EditorOptionsRecord* options = appEditorOptions();
  const int action = options ? options->DocChangeAction : 1;
  if (action == 2) {
    if (outFlags) *outFlags |= kOutReloaded;
    reloadDocument(document, 0);
    return 2;
  }
  if (action != 1) {
    // Neither prompt nor reload: the change is taken as seen.
    document->setFileTime(document->filePath.c_str());
    return 0;
  }
  // The question. Custom buttons answer 100 + their position.
  MessageBoxRequest box;
  box.flags = MessageBoxRequest::kRemoveOk;
  box.addButton(u"&Yes");
  box.addButton(u"&No");
  int next = mb::kIdFirstCustom + 2;
  int reloadAllId = -1, noPromptsId = -1;
  if ((flags & 0x06) && !(flags & 0x40)) {
    box.addButton(u"Reload &All");
    reloadAllId = next++;
  }
  if (flags & 0x20) {
    box.addButton(u"Reload All (No &Prompts)");
    noPromptsId = next++;
  }
  if (flags & 0x50) box.flags |= MessageBoxRequest::kAddCancel;
  const std::u16string content = u"Document " + quotedTitle(document) + u" has changed on disk. Reload?";
  bool switched = false;
  if (document != current) switched = frame_.selectDocumentTab(document, 0x8005);
  const int pressed = showMessageBox(frame_.frameWidget(), content.c_str(), u"Orvane: Reload Document?",
                                     mb::kIconQuestion | mb::kSetForeground, u"Reload document?", &box);
  int result = 0;
  bool reloadThis = false, pass = false, noPrompts = false;
  if (pressed == mb::kIdCancel) {
    // The stored time stays: the next check asks again.
    if (outFlags) *outFlags |= kOutCanceled;
  } else if (pressed == mb::kIdFirstCustom) {
    reloadThis = true;
    pass = flags & 0x40;
  } else if (pressed == reloadAllId) {
    if (outFlags) *outFlags |= kOutReloadWithoutPrompt;
    reloadThis = true;
    pass = flags & 0x44;
  } else if (pressed == noPromptsId) {
    if (outFlags) *outFlags |= kOutReloadWithoutPrompt | kOutNoMorePrompts;
    reloadThis = true;
    noPrompts = true;
    pass = flags & 0x44;
  } else {
    // "&No": the change is taken as seen and not asked about again.
    document->setFileTime(document->filePath.c_str());
    pass = flags & 0x40;
  }
  if (reloadThis) {
    if (outFlags) *outFlags |= kOutReloaded;
    reloadDocument(document, switched ? 0x08 : 0);
    result = 2;
  }
  if (pass)
    reloadAllDocuments(0x01 | (noPrompts ? 0 : 0x04) | (switched ? 0x08 : 0) | (reloadThis ? 0x02 : 0));
  if (switched && current) frame_.selectDocumentTab(current, 0x8001);
  return result;
}

int FileCommands::reloadDocument(Document* document, int flags) {
  if (!document) return 1;
  if (!document->canReload()) {
    showMessageBox(frame_.frameWidget(), u"This document cannot be reloaded.", u"Orvane: Can't Reload",
                   mb::kIconWarning | mb::kSetForeground, u"Can't reload document.", nullptr);
    return 2;
  }
  if (document->flags & Document::kBrowserSource) {
    frame_.setStatusBarText(u"Reloading/refreshing source from the integrated web browser.", 0);
    frame_.refreshBrowserPage();
    return 5;
  }
  if (document->editDocument && document->editDocument->modified()) {
    MessageBoxRequest box;
    box.flags = MessageBoxRequest::kRemoveOk | ((flags & 0x01) ? MessageBoxRequest::kAddCancel : 0);
    box.addButton(u"&Reload");
    box.addButton(u"Do&n't Reload");
    box.defaultButton = mb::kIdFirstCustom;
    box.setFooterWarning(u"The changes will be lost if the document is reloaded.", 0);
    const std::u16string content = u"Lose changes and reload " + quotedTitle(document) + u"?";
    frame_.selectDocumentTab(document, 0x8007);
    const int pressed = showMessageBox(frame_.frameWidget(), content.c_str(), u"Orvane: Reload Document?",
                                       mb::kIconQuestion | mb::kSetForeground, u"Reload document?", &box);
    if (pressed == mb::kIdFirstCustom + 1) return 3;
    if (pressed != mb::kIdFirstCustom) return 4;
  }
  const bool hadResult = document->getInfo(3) != 0;
  const int loaded = document->reloadFromFile();
  if (loaded < 0) {
    std::u16string text = u"Error reloading " + quotedTitle(document) + u".";
    text += loaded == -2 ? u" Could not reload from the web."
                         : u" The document may have been renamed, deleted, or moved.";
    frame_.showMessage(text.c_str(), u"Orvane: Error", 1, u"Can't reload document.", nullptr);
  } else {
    EditDocument* edit = document->editDocument;
    frame_.updateDocumentStatusPanels(4, edit ? !edit->modified() : true, edit ? edit->readOnly() : false);
    StrStoreW encoding(0, size_t(0));
    const std::u16string status =
        u"Reloaded " + quotedTitle(document) + document->getEncodingName(encoding, 11).toU16String();
    EditorSettings* settings = appSettings();
    if (hadResult && settings && (settings->Flags2V45 & kRevalidateOnReload))
      frame_.validate(nullptr, document, -1, 2 | (flags & 0x08));
    frame_.setStatusBarText(status.c_str(), 4);
  }
  frame_.updateCaption();
  return 0;
}

void FileCommands::reloadAllDocuments(int flags) {
  RuntimeState* state = appEngineState();
  if (!state || !state->startupFinished.load()) return;
  Document* previous = frame_.currentDocument();
  reloadAllInProgress = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{reloadAllInProgress};
  const bool prompting = (flags & 0x01) && (flags & 0x04);
  unsigned selection = prompting ? 0x608006 : 7;
  unsigned count = 0;
  bool canceled = false;
  AppOwnedList* documents = state->openDocuments;
  for (uint32_t i = 0; documents && i < documents->inarray; ++i) {
    auto* document = dynamic_cast<Document*>(documents->items[i]);
    if (!document || !document->canReload()) continue;
    if ((flags & 0x01) && document->hasFileChangedOnDisk(0) != 1) continue;
    uint32_t out = 0;
    // Its tab is shown; a selection already under way lets it through only with 0x8000.
    frame_.selectDocumentTab(document, selection, &out);
    if (selection & 0x01) {
      const int rc = reloadDocument(document, 0x01);
      if (rc == 4) {
        canceled = true;
        break;
      }
      if (rc == 0) ++count;
    } else {
      if (out & kOutCanceled) {
        canceled = true;
        break;
      }
      if (out & kOutReloaded) ++count;
      if (out & kOutNoMorePrompts) selection |= 0x01;
    }
  }
  reloadAllInProgress = false;
  if (previous && !(flags & 0x08)) frame_.selectDocumentTab(previous, 0x8006);
  if (flags & 0x02) ++count;
  std::u16string status = QString::number(count).toStdU16String() + u" document";
  if (count != 1) status += u"s";
  status += u" reloaded.";
  if (canceled) status += u" Operation canceled by user.";
  frame_.setStatusBarText(status.c_str(), 4);
}

void FileCommands::reload() {
  RuntimeState* state = appEngineState();
  if (!state || !state->startupFinished.load()) return;
  reloadDocument(frame_.currentDocument(), 0x01);
}

void FileCommands::reloadAll() {
  reloadAllDocuments(0);
}
