// The spelling dialog of the dialog spell check: the misspelled word shown red in its line, which
// the user may edit in place, the checker's suggestions, and the buttons Change, Change All,
// Ignore, Ignore All, Add and Cancel. Texts from the document are shown as plain text.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;
class QTextEdit;

class SpellCheckDialog : public QDialog {
  Q_OBJECT

 public:
  enum Action { Change, ChangeAll, Ignore, IgnoreAll, Add, Cancel };
  // Context shown on each side of the word at most, in UTF-16 units (cut at the edge).
  static constexpr int kContextUnits = 80;

  explicit SpellCheckDialog(QWidget* owner = nullptr);

  // Shows a word: its line (the word at wordStart, wordLength units long) and the suggestions,
  // the first one chosen. Resets the action to Cancel.
  void showWord(const std::u16string& line, int wordStart, int wordLength,
                const std::vector<std::u16string>& suggestions);
  // What the user chose (Cancel also when the dialog was closed otherwise).
  Action action() const { return action_; }
  // The replacement for Change and Change All: the text the user typed over the word (the whole
  // shown line when the edit reached beyond the word), else the chosen suggestion.
  std::u16string replacement() const;
  // True when the replacement stands for the whole shown context, not only the word.
  bool replacesContext() const;
  // The units of the line shown before and after the word (what replacesContext replaces with it).
  int contextBefore() const { return int(prefix_.size()); }
  int contextAfter() const { return int(suffix_.size()); }
  // The word as it was shown.
  const std::u16string& word() const { return word_; }

  // The controls, for tests and for the user's own scripting of the dialog.
  QTextEdit* lineEdit() const { return line_; }
  QListWidget* suggestionList() const { return suggestions_; }
  QPushButton* button(Action action) const;

 private:
  void finish(Action action);
  void updateButtons();
  // The edited line split around the unchanged context; false when the edit reached into it.
  bool editedWord(QString* word) const;

  QTextEdit* line_;
  QListWidget* suggestions_;
  QLabel* suggestionsLabel_;
  std::vector<QPushButton*> buttons_;
  QString prefix_, suffix_;
  std::u16string word_;
  Action action_ = Cancel;
};
