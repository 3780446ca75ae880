// The toolbars' look on a Linux desktop: each button carries the icon of the desktop's icon theme
// for its command (looked up by its freedesktop name; Breeze when the desktop names no theme) with
// its text as tooltip, and shows its text only when the theme has no such icon. A command has one
// button per toolbar.
#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QPalette>
#include <QToolBar>
#include <QToolButton>

#include "editor/mainwindow.h"
#include "editor/statusbar/statustext.h"
#include "editor/validation/validationcommands.h"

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

bool iconThemeInstalled(const QString& name) {
  for (const QString& folder : QIcon::themeSearchPaths())
    if (QFileInfo::exists(folder + QLatin1Char('/') + name + QLatin1String("/index.theme"))) return true;
  return false;
}

// The variant of a theme drawn for the palette: "<name>-dark" on a dark palette when it is
// installed, the theme without that suffix on a light one.
QString themeForPalette(const QString& name, bool dark) {
  static const QLatin1String kDark("-dark");
  if (dark && !name.endsWith(kDark) && iconThemeInstalled(name + kDark)) return name + kDark;
  if (!dark && name.endsWith(kDark)) {
    const QString light = name.chopped(kDark.size());
    if (iconThemeInstalled(light)) return light;
  }
  return name;
}

}  // namespace

bool paletteIsDark(const QPalette& palette) {
  return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

void useDesktopIconTheme() {
  // Without a desktop session Qt names no theme (or only hicolor): Breeze then stands in.
  if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor")) {
    QIcon::setThemeName(QStringLiteral("breeze"));
  }
  if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QLatin1String("hicolor"))
    QIcon::setFallbackThemeName(QStringLiteral("breeze"));
  // Dark glyphs on a dark toolbar cannot be read: the icons follow the palette.
  const bool dark = paletteIsDark(QApplication::palette());
  const QString theme = themeForPalette(QIcon::themeName(), dark);
  if (theme != QIcon::themeName()) QIcon::setThemeName(theme);
  const QString fallback = themeForPalette(QIcon::fallbackThemeName(), dark);
  if (fallback != QIcon::fallbackThemeName()) QIcon::setFallbackThemeName(fallback);
}

void MainWindow::applyDesktopLook() {
  useDesktopIconTheme();
  // Texts drawn in colours of their own are chosen again for the palette.
  statusText_->applyColour();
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
  for (QToolBar* bar : {mainToolbar, fileToolbar, editorToolbar}) {
    // Icons only; a button without an icon shows its text instead.
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->setIconSize(QSize(22, 22));
  }
  // The main toolbar's Validate is its split button: the plain Validate item stays a command of the
  // menus and pop-ups only.
  mainToolbar->removeAction(validation_->ValidateBtn);
}
