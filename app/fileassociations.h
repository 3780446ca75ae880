// The program's two file-manager actions on web and text documents, "Validate with ..." and
// "Edit with ...", added and removed for the current user on the desktop's terms: one desktop
// entry of ours, $XDG_DATA_HOME/applications/orvane-verbs.desktop (NoDisplay, one action per
// verb, MimeType the associated types, its main Exec the edit command), and, for extensions the
// shared MIME database does not know, a MIME package of ours registered as
// $XDG_DATA_HOME/mime/packages/kestrune-orvane.xml with "xdg-mime install --mode user".
//
// An extension "names a file type" when the MIME database (ours included) gives a type for its
// glob: the actions then use that type and leave its comment alone. Otherwise the type becomes
// ours, "application/x-kestrune-" + the row's file type, glob "*" + extension, with the row's
// description as its comment. The desktop has no per-type actions: both actions apply to every
// listed type. Other programs' entries, mimeapps.list and default applications are never touched.
//
// Exec lines quote the program path by the Desktop Entry rules and pass the document as %f; a
// path with a control character is refused. The tools run with argument lists, never a shell.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The desktop's side: the MIME database, our package and our entry, and the tools.
class DesktopAssociations {
 public:
  virtual ~DesktopAssociations() = default;
  // The type the MIME database gives files named "*" + extension; empty when none.
  virtual std::u16string typeOfExtension(const std::u16string& extension) = 0;
  // Our package's and our entry's texts; empty when absent.
  virtual std::string readPackage() = 0;
  virtual std::string readEntry() = 0;
  // Writes the package atomically and registers it with xdg-mime; an empty text uninstalls and
  // removes it. False when a write or the registration failed.
  virtual bool writePackage(const std::string& text) = 0;
  // Writes the entry atomically (an empty text removes it), then refreshes the applications
  // folder's cache when update-desktop-database is present. False when the write failed.
  virtual bool writeEntry(const std::string& text) = 0;
};

// The real desktop, under $XDG_DATA_HOME (else ~/.local/share).
class XdgDesktopAssociations : public DesktopAssociations {
 public:
  std::u16string typeOfExtension(const std::u16string& extension) override;
  std::string readPackage() override;
  std::string readEntry() override;
  bool writePackage(const std::string& text) override;
  bool writeEntry(const std::string& text) override;

  static std::string dataHome();
  static std::string entryPath();          // .../applications/orvane-verbs.desktop
  static std::string packagePath();        // .../mime/packages/kestrune-orvane.xml (registered)
  static std::string packageSourcePath();  // .../orvane/kestrune-orvane.xml (what xdg-mime installs)
};

// Installs the desktop in use (null: the real one); the caller keeps it alive while installed.
void setDesktopAssociations(DesktopAssociations* desktop);
DesktopAssociations* desktopAssociations();

// Our type of a row's file type: "application/x-kestrune-" + fileType.
std::u16string ourMimeType(const std::u16string& fileType);
// The program path quoted for an Exec line (surrounding double quotes of a quoted path are
// dropped first); false for a path with a control character.
bool quoteExecArgument(const std::u16string& path, std::u16string* quoted);

// One row written into the in-memory entry and package of the set; commit() writes them.
class AssociationSet {
 public:
  explicit AssociationSet(DesktopAssociations* desktop);
  // The row: extension with its dot, the verb's menu text, the program path, the verb's command
  // suffix (" -v \"%1\""), the file type, the verb ("ValidateQEL" or "EditQEL"), the description.
  bool addRow(const std::u16string& extension, const std::u16string& menuText, const std::u16string& programPath,
              const std::u16string& suffix, const std::u16string& fileType, const std::u16string& verb,
              const std::u16string& description);
  // Removes the verb's action; false when the extension has no type or the action stays.
  bool removeVerb(const std::u16string& extension, const std::u16string& verb);
  // Writes the entry and the package and registers them; false when one failed. Without actions
  // left the entry is removed, and our package too unless keepPackage.
  bool commit(bool keepPackage = false);

  // The texts as commit() writes them.
  std::string entryText() const;
  std::string packageText() const;

 private:
  struct MimeTypeDef {
    std::u16string name, comment;
    std::vector<std::u16string> globs;
  };
  struct Action {
    std::u16string id, name, exec;
  };
  std::u16string typeOf(const std::u16string& extension);
  MimeTypeDef* ours(const std::u16string& name);
  void parseEntry(const std::string& text);
  void parsePackage(const std::string& text);

  DesktopAssociations* desktop_;
  std::u16string mainExec_;
  std::vector<std::u16string> mimeTypes_;
  std::vector<Action> actions_;
  std::vector<MimeTypeDef> package_;
  bool entryChanged_ = false, packageChanged_ = false;
};

// One registration written and committed at once; true when every step succeeded.
bool registerShellVerb(const char16_t* extension, const char16_t* menuText, const char16_t* programPath,
                       const char16_t* suffix, const char16_t* fileType, const char16_t* verb,
                       const char16_t* description);
// Asks, then writes the 28 rows in 11 groups, reporting each failed group at once; the summary
// when showSummary (or, with an owner, when the program's location could not be read).
void addEditFileAssociations(intptr_t owner, bool mentionLater, bool showSummary);

// The removal of one row; the result reflects our entry only.
bool removeShellVerb(const char16_t* extension, const char16_t* verb);
// Removes the two actions (36 rows); true when both look-ups and every counted row succeeded.
// The result message when showResult.
bool removeFileAssociations(intptr_t owner, bool showResult);
