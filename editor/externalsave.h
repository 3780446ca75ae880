// The save question asked before an outside program gets a document: the commands that hand the
// current document to another program call it, then look themselves whether the document now has
// a file and no unsaved changes.
#pragma once

class QObject;
class MainWindow;
class Document;

// When the document has no file or unsaved changes: saves it through the File menu's Save, at once
// with the editor option to save before external viewing, else when the user answers Save.
// reason: a text beginning with a blank, such as " before validating in TopStyle", or null.
void askSaveBeforeExternal(MainWindow* form, QObject* sender, Document* document, const char16_t* reason);
// Whether the document has a file of its own and no unsaved changes.
bool documentReadyForOutside(const Document* document);
