// The six remembered histories of the Open From the Web dialog (addresses, user agents,
// Accept-Language values, POST bodies, user names and passwords): loading them from the registry
// with their defaults and the merge of newer default user agents, adding an entry and saving its
// history, and deleting the remembered user names and passwords.
//
// Each history is a StringArrayStoreW of the settings record, stored under its own key below
// "Software\Kestrune\Tarnwick v4\Editor\" as "String0" .. "String<maximum - 1>" with "Version" and
// "FormatVersion"; user names and passwords are stored as secrets (the Secret Service when the
// session has one, else scrambled). Everything here runs on the GUI thread.
#pragma once

#include <cstdint>

#include "core/stringarraystorew.h"
#include "core/strstorew.h"

class EditorSettings;
class QWidget;
class RegistryKeyChain;

enum class WebHistory { Addresses, Agents, PostData, AcceptLanguages, Usernames, Passwords };

// The histories in the order they are loaded.
inline constexpr WebHistory kWebHistories[] = {WebHistory::Addresses,       WebHistory::Agents,
                                               WebHistory::PostData,        WebHistory::AcceptLanguages,
                                               WebHistory::Usernames,       WebHistory::Passwords};

// Version stamps of the histories.
inline constexpr int32_t kAcceptLanguagesVersion = 90191;
inline constexpr int32_t kPostDataVersion = 150205;
inline constexpr int32_t kAgentsMergedVersion = 169900;

// The three manners of adding an entry (flags of StringArrayStoreW::addStringEx2).
inline constexpr unsigned kAddRemembered = 0x107;  // at the front; an empty text adds nothing
inline constexpr unsigned kAddDefault = 0x7;       // at the front
inline constexpr unsigned kAddMergedAgent = 0x26;  // at the end

// Where each history lives: its key from the user's root, and whether its values are secrets.
const char16_t* webHistoryKey(WebHistory history);
bool webHistoryIsSecret(WebHistory history);
StringArrayStoreW& webHistoryOf(EditorSettings& settings, WebHistory history);

// Loads the six histories through chain (the default user's tree filling in missing values), then
// gives the empty Accept-Language, agent and POST data histories their defaults and merges newer
// default agents into an agent history stamped below 169900, which is then saved at once. False
// when a history could not be read whole or the merged agents could not be saved.
bool loadWebHistories(EditorSettings& settings, RegistryKeyChain* chain);

// The merge alone: cuts the history to leave room for the newer default agents of the groups its
// version is under, appends them, stamps it 169900 and saves it under its key. Does nothing to a
// history stamped 169900 or above. False when a cut or the save failed.
bool mergeNewerDefaultAgents(StringArrayStoreW& agents, RegistryKeyChain* chain);

// Adds text as a remembered entry (at the front, other equal entries removed, the oldest cut off)
// and saves the history right away, also when the addition failed. The result is the addition's:
// false only when the cut failed (an empty text adds nothing and is no failure).
bool rememberWebHistoryEntry(EditorSettings& settings, WebHistory history, const StrStoreW& text,
                             RegistryKeyChain* chain);
bool saveWebHistory(EditorSettings& settings, WebHistory history, RegistryKeyChain* chain);

// Selector 1: deletes the keys of the remembered user names and passwords; 2: the passwords' only;
// other values delete nothing. Their Secret Service items go with them. A key that is not there
// counts as deleted. Flag 0x1 with selector 1 reports the outcome in a box owned by owner. The
// histories in memory stay as they are. Uses the application's registry accessor.
bool deleteOpenFromWebCredentials(QWidget* owner, int selector, unsigned flags);
bool deleteOpenFromWebCredentials(RegistryKeyChain* chain, QWidget* owner, int selector, unsigned flags);
