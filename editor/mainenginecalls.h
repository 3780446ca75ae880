// The main window's own calls into the validator engine library, one function per call: the
// engine-wide values it sets, the result counts and lookups it reads, the help it shows, the
// configuration texts and option flags it reads and switches, and the configuration operations.
// Each goes through the program's bound entry-point table and answers the contract's failure value
// (-1 or null) while that entry point is not bound. The editor handle is the engine state's
// configuration handle, made on first use; -1 without an engine state.
#pragma once

#include <cstdint>

class QWidget;

namespace main_engine {

// Result counts (QELGetIntegerEZ).
constexpr int32_t kErrorCount = 6000;
constexpr int32_t kWarningCount = 6001;
constexpr int32_t kMessageCount = 6007;
constexpr int32_t kCommentCount = 6008;
// Name lookups (QELGetInteger4EZW).
constexpr int32_t kKnownCssProperty = 21006;
constexpr int32_t kKnownTag = 21007;
constexpr int32_t kKnownNameBeforeColon = 21008;
constexpr int32_t kKnownFunction = 21010;
// Help texts (QELGetString5W).
constexpr int32_t kHelpCssProperty = 24008;
constexpr int32_t kHelpTag = 24009;
constexpr int32_t kHelpFunction = 24011;
// Help pages (QELDisplayHelpW).
constexpr int32_t kHelpWebAddress = 35001;
constexpr int32_t kHelpTopic = 35002;
// Configuration texts (QELGetStringW on the editor handle).
constexpr int32_t kConfigurationVersion = 7001;
constexpr int32_t kEngineLogFile = 7008;
constexpr int32_t kLinkCheckerConfiguration = 7073;
constexpr int32_t kTidyProfiles = 7080;
constexpr int32_t kMessageIdConfiguration = 7090;
// Configuration operations (QELHTMLConfiguration).
constexpr uint32_t kConfigurationLoad = 0x80;
constexpr uint32_t kConfigurationSave = 0x20;
constexpr uint32_t kConfigurationSaveAs = 0x10;
constexpr uint32_t kConfigurationClean = 0x40;
constexpr uint32_t kConfigurationReset = 0x40004;
constexpr uint32_t kReloadMessageIds = 0x100000;

}  // namespace main_engine

// The window's token as the engine keeps it (a 32-bit value; the native window id).
int32_t engineWindowToken(QWidget* window);
// The editor handle: the engine state's configuration handle, made while it is below 0; -1 without
// an engine state.
int32_t editorEngineHandle();

// 16008: the application window.
void engineSetApplicationWindow(QWidget* window);
// 16001 set to 0: the engine forgets its link-check cache.
void engineForgetLinkCheckCache();
// A result count of a result handle (main_engine::kErrorCount ...).
int32_t engineResultCount(int32_t resultHandle, int32_t key);
// The web address the engine's path mapping gives for a local path, or null.
const char16_t* engineWebAddressForPath(const char16_t* path);
// A short help text for a name (main_engine::kHelpCssProperty ...), or null.
const char16_t* engineHelpText(int32_t key, const char16_t* name);
// Non-zero when the engine knows the name (main_engine::kKnownCssProperty ...).
int32_t engineKnowsName(int32_t key, const char16_t* name);
// Shows a web page (kHelpWebAddress) or a help topic (kHelpTopic); the result is not used.
void engineDisplayHelp(QWidget* owner, int32_t kind, const char16_t* target);
// Opens a local file in the desktop's program for its type (35001 with the option 16); the result
// is not used.
void engineViewFile(QWidget* owner, const char16_t* path);
// The engine's version text, or null.
const char16_t* engineVersionText();
// A configuration text of the editor handle (main_engine::kConfigurationVersion ...), or null.
const char16_t* engineConfigurationText(int32_t key);
// An option flag of the editor handle: non-zero when on, negative on failure.
int32_t engineOptionFlag(int32_t set, uint32_t mask);
// Switches an option flag of the editor handle; the result is not used.
void engineSetOptionFlag(int32_t set, uint32_t mask, bool on);
// A configuration operation (main_engine::kConfigurationLoad ...): non-zero done, 0 canceled.
int32_t engineConfigurationOperation(QWidget* mainWindow, uint32_t operation);
