// The toolbars' look on a Linux desktop: each button carries the icon of the desktop's icon theme
// for its command (looked up by its freedesktop name; Breeze when the desktop names no theme) with
// its text as tooltip, and shows its text only when the theme has no such icon. A command has one
// button per toolbar.
#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QToolBar>
#include <QToolButton>

#include "editor/mainwindow.h"

namespace {

struct ThemeIcon {
  const char* item;
  const char* icon;
};

// Toolbar items and the freedesktop names of their icons.
const ThemeIcon kToolbarIcons[] = {
    {"FileSaveBtn", "document-save"},
    {"FileSaveAllBtn", "document-save-all"},
    {"FilePrintBtn", "document-print"},
    {"EditUndoBtn", "edit-undo"},
    {"EditRedoBtn", "edit-redo"},
    {"EditCutBtn", "edit-cut"},
    {"EditCopyBtn", "edit-copy"},
    {"EditPasteBtn", "edit-paste"},
    {"SearchFindBtn", "edit-find"},
    {"SearchReplaceBtn", "edit-find-replace"},
    {"ValidateBigBtn", "checkmark"},
    {"TidyBtn", "format-text-code"},
    {"SpellCheckBigBtn", "tools-check-spelling"},
    {"SpellCheckBtnItem", "tools-check-spelling"},
    {"SpellCheckSmallBtn", "tools-check-spelling"},
    {"ViewExternalBtn", "internet-web-browser"},
    {"UnindentBtn", "format-indent-less"},
    {"IndentBtn", "format-indent-more"},
    {"ViewSplitViewBtn", "view-split-left-right"},
    {"ViewHorzSplitBtn", "view-split-top-bottom"},
    {"ViewGutterBtn", "bookmarks"},
    {"ViewLineNumbersBtn", "format-list-ordered"},
    {"ViewShell1Btn", "folder"},
    {"ViewFullScreenBtn", "view-fullscreen"},
    {"OptionsWordWrapBtn", "text-wrap"},
    {"ViewSymbolsBtn", "format-text-symbol"},
    {"LineHighlightButton", "draw-highlight"},
    {"FirstTabBtn", "go-first"},
    {"LastTabBtn", "go-last"},
    {"HelpContentsBtn", "help-contents"},
    {"FileNewBtn", "document-new"},
    {"FileOpenBtn", "document-open"},
    {"FileOpenFromTheWeb", "document-open-remote"},
    {"FileOpenFromTheWebBtn", "document-open-remote"},
    {"FileCloseBtn", "document-close"},
    {"FileCloseSmallBtn", "document-close"},
    {"FileReloadBtn", "view-refresh"},
    {"FilePrintSubmenuBtn", "document-print"},
};

QString plainText(const QAction* action) {
  QString text = action->text();
  text.remove(QLatin1Char('&'));
  if (text.endsWith(QLatin1String("..."))) text.chop(3);
  return text;
}

}  // namespace

void useDesktopIconTheme() {
  // Without a desktop session Qt names no theme (or only hicolor): Breeze then stands in.
  if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor")) {
    QIcon::setThemeName(QStringLiteral("breeze"));
  }
  if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QLatin1String("hicolor"))
    QIcon::setFallbackThemeName(QStringLiteral("breeze"));
}

void MainWindow::applyDesktopLook() {
  useDesktopIconTheme();
  for (const ThemeIcon& entry : kToolbarIcons) {
    const QString name = QString::fromLatin1(entry.item);
    const QString icon = QString::fromLatin1(entry.icon);
    QAction* action = findChild<QAction*>(name);
    QToolButton* button = nullptr;
    if (!action) {
      button = findChild<QToolButton*>(name);
      if (button) action = button->defaultAction();
    }
    if (!action && !button) continue;
    // A missing theme icon keeps the text button.
    if (!QIcon::hasThemeIcon(icon)) continue;
    if (action) {
      action->setIcon(QIcon::fromTheme(icon));
      if (action->toolTip().isEmpty() || action->toolTip() == action->text()) action->setToolTip(plainText(action));
    } else {
      button->setIcon(QIcon::fromTheme(icon));
    }
  }
  for (QToolBar* bar : {MainToolbarSPX, FileToolbarSPX, EditorToolbarSPX}) {
    // Icons only; a button without an icon shows its text instead.
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->setIconSize(QSize(22, 22));
  }
  // The main toolbar's Validate is its split button: the plain Validate item stays a command of the
  // menus and pop-ups only.
  if (QAction* plain = commandItem("ValidateBtn")) MainToolbarSPX->removeAction(plain);
}
