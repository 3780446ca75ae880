// The save question asked before an outside program gets a document. Until the question is
// built, nothing is asked and nothing saved: a document without a file, or with unsaved changes,
// is then not handed over by its callers.
#include "editor/externalsave.h"

void askSaveBeforeExternal(TQELQEForm*, QObject*, fileinfoclass*, const char16_t*) {}
