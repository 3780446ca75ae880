// Reading a result's links from the engine: the named result arrays of one result handle become
// the link locations and records of a document's or batch target's link list, with the address the
// engine resolved, the kind of resource, the credentials, user agent and accept-language for the
// link checker, and a first status.
#pragma once

#include <cstdint>
#include <memory>

#include "app/enginebinding.h"
#include "document/linkrecords.h"
#include "document/webrequest.h"
#include "engine/include/qelvalidator.h"

// The engine entry points the reader calls: the program's bound table (linkEngineCallsFrom), or a
// test's own.
struct LinkEngineCalls {
  qel::SetStringWFn QELSetStringW = nullptr;
  qel::GetInteger4EZWFn QELGetInteger4EZW = nullptr;
  qel::GetInteger2EZFn QELGetInteger2EZ = nullptr;
  qel::GetString4WFn QELGetString4W = nullptr;
  qel::GetInteger7EZFn QELGetInteger7EZ = nullptr;
  qel::GetString8WFn QELGetString8W = nullptr;
  qel::GetStringWFn QELGetStringW = nullptr;
};

// The reader's entry points taken from a bound entry-point table (by default the program's).
inline LinkEngineCalls linkEngineCallsFrom(const EngineEntryPoints& table = QEL) {
  LinkEngineCalls calls;
  calls.QELSetStringW = table.QELSetStringW;
  calls.QELGetInteger4EZW = table.QELGetInteger4EZW;
  calls.QELGetInteger2EZ = table.QELGetInteger2EZ;
  calls.QELGetString4W = table.QELGetString4W;
  calls.QELGetInteger7EZ = table.QELGetInteger7EZ;
  calls.QELGetString8W = table.QELGetString8W;
  calls.QELGetStringW = table.QELGetStringW;
  return calls;
}

// Bits of an element of the engine's link flag words.
constexpr int32_t kEngineLinkLocal = 0x0001;
constexpr int32_t kEngineLinkAsWritten = 0x0020;
constexpr int32_t kEngineLinkNoAddress = 0x0100;

// Results of fillLinkStoreFromEngine.
constexpr int kLinksFilled = 0;
constexpr int kLinksNoResult = 1;
constexpr int kLinksAlreadyFilled = 2;
constexpr int kLinksUnfinished = 3;

// Whether same-site credentials go to every link of the options' site (the settings record's
// Flags2V45, bit 0x0001) rather than to links below the folder of the options' address; false
// while there is no settings record.
bool linkCredentialsForWholeSite();

// Fills the location list from the result handle. A negative handle empties an existing list and
// marks it filled (1); a list already filled from the current result is left alone (2); otherwise
// the list (made, with its pools record, when missing) is refilled and marked filled (0), and
// *count (when given) receives the engine's number of links.
// With `next`, the list is filled in parts: *next 0 starts the fill (the list emptied), each call
// reads at most `limit` links from *next on and moves *next past them; kLinksUnfinished while links
// are left (the list not yet marked filled, so that any reader that needs it whole refills it).
int fillLinkStoreFromEngine(int32_t handle, std::unique_ptr<EditorLinkList>& locations,
                            std::unique_ptr<LinkListsRecord>& pools, const WebRequest* options, int32_t* count,
                            const char16_t* sourceAddress, const LinkEngineCalls& engine, int32_t* next = nullptr,
                            int32_t limit = 0);
