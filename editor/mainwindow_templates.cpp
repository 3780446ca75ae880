// New documents: File > New and the File toolbar's New button open a blank document; the "New from
// Template" submenu (also the New button's drop-down) lists the ".txt" templates of the user's and
// the shared template folders, with the shared folder's "More" subfolder one level down, and opens
// a chosen template's text as a new untitled document. The submenu is built at its first opening
// and again after Refresh.
#include <QAction>
#include <QMenu>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include <string>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/enginebinding.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "document/templatefolders.h"
#include "editor/mainwindow.h"

namespace {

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

QString ownText(const StrStoreW& text) { return QString::fromStdU16String(text.toU16String()); }

// A caption shows a name as it is: "&" is no mnemonic there.
QString captionOf(const QString& name) {
  QString caption = name;
  return caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}  // namespace

void MainWindow::setUpTemplateCommands() {
  FileNew = new QAction(imageOrStandard(V11EditorIcons, 0, QStyle::SP_FileIcon), tr("&New"), this);
  FileNew->setObjectName(QStringLiteral("FileNew"));
  FileNew->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
  FileNew->setToolTip(tr("Create a new, blank document in the editor. (Ctrl+N)"));
  FileNew->setStatusTip(FileNew->toolTip());
  QMenu* templates = findChild<QMenu*>(QStringLiteral("FileNewFromTemplate"));
  FileMenu->insertAction(templates ? templates->menuAction() : nullptr, FileNew);
  connect(FileNew, &QAction::triggered, this, [this] { FileNewClick(FileNew); });
  // The New button: a click opens a blank document, its drop-down the template submenu.
  FileNewBtn = new QAction(FileNew->icon(), tr("New"), fileToolbar);
  FileNewBtn->setObjectName(QStringLiteral("FileNewBtn"));
  FileNewBtn->setToolTip(FileNew->toolTip());
  FileNewBtn->setStatusTip(FileNew->toolTip());
  fileToolbar->insertAction(fileToolbar->actions().value(0), FileNewBtn);
  connect(FileNewBtn, &QAction::triggered, this, [this] { FileNewClick(FileNewBtn); });
  if (templates) {
    templates->menuAction()->setIcon(imageOrStandard(V11EditorIcons, 1, QStyle::SP_FileDialogNewFolder));
    FileNewBtn->setMenu(mirrorMenu(templates, fileToolbar));
    if (auto* button = qobject_cast<QToolButton*>(fileToolbar->widgetForAction(FileNewBtn)))
      button->setPopupMode(QToolButton::MenuButtonPopup);
  }
}

void MainWindow::buildTemplateMenu() {
  RuntimeState* state = appEngineState();
  QMenu* menu = findChild<QMenu*>(QStringLiteral("FileNewFromTemplate"));
  if (!state || !menu) return;
  // Already built: nothing to do until Refresh clears the mark.
  if (state->hasStateFlags(RuntimeState::kTemplatesMenuBuilt)) return;
  // The previous items go once the event that rebuilds them (Refresh's click) is over.
  for (QAction* item : menu->actions()) {
    menu->removeAction(item);
    if (item->menu() && item->menu()->parent() == menu) item->menu()->deleteLater();
    if (item->parent() == menu) item->deleteLater();
  }
  auto add = [this, menu](QMenu* parent, const QString& caption, const QIcon& icon, const QString& hint) {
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
  connect(blank, &QAction::triggered, this, [this, blank] { FileNewClick(blank); });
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
  QAction* refresh = add(menu, tr("Refresh"), imageOrStandard(V11EditorIcons, 4, QStyle::SP_BrowserReload),
                         tr("Refresh new document templates to update for newly added templates."));
  refresh->setObjectName(QStringLiteral("FileNewTemplatesRefresh"));
  connect(refresh, &QAction::triggered, this, [this] { refreshTemplatesClick(); });
  QAction* help = add(menu, tr("Quick Help"), imageOrStandard(V11EditorIcons, 73, QStyle::SP_MessageBoxQuestion),
                      tr("Help about editing and adding new document templates."));
  help->setObjectName(QStringLiteral("FileNewTemplatesQuickHelp"));
  connect(help, &QAction::triggered, this, [this] { templatesQuickHelpClick(); });
  // Marked built; Refresh clears the mark.
  state->setStateFlags(RuntimeState::kTemplatesMenuBuilt);
}

void MainWindow::addTemplateItems(QMenu* parent, const PointerArrayManagerT<StrStoreExW>& names, int kind) {
  QMenu* owner = findChild<QMenu*>(QStringLiteral("FileNewFromTemplate"));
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
    connect(item, &QAction::triggered, this, [this, item] { newFromTemplateItemClick(item); });
    parent->addAction(item);
  }
  if (names.inarray > 0) parent->addSeparator();
}

void MainWindow::newFromTemplateItemClick(QObject* sender) {
  auto* item = qobject_cast<QAction*>(sender);
  RuntimeState* state = appEngineState();
  if (!item || item->isSeparator() || item->menu() || !item->property(kTagProperty).isValid() || !state) return;
  // The template's path from the folder it was listed from.
  const int kind = item->property(kTagProperty).toInt();
  const QString name = item->data().toString();
  QString path = ownText((kind & kUserFolder) ? state->userTemplatesFolder : state->templatesFolder);
  if (!(kind & kUserFolder) && (kind & kMoreFolder)) path += QStringLiteral("/More");
  path += QLatin1Char('/') + name + QStringLiteral(".txt");
  // A tip that fits the template's kind of HTML; a JavaScript template opens as JavaScript.
  EditorSettings* settings = appSettings();
  uint32_t flags = kTemplateDocument;
  const auto has = [&name](const char* part) { return name.contains(QLatin1String(part), Qt::CaseInsensitive); };
  if (has("XHTML 1") || has("HTML 4")) {
    if (settings)
      showTip(u"We recommend that new documents use HTML5, but be careful when using the parts of HTML5 that are not "
              u"yet stable and well-supported.\n\nUsing HTML5 should improve document structure, compatibility, and "
              u"accessibility.",
              &settings->TipFlags, kHtml5RecommendationTip);
  } else if (has("HTML 5") || has("HTML5")) {
    if (settings && (settings->TipFlags & kEngineHtml5Tip)) {
      const char16_t* tip = QEL.QELGetString3W ? QEL.QELGetString3W(kEngineHtml5TipText) : nullptr;
      if (tip && *tip) showTip(tip, &settings->TipFlags, kEngineHtml5Tip);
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
  AddNewFileTab(request);
}

void MainWindow::FileNewClick(QObject*) {
  NewFileTabRequest request;
  request.codePage = -1;
  AddNewFileTab(request);
}

void MainWindow::refreshTemplatesClick() {
  if (RuntimeState* state = appEngineState()) state->clearStateFlags(RuntimeState::kTemplatesMenuBuilt);
  updateInterface(0x2000);
  setStatusBarText(u"New document templates refreshed.", 0);
}

void MainWindow::templatesQuickHelpClick() {
  RuntimeState* state = appEngineState();
  const std::u16string user = state ? state->userTemplatesFolder.toU16String() : std::u16string();
  const std::u16string shared = state ? state->templatesFolder.toU16String() : std::u16string();
  const std::u16string content =
      u"New current-user document templates are stored in the \"" + user +
      u"\" folder. New all-user document templates are stored in the \"" + shared +
      u"\" folder. The existing templates may be edited or new ones may be created by creating new *.txt files in "
      u"the appropriate folder.\\n\\nNote that when the template menu is created, current-user templates appear "
      u"before all-user templates and the template filenames are alphabetized.\\n\\nEnding the template filename "
      u"with a '-' causes it to be a separator. Example: \"MyNewTemplate-.txt\". The actual filenames ending in '-' "
      u"will not appear in the template menu because they will only result in a new separator. The filename before "
      u"the '-' is used to determine where the separator will go because it is alphabetized with the other "
      u"filenames.";
  MessageBoxRequest request;
  request.setFooterInfo(u"If a new template is added, then Orvane must be restarted or the Refresh menu option chosen "
                        u"so that the new template becomes available.",
                        0);
  showMessage(content.c_str(), u"Orvane: New Document Template Help", 0x102,
              u"Information about adding and editing templates.", &request);
  destroyMessageBoxRequest(&request);
}
