#include "app/fileassociations.h"

#include <QMimeDatabase>
#include <QStandardPaths>
#include <QString>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/installfolder.h"
#include "app/messagebox.h"
#include "core/strcut.h"
#include "core/strstorew.h"
#include "platform/atomicfile.h"
#include "platform/processlaunch.h"

namespace fs = std::filesystem;

namespace {

std::atomic<DesktopAssociations*> gDesktop{nullptr};

QString q(const std::u16string& s) { return QString::fromStdU16String(s); }
std::u16string u(const QString& s) { return s.toStdU16String(); }

std::string readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Runs a tool found on the PATH with its arguments; true when it exited with 0.
bool runTool(const char* name, std::vector<std::string> arguments) {
  const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
  if (path.isEmpty()) return false;
  arguments.insert(arguments.begin(), path.toStdString());
  return runProgramAndWait(arguments) == 0;
}

bool validActionId(const std::u16string& id) {
  if (id.empty()) return false;
  for (char16_t c : id)
    if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-')) return false;
  return true;
}

// The verb's arguments on an Exec line: the suffix with "%1" (quoted or not) as %f.
std::u16string execArguments(const std::u16string& suffix) {
  QString args = q(suffix).trimmed();
  args.replace(QStringLiteral("\"%1\""), QStringLiteral("%f"));
  args.replace(QStringLiteral("%1"), QStringLiteral("%f"));
  return u(args);
}

std::u16string withoutAmpersands(const std::u16string& caption) {
  std::u16string out;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == u'&') {
      if (i + 1 < caption.size() && caption[i + 1] == u'&') out += caption[++i];
      continue;
    }
    out += caption[i];
  }
  return out;
}

// A box with the owner window in its request and an information footer.
int showBox(intptr_t owner, const char16_t* content, const char16_t* caption, unsigned type,
            const char16_t* instruction, const char16_t* footer) {
  MessageBoxRequest request;
  request.ownerWindow = reinterpret_cast<QWidget*>(owner);
  if (footer) request.setFooterInfo(footer, 0);
  return showMessageBox(nullptr, content, caption, type, instruction, &request);
}

struct AssociationRow {
  const char16_t* extension;
  bool validate;  // else edit
  const char16_t* fileType;
  const char16_t* description;
};

struct AssociationGroup {
  const char16_t* name;
  std::vector<AssociationRow> rows;
};

const AssociationGroup kGroups[] = {
    {u"htm/html",
     {{u".htm", true, u"htmlfile", u"HTML Document"},
      {u".htm", false, u"htmlfile", u"HTML Document"},
      {u".html", true, u"htmlfile", u"HTML Document"},
      {u".html", false, u"htmlfile", u"HTML Document"}}},
    {u"xht/xhtml",
     {{u".xht", true, u"htmlfile", u"XHTML Document"},
      {u".xht", false, u"htmlfile", u"XHTML Document"},
      {u".xhtml", true, u"htmlfile", u"XHTML Document"},
      {u".xhtml", false, u"htmlfile", u"XHTML Document"}}},
    {u"css", {{u".css", true, u"cssfile", u"Cascading Style Sheet"}, {u".css", false, u"cssfile", u"Cascading Style Sheet"}}},
    {u"wml", {{u".wml", true, u"wmlfile", u"WML Document"}, {u".wml", false, u"wmlfile", u"WML Document"}}},
    {u"txt",
     {{u".txt", false, u"txtfile", u"Text Document"}, {u".htaccess", false, u"htaccessfile", u"Web Server Config File"}}},
    {u"asp", {{u".asp", true, u"aspfile", u"Active Server Page"}, {u".asp", false, u"aspfile", u"Active Server Page"}}},
    {u"php",
     {{u".php4", true, u"phpfile", u"PHP Document"},
      {u".php4", false, u"phpfile", u"PHP Document"},
      {u".php3", true, u"phpfile", u"PHP Document"},
      {u".php3", false, u"phpfile", u"PHP Document"},
      {u".php", true, u"phpfile", u"PHP Document"},
      {u".php", false, u"phpfile", u"PHP Document"}}},
    {u"cfm", {{u".cfm", false, u"cfmlfile", u"Cold Fusion Document"}}},
    {u"cfml", {{u".cfml", false, u"cfmlfile", u"Cold Fusion Document"}}},
    {u"shtml",
     {{u".shtml", true, u"shtmlfile", u"Server Parsed HTML Document"},
      {u".shtml", false, u"shtmlfile", u"Server Parsed HTML Document"}}},
    {u"shtm",
     {{u".shtm", true, u"shtmlfile", u"Server Parsed HTML Document"},
      {u".shtm", false, u"shtmlfile", u"Server Parsed HTML Document"}}},
};

constexpr char16_t kValidateVerb[] = u"ValidateQEL";
constexpr char16_t kEditVerb[] = u"EditQEL";
constexpr char16_t kValidateCaption[] = u"&Validate with Orvane";
constexpr char16_t kEditCaption[] = u"&Edit with Orvane";
constexpr char16_t kValidateSuffix[] = u" -v \"%1\"";
constexpr char16_t kEditSuffix[] = u" -o \"%1\"";
constexpr char16_t kAdminFooter[] =
    u"The menus and file types are kept in your own data folder (applications and mime below ~/.local/share): check "
    u"that it can be written.";

struct RemovalRow {
  const char16_t* extension;
  const char16_t* verb;
  bool counted;
};

const RemovalRow kRemovalRows[] = {
    {u".htm", kValidateVerb, true},   {u".html", kValidateVerb, true},  {u".xht", kValidateVerb, true},
    {u".xhtml", kValidateVerb, true}, {u".asp", kValidateVerb, true},   {u".php3", kValidateVerb, true},
    {u".php4", kValidateVerb, true},  {u".php", kValidateVerb, true},   {u".shtml", kValidateVerb, true},
    {u".shtm", kValidateVerb, true},  {u".scp", kValidateVerb, false},  {u".lst", kValidateVerb, false},
    {u".css", kValidateVerb, true},   {u".cfm", kValidateVerb, true},   {u".cfml", kValidateVerb, true},
    {u".htm", kEditVerb, true},       {u".css", kEditVerb, true},       {u".html", kEditVerb, true},
    {u".asp", kEditVerb, true},       {u".php3", kEditVerb, true},      {u".php4", kEditVerb, true},
    {u".php", kEditVerb, true},       {u".cfm", kEditVerb, true},       {u".cfml", kEditVerb, true},
    {u".shtm", kEditVerb, true},      {u".shtml", kEditVerb, true},     {u".smi", kValidateVerb, true},
    {u".smil", kValidateVerb, true},  {u".rt", kValidateVerb, true},    {u".wml", kValidateVerb, true},
    {u".smi", kEditVerb, true},       {u".smil", kEditVerb, true},      {u".rt", kEditVerb, true},
    {u".wml", kEditVerb, true},       {u".txt", kEditVerb, true},       {u".htaccess", kEditVerb, true},
};

}  // namespace

// ---- The real desktop ----

std::string XdgDesktopAssociations::dataHome() {
  if (const char* v = std::getenv("XDG_DATA_HOME"); v && v[0] == '/') return v;
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return std::string(home) + "/.local/share";
  return {};
}

std::string XdgDesktopAssociations::entryPath() { return dataHome() + "/applications/orvane-verbs.desktop"; }
std::string XdgDesktopAssociations::packagePath() { return dataHome() + "/mime/packages/kestrune-orvane.xml"; }
std::string XdgDesktopAssociations::packageSourcePath() { return dataHome() + "/orvane/kestrune-orvane.xml"; }

std::u16string XdgDesktopAssociations::typeOfExtension(const std::u16string& extension) {
  const QList<QMimeType> types = QMimeDatabase().mimeTypesForFileName(QStringLiteral("file") + q(extension));
  return types.isEmpty() ? std::u16string() : u(types.first().name());
}

std::string XdgDesktopAssociations::readPackage() { return readWhole(packageSourcePath()); }
std::string XdgDesktopAssociations::readEntry() { return readWhole(entryPath()); }

bool XdgDesktopAssociations::writePackage(const std::string& text) {
  if (dataHome().empty()) return false;
  const std::string source = packageSourcePath();
  std::error_code ec;
  if (text.empty()) {
    bool ok = true;
    if (fs::exists(packagePath(), ec)) ok = runTool("xdg-mime", {"uninstall", "--mode", "user", source});
    fs::remove(source, ec);
    return ok && !fs::exists(packagePath(), ec);
  }
  fs::create_directories(fs::path(source).parent_path(), ec);
  if (orvane::platform::writeFileAtomically(source, text, 0644)) return false;
  return runTool("xdg-mime", {"install", "--mode", "user", source});
}

bool XdgDesktopAssociations::writeEntry(const std::string& text) {
  if (dataHome().empty()) return false;
  const std::string path = entryPath();
  std::error_code ec;
  bool ok;
  if (text.empty()) {
    fs::remove(path, ec);
    ok = !fs::exists(path, ec);
  } else {
    fs::create_directories(fs::path(path).parent_path(), ec);
    ok = !orvane::platform::writeFileAtomically(path, text, 0644);
  }
  if (!QStandardPaths::findExecutable(QStringLiteral("update-desktop-database")).isEmpty())
    runTool("update-desktop-database", {fs::path(path).parent_path().string()});
  return ok;
}

void setDesktopAssociations(DesktopAssociations* desktop) { gDesktop = desktop; }

DesktopAssociations* desktopAssociations() {
  static XdgDesktopAssociations real;
  DesktopAssociations* d = gDesktop;
  return d ? d : &real;
}

// ---- Texts ----

std::u16string ourMimeType(const std::u16string& fileType) { return u"application/x-kestrune-" + fileType; }

bool quoteExecArgument(const std::u16string& path, std::u16string* quoted) {
  std::u16string p = path;
  if (p.size() >= 2 && p.front() == u'"' && p.back() == u'"') p = p.substr(1, p.size() - 2);
  if (p.empty()) return false;
  std::u16string out = u"\"";
  for (char16_t c : p) {
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) return false;
    if (c == u'"' || c == u'`' || c == u'$')
      out += u"\\\\", out += c;  // quoted-argument escape, its backslash doubled by the string rule
    else if (c == u'\\')
      out += u"\\\\\\\\";
    else if (c == u'%')
      out += u"%%";
    else
      out += c;
  }
  out += u'"';
  if (quoted) *quoted = out;
  return true;
}

// ---- The in-memory entry and package ----

AssociationSet::AssociationSet(DesktopAssociations* desktop) : desktop_(desktop ? desktop : desktopAssociations()) {
  parseEntry(desktop_->readEntry());
  parsePackage(desktop_->readPackage());
}

void AssociationSet::parseEntry(const std::string& text) {
  const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
  QString group;
  Action* action = nullptr;
  for (QString line : lines) {
    line = line.trimmed();
    if (line.startsWith(QLatin1Char('['))) {
      group = line;
      action = nullptr;
      if (group.startsWith(QLatin1String("[Desktop Action ")) && group.endsWith(QLatin1Char(']'))) {
        actions_.push_back({u(group.mid(16, group.size() - 17)), {}, {}});
        action = &actions_.back();
      }
      continue;
    }
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0) continue;
    const QString key = line.left(eq).trimmed(), value = line.mid(eq + 1).trimmed();
    if (action) {
      if (key == QLatin1String("Name")) action->name = u(value);
      if (key == QLatin1String("Exec")) action->exec = u(value);
    } else if (group == QLatin1String("[Desktop Entry]")) {
      if (key == QLatin1String("Exec")) mainExec_ = u(value);
      if (key == QLatin1String("MimeType"))
        for (const QString& t : value.split(QLatin1Char(';'), Qt::SkipEmptyParts)) mimeTypes_.push_back(u(t));
    }
  }
}

void AssociationSet::parsePackage(const std::string& text) {
  QXmlStreamReader xml(QByteArray::fromStdString(text));
  MimeTypeDef* current = nullptr;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() == QLatin1String("mime-type")) {
      package_.push_back({u(xml.attributes().value(QLatin1String("type")).toString()), {}, {}});
      current = &package_.back();
    } else if (current && xml.name() == QLatin1String("comment") && xml.attributes().value(QLatin1String("xml:lang")).isEmpty()) {
      current->comment = u(xml.readElementText());
    } else if (current && xml.name() == QLatin1String("glob")) {
      current->globs.push_back(u(xml.attributes().value(QLatin1String("pattern")).toString()));
    }
  }
}

AssociationSet::MimeTypeDef* AssociationSet::ours(const std::u16string& name) {
  for (MimeTypeDef& t : package_)
    if (t.name == name) return &t;
  return nullptr;
}

std::u16string AssociationSet::typeOf(const std::u16string& extension) {
  const std::u16string glob = u"*" + extension;
  for (const MimeTypeDef& t : package_)
    for (const std::u16string& g : t.globs)
      if (g == glob) return t.name;
  return desktop_->typeOfExtension(extension);
}

bool AssociationSet::addRow(const std::u16string& extension, const std::u16string& menuText,
                            const std::u16string& programPath, const std::u16string& suffix,
                            const std::u16string& fileType, const std::u16string& verb,
                            const std::u16string& description) {
  std::u16string program;
  if (extension.size() < 2 || extension[0] != u'.' || !validActionId(verb) || !quoteExecArgument(programPath, &program))
    return false;
  std::u16string type = typeOf(extension);
  if (type.empty()) {
    type = ourMimeType(fileType);
    MimeTypeDef* def = ours(type);
    if (!def) {
      package_.push_back({type, {}, {}});
      def = &package_.back();
    }
    def->globs.push_back(u"*" + extension);
    def->comment = description;  // a type given to an extension takes the row's description
    packageChanged_ = true;
  } else if (MimeTypeDef* def = ours(type); def && def->comment.empty()) {
    def->comment = description;
    packageChanged_ = true;
  }
  if (std::find(mimeTypes_.begin(), mimeTypes_.end(), type) == mimeTypes_.end()) mimeTypes_.push_back(type);
  const std::u16string exec = program + u" " + execArguments(suffix);
  Action* action = nullptr;
  for (Action& a : actions_)
    if (a.id == verb) action = &a;
  if (!action) {
    actions_.push_back({verb, {}, {}});
    action = &actions_.back();
  }
  action->name = withoutAmpersands(menuText);
  action->exec = exec;
  mainExec_ = program + u" " + execArguments(kEditSuffix);
  entryChanged_ = true;
  return true;
}

bool AssociationSet::removeVerb(const std::u16string& extension, const std::u16string& verb) {
  if (typeOf(extension).empty()) return false;
  const size_t before = actions_.size();
  actions_.erase(std::remove_if(actions_.begin(), actions_.end(), [&](const Action& a) { return a.id == verb; }),
                 actions_.end());
  if (actions_.size() != before) entryChanged_ = true;
  return true;
}

std::string AssociationSet::entryText() const {
  if (actions_.empty()) return {};
  QString t = QStringLiteral("[Desktop Entry]\nType=Application\nName=Orvane\n"
                             "Comment=Edit or validate web documents\nNoDisplay=true\n");
  t += QStringLiteral("Exec=") + q(mainExec_) + QLatin1Char('\n');
  t += QStringLiteral("MimeType=");
  for (const std::u16string& type : mimeTypes_) t += q(type) + QLatin1Char(';');
  t += QStringLiteral("\nActions=");
  std::vector<const Action*> ordered;
  for (const char16_t* id : {kValidateVerb, kEditVerb})
    for (const Action& a : actions_)
      if (a.id == id) ordered.push_back(&a);
  for (const Action& a : actions_)
    if (a.id != kValidateVerb && a.id != kEditVerb) ordered.push_back(&a);
  for (const Action* a : ordered) t += q(a->id) + QLatin1Char(';');
  t += QLatin1Char('\n');
  for (const Action* a : ordered)
    t += QStringLiteral("\n[Desktop Action %1]\nName=%2\nExec=%3\n").arg(q(a->id), q(a->name), q(a->exec));
  return t.toStdString();
}

std::string AssociationSet::packageText() const {
  if (package_.empty()) return {};
  QByteArray bytes;
  QXmlStreamWriter xml(&bytes);
  xml.setAutoFormatting(true);
  xml.writeStartDocument();
  xml.writeStartElement(QStringLiteral("mime-info"));
  xml.writeDefaultNamespace(QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info"));
  for (const MimeTypeDef& t : package_) {
    xml.writeStartElement(QStringLiteral("mime-type"));
    xml.writeAttribute(QStringLiteral("type"), q(t.name));
    xml.writeTextElement(QStringLiteral("comment"), q(t.comment));
    for (const std::u16string& g : t.globs) {
      xml.writeEmptyElement(QStringLiteral("glob"));
      xml.writeAttribute(QStringLiteral("pattern"), q(g));
    }
    xml.writeEndElement();
  }
  xml.writeEndElement();
  xml.writeEndDocument();
  return bytes.toStdString();
}

bool AssociationSet::commit(bool keepPackage) {
  bool ok = true;
  if (actions_.empty()) {
    // The last action gone: the entry goes, and with it our package (unless the caller removes
    // more rows first, which still find their extensions' types in it).
    if (entryChanged_ || !desktop_->readEntry().empty()) ok = desktop_->writeEntry({});
    if (!keepPackage && !desktop_->readPackage().empty()) ok = desktop_->writePackage({}) && ok;
  } else {
    if (packageChanged_) ok = desktop_->writePackage(packageText());
    if (ok && entryChanged_) ok = desktop_->writeEntry(entryText());
  }
  entryChanged_ = packageChanged_ = !ok;
  return ok;
}

// ---- The operations ----

bool registerShellVerb(const char16_t* extension, const char16_t* menuText, const char16_t* programPath,
                       const char16_t* suffix, const char16_t* fileType, const char16_t* verb,
                       const char16_t* description) {
  if (!extension || !menuText || !programPath || !suffix || !fileType || !verb || !description) return false;
  AssociationSet set(desktopAssociations());
  const bool added = set.addRow(extension, menuText, programPath, suffix, fileType, verb, description);
  return added && set.commit();
}

void addEditFileAssociations(intptr_t owner, bool mentionLater, bool showSummary) {
  std::u16string question =
      u"Would you like to add \"Edit with Orvane\" and \"Validate with Orvane\" to your file manager's menus so that "
      u"you can right-click on an HTML document and edit it or validate it with Orvane Professional?\n\n";
  if (mentionLater)
    question +=
        u"If you decide not to do this now, you can do it later by starting the program with the option \"-6\" "
        u"(orvane -6).\n\n";
  question += u"Answering 'Yes' is recommended.";
  if (showBox(owner, question.c_str(), u"Orvane: Add File Associations?", mb::kQuestionBox,
              u"Add file associations?",
              u"They are added for your user account only, in your own data folder; no administrator rights are "
              u"needed.") != mb::kIdYes)
    return;

  unsigned errors = 0, groups = 0;
  StrStoreW validator(0, size_t(0)), validatorPath(0, size_t(0)), editor(0, size_t(0)), editorPath(0, size_t(0));
  const bool located = GetPathFromRegistry(owner, &validator, &validatorPath, u"ZarerizuzEXE", 0) &&
                       GetPathFromRegistry(owner, &editor, &editorPath, u"EditorEXE", 0);
  if (located) {
    const std::u16string program = validatorPath.toU16String();
    for (const AssociationGroup& group : kGroups) {
      AssociationSet set(desktopAssociations());
      bool ok = true;
      for (const AssociationRow& row : group.rows) {
        const bool added = set.addRow(row.extension, row.validate ? kValidateCaption : kEditCaption, program,
                                      row.validate ? kValidateSuffix : kEditSuffix, row.fileType,
                                      row.validate ? kValidateVerb : kEditVerb, row.description);
        ok = added && ok;
      }
      ok = set.commit(true) && ok;
      if (!ok) {
        ++errors;
        const std::u16string content =
            std::u16string(u"An error occurred attempting to add the associations for ") + group.name + u" files.";
        showBox(owner, content.c_str(), u"Orvane: Error", mb::kErrorBox, u"Error adding file associations.",
                kAdminFooter);
      }
    }
    groups = std::size(kGroups);
  }

  if (!showSummary && !(owner && !located)) return;
  if (errors >= groups) {
    showBox(owner,
            u"The Orvane file associations could not be added to your desktop's file types and menus.",
            u"Orvane: Error", mb::kErrorBox, u"Error adding file associations.", kAdminFooter);
    return;
  }
  std::u16string content = u"The Orvane file associations were successfully added to your desktop's file types and menus.";
  if (errors) {
    content += u"\n\nNOTE: " + QString::number(errors).toStdU16String() + u" " +
               pluralizeWord(u"error", int(errors)).toU16String() +
               u" occurred so not all associations may have been added successfully.";
  }
  showBox(owner, content.c_str(), u"Orvane: Success", mb::kInformationBox, u"Success!",
          u"You may need to restart your file manager to see the new commands.");
}

namespace {

bool removeVerbRow(const char16_t* extension, const char16_t* verb, bool keepPackage) {
  if (!extension || !verb) return false;
  AssociationSet set(desktopAssociations());
  const bool typed = set.removeVerb(extension, verb);
  const bool written = set.commit(keepPackage);
  return typed && written;
}

}  // namespace

bool removeShellVerb(const char16_t* extension, const char16_t* verb) { return removeVerbRow(extension, verb, false); }

bool removeFileAssociations(intptr_t owner, bool showResult) {
  bool located = true;
  try {
    StrStoreW value(0, size_t(0)), path(0, size_t(0));
    located = GetPathFromRegistry(owner, &value, &path, u"ZarerizuzEXE", 0);
    if (located) located = GetPathFromRegistry(owner, &value, &path, u"EditorEXE", 0);
  } catch (const std::exception&) {
    // A look-up that an exception interrupted counts as done; the removal goes on.
  }
  bool result = located;
  for (const RemovalRow& row : kRemovalRows) {
    const bool removed = removeVerbRow(row.extension, row.verb, true);
    if (row.counted) result = removed && result;
  }
  // Every row has run: without actions left, our package goes too.
  AssociationSet rest(desktopAssociations());
  if (!rest.commit(false)) result = false;
  if (showResult) {
    if (result)
      showBox(owner, u"The Orvane file associations were successfully removed from your desktop's file types and menus.", u"Orvane: Success",
              mb::kInformationBox, u"Success!", nullptr);
    else
      showBox(owner,
              u"Not all Orvane file associations were successfully removed from your desktop's file types and "
              u"menus.\n\nSome or all of them may have already been removed, or your data folder (applications and "
              u"mime below ~/.local/share) cannot be written.",
              u"Orvane: Status", mb::kInformationBox, u"Not all associations removed.", nullptr);
  }
  return result;
}
