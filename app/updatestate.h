// Program updates: the update-check state that the application object owns (what the full update
// check sends and remembers), the one update a check offered or a download fetched
// (AutoUpdateRecord), the check of a downloaded package's signature, forgetting a download, the
// full update check's request and reply, and the offer to install a downloaded update.
//
// On this system an update is a Debian package (".deb"). It is fetched into the user's own update
// folder, $XDG_CACHE_HOME/orvane/updates/ (made 0700; used only while it is a real directory of
// the user's without group or other rights), never into a shared or per-instance temporary folder.
// A package is installed only after "<package>.sig" holds the 64-byte Ed25519 signature of its
// exact bytes under the public key of the setting "UpdatePublicKey" (base64 of 32 bytes); an empty
// or malformed key passes nothing. Installing means handing the checked package to the desktop's
// package installer, which asks the user; the program never runs it itself. The update service is
// the setting "UpdateServiceAddress" (an https address); empty means no update checks. Packagers
// set both in the system defaults file.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "app/appservices.h"
#include "app/enginecalls.h"
#include "app/startup.h"
#include "core/strstorew.h"

class AsyncHttpClient;
class FileStoreW;

// The settings of ours that steer updates, under the settings root.
inline constexpr char16_t kUpdateServiceAddressValue[] = u"UpdateServiceAddress";
inline constexpr char16_t kUpdatePublicKeyValue[] = u"UpdatePublicKey";
// The path of the full update check below the service address.
inline constexpr char16_t kUpdateCheckPath[] = u"/php/updatecheck.php3";

// The one offered or downloaded update.
struct AutoUpdateRecord {
  static constexpr uint32_t kDownloadStarted = 0x01;  // downloadPath set, a download started
  static constexpr uint32_t kDownloaded = 0x02;       // the file is complete and recorded in the settings

  StrStoreW url{0, size_t(0)};           // "AU_DNLOADURL="; empty unless it begins with "https://"
  StrStoreW downloadPath{0, size_t(0)};  // the package in the update folder
  StrStoreW description{0, size_t(0)};   // "AU_DESC="
  int32_t version = 0;                   // 18.0400 is 180400
  uint32_t flags = 0;
  AsyncHttpClient* downloadClient = nullptr;  // not owned
  QPointer<QTimer> progressTimer;          // a child of downloadClient; freed by the record too

  // Frees the texts; neither the client nor the timer.
  ~AutoUpdateRecord() = default;

  // downloadPath = the update folder, "/" and the last path segment of url (without query and
  // fragment), which must be a package name: only letters, digits and "._+-", ending in ".deb".
  // Sets kDownloadStarted. False, downloadPath empty and flags unchanged, when the name is not
  // acceptable or the folder cannot be had.
  bool setDownloadPathInTemp();
  // (Re)creates progressTimer: 1000 ms, calling onTimer; none without a download client.
  void startTimer(std::function<void()> onTimer);
  // Empties the texts, flags and version and frees the timer; downloadClient stays.
  void clear();
  // Stops a download: the client aborted and released, the timer freed, the partial file deleted,
  // the record cleared.
  void abandonDownload();
  bool downloadRunning() const { return (flags & kDownloadStarted) && downloadClient; }
};

class UpdateCheckState : public AppOwned, public ConfigurationVersionSink, public UpdateStateLink {
 public:
  // Bits of flags, sent as "flags".
  static constexpr uint32_t kForce = 0x1;
  static constexpr uint32_t kCheckForUpdates3 = 0x2;
  static constexpr uint32_t kFromHelpMenu = 0x4;
  static constexpr uint32_t kFromAboutBox = 0x8;
  static constexpr uint32_t kAlwaysSent = 0x0A80;
  static constexpr uint32_t kQuietStarter = 0x8000;
  static constexpr uint32_t kAutoUpdateData = 0x10000;
  static constexpr uint32_t kBackgroundCheck = 0x200000;

  StrStoreW configVersion{u"NA"};
  uint32_t flags = 0;
  bool savedAtExit = false;
  AutoUpdateRecord* autoUpdate = nullptr;  // owned

  // Installs itself as the link start-up and the exit sequence reach.
  UpdateCheckState();
  // Saves at exit unless that happened; frees the record (not its client or timer).
  ~UpdateCheckState() override;

  // Once per run, after the event loop: writes "ACTipFlags".
  void saveOnExit();
  void saveTipFlags();

  // The full update check. startUpdateCheck releases the client in *slot and, when an update
  // service is configured, makes a new one there with its request (nothing without a service).
  void startUpdateCheck(AsyncHttpClient** slot);
  // Starts the request; on failure shows "Orvane: Update Check Failed" and returns false. A null
  // client raises Exception("Error 2009022600").
  bool sendRequest(QWidget* ownerWindow, AsyncHttpClient* client);
  // Takes the received body from the client, decodes it and hands its lines to processReply.
  void onReplyReceived(QWidget* mainWindow, QWidget* ownerWindow, AsyncHttpClient* client);
  // Carries out the reply's lines in order; boxes are owned by mainWindow with ownerWindow as
  // their parent window.
  void processReply(QWidget* mainWindow, QWidget* ownerWindow, FileStoreW& lines);

  // The window that owns the install offer of modes 1 and 4 (the main window, once it exists).
  void setMainWindow(QWidget* window) { mainWindow_ = window; }
  QWidget* mainWindow() const { return mainWindow_.data(); }

  // ConfigurationVersionSink: the engine configuration's version text, sent as "configversion".
  void setConfigurationVersion(const char16_t* version) override;

  // UpdateStateLink.
  void setDownloadedUpdate(const StrStoreW& file, int32_t version) override;
  bool installDownloadedUpdate(int mode) override;
  void forgetDownloadedUpdate(const StrStoreW& file, int flags) override;
  bool downloadRunning() const override;
  void abandonDownload() override;

 private:
  QPointer<QWidget> mainWindow_;
};

// The application object's update-check state, or null.
UpdateCheckState* updateCheckState();
// Adds the update-check state's factory to the application object's factories.
void addUpdateCheckFactory(AppFactories& factories);

// The configured update service's check address ("<service>/php/updatecheck.php3"), or empty when
// "UpdateServiceAddress" is empty or not an https address without query and fragment.
std::u16string updateCheckEndpoint();
bool isUpdateCheckConfigured();

// The update folder, made when missing; false when it cannot be had or is not a real directory of
// the user's without group or other rights.
bool getUpdateFolder(StrStoreW& out);
// Removes the unfinished downloads (the "<package>.part" files) that no running download writes:
// a download that was killed leaves its part file behind. A running download keeps a lock on its
// file, so another instance's download in progress is left alone. Returns how many went.
int removeAbandonedUpdateDownloads();
// Whether name may be a downloaded package's file name.
bool isUpdatePackageName(std::u16string_view name);
// Whether path names a regular file (no link) directly in the update folder, with a package name.
bool isInUpdateFolder(const StrStoreW& path);
// Whether path names a package directly in the update folder, whether or not the file exists yet.
bool isNamedInUpdateFolder(const StrStoreW& path);

// The downloaded file is complete and passes the signature check. A complete file that fails it
// (or lies outside the update folder) is forgotten: file and signature deleted (only inside the
// update folder), both settings values gone, the record cleared.
bool isUpdateReadyToInstall(AutoUpdateRecord* record);
// Deletes the package at path with its signature when it lies in the update folder (a file
// anywhere else is left alone), and the values "AutoUpdateFilename" and "AutoUpdateVersion".
// flags 0x01: the application's registry accessor already has the settings root open (left open).
void forgetDownloadedUpdate(const StrStoreW* path, unsigned flags);
// Whether "<path>.sig" holds the Ed25519 signature of the file's bytes under "UpdatePublicKey".
bool isFileSignatureValid(const char16_t* path);
// Whether "UpdatePublicKey" holds a usable key.
bool isUpdatePublicKeyConfigured();
// Aborts the client in *slot, empties the slot at once and frees the client later from the event
// loop (never inside its own completion); it delivers nothing more. The state is not used.
void deleteHttpClient(UpdateCheckState* state, AsyncHttpClient** slot);
// Called by the main window's idle handler on every pass; nothing to do.
void idleHook();

// Offers to install the downloaded update. Mode 1: right after a download; 2: at start-up (no
// owner, the program is to exit); 4: before a check the user asked for. True when the package was
// handed to the desktop's installer.
bool installDownloadedUpdate(unsigned mode);
