// The troubleshooting report of Help > Copy Program Info to Clipboard: the facts about the program,
// the engine, the components in use and the computer, gathered into one text of "KEY: value" lines.
// buildTroubleshootingReport is a pure function of its sources; gatherTroubleshootingSources reads
// them from the running program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class MainWindow;

struct TroubleshootingSources {
  std::u16string platformName;
  std::optional<std::u16string> engineVersion;         // null: the engine gives none
  std::optional<std::u16string> configurationVersion;  // null: the engine gives none
  std::u16string date, time;
  std::optional<std::u16string> spellCheckerVersion;  // null: no spell checker component
  std::u16string httpLibraryVersion, tlsLibraryVersion;  // libcurl's version, and its TLS library's
  std::u16string qtVersion;                              // the Qt the program runs on (boxes, windows)
  int webConnectionType = 3;  // 0 Modem, 1 LAN, 2 None, else Unknown
  std::u16string computerName, osName;
  uint32_t osMajor = 0, osMinor = 0, osBuild = 0;
  std::u16string servicePack;
  int pixelsPerInch = 96;
  std::u16string appDataFolder, documentsFolder, installFolder, tempFolder;
  std::optional<std::u16string> instanceChannelName;  // null: none was set
  std::optional<std::u16string> readyUpdateFileName;  // null: no downloaded update ready to install
  bool debugLogOn = false;
  std::u16string debugLogPath;
};

// The report's text; lines end in a single line feed.
std::u16string buildTroubleshootingReport(const TroubleshootingSources& sources);

// The kinds of getWebConnectionType.
constexpr int kWebConnectionModem = 0, kWebConnectionLan = 1, kWebConnectionNone = 2, kWebConnectionUnknown = 3;

// The sources as the running program has them (window: the spell checker and the screen).
TroubleshootingSources gatherTroubleshootingSources(MainWindow* window, int webConnectionType);
