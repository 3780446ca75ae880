#include "app/editorsettings.h"

#include <QDir>

#include <cmath>
#include <ctime>
#include <string>

#include "app/batchjoboptions.h"
#include "app/editorapplication.h"
#include "app/editoroptionsrecord.h"
#include "app/enginebinding.h"
#include "app/windowplacement.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "core/registrykeychain.h"
#include "platform/registry.h"
#include "platform/utf8text.h"

const char16_t* const kBuiltInFileFilters[17] = {
    u"All Files (*.*)",
    u"C/C++ Files (*.c;*.cpp;*.h;*.hpp)",
    u"CSS Files (*.css)",
    u"CSV Files (*.csv)",
    u"Graphic Files (*.bmp;*.gif;*.jpg;*.jpeg;*.png)",
    u"HTML Files (*.htm;*.html;*.xht;*.?html;*.shtm;*.tpl)",
    u"JavaScript Files (*.js)",
    u"Pascal/Delphi Files (*.pas)",
    u"Perl Files (*.perl;*.pl;*.pls,*.plx;*.pm;*.cgi)",
    u"PHP/ASP/JSP/CFM Files (*.php;*.php?;*.asa;*.asp;*.?spx;*.jsp;*.cfm;*.cfml)",
    u"RealText Files (*.rt)",
    u"SMIL Files (*.smi;*.smil)",
    u"Text Files (*.txt)",
    u"VBScript Files (*.vb;*.vbs;*.bas)",
    u"Web Files (*.css;*.htm;*.html;*.php;*.php?;*.asp;*.xht;*.?html;*.shtm;*.asa;*.?spx;*.js;*.jsp;*.cfm;*.cfml;"
    u"*.dwt;*.smi;*.smil;*.tpl;*.wml;*.appcache;*.json;*.htaccess)",
    u"WML Files (*.wml)",
    u"XML Files (*.xml,*.xsd)",
};

namespace {

// The eight well-known filters and the index field each one fills.
struct FilterIndexRow {
  const char16_t* name;
  int32_t EditorSettings::*field;
};
const FilterIndexRow kFilterIndexRows[] = {
    {u"Web Files", &EditorSettings::WebFilesFilterIndex},
    {u"CSS Files", &EditorSettings::CSSFilesFilterIndex},
    {u"CSV Files", &EditorSettings::CSVFilesFilterIndex},
    {u"HTML Files", &EditorSettings::HTMLFilesFilterIndex},
    {u"JavaScript Files", &EditorSettings::JavaScriptFilesFilterIndex},
    {u"PHP/ASP/JSP/CFM Files", &EditorSettings::PHPFilesFilterIndex},
    {u"Text Files", &EditorSettings::TextFilesFilterIndex},
    {u"XML Files", &EditorSettings::XMLFilesFilterIndex},
};

bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v'; }

// The patterns of a usable entry: what follows the first "(", trimmed, ending in ")" (left out).
bool filterPatterns(std::u16string_view entry, std::u16string_view& patterns) {
  const size_t open = entry.find(u'(');
  if (open == std::u16string_view::npos) return false;
  std::u16string_view rest = entry.substr(open + 1);
  while (!rest.empty() && isBlank(rest.front())) rest.remove_prefix(1);
  while (!rest.empty() && isBlank(rest.back())) rest.remove_suffix(1);
  if (rest.empty() || rest.back() != u')') return false;
  patterns = rest.substr(0, rest.size() - 1);
  return true;
}

bool endsWithNoCase(std::u16string_view text, std::u16string_view suffix) {
  if (text.size() < suffix.size()) return false;
  text = text.substr(text.size() - suffix.size());
  for (size_t i = 0; i < suffix.size(); ++i) {
    char16_t a = text[i], b = suffix[i];
    if (a >= u'A' && a <= u'Z') a = char16_t(a + 32);
    if (b >= u'A' && b <= u'Z') b = char16_t(b + 32);
    if (a != b) return false;
  }
  return true;
}

std::function<LocalDate()>& dateSource() {
  static std::function<LocalDate()> source;
  return source;
}

LocalDate systemLocalDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// The engine's editor job handle, made when there is none; -1 without an engine state.
int32_t editorJobHandle() {
  EditorApplication* application = editorApplication;
  RuntimeState* state = application ? application->engineState : nullptr;
  if (!state) return -1;
  return RuntimeState::editorJobHandleOrNew(state);
}

std::u16string homeFolder() { return QDir::homePath().toStdU16String(); }

}  // namespace

int dayNumberOf(const LocalDate& date) {
  return static_cast<int>(std::trunc(date.month * 30.44 + date.year * 365.24 + date.day + 0.5));
}

int todayDayNumber() { return dayNumberOf(dateSource() ? dateSource()() : systemLocalDate()); }

void setLocalDateSource(std::function<LocalDate()> source) { dateSource() = std::move(source); }

void stampStatusText(EditorSettings* settings, const char16_t* text) {
  if (!settings) return;
  if (text && settings->QuickUpdateCheckLastMessage_proV180.view() == std::u16string_view(text)) return;
  settings->QuickUpdateCheckLastMessage_proV180.setString(text);
  settings->QuickUpdateCheckLastMessageDays_proV180 = todayDayNumber();
}

EditorSettings::EditorSettings(RegistryKeyChain* registry, RuntimeState* state)
    : EditorSettings(registry, state, screenFacts()) {}

EditorSettings::EditorSettings(RegistryKeyChain* registry, RuntimeState* state, const ScreenFacts& screen) {
  setUpLists();
  setDefaultPlacement(screen);
  mergeFileFilters(registry, state);
  buildFileDialogFilter();
  // The file-browser panes start at the top of the user's files.
  const std::u16string home = homeFolder();
  SelectedFolder.setString(home.c_str());
  SelectedFolder2.setString(home.c_str());
}

void EditorSettings::setUpLists() {
  Reopen.maxCount = 15;
  ReopenFolders.maxCount = 15;
  OpenFromWeb.maxCount = 30;
  OpenFromWebAgents.maxCount = 30;
  OpenFromWebAcceptLanguages.maxCount = 30;
  OpenFromWebUsernames.maxCount = 20;
  OpenFromWebPasswords.maxCount = 20;
  OpenFromWebPOSTData.maxCount = 30;
  OpenInWebBrowser.maxCount = 20;
  FileFilters.maxCount = kMaxFileFilters;
}

void EditorSettings::setDefaultPlacement(const ScreenFacts& screen) {
  const int ppi = screen.pixelsPerInch();
  const QSize size = screen.primaryScreenSize();
  const QRect work = screen.workArea();
  auto scaled = [ppi](int value) { return scaleForDpiAt(ppi, value); };
  if (size.width() < 1024) {
    MainFormLeft = scaled(10);
    MainFormWidth = scaled(780);
  } else {
    MainFormLeft = scaled(20);
    MainFormWidth = work.width() - 2 * MainFormLeft;
    if (scaled(1600) < MainFormWidth) {
      MainFormWidth = scaled(1600);
      MainFormLeft = (work.width() - MainFormWidth) / 2;
    }
  }
  if (size.height() < 768) {
    MainFormTop = scaled(10);
    MainFormHeight = scaled(580);
  } else {
    MainFormTop = scaled(20);
    MainFormHeight = work.height() - 2 * MainFormTop;
    if (scaled(1200) < MainFormHeight) {
      MainFormHeight = scaled(1200);
      MainFormTop = (work.height() - MainFormHeight) / 2;
    }
  }
}

void EditorSettings::mergeFileFilters(RegistryKeyChain* registry, RuntimeState* state) {
  FileFilters.clear();
  if (registry) {
    registry->reset(true);
    FileFilters.loadFromRegistry(registry, HKEY_CURRENT_USER, kFileFiltersKey, kMaxFileFilters, 0);
    registry->closeKey();
  }
  // Each built-in filter goes in front; a stored entry of the same name (before "(", any case)
  // gives it its text and leaves its own place.
  for (int i = 16; i >= 0; --i) {
    FileFilters.addStringEx2(kBuiltInFileFilters[i], StringArrayStoreW::kPtrText, nullptr,
                             StringArrayStoreW::kAddRemoveDuplicates | StringArrayStoreW::kAddCompareBeforeParen |
                                 StringArrayStoreW::kAddKeepOlderText);
    if (FileFilters.inarray > uint32_t(kMaxFileFilters)) FileFilters.truncate(kMaxFileFilters);
  }
  if (!registry) return;
  registry->reset(false);
  bool saved = false;
  try {
    saved = FileFilters.saveToRegistry(registry, HKEY_CURRENT_USER, kFileFiltersKey, kMaxFileFilters, 0);
  } catch (const ERegistryException&) {
    saved = false;
  }
  registry->closeKey();
  if (saved) return;
  // Without a writable settings store nothing the program changes could be kept: say where, then
  // quit as asked.
  const std::u16string path = orvane::platform::utf8ToUtf16(orvane::platform::registryFilePath(HKEY_CURRENT_USER));
  const std::u16string content = u"The settings could not be written to \"" + path +
                                 u"\". Check that the folder exists and that you may write to it. The program ends now.";
  MessageBoxRequest request{};
  showMessageBox(nullptr, content.c_str(), u"Orvane", mb::kErrorBox, u"Settings cannot be saved.", &request);
  if (state) RuntimeState::requestQuit(state);
}

void EditorSettings::buildFileDialogFilter() {
  FileDialogFilter.setString(u"");
  for (const FilterIndexRow& row : kFilterIndexRows) this->*row.field = 1;
  int counter = 1;
  for (uint32_t i = 0; i < FileFilters.inarray; ++i) {
    const StringArrayItemW* item = FileFilters.items[i];
    if (!item) continue;
    const std::u16string_view entry = item->text.view();
    std::u16string_view patterns;
    if (!filterPatterns(entry, patterns)) continue;
    if (FileDialogFilter.length != 0) FileDialogFilter += u"|";
    FileDialogFilter.append(entry.data(), static_cast<int>(entry.size()));
    FileDialogFilter += u"|";
    FileDialogFilter.append(patterns.data(), static_cast<int>(patterns.size()));
    for (const FilterIndexRow& row : kFilterIndexRows)
      if (entry.starts_with(row.name)) this->*row.field = counter;
    ++counter;
  }
}

int EditorSettings::getFileDialogFilterIndex(int documentType, const StrStoreW& fileName) const {
  const std::u16string_view name = fileName.view();
  int chosen;
  switch (documentType) {
    case 1:
      chosen = endsWithNoCase(name, u"html") || endsWithNoCase(name, u"htm") ? HTMLFilesFilterIndex : WebFilesFilterIndex;
      break;
    case 8:
      chosen = name.empty() || endsWithNoCase(name, u".txt") ? TextFilesFilterIndex : WebFilesFilterIndex;
      break;
    case 11:
      chosen = name.empty() || endsWithNoCase(name, u".css") ? CSSFilesFilterIndex : WebFilesFilterIndex;
      break;
    case 13:
      chosen = name.empty() || endsWithNoCase(name, u".js") ? JavaScriptFilesFilterIndex : WebFilesFilterIndex;
      break;
    case 22:
      chosen = name.empty() || endsWithNoCase(name, u".xml") ? XMLFilesFilterIndex : WebFilesFilterIndex;
      break;
    case 40:
      chosen = name.empty() || endsWithNoCase(name, u".csv") ? CSVFilesFilterIndex : WebFilesFilterIndex;
      break;
    default:
      chosen = endsWithNoCase(name, u".php") ? PHPFilesFilterIndex : WebFilesFilterIndex;
      break;
  }
  return chosen == 0 ? WebFilesFilterIndex : chosen;
}

int EditorSettings::getEngineConfigInteger() {
  if (DefaultValidationMode.length == 0) return -1;
  const int32_t handle = editorJobHandle();
  if (!QEL.QELGetInteger4EZW) return -1;
  return QEL.QELGetInteger4EZW(handle, 21011, DefaultValidationMode.c_str());
}

void EditorSettings::getEngineConfigString(int mode) {
  if (mode <= 0) {
    DefaultValidationMode.setString(u"");
    return;
  }
  const int32_t handle = editorJobHandle();
  const char16_t* name = QEL.QELGetString2W ? QEL.QELGetString2W(handle, 11000, mode) : nullptr;
  DefaultValidationMode.setString(name ? name : u"");
}

int EditorSettings::getInterfaceStyleFlags() const { return getInterfaceStyleFlags(screenFacts().pixelsPerInch()); }

int EditorSettings::getInterfaceStyleFlags(int pixelsPerInch) const {
  int flags = 0x10;
  if (ResultsWindowFontName.length == 8 && ResultsWindowFontName.equalsNoCase(u"Segoe UI")) flags += 1;
  if (pixelsPerInch < 192) flags += 2;
  if (Flags4 & kLargerResultsFont) flags += 2;
  return flags;
}

EditorSettings* appSettings() {
  EditorApplication* application = editorApplication;
  return application ? dynamic_cast<EditorSettings*>(application->settings) : nullptr;
}

EditorOptionsRecord* appEditorOptions() {
  EditorApplication* application = editorApplication;
  return application ? dynamic_cast<EditorOptionsRecord*>(application->editorOptions) : nullptr;
}

BatchWizardJobOptions* appBatchJobOptions() {
  EditorApplication* application = editorApplication;
  return application ? dynamic_cast<BatchWizardJobOptions*>(application->batchJobOptions) : nullptr;
}

void addSettingsFactories(AppFactories& factories) {
  factories.settings = [](RegistryKeyChain* registry, RuntimeState* state) -> AppOwned* {
    return new EditorSettings(registry, state);
  };
  factories.editorOptions = []() -> AppOwned* { return new EditorOptionsRecord; };
  factories.batchJobOptions = []() -> AppOwned* { return new BatchWizardJobOptions; };
}
