// The link-check walk: queues the links of a list in the engine's link checker. Until the walk
// itself is built, nothing is queued and the links stay unchecked.
#include "document/fileinfoclass.h"

void fileinfoclass::linkCheckWalk(EditorLinkList*, LinkCheckJob*) {}
