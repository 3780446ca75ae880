// Small services of the dialogs that show their pages as a tree (describe, find, select or delete
// a node by its caption, dump a tree for an internal error message), the text of the box that
// reports a failed save, and the maker's web pages that the Help menu opens: dynamic help on a
// subject, and asking a question.
#pragma once

#include "core/strstorew.h"

class Exception;
class QTreeWidget;
class QTreeWidgetItem;
struct MessageBoxRequest;

// The captions from the top-level ancestor down to node, joined by " > "; empty for null.
StrStoreW& getTreeNodePath(StrStoreW& result, QTreeWidgetItem* node);
// Appends "Count: N" and every caption as ", \"caption\"", then "."; "TreeView is nullptr" for null.
void dumpTreeView(StrStoreW& text, QTreeWidget* tree);
// The first node in full depth-first order whose caption matches (flags bit 0: exactly; else with
// a to z folded to upper case); null when none.
QTreeWidgetItem* findTreeNodeByText(QTreeWidget* tree, const char16_t* text, int flags);
// Deletes the first match with its children; false when there is none.
bool deleteTreeNodeByText(QTreeWidget* tree, const char16_t* text, int flags);
// Makes the first match (without regard to a-z case) visible and selects it; null when none.
QTreeWidgetItem* selectTreeNodeByText(QTreeWidget* tree, const char16_t* text);

// message := "Error saving " + name (none: nothing) + "." and, when error has a message, a blank
// line (backslash-n twice, as the boxes write line breaks) and "More info: " + that message; the
// request (may be null) gets the information footer that asks to check the path and the rights.
void buildSaveErrorMessage(StrStoreW& message, const char16_t* name, MessageBoxRequest* request,
                           const Exception* error);

// The addresses of the two pages.
StrStoreW onlineHelpPageAddress(int kind, const char16_t* text);
StrStoreW askQuestionPageAddress();
// Hands the dynamic-help page to the engine (or the desktop); false, doing nothing, for a negative
// kind or an empty text.
bool openOnlineHelpPage(int kind, const char16_t* text);
void openAskQuestionPage();
