// The command line and the start-up routine: the switches and named options taken out of the
// command line, the two interface flag words read before the settings tree, and the routine that
// decides whether this process goes on (a running instance, the engine's option windows, "-x",
// the settings tree, an update downloaded in an earlier run). Also the link to the update-check
// state that start-up uses, and the start-up services the program's entry calls.
#pragma once

#include <cstdint>
#include <functional>

#include "app/appservices.h"
#include "core/strstorew.h"

class QWidget;
class RuntimeState;

// The caption of the instance channel when none is named.
inline constexpr char16_t kDefaultInstanceChannelCaption[] = u"QEL Editor Message Window";
// The program's version as the update records write it (18.0400).
inline constexpr int32_t kProgramVersionNumber = 180400;

// Exit codes of runStartup.
constexpr int kStartupNormal = 0;
constexpr int kStartupSettingsUnreadable = 1;
constexpr int kStartupAssociationsRemoved = 6;
constexpr int kStartupHandedOver = 7;
constexpr int kStartupEngineWindowOpen = 10;
constexpr int kStartupUpdateInstallerStarted = 2014090500;

// Takes "-quietstart", "-minimize" and "-debuglog" (whole words, any case) and the leading named
// options "-inifile" and "-msgwindow" out of the engine state's command line, sets the start-up
// bits, trims the rest and notes whether anything is left.
void parseCommandLine();
// Stores the instance channel's caption; an empty value or the default caption means the default.
void setInstanceChannelCaption(RuntimeState* state, const StrStoreW& value);
// Reads "Flags2V45" and "Flags5" of "Editor\Interface" into the settings record.
void readEarlyInterfaceFlags();
// Decides whether start-up goes on: *quit stays set unless it does; the result is the exit code.
int runStartup(bool* quit);
// The first instance's own command line: "-x..." removes the file associations (false: the
// program ends); anything else is queued for the main window's idle pass.
bool processStartupCommandLine(QWidget* window, const StrStoreW& text);

// The update-check state as start-up reaches it. Without the update code: no update, and
// forgetting deletes the two registry values only.
class UpdateStateLink {
 public:
  virtual ~UpdateStateLink() = default;
  // Restores the record of an update downloaded earlier.
  virtual void setDownloadedUpdate(const StrStoreW& file, int32_t version) {}
  // Offers to install the restored update (mode 2: at start-up); true when its installer started
  // and the program is to end.
  virtual bool installDownloadedUpdate(int mode) { return false; }
  // Forgets the downloaded update; flags 1: the settings root key is open on registry, whose
  // values "AutoUpdateFilename" and "AutoUpdateVersion" are deleted.
  virtual void forgetDownloadedUpdate(const StrStoreW& file, int flags);
  // An update download is under way (the record's started flag and its client).
  virtual bool downloadRunning() const { return false; }
  // Stops the download, deletes the partial file and clears the record.
  virtual void abandonDownload() {}
};
// Installs the link (null: the one without update code). Main thread.
void setUpdateStateLink(UpdateStateLink* link);
UpdateStateLink* updateStateLink();

// Removes the program's file-association verbs; installed by the shell associations.
void setFileAssociationRemover(std::function<void(QWidget* window)> remover);
// Replaces the hand-over to a running instance (empty: handOverStartup); true when it took the
// command line, so that this instance ends.
void setInstanceHandover(std::function<bool()> handover);
// Whether the engine's options window or configuration editor is open: the engine's lock file is
// held. Tests may replace the check (empty: the lock file's).
bool engineWindowsOpen();
void setEngineWindowsOpenCheck(std::function<bool()> check);

// The start-up services the program's entry calls, over the functions above.
class StartupRoutine : public StartupServices {
 public:
  void parseCommandLine() override;
  void readEarlyInterfaceFlags() override;
  int runStartup(bool* quit) override;
  void setSplashStatus(const char16_t* text, int flags) override;
  void closeSplash() override;
  void saveOnExit() override;
};
