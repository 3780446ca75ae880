// The results window's pop-up menu (ResultsPopupMenu, the menu of the message lists and trees and
// of the Links list) and the tabs' pop-up menu (ResultsTabsPopup): their standard items in order,
// what each opening adapts to the current document, the page in front and the selection, the three
// items of the Links page's selected link with Copy Link and Open Link in Editor, the Other Options
// check marks and switches, and the Message Options submenu with its program-flag items and the
// commands that change how the engine treats a message from the next validation on.
//
// The run-time items of a link keep the document and the link's absolute address, not the row:
// their command looks the link up again in the document's current list, so that a list refilled
// while the menu was open leaves nothing dangling.
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/enginebinding.h"
#include "app/enginecalls.h"
#include "app/enginedialogs.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "core/pathprocessorw.h"
#include "document/document.h"
#include "document/editadapter.h"
#include "document/editview.h"
#include "document/editviewsetup.h"
#include "document/linkrecords.h"
#include "document/templatefolders.h"
#include "editor/edit/editcommands.h"
#include "editor/browserpanel/browserpanelcommands.h"
#include "editor/links/linkcommands.h"
#include "editor/mainenginecalls.h"
#include "editor/files/savecommands.h"
#include "editor/mainwindow.h"
#include "editor/results/resultscommands.h"
#include "editor/validation/validationcommands.h"
#include "engine/include/qelvalidator.h"
#include "platform/utf8text.h"

namespace {

const char16_t kNoMessageIdHint[] =
    u"This message does not have a message ID so some options are not available.";
const char16_t kFlagFooter[] =
    u"For specific information about each flag and what it does, please see the documentation. If you "
    u"disable this "
    u"flag, then you can reenable it later in the Zarerizuz Engine Options.";

bool startupFinished() {
  RuntimeState* state = appEngineState();
  return state && state->startupFinished.load();
}

std::u16string decimal(long long value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

QString qs(std::u16string_view text) {
  return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

// A caption without its "&" marks.
QString plainCaption(const QAction* item) {
  QString text = item->text();
  text.remove(QLatin1Char('&'));
  return text;
}

void setHint(QAction* item, const QString& hint) {
  item->setStatusTip(hint);
  item->setToolTip(hint);
}

// An open document of the engine state's list, or null once it is closed.
Document* findOpenDocument(quintptr pointer) {
  RuntimeState* state = appEngineState();
  if (!state || !state->openDocuments || !pointer) return nullptr;
  for (uint32_t i = 0; i < state->openDocuments->inarray; ++i)
    if (reinterpret_cast<quintptr>(state->openDocuments->items[i]) == pointer)
      return dynamic_cast<Document*>(state->openDocuments->items[i]);
  return nullptr;
}

// The link of a document's current list whose absolute address is address, or null.
EditorLinkStore* findLink(Document* document, std::u16string_view address) {
  if (!document || !document->linkList) return nullptr;
  const auto& items = document->linkList->items;
  for (uint32_t i = 0; i < items.inarray; ++i) {
    EditorLinkLocation* entry = items.items[i];
    if (entry && entry->link && entry->link->text.view() == address) return entry->link;
  }
  return nullptr;
}

bool fileExists(const std::u16string& path) {
  std::error_code error;
  const std::optional<std::string> bytes = orvane::platform::utf16ToUtf8(path);
  return bytes && std::filesystem::is_regular_file(std::filesystem::path(*bytes), error);
}

int32_t configurationHandle() {
  return editorEngineHandle();
}

}  // namespace

// ---- Building the menus ----

void MainWindow::buildResultsPopupMenu() {
  auto existing = [this](const char* name) { return findChild<QAction*>(QString::fromLatin1(name)); };
  auto command = [this](const char* name, const QString& caption, const QString& hint) {
    auto* item = new QAction(caption, this);
    item->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty()) setHint(item, hint);
    return item;
  };
  auto separator = [this](QMenu* menu, const char* name) {
    QAction* item = menu->addSeparator();
    item->setObjectName(QString::fromLatin1(name));
    return item;
  };
  auto toggle = [this, command, existing](QMenu* menu, const char* name, const QString& caption,
                                          const QString& hint, void (MainWindow::*handler)()) {
    QAction* item = existing(name);
    if (!item) {
      item = command(name, caption, hint);
      connect(item, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    }
    if (!hint.isEmpty()) setHint(item, hint);
    item->setCheckable(true);
    menu->addAction(item);
    return item;
  };
  // Other command families placed their items into the two menus; they are set out here in order.
  QMenu* menu = ResultsPopupMenu;
  for (QMenu* popup : {menu, ResultsTabsPopup})
    for (QAction* item : popup->actions()) popup->removeAction(item);

  // Message Options.
  ResultsPopupMessageOptions = new QMenu(tr("&Message Options"), this);
  ResultsPopupMessageOptions->setObjectName(QStringLiteral("ResultsPopupMessageOptions"));
  menu->addMenu(ResultsPopupMessageOptions);
  QMenu* types = ResultsPopupMessageOptions->addMenu(tr("Change &Message Type to"));
  types->setObjectName(QStringLiteral("ResultsPopupChangeMessageTypeToSubmenu"));
  auto* typeGroup = new QActionGroup(types);
  typeGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  struct TypeItem {
    const char* name;
    const char* caption;
    int type;
  };
  for (const TypeItem& row : {TypeItem{"ResultsPopupChangeToError", "&Error", 1},
                              TypeItem{"ResultsPopupChangeToWarning", "&Warning", 2},
                              TypeItem{"ResultsPopupChangeToMessage", "&Message", 4},
                              TypeItem{"ResultsPopupChangeToComment", "&Comment", 3},
                              TypeItem{"ResultsPopupChangeToDefault", "&Default", 5}}) {
    if (row.type == 5) separator(types, "TBSeparatorItem22");
    QAction* item =
        command(row.name, tr(row.caption),
                row.type == 5 ? tr("Remove the message type override and change it back to the default.")
                              : QString());
    item->setCheckable(true);
    item->setProperty("messageType", row.type);
    item->setData(0);
    typeGroup->addAction(item);
    types->addAction(item);
    connect(item, &QAction::triggered, this, [this, item] { ResultsPopupChangeToErrorClick(item); });
  }
  separator(ResultsPopupMessageOptions, "TBSeparatorItem21");
  QAction* byId = command("ResultsPopupDisableMessageUsingID", tr("&Disable using Message ID"),
                          tr("Disable all messages with this message ID."));
  QAction* byText =
      command("ResultsPopupDisableMessageUsingExactMatch", tr("Disable using E&xact Text Match"),
              tr("Disable messages with this exact text (case insensitive)."));
  for (QAction* item : {byId, byText}) {
    item->setCheckable(true);
    ResultsPopupMessageOptions->addAction(item);
  }
  connect(byId, &QAction::triggered, this, [this, byId] { ResultsPopupDisableMessageUsingIDClick(byId); });
  connect(byText, &QAction::triggered, this,
          [this, byText] { ResultsPopupDisableMessageUsingExactMatchClick(byText); });
  separator(ResultsPopupMessageOptions, "SpTBXSeparatorItem10");
  QAction* flagOptions = command("ResultsPopupFlagOptions", tr("&Flag Options"),
                                 tr("Open the Flags page in the Zarerizuz Engine Options."));
  QAction* idOptions = command("ResultsPopupMessageIDOptions", tr("Message ID &Options"),
                               tr("Open the Message ID page in the Zarerizuz Engine Options."));
  ResultsPopupMessageOptions->addActions({flagOptions, idOptions});
  connect(flagOptions, &QAction::triggered, this, [this] { ResultsPopupFlagOptionsClick(); });
  connect(idOptions, &QAction::triggered, this, [this] { ResultsPopupMessageIDOptionsClick(); });
  separator(ResultsPopupMessageOptions, "SpTBXSeparatorItem16");
  QAction* quickHelp = command("ResultsPopupQuickHelp", tr("&Quick Help"),
                               tr("Help with these options. Explains the message ID feature."));
  ResultsPopupMessageOptions->addAction(quickHelp);
  connect(quickHelp, &QAction::triggered, this, [this] { ResultsPopupQuickHelpClick(); });
  connect(ResultsPopupMessageOptions, &QMenu::aboutToShow, this,
          [this] { ResultsPopupMessageOptionsPopup(); });

  // Other Options (also the tabs' menu's "&Options").
  ResultsPopupOptions = findChild<QMenu*>(QStringLiteral("ResultsPopupOptions"));
  if (!ResultsPopupOptions) {
    ResultsPopupOptions = new QMenu(this);
    ResultsPopupOptions->setObjectName(QStringLiteral("ResultsPopupOptions"));
  }
  ResultsPopupOptions->setTitle(tr("&Other Options"));
  for (QAction* item : ResultsPopupOptions->actions()) ResultsPopupOptions->removeAction(item);
  QMenu* options = ResultsPopupOptions;
  toggle(options, "ResultsPopupOptionsJumpToFirst", tr("&Jump to First Error or Warning"),
         tr("After validating, automatically go to the first error or warning message."),
         &MainWindow::ResultsPopupOptionsJumpToFirstClick);
  toggle(options, "ResultsPopupOptionsSelectText", tr("&Select Text"),
         tr("Toggle whether text is selected (so you can type over it) or just highlighted when a message is "
            "selected."),
         &MainWindow::ResultsWindowSelectBtnClick);
  toggle(
      options, "ResultsPopupOptionsSingleClickFocus", tr("Single &Click Focus"),
      tr("Toggle whether a single message click focuses on the editor, otherwise a double-click is needed."),
      &MainWindow::ResultsWindowMsgSingleClickBtnClick);
  toggle(options, "ResultsPopupOptionsUseLargerFont", tr("&Use Larger Font"),
         tr("Toggle whether a larger font sized is used in the Message Window."),
         &MainWindow::ResultsPopupOptionsUseLargerFontClick);
  if (QAction* more = existing("SpTBXItem9")) options->addAction(more);
  separator(options, "SpTBXSeparatorItem18");
  toggle(options, "ResultsPopupOptionsMsgWindowShowsAll", tr("Message Window Shows &All Messages"),
         tr("Show all the messages for the line number in the Message Window."),
         &MainWindow::ResultsPopupOptionsMsgWindowShowsAllClick);
  toggle(options, "ResultsPopupOptionsShowMessageWindow", tr("View &Message Window"),
         tr("Toggle the Message Window which shows the full text of the selected message."),
         &MainWindow::ViewMessageClick);
  toggle(options, "ResultsPopupOptionsAlwaysShowMsgWindow", tr("Always Show Message Window (Lock)"),
         tr("Lock the Message Window so that it is always shown to prevent accidental closure."),
         &MainWindow::ResultsPopupOptionsAlwaysShowMsgWindowClick);
  separator(options, "ResultsListRefreshSep");
  setHint(validation_->HideResultsWindow, tr("Hide results window to give the editor more room."));
  options->addAction(validation_->HideResultsWindow);
  if (QAction* refresh = existing("ResultsListRefresh")) options->addAction(refresh);
  connect(options, &QMenu::aboutToShow, this, [this] { ResultsPopupOptionsPopup(); });
  // The submenu the Validate items' family made for Hide Results Window has no place now.
  if (QMenu* old = findChild<QMenu*>(QStringLiteral("ResultsPopupOtherOptions"))) {
    for (QAction* item : old->actions()) old->removeAction(item);
    old->deleteLater();
  }

  menu->addMenu(options);
  separator(menu, "ResultsPopupMessageOptionsSeparatorItem");
  menu->addAction(validation_->ResultsPopupValidateHTML);
  separator(menu, "ResultsPopupCopyToClipboardSep");

  // Links.
  ResultsPopupLinks = new QMenu(tr("&Links"), this);
  ResultsPopupLinks->setObjectName(QStringLiteral("ResultsPopupLinks"));
  ResultsPopupLinks->addActions({links_->ResultsPopupCheckLinks, links_->ResultsPopupStopCheckingLinks});
  separator(ResultsPopupLinks, "ResultsPopupLinksSep1");
  ResultsPopupLinks->addActions(
      {save_->ResultsPopupExportLinksAll, save_->ResultsPopupExportLinksBad, save_->ResultsPopupExportLinksCSVAll});
  separator(ResultsPopupLinks, "ResultsPopupLinksSep2");
  QAction* badOnly = command("ResultsPopupShowOnlyBadLinks", tr("Show Only Bad Links When >500"), QString());
  badOnly->setCheckable(true);
  connect(badOnly, &QAction::triggered, this, [this] { ResultsPopupShowOnlyBadLinksClick(); });
  ResultsPopupLinks->addAction(badOnly);
  separator(ResultsPopupLinks, "ResultsPopupLinksSep3");
  ResultsPopupLinks->addMenu(links_->LinksColumns);
  if (QAction* reset = existing("ResultsPopupResetLinkCache")) ResultsPopupLinks->addAction(reset);
  ResultsPopupLinks->addAction(links_->ResultsPopupNetworkOptions);
  connect(ResultsPopupLinks, &QMenu::aboutToShow, this, [this] { ResultsPopupLinksPopup(); });
  menu->addMenu(ResultsPopupLinks);
  separator(menu, "ResultsPopupLinksSep");

  // Copy and save, Clear Results.
  menu->addMenu(save_->ResultsPopupCopyToClipboard);
  menu->addMenu(save_->ResultsPopupSaveToFile);
  separator(menu, "N37");
  if (ResultsListClear) {
    setHint(ResultsListClear, tr("Clear (reset) the Results Window."));
    menu->addAction(ResultsListClear);
  }
  connect(menu, &QMenu::aboutToShow, this, [this] { ResultsPopupMenuPopup(); });

  // The tabs' pop-up menu: Hide Results Window, the pages, the options and (on the Links page) the
  // Links submenu.
  if (QAction* hide = existing("ResultsTabPopupHideResultsWindow")) ResultsTabsPopup->addAction(hide);
  if (QMenu* pages = findChild<QMenu*>(QStringLiteral("ResultsTabPopupTabs")))
    ResultsTabsPopup->addMenu(pages);
  auto* tabOptions = new QMenu(tr("&Options"), this);
  tabOptions->setObjectName(QStringLiteral("ResultsTabPopupOptions"));
  tabOptions->addActions(options->actions());
  connect(tabOptions, &QMenu::aboutToShow, this, [this] { ResultsPopupOptionsPopup(); });
  ResultsTabsPopup->addMenu(tabOptions);
  auto* tabLinks = new QMenu(tr("&Links"), this);
  tabLinks->setObjectName(QStringLiteral("ResultsTabPopupLinks"));
  tabLinks->addActions(ResultsPopupLinks->actions());
  connect(tabLinks, &QMenu::aboutToShow, this, [this] { ResultsPopupLinksPopup(); });
  ResultsTabsPopup->addMenu(tabLinks);
  connect(ResultsTabsPopup, &QMenu::aboutToShow, this, [this] { ResultsTabsPopupPopup(); });

  // Where the menus open: the lists, the Links list and the trees; the page tabs.
  for (QTreeWidget* view :
       {ResultsListView, ResultsErrorsListView, ResultsWarningsListView, ResultsLineListView, LinksListView,
        ResultsTreeViewNew, StyleMessagesTreeView, AccessibilityTreeView})
    setPopupMenu(view, ResultsPopupMenu);
  QTabBar* pageTabs = ResultsPageControl->tabBar();
  pageTabs->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(pageTabs, &QWidget::customContextMenuRequested, this,
          [this, pageTabs](const QPoint& at) { ResultsTabsPopup->popup(pageTabs->mapToGlobal(at)); });
}

// ---- Opening the menus ----

void MainWindow::ResultsPopupMenuPopup() {
  QMenu* menu = ResultsPopupMenu;
  // Check Links and Stop follow the checker's state.
  updateLinkCheckCommands();
  // Validate needs a document with text in the active view.
  if (EditView* view = activeEditView_)
    validation_->ResultsPopupValidateHTML->setEnabled(view->editDocument() && !editIsBlank(view));
  // Message Options and its separator stay hidden until the page in front asks for them.
  QAction* messageOptions = ResultsPopupMessageOptions->menuAction();
  QAction* messageSeparator = findChild<QAction*>(QStringLiteral("ResultsPopupMessageOptionsSeparatorItem"));
  messageOptions->setVisible(false);
  if (messageSeparator) messageSeparator->setVisible(false);
  // The previous opening's link items and their separator go.
  for (int i = 0; i < menu->actions().size();) {
    QAction* item = menu->actions().at(i);
    const bool runtime =
        std::find(runtimeLinkItems_.begin(), runtimeLinkItems_.end(), item) != runtimeLinkItems_.end();
    if (runtime ||
        plainCaption(item).left(9).compare(QStringLiteral("Open Link"), Qt::CaseInsensitive) == 0) {
      menu->removeAction(item);
      continue;
    }
    ++i;
  }
  while (!menu->actions().isEmpty() && menu->actions().first()->isSeparator())
    menu->removeAction(menu->actions().first());
  for (QAction* item : runtimeLinkItems_) delete item;
  runtimeLinkItems_.clear();
  // Commands that need a result or links of the current document.
  Document* document = currentDocument();
  const bool hasResult = document && document->resultHandle >= 0;
  const bool hasLinks = document && document->linkCount != 0;
  if (ResultsListClear) ResultsListClear->setEnabled(hasResult);
  save_->ResultsPopupCopyToClipboard->menuAction()->setEnabled(hasResult);
  save_->ResultsPopupExportLinksAll->setEnabled(hasLinks);
  save_->ResultsPopupExportLinksBad->setEnabled(hasLinks);
  // Message Options on a message page; on the Links page, the link items for a selected row
  // with an address (not a bracketed note).
  if (ResultsPageControl->currentWidget() != LinksSheet) {
    messageOptions->setVisible(true);
    if (messageSeparator) messageSeparator->setVisible(true);
  } else if (QTreeWidgetItem* row = LinksListView->currentItem(); row && row->isSelected() && document) {
    StrStoreW absolute(0, size_t(0));
    getListItemSubText(&absolute, row, 1);
    const std::u16string address = absolute.toU16String();
    const bool note = address.size() >= 2 && address.front() == u'[' && address.back() == u']';
    if (!address.empty() && !note) {
      auto runtimeItem = [this, document, &address](const char* name, const QString& caption,
                                                    const QString& hint, const QIcon& icon) {
        auto* item = new QAction(icon, caption, this);
        item->setObjectName(QString::fromLatin1(name));
        setHint(item, hint);
        item->setProperty("linkDocument", QVariant::fromValue(reinterpret_cast<quintptr>(document)));
        item->setProperty("linkAddress", qs(address));
        runtimeLinkItems_.push_back(item);
        return item;
      };
      auto* separatorItem = new QAction(this);
      separatorItem->setSeparator(true);
      runtimeLinkItems_.push_back(separatorItem);
      QAction* editCopy = edit_->EditCopy;
      QAction* copy = runtimeItem("ResultsPopupCopyLinkToClipboard", tr("Copy Li&nk to Clipboard"),
                                  tr("Copy the absolute URL of the selected link to the clipboard."),
                                  editCopy ? editCopy->icon() : QIcon());
      connect(copy, &QAction::triggered, this, [this] { ResultsPopupCopyLinkToClipboardClick(); });
      QAction* browserButton = browserPanel_->ViewBrowserBtn;
      QAction* browser =
          runtimeItem("ResultsPopupOpenLinkInBrowser", tr("Open Link in &Browser"),
                      tr("Open the selected link in the integrated web browser."),
                      browserButton ? browserButton->icon() : QIcon());
      connect(browser, &QAction::triggered, this, [this, browser] { browserPanel_->openLinkInBrowser(browser); });
      QAction* editor = runtimeItem("ResultsPopupOpenLinkInEditor", tr("Open Link in &Editor"),
                                    tr("Open the selected link in the editor."),
                                    imageOrStandard(V11EditorIcons, 32, QStyle::SP_FileIcon));
      connect(editor, &QAction::triggered, this,
              [this, editor] { ResultsPopupOpenLinkInEditorClick(editor); });
      QAction* before = menu->actions().value(0);
      for (QAction* item : {separatorItem, copy, browser, editor}) {
        menu->insertAction(before, item);
        before = item;
      }
    }
  }
  // Message Options needs a selected message; its hint gives the message's ID when the IDs loaded.
  EditorMessageRecord* message = results_->selectedMessage();
  QString hint = qs(kNoMessageIdHint);
  messageOptions->setEnabled(message != nullptr);
  if (message && message->messageId > 0) {
    const int32_t answer =
        QEL.QELGetIntegerEZ ? QEL.QELGetIntegerEZ(configurationHandle(), qel::kIntMessageIdsLoaded) : -1;
    hint =
        answer == 1
            ? qs(u"This message's ID is " + decimal(message->messageId) + u".")
            : qs(u"There is a problem with the message ID configuration so some options are not available.");
  }
  setHint(messageOptions, hint);
  // No separator leads the menu.
  while (!menu->actions().isEmpty() && menu->actions().first()->isSeparator())
    menu->removeAction(menu->actions().first());
}

void MainWindow::ResultsTabsPopupPopup() {
  if (QMenu* links = findChild<QMenu*>(QStringLiteral("ResultsTabPopupLinks")))
    links->menuAction()->setVisible(ResultsPageControl->currentWidget() == LinksSheet);
  updateLinkCheckCommands();
}

void MainWindow::ResultsPopupOptionsPopup() {
  const EditorSettings* settings = appSettings();
  if (!settings) return;
  auto check = [this](const char* name, bool on) {
    if (QAction* item = findChild<QAction*>(QString::fromLatin1(name))) item->setChecked(on);
  };
  check("ResultsPopupOptionsJumpToFirst", settings->Flags2V45 & EditorSettings::kJumpToFirstMessage);
  check("ResultsPopupOptionsSelectText", settings->Flags2V45 & 0x2000);
  check("ResultsPopupOptionsSingleClickFocus", settings->Flags2V45 & 0x200);
  check("ResultsPopupOptionsUseLargerFont", settings->Flags4 & 0x40);
  check("ResultsPopupOptionsMsgWindowShowsAll", settings->Flags5 & 0x2000);
  check("ResultsPopupOptionsShowMessageWindow", settings->Flags3 & 0x20);
  check("ResultsPopupOptionsAlwaysShowMsgWindow", settings->Flags3 & 0x800);
  if (QAction* show = findChild<QAction*>(QStringLiteral("ResultsPopupOptionsShowMessageWindow")))
    show->setEnabled(true);
}

void MainWindow::ResultsPopupLinksPopup() {
  const EditorSettings* settings = appSettings();
  if (QAction* badOnly = findChild<QAction*>(QStringLiteral("ResultsPopupShowOnlyBadLinks")))
    badOnly->setChecked(settings && (settings->Flags4 & 0x40000));
}

void MainWindow::ResultsPopupShowOnlyBadLinksClick() {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  settings->Flags4 ^= 0x40000;
  ResultsPageControl->setCurrentWidget(LinksSheet);
  if (startupFinished()) {
    refreshResultsForDocument(nullptr, 0x27, 0);
    setFocusIfAllowed(activeEditView_);
  }
}

// ---- The link commands ----

void MainWindow::ResultsPopupCopyLinkToClipboardClick() {
  std::vector<std::u16string> lines;
  for (QTreeWidgetItem* row : LinksListView->selectedItems()) {
    if (row->columnCount() < 3) continue;
    StrStoreW address(row->text(2).toStdU16String().c_str());
    address.decodeCharacterReferences(0);
    address.urlDecode(1);  // a plus sign stays a plus sign in an address
    // A decoded line break starts another line.
    std::u16string_view rest = address.view();
    while (!rest.empty()) {
      const size_t end = rest.find_first_of(u"\r\n");
      lines.emplace_back(rest.substr(0, end));
      if (end == std::u16string_view::npos) break;
      rest.remove_prefix(end +
                         ((rest[end] == u'\r' && end + 1 < rest.size() && rest[end + 1] == u'\n') ? 2 : 1));
    }
  }
  if (lines.empty()) {
    setStatusBarText(u"Couldn't copy any links.", 8);
    return;
  }
  std::u16string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) text += u"\r\n";
    text += lines[i];
  }
  QGuiApplication::clipboard()->setText(qs(text));
}

void MainWindow::ResultsPopupOpenLinkInEditorClick(QObject* sender) {
  if (!sender) return;
  Document* document = findOpenDocument(sender->property("linkDocument").value<quintptr>());
  const std::u16string address = sender->property("linkAddress").toString().toStdU16String();
  // The list may have been refilled since the menu opened: the link must still be there.
  EditorLinkStore* link = findLink(document, address);
  if (!link) return;
  StrStoreW target(0, size_t(0));
  setWithoutFragment(target, link->text.c_str());
  NewFileTabRequest request;
  request.targetTabControl = getCurrentTabControl();
  request.codePage = -1;
  // A local link's "file:" address names its path; its escapes are decoded below.
  std::u16string path = target.toU16String();
  if (path.size() > 5 &&
      QString::fromStdU16String(path.substr(0, 5)).compare(u"file:", Qt::CaseInsensitive) == 0) {
    size_t from = 5;
    while (from + 1 < path.size() && path[from] == u'/' && path[from + 1] == u'/') ++from;
    path = path.substr(from);
  }
  if (isAbsoluteFilePath(path.c_str())) {
    StrStoreW name(path.c_str());
    name.urlDecode(0);  // a plus sign as a space
    if (!fileExists(name.toU16String())) {
      name.setString(path.c_str());
      name.urlDecode(1);  // a plus sign kept
    }
    request.flags |= 0x10;
    request.hasFileName = true;
    request.fileName = name.toU16String();
    AddNewFileTab(&request);
    return;
  }
  auto options = std::make_unique<WebRequest>();
  options->setUrl(target.view());
  if (link->flags & EditorLinkStore::kSameSite) {
    options->setCredentials(link->userName ? link->userName->view() : std::u16string_view(),
                            link->password ? link->password->view() : std::u16string_view());
  }
  if (const StrStoreW* agent = link->getUserAgent(); agent && !agent->isEmpty())
    options->setUserAgent(agent->view());
  request.flags |= 0x20;
  request.webOptions = options.release();  // the call takes the options over
  AddNewFileTab(&request);
}

// ---- Other Options ----

void MainWindow::ResultsPopupOptionsJumpToFirstClick() {
  if (EditorSettings* settings = appSettings()) settings->Flags2V45 ^= EditorSettings::kJumpToFirstMessage;
}

void MainWindow::ResultsPopupOptionsUseLargerFontClick() {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  settings->Flags4 ^= 0x40;
  updateInterface(0x200000);
}

void MainWindow::ResultsPopupOptionsMsgWindowShowsAllClick() {
  if (EditorSettings* settings = appSettings()) settings->Flags5 ^= 0x2000;
}

void MainWindow::ResultsPopupOptionsAlwaysShowMsgWindowClick() {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  settings->Flags3 ^= 0x800;
  if ((settings->Flags3 & 0x800) && !(settings->Flags3 & 0x20)) {
    setStatusBarText(u"Showing the Message Window because the option to always show it is being turned on.",
                     4);
    if (startupFinished() && confirmCloseMessageWindow()) {
      settings->Flags3 |= 0x20;
      applyViewSettings(0);
    }
  }
  updateViewToggleChecks();
}

// ---- Message Options ----

void MainWindow::ResultsPopupMessageOptionsPopup() {
  QMenu* submenu = ResultsPopupMessageOptions;
  // Without a selected message there are no options.
  EditorMessageRecord* message = results_->selectedMessage();
  if (!message) {
    submenu->menuAction()->setEnabled(false);
    return;
  }
  // The previous flag items and their separator go.
  for (QAction* item : submenu->actions()) {
    const QString caption = plainCaption(item);
    if (caption.startsWith(QStringLiteral("Disable Flag"), Qt::CaseInsensitive) ||
        caption.startsWith(QStringLiteral("Enable Flag"), Qt::CaseInsensitive)) {
      submenu->removeAction(item);
      // A flag item is the menu action of its own submenu, which goes with it.
      if (QMenu* flagMenu = item->menu())
        flagMenu->deleteLater();
      else
        item->deleteLater();
    }
  }
  while (!submenu->actions().isEmpty() && submenu->actions().first()->isSeparator()) {
    QAction* item = submenu->actions().first();
    submenu->removeAction(item);
    if (item->objectName().isEmpty()) item->deleteLater();
  }
  // Show the submenu.
  submenu->menuAction()->setEnabled(true);
  submenu->menuAction()->setVisible(true);
  // The message's flags at the top, above a separator.
  if (message->flagNumber > 0 || message->secondFlagNumber > 0) {
    auto* separatorItem = new QAction(submenu);
    separatorItem->setSeparator(true);
    submenu->insertAction(submenu->actions().value(0), separatorItem);
  }
  addMessageFlagItem(message->secondFlagNumber);
  addMessageFlagItem(message->flagNumber);
  // The exact text the message may be disabled by, checked when it is disabled now.
  const int32_t configuration = configurationHandle();
  const std::u16string text =
      (message->matchText ? message->matchText->toU16String() : message->text.toU16String());
  QAction* byText = findChild<QAction*>(QStringLiteral("ResultsPopupDisableMessageUsingExactMatch"));
  byText->setData(qs(text));
  const int32_t textState =
      QEL.QELGetInteger4EZW ? QEL.QELGetInteger4EZW(configuration, qel::kMsgTextEnabled, text.c_str()) : -1;
  byText->setChecked(textState == 0);
  byText->setEnabled(message->canDisableByText);
  // The ID commands and the type overrides, for a message with an ID.
  QMenu* types = findChild<QMenu*>(QStringLiteral("ResultsPopupChangeMessageTypeToSubmenu"));
  QAction* byId = findChild<QAction*>(QStringLiteral("ResultsPopupDisableMessageUsingID"));
  if (message->messageId > 0) {
    types->menuAction()->setEnabled(true);
    byId->setEnabled(message->canDisableByText);
    byId->setData(message->messageId);
    const int32_t enabled =
        QEL.QELGetInteger2EZ ? QEL.QELGetInteger2EZ(configuration, qel::kMsgEnabled, message->messageId) : -1;
    byId->setChecked(enabled == 0);
    const int32_t type = QEL.QELGetInteger2EZ
                             ? QEL.QELGetInteger2EZ(configuration, qel::kMsgTypeOverride, message->messageId)
                             : -1;
    for (QAction* item : types->actions()) {
      if (item->isSeparator()) continue;
      item->setData(message->messageId);
      item->setChecked(item->property("messageType").toInt() == type);
    }
  } else {
    types->menuAction()->setEnabled(false);
    byId->setEnabled(false);
  }
}

void MainWindow::addMessageFlagItem(int flag) {
  if (flag <= 0) return;
  QMenu* submenu = ResultsPopupMessageOptions;
  const std::u16string number = decimal(flag);
  // The flag's state; a failed query is reported and the item offers nothing to change.
  const int32_t state = engineGetFlag(configurationHandle(), qel::kFlagsProgramFlag, uint32_t(flag));
  const bool enabled = state > 0;
  const QString caption = enabled ? qs(u"Disable Flag " + number + u" (currently enabled)")
                                  : qs(u"Enable Flag " + number + u" (currently disabled)");
  const QString hint =
      tr("This flag normally (but not always) affects whether this message is displayed or not.");
  // The flag item; its own command first, then "What Does this Flag do?".
  auto* flagMenu = new QMenu(caption, submenu);
  flagMenu->menuAction()->setIcon(imageOrStandard(
      V11EditorIcons, enabled ? 80 : 79, enabled ? QStyle::SP_DialogNoButton : QStyle::SP_DialogYesButton));
  setHint(flagMenu->menuAction(), hint);
  flagMenu->menuAction()->setData(flag);
  QAction* change =
      flagMenu->addAction(imageOrStandard(V11EditorIcons, enabled ? 80 : 79,
                                          enabled ? QStyle::SP_DialogNoButton : QStyle::SP_DialogYesButton),
                          caption);
  setHint(change, hint);
  change->setData(flag);
  // A flag whose state the engine could not tell offers nothing to change.
  flagMenu->menuAction()->setEnabled(state >= 0);
  if (enabled)
    connect(change, &QAction::triggered, this, [this, change] { ResultsPopupDisableFlagClick(change); });
  else
    connect(change, &QAction::triggered, this, [this, change] { ResultsPopupEnableFlagClick(change); });
  // Help on the flag, and the item goes at the top of Message Options.
  QAction* what = flagMenu->addAction(imageOrStandard(V11EditorIcons, 73, QStyle::SP_DialogHelpButton),
                                      tr("What Does this Flag do?"));
  what->setData(flag);
  connect(what, &QAction::triggered, this, [this, what] { ResultsPopupWhatDoesThisFlagDoClick(what); });
  submenu->insertAction(submenu->actions().value(0), flagMenu->menuAction());
}

void MainWindow::ResultsPopupEnableFlagClick(QObject* sender) {
  changeMessageFlag(sender, true);
}

void MainWindow::ResultsPopupDisableFlagClick(QObject* sender) {
  changeMessageFlag(sender, false);
}

void MainWindow::changeMessageFlag(QObject* sender, bool enable) {
  auto* item = qobject_cast<QAction*>(sender);
  if (!item) return;
  const int flag = item->data().toInt();
  const std::u16string number = decimal(flag);
  const int32_t configuration = configurationHandle();
  // A failed query (reported by the call) changes nothing; a flag already so is only reported.
  const int32_t state = engineGetFlag(configuration, qel::kFlagsProgramFlag, uint32_t(flag));
  if (state < 0) return;
  if (enable && state != 0) {
    showMessage((u"Tag name program flag " + number + u" is already enabled.").c_str(),
                u"Orvane: Flag Already Enabled", 2, u"This flag is already enabled.", nullptr);
    return;
  }
  if (!enable && state == 0) {
    showMessage((u"Tag name program flag " + number + u" has already been disabled.").c_str(),
                u"Orvane: Flag Already Disabled", 2, u"This flag has already been disabled.", nullptr);
    return;
  }
  // The flag's description for the question.
  const char16_t* described = QEL.QELGetString2W
                                  ? QEL.QELGetString2W(configuration, qel::kListProgramFlagDescription, flag)
                                  : nullptr;
  const std::u16string description = described && *described ? described : u"(not available)";
  // Ask before changing the flag.
  const std::u16string verb = enable ? u"enable" : u"disable";
  const std::u16string Verb = enable ? u"Enable" : u"Disable";
  const std::u16string content =
      u"Are you sure that you want to " + verb + u" tag name program flag " + number +
      u"? This will affect all messages and functionality tied to this flag.\\n\\n" + u"Flag description: " +
      description + u"\\n\\n" + Verb + u" this flag?";
  MessageBoxRequest request;
  request.setFooterInfo(kFlagFooter, 0);
  const int answer = showMessageBox(this, content.c_str(), (u"Orvane: " + Verb + u" Flag?").c_str(),
                                    mb::kQuestionBox, (Verb + u" flag " + number + u"?").c_str(), &request);
  // Change the flag and offer to revalidate now.
  if (answer == mb::kIdYes) {
    engineSetFlag(configuration, qel::kFlagsProgramFlag, uint32_t(flag), enable ? 1 : 0);
    const std::u16string done = enable ? u"enabled" : u"disabled";
    const std::u16string followUp =
        u"Flag " + number + u" has been " + done +
        u". The change will take effect at the next validation.\\n\\nDo you want to "
        u"revalidate this document now?";
    const int again = showMessage(
        followUp.c_str(),
        (u"Orvane: Flag " + (enable ? std::u16string(u"Enabled") : std::u16string(u"Disabled"))).c_str(), 4,
        (u"Flag " + number + u" has been " + done + u".").c_str(), nullptr);
    if (again == mb::kIdYes && startupFinished()) validate(sender, nullptr, -1, 1);
  }
  // The keyboard goes back to the text.
  setFocusIfAllowed(activeEditView_);
}

void MainWindow::ResultsPopupWhatDoesThisFlagDoClick(QObject* sender) {
  auto* item = qobject_cast<QAction*>(sender);
  if (!item || !QEL.QELDisplayHelp) return;
  QEL.QELDisplayHelp(ownerWindow(), qel::kHelpProgramFlag, item->data().toInt(), 0);
}

void MainWindow::ResultsPopupChangeToErrorClick(QObject* sender) {
  auto* item = qobject_cast<QAction*>(sender);
  if (!item || !QEL.QELSetInteger2) return;
  const int id = item->data().toInt();
  if (id < 1) return;
  QEL.QELSetInteger2(configurationHandle(), qel::kMsgTypeOverride, id, item->property("messageType").toInt());
}

void MainWindow::ResultsPopupDisableMessageUsingIDClick(QObject* sender) {
  auto* item = qobject_cast<QAction*>(sender);
  if (!item || !QEL.QELSetInteger2) return;
  const int id = item->data().toInt();
  if (id < 1) return;
  // The check mark was the disabled state at opening and has just flipped: a click on the
  // unchecked item disables the ID (0), on the checked item enables it again (1).
  QEL.QELSetInteger2(configurationHandle(), qel::kMsgEnabled, id, item->isChecked() ? 0 : 1);
}

void MainWindow::ResultsPopupDisableMessageUsingExactMatchClick(QObject* sender) {
  auto* item = qobject_cast<QAction*>(sender);
  if (!item || !QEL.QELSetInteger4W) return;
  const std::u16string text = item->data().toString().toStdU16String();
  if (text.empty()) return;
  QEL.QELSetInteger4W(configurationHandle(), qel::kMsgTextEnabled, text.c_str(), item->isChecked() ? 0 : 1);
}

void MainWindow::ResultsPopupFlagOptionsClick() {
  if (!startupFinished()) return;
  ::openZarerizuzEngineOptions(ownerWindow(),
                               ResultsPageControl->currentWidget() == StylesSheet ? 0x200 : 0x100);
}

void MainWindow::ResultsPopupMessageIDOptionsClick() {
  if (!startupFinished()) return;
  ::openZarerizuzEngineOptions(ownerWindow(), 0x40);
}

void MainWindow::ResultsPopupQuickHelpClick() {
  if (QEL.QELDisplayMessage) QEL.QELDisplayMessage(ownerWindow(), qel::kMessageQuickHelp, 0);
}
