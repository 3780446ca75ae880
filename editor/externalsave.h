// The save question asked before an outside program gets a document: the commands that hand the
// current document to another program call it, then look themselves whether the document now has
// a file and no unsaved changes.
#pragma once

class QObject;
class TQELQEForm;
class fileinfoclass;

// reason: a text beginning with a blank, such as " before validating in TopStyle", or null.
void askSaveBeforeExternal(TQELQEForm* form, QObject* sender, fileinfoclass* document, const char16_t* reason);
