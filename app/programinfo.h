// ProgramInfo: facts about the running executable and the machine, for the troubleshooting report:
// the program's version texts, the numbers of its file version, its file date, the host, user and
// system names, and a few folders.
//
// The version texts are compiled in from the product facts: only the running executable has them
// (another file has no version information). File flags, system and type are 0; the file date
// and LinkerDateTime are the executable's modification time in UTC (an ELF file carries no link
// stamp), as day counts from 30 December 1899. ComputerName is the host name, UserName the real
// user id's account, OSName the system's product name ("Unknown" when empty). WindowsDir and
// SystemDir are empty; TempDir is the program's temporary folder with a trailing "/";
// MyDocumentsDir the XDG documents folder.
#pragma once

#include <QObject>
#include <QString>

#include <cstdint>

class ProgramInfo {
 public:
  // Version texts read "Updated at run-time" until the executable's are read.
  explicit ProgramInfo(QObject* owner = nullptr);
  virtual ~ProgramInfo() = default;

  QString CompanyName, FileDescription, FileVersion, InternalName, LegalCopyright, LegalTradeMark, OriginalFileName,
      ProductName, ProductVersion, Comments;

  // Reads the version texts of the file; false (fields unchanged) for a file without them.
  bool GetVersionInfoOfApp(const QString& appName);

  QString computerName() const;
  QString userName() const;
  QString OSName() const { return GetOperatingSystem(); }
  void setOSName(const QString& name) { osName_ = name; }  // kept, never read back
  QString GetOperatingSystem() const;
  QString windowsDir() const { return QString(); }
  void setWindowsDir(const QString& dir) { windowsDir_ = dir; }
  QString systemDir() const { return QString(); }
  void setSystemDir(const QString& dir) { systemDir_ = dir; }
  QString tempDir() const;
  void setTempDir(const QString& dir) { tempDir_ = dir; }
  // Raises "Could not find MyDocuments folder location." when there is none.
  QString myDocumentsDir() const;
  void setMyDocumentsDir(const QString& dir) { myDocumentsDir_ = dir; }
  QString version() const;
  void setVersion(const QString&) {}

  uint32_t fileFlags() const { return fileFlags_; }
  uint32_t fileOS() const { return fileOS_; }
  uint32_t fileType() const { return fileType_; }
  double fileCreation() const { return fileCreation_; }

  // The numbers of FileVersion (index 0 to 3); -1 when it is empty or has fewer parts. A part that
  // is not a whole number raises an Exception.
  int MajorVersion() const { return getVersionNumber(0); }
  int MinorVersion() const { return getVersionNumber(1); }
  int ReleaseNumber() const { return getVersionNumber(2); }
  int BuildNumber() const { return getVersionNumber(3); }
  int getVersionNumber(int index) const;
  // The parts of FileVersion, each made two characters long, as one number ("18.4.0.0" gives
  // 18040000); -1 when empty.
  int FileVersionInt() const;
  // The executable's modification time in UTC; raises when it cannot be read.
  double LinkerDateTime() const;

  static constexpr uint32_t getComponentVersion() { return 0x01050100; }

 private:
  void readOwnVersionInfo();

  QString computerName_, osName_, windowsDir_, systemDir_, tempDir_, myDocumentsDir_;
  uint32_t fileFlags_ = 0, fileOS_ = 0, fileType_ = 0;
  double fileCreation_ = 0;
};

// The running executable's path (empty when unknown).
QString runningExecutablePath();
