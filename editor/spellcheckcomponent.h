// SpellCheckComponent: the main window's spell checker. It owns the program's SpellChecker,
// configures it for this user (dictionary folders, main and custom dictionaries, options, the
// stored configuration), registers it for the engine's callbacks while it lives, answers the
// checker's dialog events, and does live spelling: misspelled words on the visible lines of each
// registered edit view get a squiggle, checked again shortly after the text changes or the view
// scrolls; each line up to the longest line to parse. In HTML and PHP documents (a view whose lexer is the HTML lexer) tags and character
// references are skipped.
//
// The dialog check walks the words of a view (all of it, or its selection) and shows the spelling
// dialog for each word the checker does not know, running to its end before it returns.
//
// Edit views are QScintilla editors; the component converts between their UTF-8 byte positions
// and the UTF-16 units the word parser counts. The squiggles use indicator kSpellIndicator.
// Word tests take the checker's lock one word at a time, so a batch spell check on another thread
// never holds the GUI thread up for longer than one word.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/spellcheck.h"
#include "document/editdocument.h"
#include "platform/spellchecker.h"

class QsciScintilla;
class SpellCheckDialog;

// The spell checker as the main window's spelling commands use it: the spell options, the list of
// active custom dictionaries, the run-time properties of the dialog check, its state, the check
// and its stop. The component is the program's; tests put a recording one in its place.
class DialogSpellChecker {
 public:
  enum CheckType { ctSelected, ctSmart };
  enum EndMessageKind { emNever, emAlways };
  enum SelectionAvoid { saNone };

  virtual ~DialogSpellChecker() = default;

  // Run-time properties, read by the next check.
  bool DialogShowModal = true;
  SelectionAvoid DialogSelectionAvoid = saNone;
  EndMessageKind EndMessage = emAlways;
  bool EndMessageWordCount = true;

  // The spell-options word (SpellCheckerConfig's bits), read and written whole.
  virtual uint32_t spellOptions() const = 0;
  virtual void setSpellOptions(uint32_t options) = 0;
  // The active custom dictionaries in order; an entry taken out is not destroyed and can be added
  // back (at the end).
  virtual std::vector<std::shared_ptr<orvane::platform::CustomDictionary>> activeCustomDictionaries() const = 0;
  virtual std::shared_ptr<orvane::platform::CustomDictionary> takeCustomDictionary(
      const orvane::platform::CustomDictionary* dictionary) = 0;
  virtual void addCustomDictionary(std::shared_ptr<orvane::platform::CustomDictionary> dictionary) = 0;
  // A check is running; the last check was cancelled by the user.
  virtual bool Checking() const = 0;
  virtual bool Canceled() const = 0;
  // Checks the control's text (ctSmart: all of it from its start; ctSelected: its selection) and
  // returns when the check has ended.
  virtual void CheckWinControl(QsciScintilla* control, CheckType type) = 0;
  // Ends a running check after the word in hand; canceled: as if the user had cancelled it.
  virtual void StopCheck(bool canceled) = 0;
};

class SpellCheckComponent : public QObject, public DialogSpellChecker {
  Q_OBJECT

 public:
  static constexpr int kSpellIndicator = EditDocument::kSpellIndicator;
  static constexpr int kLiveSpellDelayMs = 250;
  // The user's word list, in the first dictionary folder.
  static constexpr const char* kUserDictionaryName = ::kUserDictionaryName;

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
  void spellingString(int id, std::u16string& text);
  void completeSpellCheck();

  // ---- The dialog check ----
  uint32_t spellOptions() const override { return checker_.options(); }
  void setSpellOptions(uint32_t options) override;
  std::vector<std::shared_ptr<orvane::platform::CustomDictionary>> activeCustomDictionaries() const override {
    return checker_.customDictionaries();
  }
  std::shared_ptr<orvane::platform::CustomDictionary> takeCustomDictionary(
      const orvane::platform::CustomDictionary* dictionary) override {
    return checker_.takeCustomDictionary(dictionary);
  }
  void addCustomDictionary(std::shared_ptr<orvane::platform::CustomDictionary> dictionary) override {
    checker_.addCustomDictionary(std::move(dictionary));
  }
  bool Checking() const override { return checking_; }
  bool Canceled() const override { return canceled_; }
  void CheckWinControl(QsciScintilla* control, CheckType type) override;
  void StopCheck(bool canceled) override;
  // The words the last check went through (known or not).
  int wordsChecked() const { return wordsChecked_; }
  // Shows the dialog for one word and returns when the user has answered (empty: the dialog's own
  // modal loop). Tests answer through it.
  std::function<void(SpellCheckDialog& dialog)> dialogRunner;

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
  // The user's word list, also while it is out of the active list.
  std::shared_ptr<orvane::platform::CustomDictionary> userDictionary();
  void showEndMessage(QWidget* owner);

  bool checking_ = false;
  bool canceled_ = false;
  bool stopRequested_ = false;
  int wordsChecked_ = 0;
  SpellCheckDialog* dialog_ = nullptr;  // while a word is shown
  std::weak_ptr<orvane::platform::CustomDictionary> userDictionary_;
  std::string userListPath_;

  struct Notifier;
  orvane::platform::SpellChecker checker_;
  std::shared_ptr<Notifier> notifier_;
  std::vector<QPointer<QsciScintilla>> views_;
  QTimer timer_;
};
