// SpellCheckComponent: the main window's spell checker. It owns the program's SpellChecker,
// configures it for this user (dictionary folders, main and custom dictionaries, options, the
// stored configuration), registers it for the engine's callbacks while it lives, answers the
// checker's dialog events, and does live spelling: misspelled words on the visible lines of each
// registered edit view get a squiggle, checked again shortly after the text changes or the view
// scrolls; each line up to the longest line to parse. In HTML and PHP documents (a view whose lexer is the HTML lexer) tags and character
// references are skipped.
//
// Edit views are QScintilla editors; the component converts between their UTF-8 byte positions
// and the UTF-16 units the word parser counts. The squiggles use indicator kSpellIndicator.
// Word tests take the checker's lock one word at a time, so a batch spell check on another thread
// never holds the GUI thread up for longer than one word.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "platform/spellchecker.h"

class QsciScintilla;

class SpellCheckComponent : public QObject {
  Q_OBJECT

 public:
  static constexpr int kSpellIndicator = 20;
  static constexpr int kLiveSpellDelayMs = 250;
  // The user's word list, in the first dictionary folder.
  static constexpr const char* kUserDictionaryName = "autocorrect.adu";

  // The dictionary folders are <userFolder>/Dictionary and, when it differs, <programFolder>/Dictionary;
  // the main list "en_US", the custom list the user's word list, the default options; the stored
  // configuration is read over them, the dictionaries loaded and the checker registered.
  SpellCheckComponent(const std::string& userFolder, const std::string& programFolder, QObject* parent = nullptr);
  // Unregisters the checker before it is destroyed.
  ~SpellCheckComponent() override;

  orvane::platform::SpellChecker& checker() { return checker_; }

  // Registers an edit view for live spelling; false when it is held already. A destroyed view
  // leaves the list by itself.
  bool AddControl(QsciScintilla* view);
  void RemoveControl(QsciScintilla* view);
  int controlCount() const;

  // Live spelling (option bit 0): switching it off clears every squiggle.
  bool liveSpelling() const;
  void setLiveSpelling(bool on);

  // Live spelling checks a line up to this many UTF-16 units (the editor's longest line to parse);
  // a word the limit would split is left out.
  int maxLineLengthToParse = 2000;

  // The checker's dialog events: the text of string 61 after a check, and the end of a check
  // (saves the configuration, then every custom dictionary in list order).
  void AddictSpellGetString(int id, std::u16string& text);
  void AddictSpellCompleteCheck();
  // Set by the dialog check when the user cancels it.
  bool canceled = false;

 public slots:
  // Checks the visible lines of every registered view now.
  void checkNow();
  // Checks them after the short delay (restarted by every call).
  void scheduleCheck();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void checkView(QsciScintilla* view);
  void clearView(QsciScintilla* view);

  struct Notifier;
  orvane::platform::SpellChecker checker_;
  std::shared_ptr<Notifier> notifier_;
  std::vector<QPointer<QsciScintilla>> views_;
  QTimer timer_;
};
