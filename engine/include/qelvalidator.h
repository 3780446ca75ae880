// Public interface of the validator engine library (libqelvalidatorV180.so, fallback libqelvalidator.so):
// the 59 exported C entry points, the pointer types a binder fills with dlsym, the two callback types,
// and named constants for the keys, flag sets and values the engine answers.
//
// Conventions of every entry point:
//  - integers, handles and keys are 32-bit signed; masks and operations 32-bit unsigned; owner windows,
//    callbacks and pointer-sized values intptr_t;
//  - a handle is >= 1 while it lives; -1 (or any unknown handle) is answered with the failure value;
//  - a negative result is a failure; setters answer exactly 0 on success;
//  - texts are UTF-16, zero-terminated (char16_t); lengths and positions count UTF-16 units;
//  - input texts may be null; the engine copies them during the call;
//  - returned texts belong to the engine: texts read from a handle stay valid until that handle is freed,
//    engine-wide texts until QELFreeHandle(0, 1); null means "none". QELGetCookies is the one exception:
//    its text is released by the caller with QELFreeObject;
//  - no exception crosses the boundary.
// This header is C++ only (char16_t, constexpr).
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#if defined(QEL_BUILDING_ENGINE)
#define QEL_API __attribute__((visibility("default")))
#else
#define QEL_API
#endif

extern "C" {

// Callback 30002: spell-check requests; the answer is an integer or, for code 0x20, a text pointer.
typedef intptr_t (*QELSpellCheckCallback)(const char16_t* text, int32_t code);
// Callback 30003: code 1 gives the name of main dictionary `index`; other codes give null.
typedef const char16_t* (*QELGetLineCallback)(int32_t code, int32_t index);

QEL_API int32_t QELFreeHandle(int32_t handle, int32_t mode);
QEL_API void QELFreeObject(void* object);
QEL_API int32_t QELHandle(void);
QEL_API int32_t QELDisplayHelpW(intptr_t owner, int32_t request, const char16_t* text, int32_t options);
QEL_API int32_t QELDisplayMessage(intptr_t owner, int32_t message, int32_t options);
QEL_API int32_t QELDisplayHelp(intptr_t owner, int32_t request, intptr_t value, int32_t options);
QEL_API char16_t* QELGetCookies(const char16_t* address);
QEL_API int32_t QELGetFlag(int32_t handle, int32_t set, uint32_t mask);
QEL_API int32_t QELGetFlag2(int32_t set, uint32_t mask);
QEL_API int32_t QELGetInteger4W(void);
QEL_API int32_t QELGetInteger4EZW(int32_t handle, int32_t key, const char16_t* name);
QEL_API int32_t QELGetInteger5W(int32_t key, const char16_t* text, int32_t* out);
QEL_API int32_t QELGetInteger5EZW(int32_t key, const char16_t* text);
QEL_API int32_t QELGetInteger(void);
QEL_API int32_t QELGetIntegerEZ(int32_t handle, int32_t key);
QEL_API int32_t QELGetInteger2(void);
QEL_API int32_t QELGetInteger2EZ(int32_t handle, int32_t key, int32_t index);
QEL_API int32_t QELGetInteger3(int32_t key, int32_t* out);
QEL_API int32_t QELGetInteger3EZ(int32_t key);
QEL_API int32_t QELGetInteger6(void);
QEL_API int32_t QELGetInteger6EZ(void);
QEL_API int32_t QELGetInteger7(void);
QEL_API int32_t QELGetInteger7EZ(int32_t handle, int32_t key, int32_t arrayId, int32_t index);
QEL_API int32_t QELGetNewHandle(int32_t kind);
QEL_API int32_t QELGetNumberOfHandles(void);
QEL_API const char16_t* QELGetStringW(int32_t handle, int32_t key);
QEL_API const char16_t* QELGetString2W(int32_t handle, int32_t key, int32_t index);
QEL_API const char16_t* QELGetString3W(int32_t key);
QEL_API const char16_t* QELGetString4W(int32_t handle, int32_t key, int32_t arrayId, int32_t index);
QEL_API const char16_t* QELGetString5W(int32_t key, const char16_t* text);
QEL_API const char16_t* QELGetString6W(int32_t key, int32_t value);
QEL_API const char16_t* QELGetString8W(int32_t handle, int32_t key, const char16_t* text);
QEL_API const char16_t* QELGetString9W(void);
QEL_API int32_t QELHTMLConfiguration(intptr_t owner, int32_t handle, uint32_t operation);
QEL_API int32_t QELOpenConfigurationEditor(intptr_t owner, int32_t handle, int32_t page);
QEL_API int32_t QELOpenZarerizuzOptions(intptr_t owner, int32_t handle, int32_t page);
QEL_API int32_t QELReadFromRegistry(int32_t handle, int32_t mode);
QEL_API int32_t QELRunJob(intptr_t owner, int32_t configuration, int32_t job, int32_t extra);
QEL_API int32_t QELSetCookie(const char16_t* cookie, const char16_t* address);
QEL_API int32_t QELSetFlag(int32_t handle, int32_t set, uint32_t mask, int32_t on);
QEL_API int32_t QELSetFlag2(int32_t set, uint32_t mask, int32_t on);
QEL_API int32_t QELSetFlag6(int32_t key, int32_t checkId, uint32_t mask, int32_t on);
QEL_API int32_t QELSetInteger(int32_t handle, int32_t key, int32_t value);
QEL_API int32_t QELSetInteger2(int32_t handle, int32_t key, int32_t index, int32_t value);
QEL_API int32_t QELSetInteger3(int32_t key, int32_t value);
QEL_API int32_t QELSetInteger4W(int32_t handle, int32_t key, const char16_t* name, int32_t value);
QEL_API int32_t QELSetInteger6(void);
QEL_API int32_t QELSetPointer(int32_t key, intptr_t callback);
QEL_API int32_t QELSetStringW(int32_t handle, int32_t key, const char16_t* text);
QEL_API int32_t QELSetString2W(void);
QEL_API int32_t QELSetString3W(int32_t key, const char16_t* text);
QEL_API int32_t QELSetString7W(int32_t key, int32_t checkId, const char16_t* text);
QEL_API int32_t QELSetString8W(void);
QEL_API int32_t QELSpellCheck(void);
QEL_API int32_t QELSpellCheck2(void);
QEL_API int32_t QELSpellCheckW(int32_t request);
QEL_API int32_t QELSpellCheck2W(void);
QEL_API int32_t QELSpellCheck3W(void);
QEL_API int32_t QELWriteToRegistry(intptr_t owner, int32_t handle, int32_t mode);

}  // extern "C"

namespace qel {

// Pointer types of the entry points, for a binder that looks them up by name.
using FreeHandleFn = int32_t (*)(int32_t, int32_t);
using FreeObjectFn = void (*)(void*);
using VoidIntFn = int32_t (*)();  // every entry point without arguments that answers an int
using DisplayHelpWFn = int32_t (*)(intptr_t, int32_t, const char16_t*, int32_t);
using DisplayMessageFn = int32_t (*)(intptr_t, int32_t, int32_t);
using DisplayHelpFn = int32_t (*)(intptr_t, int32_t, intptr_t, int32_t);
using GetCookiesFn = char16_t* (*)(const char16_t*);
using GetFlagFn = int32_t (*)(int32_t, int32_t, uint32_t);
using GetFlag2Fn = int32_t (*)(int32_t, uint32_t);
using GetInteger4EZWFn = int32_t (*)(int32_t, int32_t, const char16_t*);
using GetInteger5WFn = int32_t (*)(int32_t, const char16_t*, int32_t*);
using GetInteger5EZWFn = int32_t (*)(int32_t, const char16_t*);
using GetIntegerEZFn = int32_t (*)(int32_t, int32_t);
using GetInteger2EZFn = int32_t (*)(int32_t, int32_t, int32_t);
using GetInteger3Fn = int32_t (*)(int32_t, int32_t*);
using GetInteger3EZFn = int32_t (*)(int32_t);
using GetInteger7EZFn = int32_t (*)(int32_t, int32_t, int32_t, int32_t);
using GetNewHandleFn = int32_t (*)(int32_t);
using GetStringWFn = const char16_t* (*)(int32_t, int32_t);
using GetString2WFn = const char16_t* (*)(int32_t, int32_t, int32_t);
using GetString3WFn = const char16_t* (*)(int32_t);
using GetString4WFn = const char16_t* (*)(int32_t, int32_t, int32_t, int32_t);
using GetString5WFn = const char16_t* (*)(int32_t, const char16_t*);
using GetString6WFn = const char16_t* (*)(int32_t, int32_t);
using GetString8WFn = const char16_t* (*)(int32_t, int32_t, const char16_t*);
using GetString9WFn = const char16_t* (*)();
using HTMLConfigurationFn = int32_t (*)(intptr_t, int32_t, uint32_t);
using OpenConfigurationEditorFn = int32_t (*)(intptr_t, int32_t, int32_t);
using OpenOptionsFn = int32_t (*)(intptr_t, int32_t, int32_t);
using ReadFromRegistryFn = int32_t (*)(int32_t, int32_t);
using RunJobFn = int32_t (*)(intptr_t, int32_t, int32_t, int32_t);
using SetCookieFn = int32_t (*)(const char16_t*, const char16_t*);
using SetFlagFn = int32_t (*)(int32_t, int32_t, uint32_t, int32_t);
using SetFlag2Fn = int32_t (*)(int32_t, uint32_t, int32_t);
using SetFlag6Fn = int32_t (*)(int32_t, int32_t, uint32_t, int32_t);
using SetIntegerFn = int32_t (*)(int32_t, int32_t, int32_t);
using SetInteger2Fn = int32_t (*)(int32_t, int32_t, int32_t, int32_t);
using SetInteger3Fn = int32_t (*)(int32_t, int32_t);
using SetInteger4WFn = int32_t (*)(int32_t, int32_t, const char16_t*, int32_t);
using SetPointerFn = int32_t (*)(int32_t, intptr_t);
using SetStringWFn = int32_t (*)(int32_t, int32_t, const char16_t*);
using SetString3WFn = int32_t (*)(int32_t, const char16_t*);
using SetString7WFn = int32_t (*)(int32_t, int32_t, const char16_t*);
using SpellCheckWFn = int32_t (*)(int32_t);
using WriteToRegistryFn = int32_t (*)(intptr_t, int32_t, int32_t);

// The 59 entry-point names in binding order; a library lacking any one of them is refused.
inline constexpr int kEntryPointCount = 59;
inline constexpr const char* kEntryPointNames[kEntryPointCount] = {
    "QELFreeHandle",        "QELFreeObject",         "QELHandle",
    "QELDisplayHelpW",      "QELDisplayMessage",     "QELDisplayHelp",
    "QELGetCookies",        "QELGetFlag",            "QELGetFlag2",
    "QELGetInteger4W",      "QELGetInteger4EZW",     "QELGetInteger5W",
    "QELGetInteger5EZW",    "QELGetInteger",         "QELGetIntegerEZ",
    "QELGetInteger2",       "QELGetInteger2EZ",      "QELGetInteger3",
    "QELGetInteger3EZ",     "QELGetInteger6",        "QELGetInteger6EZ",
    "QELGetInteger7",       "QELGetInteger7EZ",      "QELGetNewHandle",
    "QELGetNumberOfHandles", "QELGetStringW",        "QELGetString2W",
    "QELGetString3W",       "QELGetString4W",        "QELGetString5W",
    "QELGetString6W",       "QELGetString8W",        "QELGetString9W",
    "QELHTMLConfiguration", "QELOpenConfigurationEditor", "QELOpenZarerizuzOptions",
    "QELReadFromRegistry",  "QELRunJob",             "QELSetCookie",
    "QELSetFlag",           "QELSetFlag2",           "QELSetFlag6",
    "QELSetInteger",        "QELSetInteger2",        "QELSetInteger3",
    "QELSetInteger4W",      "QELSetInteger6",        "QELSetPointer",
    "QELSetStringW",        "QELSetString2W",        "QELSetString3W",
    "QELSetString7W",       "QELSetString8W",        "QELSpellCheck",
    "QELSpellCheck2",       "QELSpellCheckW",        "QELSpellCheck2W",
    "QELSpellCheck3W",      "QELWriteToRegistry",
};

// The value the editor announces itself with (key 16025); any other value makes QELGetNewHandle fail.
inline constexpr int32_t kEditorIdentification = 0x4F52A7E5;
// The editor version text announced with key 17006, and the engine's own version (16000, 17000).
inline constexpr const char16_t* kEditorVersionText = u"18.0400";
inline constexpr int32_t kEngineVersion = 180400;
inline constexpr const char16_t* kEngineVersionText = u"18.0400";
// The oldest engine version the editor accepts (version + 50 > 180399).
inline constexpr int32_t kOldestAcceptedVersion = 180350;

// Results of QELRunJob that are not failures to report.
inline constexpr int32_t kRunCancelled = -10;
inline constexpr int32_t kRunStopped = -20;

// Handle kinds (QELGetNewHandle).
inline constexpr int32_t kKindEditorConfiguration = 1;
inline constexpr int32_t kKindJob = 2;
inline constexpr int32_t kKindBatchConfiguration = 33;

// QELFreeHandle modes.
inline constexpr int32_t kFreeOne = 0;
inline constexpr int32_t kFreeAllBeforeUnload = 1;

// Configuration flag sets (QELGetFlag / QELSetFlag on kinds 1 and 33) and their bits.
inline constexpr int32_t kFlagsGeneral = 1001;
inline constexpr uint32_t kGeneralExtendedMessages = 0x200;
inline constexpr uint32_t kGeneralOptionsInEditor = 0x8000000;
inline constexpr int32_t kFlagsDroppedFiles = 1003;
inline constexpr uint32_t kDroppedFilesNoWait = 0x1;
inline constexpr int32_t kFlagsNetwork = 1004;
inline constexpr uint32_t kNetworkOffline = 0x20000;
inline constexpr int32_t kFlagsLogging = 1006;
inline constexpr uint32_t kLoggingOn = 0x8;
inline constexpr int32_t kFlagsProgramFlag = 1007;  // the mask argument is a program flag number
inline constexpr int32_t kFlagsAccessibility = 1021;
inline constexpr uint32_t kAccessibilityChecks = 0x100000;
inline constexpr int32_t kFlagsCss = 1022;
inline constexpr uint32_t kCssChecks = 0x1;
inline constexpr int32_t kFlagsTidyMessages = 1029;
inline constexpr uint32_t kTidyMessagesOn = 0x1;
inline constexpr int32_t kFlagsNsgmlsMessages = 1030;
inline constexpr uint32_t kNsgmlsMessagesOn = 0x1;
inline constexpr int32_t kFlagsPhpMessages = 1031;
inline constexpr uint32_t kPhpMessagesOn = 0x1;
inline constexpr int32_t kFlagsJavaScriptLint = 1032;
inline constexpr uint32_t kJavaScriptLintOn = 0x10000;
inline constexpr int32_t kFlagsAutoLinkCheck = 1033;
inline constexpr uint32_t kAutoLinkCheckBadOnly = 0x20;
inline constexpr int32_t kFlagsSeoMessages = 1034;
inline constexpr uint32_t kSeoMessagesOn = 0x20000;
inline constexpr int32_t kFlagsSpelling = 1035;
inline constexpr uint32_t kSpellingRepeatedWords = 0x20;
inline constexpr int32_t kFlagsJsLint = 1037;
inline constexpr uint32_t kJsLintOn = 0x1;
inline constexpr int32_t kFlagsInterpreter = 1039;  // read whole (mask 0)
inline constexpr uint32_t kInterpreterDestructiveFunctions = 0x1;
inline constexpr int32_t kFlagsMobileMessages = 1040;
inline constexpr uint32_t kMobileMessagesOn = 0x10000;
inline constexpr int32_t kFlagsBatchLinks = 1041;
inline constexpr uint32_t kBatchLinksCheckerUsed = 0x1;
inline constexpr uint32_t kBatchLinksNoMediaTypeChecks = 0x2;
inline constexpr int32_t kFlagsJsHint = 1042;
inline constexpr uint32_t kJsHintOn = 0x1;

// Job flag sets (kind 2).
inline constexpr int32_t kFlagsJob = 2000;
inline constexpr uint32_t kJobFileModeBits = 0x2 | 0x10 | 0x800;
inline constexpr uint32_t kJobDocumentMode = 0x2000;
inline constexpr uint32_t kJobEditorValidation = 0x4000 | 0x8000;
inline constexpr uint32_t kJobBatchLinkCheck = 0x10000;
inline constexpr uint32_t kJobInteractiveHints = 0x40000;
inline constexpr uint32_t kJobLinkCheckCallerFlag = 0x80000;
// Set from any thread while the job runs (QELSetFlag does not wait for the run): the run stops at
// its next step and answers kRunStopped, its detail (8007) saying where it stopped.
inline constexpr uint32_t kJobStopRun = 0x100000;
inline constexpr uint32_t kJobUnicodeText = 0x800000;
inline constexpr uint32_t kJobDeferStructure = 0x40000000;
inline constexpr int32_t kFlagsJobOptions = 2002;
inline constexpr uint32_t kJobOptionsValidateCommand = 0x20;
inline constexpr uint32_t kJobOptionsLineCharColumn = 0x40;
inline constexpr uint32_t kJobOptionsCombineMessages = 0x80;
inline constexpr int32_t kFlagsJobSource = 2003;
inline constexpr uint32_t kSourceBomUtf8 = 0x1;
inline constexpr uint32_t kSourceBomUtf16BE = 0x2;
inline constexpr uint32_t kSourceBomUtf16LE = 0x4;
inline constexpr uint32_t kSourceNoBom = 0x8;
inline constexpr uint32_t kSourceHttps = 0x100;

// Result flag sets.
inline constexpr int32_t kFlagsToolOutput = 3000;
inline constexpr uint32_t kToolOutputNotToApply = 0x1;
inline constexpr uint32_t kToolOutputUnchanged = 0x10;
inline constexpr int32_t kFlagsToolStatus = 3001;
inline constexpr uint32_t kToolStatusError = 0x2;
inline constexpr int32_t kFlagsResult = 3002;
inline constexpr uint32_t kResultOfferPhpTip = 0x20;

// Engine-wide flag sets (QELGetFlag2 / QELSetFlag2) and the per-check flags (QELSetFlag6).
inline constexpr int32_t kFlagsEngine = 26000;
inline constexpr uint32_t kEngineStopLinkCheck = 0x1;
inline constexpr uint32_t kEngineInteractiveHost = 0x8;
inline constexpr uint32_t kEngineForceStop = 0x40;
inline constexpr uint32_t kEngineRequeueLinks = 0x200;
inline constexpr int32_t kFlagsUpdates = 26002;
inline constexpr uint32_t kUpdatesInstalled = 0x1;
inline constexpr int32_t kFlagsCheck = 39000;
inline constexpr uint32_t kCheckBeingSetUp = 0x800;
inline constexpr uint32_t kCheckDnsPrefetch = 0x2000000;

// Configuration and job integers (QELGetIntegerEZ / QELSetInteger).
inline constexpr int32_t kIntProxyMode = 4003;  // 4 system proxy, 3 engine proxy strings, 0 none
inline constexpr int32_t kIntProgressGranularity = 4004;
inline constexpr int32_t kIntModeCount = 4005;
inline constexpr int32_t kIntCapabilities = 4006;
inline constexpr int32_t kCapabilityLinkCheckOnly = 0x1;
inline constexpr int32_t kIntMessageIdsLoaded = 4008;
inline constexpr int32_t kIntNewProgressSpan = 4016;
inline constexpr int32_t kIntFastResponseMs = 4017;
inline constexpr int32_t kIntSlowResponseMs = 4018;
inline constexpr int32_t kIntToolLineEnds = 4040;  // line ends tool 5 writes: 3 DOS, 1 Mac, 2 Unix

// Job inputs (QELSetInteger on kind 2).
inline constexpr int32_t kJobDownload = 5000;
inline constexpr int32_t kJobKind = 5001;
inline constexpr int32_t kJobStartLines = 5003;
inline constexpr int32_t kJobMode = 5004;
inline constexpr int32_t kJobCodePage = 5008;
inline constexpr int32_t kJobTrim = 5009;
inline constexpr int32_t kJobLineEnds = 5011;
inline constexpr int32_t kJobBomKind = 5013;

// Result counts and output (QELGetIntegerEZ on a result; 6005 and 6021 are set).
inline constexpr int32_t kResErrors = 6000;
inline constexpr int32_t kResWarnings = 6001;
inline constexpr int32_t kResOutputLines = 6002;
inline constexpr int32_t kResMessages = 6003;
inline constexpr int32_t kResStructureLines = 6004;
inline constexpr int32_t kResComputeStatistics = 6005;
inline constexpr int32_t kResStatisticsEntries = 6006;
inline constexpr int32_t kResInfoMessages = 6007;
inline constexpr int32_t kResComments = 6008;
inline constexpr int32_t kResMisspelledWords = 6009;
inline constexpr int32_t kResRepeatedWords = 6020;
inline constexpr int32_t kResTrim = 6021;
inline constexpr int32_t kResOutputCodePage = 6023;
inline constexpr int32_t kResOutputHasBom = 6024;

// Configuration strings (QELGetStringW / QELSetStringW on kinds 1 and 33).
inline constexpr int32_t kStrConfigurationFile = 7000;
inline constexpr int32_t kStrConfigurationVersion = 7001;
inline constexpr int32_t kStrProxyHost = 7002;
inline constexpr int32_t kStrProxyPort = 7003;
inline constexpr int32_t kStrProxyUser = 7006;
inline constexpr int32_t kStrProxyPassword = 7007;
inline constexpr int32_t kStrLogFile = 7008;
inline constexpr int32_t kStrTimePicture = 7013;
inline constexpr int32_t kStrDatePicture = 7014;
inline constexpr int32_t kStrLinkCheckerFile = 7073;
inline constexpr int32_t kStrTidyProfilesFile = 7080;
inline constexpr int32_t kStrMessageIdFile = 7090;
inline constexpr int32_t kStrOwnerName = 7091;
inline constexpr int32_t kStrTidyProfile = 7092;
inline constexpr int32_t kStrImportOptionsFile = 7114;
inline constexpr int32_t kStrBatchOptionsFile = 7115;

// Job texts (kind 2), result texts, source lines.
inline constexpr int32_t kJobName = 8000;
inline constexpr int32_t kJobLine = 8002;
inline constexpr int32_t kJobAddress = 8004;
inline constexpr int32_t kJobCharset = 8006;
inline constexpr int32_t kJobFailureDetail = 8007;
inline constexpr int32_t kJobContentType = 8008;
inline constexpr int32_t kJobResponseHeader = 8009;
inline constexpr int32_t kResBaseAddress = 9004;
inline constexpr int32_t kResNote = 9005;
inline constexpr int32_t kResResolveError = 9006;
inline constexpr int32_t kJobSourceLine = 10000;

// Configuration lists (QELGetString2W on kinds 1 and 33).
inline constexpr int32_t kListModeName = 11000;
inline constexpr int32_t kListTidyProfile = 11002;
inline constexpr int32_t kListTidyProfileHint = 11003;
inline constexpr int32_t kListProgramFlagDescription = 11004;

// Result texts by index (QELGetString2W on a result).
inline constexpr int32_t kResOutputLine = 12000;
inline constexpr int32_t kResMessageText = 12001;
inline constexpr int32_t kResStructureLine = 12002;
inline constexpr int32_t kResStatisticsElement = 12003;
inline constexpr int32_t kResMessageCategory = 12004;
inline constexpr int32_t kResXmlExportLine = 12005;
inline constexpr int32_t kResMessageMatchText = 12006;
inline constexpr int32_t kResCsvExportLine = 12007;
inline constexpr int32_t kResMessageGroupText = 12008;

// Message options by message id (QELGetInteger2EZ / QELSetInteger2 on kinds 1 and 33).
inline constexpr int32_t kMsgTypeOverride = 13000;  // 1 error, 2 warning, 3 comment, 4 message, 5 default
inline constexpr int32_t kMsgTypeDefault = 5;
inline constexpr int32_t kMsgEnabled = 13001;  // 0 disabled, 1 enabled

// Per-message and per-index integers (QELGetInteger2EZ on a result).
inline constexpr int32_t kMsgType = 15000;
inline constexpr int32_t kMsgLine = 15001;
inline constexpr int32_t kMsgChar = 15002;
inline constexpr int32_t kMsgLength = 15003;
inline constexpr int32_t kMsgFirstProgramFlag = 15005;
inline constexpr int32_t kStatStartTags = 15006;
inline constexpr int32_t kStatEndTags = 15007;
inline constexpr int32_t kArrayLength = 15008;
inline constexpr int32_t kStatUsed = 15009;
inline constexpr int32_t kStructureSourceLine = 15010;
inline constexpr int32_t kStructureSourceChar = 15011;
inline constexpr int32_t kMsgFlags = 15013;
inline constexpr int32_t kMsgSecondProgramFlag = 15014;
inline constexpr int32_t kMsgId = 15015;
inline constexpr int32_t kToolChangedValues = 15016;
inline constexpr int32_t kMsgMayDisable = 15017;
inline constexpr int32_t kMsgRepeatCount = 15018;

// Engine-wide integers (QELGetInteger3EZ / QELGetInteger3 / QELSetInteger3).
inline constexpr int32_t kEngVersion = 16000;
inline constexpr int32_t kEngLinksTotal = 16001;  // set 0: forget the link-check cache
inline constexpr int32_t kEngCheckerBusy = 16002;
inline constexpr int32_t kEngDropIdleCaches = 16006;
inline constexpr int32_t kEngAppWindow = 16008;
inline constexpr int32_t kEngHelpCookie = 16010;
inline constexpr int32_t kEngHttpsAvailable = 16011;
inline constexpr int32_t kEngLinksDone = 16012;
inline constexpr int32_t kEngIdentification = 16025;
inline constexpr int32_t kEngUpdateAsked = 16026;
inline constexpr int32_t kEngLastUpdateCheckDay = 16027;

// Engine-wide strings (QELGetString3W / QELSetString3W).
inline constexpr int32_t kEngVersionText = 17000;
inline constexpr int32_t kEngEditorVersionText = 17006;
inline constexpr int32_t kEngQueueUrlCheck = 17009;
inline constexpr int32_t kEngHtml5Tip = 17013;
inline constexpr int32_t kEngQueueDnsCheck = 17018;

// Named result arrays and address resolution.
inline constexpr int32_t kArrayText = 20000;
inline constexpr int32_t kArrayId = 23000;
inline constexpr int32_t kResolveAddress = 42001;
inline constexpr int32_t kArrayInteger = 45000;

// Lookups on a configuration (QELGetInteger4EZW / QELSetInteger4W), from the tables that configuration
// loaded. Names compare without ASCII case (script built-ins of 21010 exactly); names longer than 256
// units or with unpaired surrogates are not known. 21003: 0 for a void element, 1 for every other name;
// 21006-21010: 1 known, 0 not; 21011: the mode's number (trimmed, without case; "Full" is 0), -1 unknown.
inline constexpr int32_t kLookupTakesEndTag = 21003;
inline constexpr int32_t kMsgTextEnabled = 21004;  // by exact message text, without case
inline constexpr int32_t kLookupCssProperty = 21006;
inline constexpr int32_t kLookupTag = 21007;
inline constexpr int32_t kLookupNameBeforeColon = 21008;
inline constexpr int32_t kLookupFunction = 21010;
inline constexpr int32_t kLookupModeNumber = 21011;

// Engine-wide texts by a text (QELGetString5W), from the configuration most recently loaded into an
// editor handle (else the shipped one). 24006: the web address of an absolute local path through the
// path mappings (cleaned lexically, matched on folder boundaries, every segment percent-encoded);
// 24010: the mapped folder, with a final "/", that holds a document; null without a mapping.
inline constexpr int32_t kAddrStatusText = 24000;
inline constexpr int32_t kAddrDetail = 24001;
inline constexpr int32_t kAddrContentType = 24004;
inline constexpr int32_t kPathWebAddress = 24006;
inline constexpr int32_t kHelpCssProperty = 24008;
inline constexpr int32_t kHelpTag = 24009;
inline constexpr int32_t kPathRootFolder = 24010;
inline constexpr int32_t kHelpFunction = 24011;

// Engine-wide integers by a text (QELGetInteger5W / QELGetInteger5EZW). Media types are trimmed, cut at
// ";" and compared without ASCII case; 1 when the type is in the class, 0 when not (also for null).
// 25013: every non-empty type that is not text-like or a script type is binary. 25012 writes 1 to its
// out value for an absolute http, https or ftp address with a host, else 0.
inline constexpr int32_t kAddrStatus = 25003;
inline constexpr int32_t kAddrSize = 25007;
inline constexpr int32_t kMediaJavaScript = 25009;
inline constexpr int32_t kMediaCss = 25010;
inline constexpr int32_t kScriptTextJudgement = 25012;
inline constexpr int32_t kMediaBinary = 25013;
inline constexpr int32_t kMediaImage = 25014;
inline constexpr int32_t kMediaAudio = 25015;
inline constexpr int32_t kMediaVideo = 25016;
inline constexpr int32_t kAddrResponseMs = 25017;
inline constexpr int32_t kMediaJson = 25018;
inline constexpr int32_t kMediaXml = 25019;
inline constexpr int32_t kMediaPng = 25020;
inline constexpr int32_t kMediaEquivalent = 25021;
// 25022 writes, for a web address with a fragment, 1 when the page (the address without it) was
// validated by the engine and holds that anchor, 0 when it was validated and does not, -1 when
// the address has no fragment or the page's anchors are not known.
inline constexpr int32_t kAddrAnchorFound = 25022;

// Display texts (QELGetString6W): 27000 message type names, 27002 tool names, 27003 the labels of a
// message's flag word joined with "+"; null for values without a text.
inline constexpr int32_t kTextTypeName = 27000;
inline constexpr int32_t kTextToolName = 27002;
inline constexpr int32_t kTextFlagLabel = 27003;

// Per-check strings (QELSetString7W).
inline constexpr int32_t kCheckUser = 28000;
inline constexpr int32_t kCheckPassword = 28001;
inline constexpr int32_t kCheckUserAgent = 28002;
inline constexpr int32_t kCheckAcceptLanguage = 28003;
inline constexpr int32_t kCheckLinkType = 28004;

// Callbacks (QELSetPointer) and the notification message number.
inline constexpr int32_t kPtrSpellCheck = 30002;
inline constexpr int32_t kPtrDictionaryName = 30003;
inline constexpr int32_t kNotifyMessage = 32769;

// Dialogs and display requests. The engine's windows are shown on the GUI thread of a QApplication only;
// elsewhere they answer "cancelled". 35001 opens http, https and mailto addresses and existing local
// document files (option 16: a path or file: address); 35002 opens <library folder>/qelvalidator-help/<topic>
// for a bare file name, else that folder's index.htm. Both return at once; from another thread the
// request is queued to the GUI thread.
inline constexpr int32_t kSpellingOptions = 31000;
inline constexpr int32_t kMessageQuickHelp = 34000;
inline constexpr int32_t kMessageAbout = 34001;
inline constexpr int32_t kMessageTidyQuestion = 34003;
inline constexpr int32_t kHelpProgramFlag = 35000;
inline constexpr int32_t kShowAddress = 35001;
inline constexpr int32_t kShowHelpTopic = 35002;
inline constexpr int32_t kShowInAssociatedProgram = 16;

// Operations of QELHTMLConfiguration.
inline constexpr uint32_t kOpLoad = 0x1;
inline constexpr uint32_t kOpSaveAs = 0x10;
inline constexpr uint32_t kOpSave = 0x20;
inline constexpr uint32_t kOpClean = 0x40;
inline constexpr uint32_t kOpLoadFrom = 0x80;
inline constexpr uint32_t kOpExitPrompt = 0x100;
inline constexpr uint32_t kOpExportProgramFlags = 0x8000;
inline constexpr uint32_t kOpImportProgramFlags = 0x10000;
inline constexpr uint32_t kOpReset = 0x40004;
inline constexpr uint32_t kOpReloadMessageIds = 0x100000;
inline constexpr uint32_t kOpReloadTidyProfiles = 0x200000;

// Keys for tests and diagnostics only; the program does not use them.
// 16900 (QELSetInteger3 / QELGetInteger3EZ), the dialog mode: 0 interactive; 1 accept (questions Yes or OK,
// the Tidy dialog OK, file dialogs cancelled, the options window and the configuration editor closed
// unchanged, answering 0); 2 cancel (every dialog cancelled: the Tidy dialog -10, the exit prompt 1).
// Nothing is shown in modes 1 and 2, and display requests (34000-34003, 35000-35002) are recorded instead
// of launched: 16901 (QELGetInteger3EZ) counts them, 17900 (QELGetString3W) gives the last one as
// "<request> <options> <text>".
inline constexpr int32_t kTestDialogMode = 16900;
inline constexpr int32_t kTestDisplayRequests = 16901;
inline constexpr int32_t kTestLiveHandles = 16902;
// 16903 (QELSetInteger3), for tests: how many milliseconds after its last change a folder's names may
// answer a link's look from what earlier runs learnt of them (3000 by default; 0 at once).
inline constexpr int32_t kTestFolderSettledMs = 16903;
inline constexpr int32_t kTestLastDisplayRequest = 17900;

// ---- The program's runtime folder and its message channel (shared by the engine and the program) ----
//
// Sockets and locks live in $XDG_RUNTIME_DIR/orvane when that variable holds an absolute path, else in
// /tmp/orvane-<uid>. The folder is made 0700 and used only as a real directory of the user's without
// group or other rights. A frame on a channel socket: uint32 LE message number (32769), uint32 LE length
// in UTF-16 units, the UTF-16 LE text; one frame per connection, at most 64 KiB in all.
inline constexpr uint32_t kChannelMessage = kNotifyMessage;
inline constexpr uint32_t kChannelFrameLimit = 65536;

inline std::string runtimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') return std::string(runtime) + "/orvane";
  return "/tmp/orvane-" + std::to_string(static_cast<unsigned long>(::getuid()));
}

// Why a folder with these facts may not hold the channel (null: it may): it must be a directory, not a
// link, owned by uid, without group or other rights.
inline const char* runtimeFolderProblem(const struct stat& facts, uid_t uid) {
  if (S_ISLNK(facts.st_mode)) return "it is a symbolic link";
  if (!S_ISDIR(facts.st_mode)) return "it is not a folder";
  if (facts.st_uid != uid) return "it belongs to another user";
  if (facts.st_mode & 077) return "others have rights on it";
  return nullptr;
}

// True when the folder exists and may hold the channel (a sender never makes it).
inline bool runtimeFolderIsUsable(const std::string& folder) {
  struct stat facts {};
  return ::lstat(folder.c_str(), &facts) == 0 && runtimeFolderProblem(facts, ::getuid()) == nullptr;
}

// Makes the folder when missing (0700) and checks it; empty when it may be used, else the reason.
inline std::string prepareRuntimeFolder(const std::string& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return "it cannot be made";
  struct stat facts {};
  if (::lstat(folder.c_str(), &facts) != 0) return "it cannot be examined";
  const char* problem = runtimeFolderProblem(facts, ::getuid());
  return problem ? problem : std::string();
}

// The socket of the program's message-window stand-in with this id (job kind 7, line 1).
inline std::string instanceChannelSocketPath(uint32_t id) {
  return runtimeFolder() + "/msgwin-" + std::to_string(static_cast<unsigned long>(id));
}
// The hand-over socket of a running program: its message-window caption's hash and its process id.
inline std::string handoverSocketPath(uint32_t captionHash, long processId) {
  return runtimeFolder() + "/handover-" + std::to_string(static_cast<unsigned long>(captionHash)) + "-" +
         std::to_string(processId);
}
// The lock the engine holds (flock) while its options window or configuration editor is open.
inline std::string engineWindowLockPath() { return runtimeFolder() + "/engine-windows.lock"; }

}  // namespace qel
