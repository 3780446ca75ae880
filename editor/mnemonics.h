// The Alt letters of the main window: the menu bar and the Alt shortcuts keep their own, and the
// buttons of the shown toolbars (the inserters' menus among them) are given letters that no other
// reachable item or shortcut has.
#pragma once

#include <QChar>
#include <QList>
#include <QSet>
#include <QString>

class QAction;
class QMenuBar;
class QToolBar;

// The letter a caption's '&' marks, lower case; a null character when it marks none ("&&" is a
// literal ampersand).
QChar mnemonicOf(const QString& caption);

// The letters (lower case) and digits that Alt alone with one key reaches through the actions'
// shortcuts: an Alt letter of a button would make such a shortcut ambiguous, and neither would
// then work.
QSet<QChar> altKeyShortcuts(const QList<QAction*>& actions);

// Gives each shown button of the toolbars, in order, the letter its caption was written with when
// neither the menu bar, the reserved letters (the window's Alt shortcuts) nor an earlier button
// has it, else the first free letter of its caption, else none. A button's caption as written is
// kept, so a later call (after toolbars are shown or hidden) starts from it again.
void resolveMnemonicClashes(QMenuBar* menuBar, const QList<QToolBar*>& toolbars, const QSet<QChar>& reserved);
