// The hints the main window's first idle pass gives its items: fixed texts for the Tags menu's tag
// and element items and the HTML inserter's two configuration items, and, for the toolbar buttons
// and pop-up items that offer a main-menu command, a copy of that command's hint.
#pragma once

#include <QString>

#include <span>

class QObject;

// The hints of the two Validate commands, shared by every item that runs one of them.
inline constexpr const char* ValidateCurrentDocumentHint = "Validate (check syntax) current document.";
inline constexpr const char* ValidateAllOpenDocumentsHint = "Validate (check syntax) all open documents.";

// An item's hint is its status tip and its tool tip together.
void setItemHint(QObject* item, const QString& hint);
// The hint an item carries: its status tip, else a tool tip of its own (an action that has none
// answers its caption as tool tip: that is no hint).
QString itemHint(const QObject* item);

// One fixed hint: the item's object name and its text.
struct FixedHint {
  const char* item;
  const char* hint;
};
// One copied hint: the target takes the hint of the source item, or the constant when one is named.
struct CopiedHint {
  const char* target;
  const char* source;    // null: the constant
  const char* constant;  // null: the source's hint
};

// The fixed hints beyond the Tags menu's own table, and the copies in the order they are made.
std::span<const FixedHint> firstPassFixedHints();
std::span<const CopiedHint> firstPassCopiedHints();

// Gives the items under root (found by object name) the hints of the first idle pass: the Tags
// menu's, the fixed ones, then the copies.
void applyFirstPassHints(QObject* root);
