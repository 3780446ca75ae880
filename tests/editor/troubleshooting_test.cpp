// The troubleshooting report built from fixed sources: the golden text, and the lines that come and
// go with the spell checker, the update, the service pack, the system name and the debug log.
#include <gtest/gtest.h>

#include <string>

#include "editor/troubleshooting.h"

namespace orvane::test {
namespace {

TroubleshootingSources fixedSources() {
  TroubleshootingSources s;
  s.platformName = u"Linux";
  s.engineVersion = u"18.0400 Engine";
  s.configurationVersion = u"2018-04";
  s.date = u"Sunday, 13 December 2026";
  s.time = u"21:30:00";
  s.httpLibraryVersion = u"libcurl 8.0";
  s.tlsLibraryVersion = u"OpenSSL/3.0";
  s.qtVersion = u"6.4.2";
  s.webConnectionType = kWebConnectionLan;
  s.computerName = u"host";
  s.osName = u"Debian";
  s.osMajor = 6;
  s.osMinor = 1;
  s.osBuild = 0;
  s.pixelsPerInch = 96;
  s.appDataFolder = u"/data";
  s.documentsFolder = u"/docs";
  s.installFolder = u"/opt/orvane";
  s.tempFolder = u"/tmp/orvane";
  return s;
}

TEST(TroubleshootingReport, GoldenTextFromFixedSources) {
  EXPECT_EQ(buildTroubleshootingReport(fixedSources()),
            u"PROGRAM NAME: Orvane\n"
            u"VERSIONSTRING: 2018\n"
            u"VERSIONINTERNALSTRING: 18.0400\n"
            u"PLATFORM: Linux\n"
            u"DLLVERSIONSTRING: 18.0400 Engine\n"
            u"CONFIGFILEVERSION: 2018-04\n"
            u"DATE: Sunday, 13 December 2026\n"
            u"TIME: 21:30:00\n"
            u"CRASH HANDLER: NO\n"
            u"PORTABLE MODE: NOT AVAILABLE\n"
            u"NETWORK LIBRARY: libcurl 8.0, TLS: OpenSSL/3.0\n"
            u"Qt: v6.4.2\n"
            u"WebConnectionType: LAN\n"
            u"ComputerName: host\n"
            u"OSVersion: 6.1.0\n"
            u"OSName: Debian\n"
            u"PixelsPerInch: 96\n"
            u"\n--- ADVANCED ---\n"
            u"APP DATA FOLDER: /data\n"
            u"DOC FOLDER: /docs\n"
            u"INSTALL FOLDER: /opt/orvane\n"
            u"WINDOWS TEMP FOLDER: /tmp/orvane\n"
            u"MESSAGEWINDOWNAME: QEL Editor Message Window\n"
            u"WB SOURCE FILENAME: (NA)\n"
            u"ISUPDATEREADYTOINSTALL: false\n"
            u"DEBUG LOG FILENAME: (not enabled)\n");
}

TEST(TroubleshootingReport, OptionalLinesAndValues) {
  TroubleshootingSources s = fixedSources();
  s.engineVersion.reset();
  s.configurationVersion.reset();
  s.spellCheckerVersion = u"1.2";
  s.servicePack = u"rt";
  s.osName = u"Unknown";
  s.instanceChannelName = u"Other Window";
  s.readyUpdateFileName = u"/upd/orvane_18.0500.deb";
  s.debugLogOn = true;
  s.debugLogPath = u"/state/QELDebugLog.txt";
  const std::u16string r = buildTroubleshootingReport(s);
  EXPECT_NE(r.find(u"PLATFORM: Linux\nDLLVERSIONSTRING: \nCONFIGFILEVERSION: \n"), std::u16string::npos);
  EXPECT_NE(r.find(u"PORTABLE MODE: NOT AVAILABLE\nAddict: v1.2\nNETWORK LIBRARY:"), std::u16string::npos);
  EXPECT_NE(r.find(u"OSVersion: 6.1.0 w/rt\nPixelsPerInch: 96\n"), std::u16string::npos);
  EXPECT_EQ(r.find(u"OSName:"), std::u16string::npos);
  EXPECT_NE(r.find(u"MESSAGEWINDOWNAME: Other Window\n"), std::u16string::npos);
  EXPECT_NE(r.find(u"ISUPDATEREADYTOINSTALL: true\nUPDATEFILENAME: /upd/orvane_18.0500.deb\n"), std::u16string::npos);
  EXPECT_TRUE(r.ends_with(u"DEBUG LOG FILENAME: /state/QELDebugLog.txt\n"));
}

TEST(TroubleshootingReport, ConnectionKinds) {
  const std::pair<int, const char16_t*> cases[] = {
      {kWebConnectionModem, u"Modem"}, {kWebConnectionLan, u"LAN"}, {kWebConnectionNone, u"None"},
      {kWebConnectionUnknown, u"Unknown"}, {7, u"Unknown"}};
  for (const auto& [kind, text] : cases) {
    TroubleshootingSources s = fixedSources();
    s.webConnectionType = kind;
    EXPECT_NE(buildTroubleshootingReport(s).find(std::u16string(u"WebConnectionType: ") + text + u"\n"),
              std::u16string::npos)
        << kind;
  }
}

}  // namespace
}  // namespace orvane::test
