// The Alt letters of the main window: the menu bar keeps its own, and the buttons of the shown
// toolbars (the inserters' menus among them) are given letters that no other reachable item has.
#pragma once

#include <QChar>
#include <QList>
#include <QString>

class QMenuBar;
class QToolBar;

// The letter a caption's '&' marks, lower case; a null character when it marks none ("&&" is a
// literal ampersand).
QChar mnemonicOf(const QString& caption);

// Gives each shown button of the toolbars, in order, the letter its caption was written with when
// neither the menu bar nor an earlier button has it, else the first free letter of its caption,
// else none. A button's caption as written is kept, so a later call (after toolbars are shown or
// hidden) starts from it again.
void resolveMnemonicClashes(QMenuBar* menuBar, const QList<QToolBar*>& toolbars);
