// What a batch target reads of its web request options beyond their plain fields, in one place:
// whether the request sends data (a POST), the address of the last redirect, and the local copy of
// a response that the options may name.
#pragma once

#include "core/strstorew.h"
#include "document/webrequest.h"

// True when the request sends data (a POST request).
bool requestSendsData(const WebRequest& options);
// The address of the last redirect, or null when the request was not redirected.
const StrStoreW* redirectLocation(const WebRequest& options);
// Removes the local copy of a response the options name (a link of that name is removed, never
// followed); nothing when they name none.
void deleteResponseFile(const WebRequest& options);
