// The troubleshooting report: its text from its sources, and the sources from the running program.
#include "editor/troubleshooting.h"

#include <QtGlobal>

#include <curl/curl.h>

#include "app/debuglog.h"
#include "app/editorapplication.h"
#include "app/productfacts.h"
#include "app/programinfo.h"
#include "app/runtimestate.h"
#include "app/startup.h"
#include "app/updatestate.h"
#include "core/datetimetext.h"
#include "editor/mainenginecalls.h"
#include "editor/mainwindow.h"

namespace {

std::u16string number(uint64_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

std::u16string fromLatin(const char* text) {
  std::u16string out;
  for (const char* p = text ? text : ""; *p; ++p) out += char16_t(static_cast<unsigned char>(*p));
  return out;
}

std::u16string fromQString(const QString& text) { return text.toStdU16String(); }

}  // namespace

std::u16string buildTroubleshootingReport(const TroubleshootingSources& s) {
  std::u16string r;
  r.reserve(2048);
  r += u"PROGRAM NAME: ";
  r += product::kName;
  r += u"\nVERSIONSTRING: ";
  r += product::kVersionYear;
  r += u"\nVERSIONINTERNALSTRING: ";
  r += product::kVersionText;
  r += u"\nPLATFORM: " + s.platformName;
  r += u"\nDLLVERSIONSTRING: " + s.engineVersion.value_or(u"") + u"\n";
  r += u"CONFIGFILEVERSION: " + s.configurationVersion.value_or(u"") + u"\n";
  r += u"DATE: " + s.date + u"\n";
  r += u"TIME: " + s.time + u"\n";
  // The program installs no crash handler of its own: a crash ends in the system's core dump.
  r += u"CRASH HANDLER: NO\n";
  r += u"PORTABLE MODE: NOT AVAILABLE\n";
  if (s.spellCheckerVersion) r += u"Addict: v" + *s.spellCheckerVersion + u"\n";
  r += u"NETWORK LIBRARY: " + s.httpLibraryVersion + u", TLS: " + s.tlsLibraryVersion + u"\n";
  r += u"Qt: v" + s.qtVersion + u"\n";
  r += u"WebConnectionType: ";
  switch (s.webConnectionType) {
    case kWebConnectionLan: r += u"LAN"; break;
    case kWebConnectionModem: r += u"Modem"; break;
    case kWebConnectionNone: r += u"None"; break;
    default: r += u"Unknown"; break;
  }
  r += u"\nComputerName: " + s.computerName + u"\n";
  r += u"OSVersion: " + number(s.osMajor) + u"." + number(s.osMinor) + u"." + number(s.osBuild);
  if (!s.servicePack.empty()) r += u" w/" + s.servicePack;
  r += u"\n";
  if (s.osName != u"Unknown") r += u"OSName: " + s.osName + u"\n";
  r += u"PixelsPerInch: " + number(uint64_t(s.pixelsPerInch < 0 ? 0 : s.pixelsPerInch)) + u"\n";
  r += u"\n--- ADVANCED ---\nAPP DATA FOLDER: " + s.appDataFolder;
  r += u"\nDOC FOLDER: " + s.documentsFolder;
  r += u"\nINSTALL FOLDER: " + s.installFolder;
  r += u"\nWINDOWS TEMP FOLDER: " + s.tempFolder;
  r += u"\nMESSAGEWINDOWNAME: " + s.instanceChannelName.value_or(kDefaultInstanceChannelCaption) + u"\n";
  r += u"WB SOURCE FILENAME: (NA)\n";
  r += u"ISUPDATEREADYTOINSTALL: ";
  r += s.readyUpdateFileName ? u"true\n" : u"false\n";
  if (s.readyUpdateFileName) r += u"UPDATEFILENAME: " + *s.readyUpdateFileName + u"\n";
  r += u"DEBUG LOG FILENAME: ";
  r += s.debugLogOn ? s.debugLogPath : std::u16string(u"(not enabled)");
  r += u"\n";
  return r;
}

TroubleshootingSources gatherTroubleshootingSources(MainWindow* window, int webConnectionType) {
  TroubleshootingSources s;
  s.platformName = getPlatformName();
  if (const char16_t* v = engineVersionText()) s.engineVersion = v;
  if (const char16_t* v = engineConfigurationText(main_engine::kConfigurationVersion)) s.configurationVersion = v;
  StrStoreW text{0, size_t(0)};
  s.date = formatDate(text, nullptr, nullptr).toU16String();
  s.time = formatTime(text, nullptr, nullptr).toU16String();
  // The spell checker reports no version text of its own, so its line is left out.
  const curl_version_info_data* curl = curl_version_info(CURLVERSION_NOW);
  s.httpLibraryVersion = u"libcurl " + fromLatin(curl ? curl->version : nullptr);
  s.tlsLibraryVersion = fromLatin(curl ? curl->ssl_version : nullptr);
  s.qtVersion = fromLatin(qVersion());
  s.webConnectionType = webConnectionType;
  {
    ProgramInfo info(window);
    s.computerName = fromQString(info.computerName());
    s.osName = fromQString(info.OSName());
  }
  if (window) s.pixelsPerInch = window->screenPixelsPerInch();
  if (EditorApplication* app = editorApplication) {
    s.osMajor = app->osVersion.majorVersion;
    s.osMinor = app->osVersion.minorVersion;
    s.osBuild = app->osVersion.buildNumber;
    s.appDataFolder = app->appDataFolder.toU16String();
    s.installFolder = app->programFolder.toU16String();
    s.debugLogOn = (app->flags & EditorApplication::kDebugLogOn) != 0;
    if (s.debugLogOn) s.debugLogPath = getDebugLogPath(app);
    if (RuntimeState* state = app->engineState) {
      s.documentsFolder = state->documentationFolder.toU16String();
      s.tempFolder = state->tempFolder.toU16String();
      if (state->instanceChannelName) s.instanceChannelName = state->instanceChannelName->toU16String();
    }
    if (auto* update = dynamic_cast<UpdateCheckState*>(app->updateCheck)) {
      AutoUpdateRecord* record = update->autoUpdate;
      if (record && (record->flags & AutoUpdateRecord::kDownloaded) && isUpdateReadyToInstall(record))
        s.readyUpdateFileName = record->downloadPath.toU16String();
    }
  }
  return s;
}
