// The tips of the program: a "Did you know" tip shown once per feature until the user turns its bit
// off, and the tip of the day at start-up, both in the one tip window TipWindow (a read-only
// text with "TIPS" beside it, always on top). The window's placement is the settings record's
// TipFormPosition; the flag words and the tip index live in the settings record too, and are
// saved with it at exit.
#pragma once

#include <QDialog>

#include <cstdint>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;

// ---- The rules, as pure functions ----

// Whether a Did-you-know tip is due: forced (flags bit 0), or start-up finished and the bit set
// in the word (or no word given).
bool isDidYouKnowTipDue(int flags, bool started, const uint32_t* tipFlags, uint32_t tipBit);
// Whether the start-up tips are due: forced (flags bit 0), or shown at start-up (TipFlags 0x2)
// in a run that is not quiet.
bool isStartupTipDue(int flags, uint32_t tipFlags, bool quietRun);
// The index shown when the start-up tips open: the one after the stored one (wrapping), the
// stored one first brought below count.
int firstStartupTipIndex(int storedIndex, int count);
int nextTipIndex(int index, int count);
int previousTipIndex(int index, int count);
// The tip's bit after the window closes: cleared when "not again" is ticked, else set.
uint32_t applyTipBit(uint32_t word, uint32_t tipBit, bool notAgain);

// The start-up tips, ended by an empty text; and how many come before it.
const char16_t* const* startupTips();
int startupTipCount();

// ---- The tip window ----

class TipWindow : public QDialog {
  Q_OBJECT
 public:
  explicit TipWindow(QWidget* owner);
  ~TipWindow() override;

  QPushButton* OKBtn;
  QCheckBox* NotAgainCheckBox;
  QPushButton* NextTipButton;
  QLabel* tipsHeading;
  QPushButton* PreviousTipButton;
  QLabel* TipImage;
  QPlainTextEdit* TipTextBox;

  // Start-up mode when a list is set.
  const char16_t* const* tipList = nullptr;
  int currentIndex = 0;
  int tipCount = 0;
  bool showAtStartup = true;
  QWidget* centreOn = nullptr;
  uint32_t* tipFlagWord = nullptr;
  uint32_t tipBit = 0;

  void prepareDisplay();
  void setTipText(const char16_t* text);
  void showCurrentTip();
  // Writes the choices back: the tip's bit, the placement, and in start-up mode the index and the
  // show-at-startup choice.
  void applyChoices();

 public slots:
  void NextTipButtonClick();
  void PreviousTipButtonClick();
  void OKBtnClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;
};

// The tip window while one exists, else null.
TipWindow* tipWindow();
// Destroys the tip window (applying its choices first); the exit sequence calls it.
void destroyTipWindow();

// Shows text in the tip window when flags bit 0 forces it, or when the tip bit is still set in
// *tipFlags (or no word is given) and start-up has finished. With an owner (or flags bit 1) the
// tip is modal. True when a tip was shown.
bool showDidYouKnowTip(QWidget* owner, const char16_t* text, uint32_t* tipFlags, uint32_t tipBit, int flags);
// Shows the tip of the day unless tips at start-up are off or the run is quiet (flags bit 0 forces
// it); flags bit 1 activates the window, otherwise it shows without taking the focus. True when
// a tip window was shown.
bool showStartupTip(int flags);
