#include "editor/mnemonics.h"

#include <QAction>
#include <QKeySequence>
#include <QMenuBar>
#include <QSet>
#include <QToolBar>
#include <QToolButton>
#include <QVariant>

namespace {

constexpr const char* kCaptionProperty = "orvaneWrittenCaption";

// The caption without its mnemonic mark, a literal ampersand kept as one character.
QString plainCaption(const QString& caption) {
  QString out;
  for (qsizetype i = 0; i < caption.size(); ++i) {
    if (caption.at(i) == u'&' && i + 1 < caption.size()) ++i;
    out += caption.at(i);
  }
  return out;
}

// The plain caption with the mark before its character at index (none: -1), ampersands doubled.
QString markedCaption(const QString& plain, qsizetype index) {
  QString out;
  for (qsizetype i = 0; i < plain.size(); ++i) {
    if (i == index) out += u'&';
    if (plain.at(i) == u'&') out += u'&';
    out += plain.at(i);
  }
  return out;
}

}  // namespace

QChar mnemonicOf(const QString& caption) {
  for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
    if (caption.at(i) != u'&') continue;
    if (caption.at(i + 1) == u'&') {
      ++i;
      continue;
    }
    return caption.at(i + 1).toLower();
  }
  return QChar();
}

QSet<QChar> altKeyShortcuts(const QList<QAction*>& actions) {
  QSet<QChar> letters;
  for (QAction* action : actions) {
    if (!action) continue;
    for (const QKeySequence& sequence : action->shortcuts()) {
      if (sequence.count() != 1) continue;
      const QKeyCombination combination = sequence[0];
      if (combination.keyboardModifiers() != Qt::AltModifier) continue;
      const int key = combination.key();
      if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        letters.insert(QChar(key).toLower());
    }
  }
  return letters;
}

void resolveMnemonicClashes(QMenuBar* menuBar, const QList<QToolBar*>& toolbars, const QSet<QChar>& reserved) {
  QSet<QChar> taken = reserved;
  if (menuBar)
    for (QAction* action : menuBar->actions())
      if (action->isVisible())
        if (const QChar letter = mnemonicOf(action->text()); !letter.isNull()) taken.insert(letter);
  for (QToolBar* toolbar : toolbars) {
    if (!toolbar || toolbar->isHidden()) continue;
    for (QAction* action : toolbar->actions()) {
      auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(action));
      // Buttons that show an action take its text; only the toolbar's own buttons are named here.
      if (!button || button->defaultAction() || !action->isVisible()) continue;
      QVariant written = button->property(kCaptionProperty);
      if (!written.isValid()) {
        written = button->text();
        button->setProperty(kCaptionProperty, written);
      }
      const QString caption = written.toString();
      const QChar wanted = mnemonicOf(caption);
      if (wanted.isNull()) {
        button->setText(caption);
        continue;
      }
      if (!taken.contains(wanted)) {
        taken.insert(wanted);
        button->setText(caption);
        continue;
      }
      const QString plain = plainCaption(caption);
      qsizetype index = -1;
      for (qsizetype i = 0; i < plain.size() && index < 0; ++i)
        if (plain.at(i).isLetterOrNumber() && !taken.contains(plain.at(i).toLower())) index = i;
      if (index >= 0) taken.insert(plain.at(index).toLower());
      button->setText(markedCaption(plain, index));
    }
  }
}
