// The message lists (Main, Errors, Warnings) and message trees (Grouped, Accessibility, Styles) of
// the results window, filled from a document's message store, the kind markers in front of tree
// texts, and the Links page's tab image (Document's fillMessagesList, fillMessageTree,
// updateStatusIcon).
//
// How a row or node carries its message: column 0 of a list row and of a tree leaf holds the
// EditorMessageRecord as kMessageRecordRole data (messageOfItem reads it, null for a group node or
// the "No messages here" line). The record belongs to the document's message store; a view shows
// it only while the view's "tag" names that document.
//
// The lists are QTreeWidgets with the columns "Type", "Line" and "Message": the type name, the line
// text and the message text, all plain text. A tree node's text is markup drawn by the trees'
// rich-text delegate (its kResultTreeRichText data is true): "<b>", "<font color=...>" and
// "<img src=\"idx:N\">" (image N of the tree's small images); message and group texts are escaped
// before they enter it.
#pragma once

#include <functional>

#include "core/strstorew.h"

class QTreeWidgetItem;
struct EditorMessageRecord;

// Data role of the message record of a row or leaf (Qt::UserRole + 42).
constexpr int kMessageRecordRole = 0x0100 + 42;
// Data role that makes the trees' delegate draw a node's text as markup (Qt::UserRole + 40, the
// delegate's kResultTreeRichText).
constexpr int kRichTextItemRole = 0x0100 + 40;

EditorMessageRecord* messageOfItem(const QTreeWidgetItem* item);
void setItemMessage(QTreeWidgetItem* item, EditorMessageRecord* message);

// Replaces out with the marker of a result kind (0 error, 1 warning, 2 message, 3 comment, 4 none):
// on a screen that is not at 96 dpi a coloured square and a space (empty for other kinds); at 96
// dpi "<img src=\"idx:" + kind + "\"> " for every kind.
void formatKindMarker(StrStoreW& out, int kind);

// Whether the screen counts as scaled for the markers (isDpiScaled by default); tests inject it,
// an empty function restores the screen's answer.
void setKindMarkerScaledSource(std::function<bool()> source);
