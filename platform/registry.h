// The registry on Linux: a file-backed store of keys and typed values that answers the calls the
// settings code makes of Registry, with the Windows root names.
//
// Layout and format (choices of ours):
// - Keys are paths of names separated by "\"; names compare without regard to case and keep the
//   case they were created with. A path that begins with "\" is taken from the root; any other
//   path from the open key (from the root when none is open).
// - HKEY_CURRENT_USER, HKEY_CLASSES_ROOT and HKEY_LOCAL_MACHINE each live in one file under
//   $XDG_CONFIG_HOME/orvane/ ("current-user.reg", "classes-root.reg", "local-machine.reg"),
//   mode 0600, in a folder of mode 0700.
// - HKEY_USERS holds one key, ".DEFAULT": the read-only system defaults file "default-user.reg"
//   found in the first folder of $XDG_CONFIG_DIRS (default /etc/xdg) that has orvane/default-user.reg.
//   Every write below HKEY_USERS is refused.
// - The text format, UTF-8, one item a line:
//       # comment
//       [Software\Kestrune\Tarnwick v4\Editor]      a key; "%" and four hex digits stand for a
//                                                  UTF-16 unit that cannot appear raw ("%" itself,
//                                                  control characters, lone surrogates); [] is the root
//       "Name" = string "text"                      escapes \\ \" \n \r \t \uXXXX
//       "Count" = dword 15                          unsigned 32-bit, decimal
//       "Data" = binary 0a1bff                      hexadecimal bytes
//       "Password" = secret "reference"             the value lives in the Secret Service
//   The empty name "" is the key's default value. A key is at most 512 levels deep and its names
//   at most 255 units long, as in the system registry: a key line past that does not parse, and
//   the calls refuse such a path. A line ends at LF, CR LF or a lone CR. A leading byte-order
//   mark is skipped (a file saved as UTF-16 with its mark reads as UTF-16).
//   Lines that do not parse are skipped. Such a store, one with a comment line longer than 4096
//   bytes (the rest of the file swallowed by a comment), and one that yields no key and no value
//   from more than 64 bytes besides the writer's own two header lines count as damaged: the first
//   write to it first keeps its text as "<file>.damaged" beside it (replacing an older copy) and
//   says why through the log sink, so that a store is never emptied silently.
// - Every write is made under an advisory lock (flock on ".<file>.lock" beside the store): a file
//   another program replaced since this one read or wrote it is read again, the changes are made
//   on what is on disk, and the result goes to a temporary file beside it, flushed and renamed over
//   the store: two programs never lose each other's values, a write that dies half-way leaves the
//   old file. A change that alters nothing writes nothing; threads' changes share one write.
// - Readers take no lock: the file is only ever replaced whole. A parsed copy is kept per file and
//   read again when the file on disk changes.
// Failures (an unreadable or unwritable store, a write to a read-only key, a value of the wrong
// type) raise ERegistryException, as Registry does; the registry accessor of the settings code
// turns them into results.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The predefined root keys.
enum HKEY : uint32_t {
  HKEY_CLASSES_ROOT = 0x80000000u,
  HKEY_CURRENT_USER = 0x80000001u,
  HKEY_LOCAL_MACHINE = 0x80000002u,
  HKEY_USERS = 0x80000003u,
};

// Access rights, as far as the store tells them apart: without KEY_SET_VALUE a key is open for
// reading only; without KEY_CREATE_SUB_KEY no key is created.
constexpr uint32_t KEY_SET_VALUE = 0x0002;
constexpr uint32_t KEY_CREATE_SUB_KEY = 0x0004;
constexpr uint32_t KEY_READ = 0x20019;
constexpr uint32_t KEY_WRITE = 0x20006;
constexpr uint32_t KEY_ALL_ACCESS = 0xF003F;

class ERegistryException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The type of a stored value. rdSecretRef: the value itself is in the Secret Service and the store
// holds only the reference under which it is kept there.
enum class RegistryValueType { rdUnknown, rdString, rdInteger, rdBinary, rdSecretRef };

// One stored value as it is: its name as written, its type and the data of that type.
struct RegistryValue {
  std::u16string name;
  RegistryValueType type = RegistryValueType::rdUnknown;
  std::u16string text;   // rdString; the reference (ASCII) for rdSecretRef
  uint32_t number = 0;   // rdInteger
  std::string bytes;     // rdBinary
  bool operator==(const RegistryValue&) const = default;
};

class Registry {
 public:
  Registry();  // root HKEY_CURRENT_USER, access KEY_ALL_ACCESS, no key open
  ~Registry();
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  HKEY rootKey() const { return root_; }
  void setRootKey(HKEY root);  // closes the open key
  uint32_t access() const { return access_; }
  void setAccess(uint32_t access) { access_ = access; }

  // Opens the key (creating it and its parents when canCreate and the access allows); true when it
  // is now the open key. False for a missing key, a bad path or a store that cannot be read.
  bool openKey(std::u16string_view path, bool canCreate);
  // Opens an existing key for reading only.
  bool openKeyReadOnly(std::u16string_view path);
  void closeKey();
  bool hasOpenKey() const { return open_; }
  // The open key's path from the root, as created ("" for the root).
  const std::u16string& currentPath() const { return current_; }

  bool keyExists(std::u16string_view path);
  // Deletes the key with its values and every key below it; false when it does not exist or the
  // store refused. The Secret Service items its values referred to are cleared with it.
  bool deleteKey(std::u16string_view path);
  bool hasSubKeys();
  std::vector<std::u16string> getKeyNames();

  // Values of the open key (none when no key is open).
  bool valueExists(std::u16string_view name);
  RegistryValueType getDataType(std::u16string_view name);
  std::vector<std::u16string> getValueNames();
  std::optional<RegistryValue> readValue(std::u16string_view name);
  std::u16string readString(std::u16string_view name);     // "" when missing; raises for another type
  int32_t readInteger(std::u16string_view name);           // raises when missing or of another type
  bool readBool(std::u16string_view name);                 // readInteger != 0
  std::string readBinaryData(std::u16string_view name);    // raises when missing or of another type
  std::string readSecretReference(std::u16string_view name);  // raises unless rdSecretRef

  // Writes raise when no key is open, the key was opened for reading, the key has been deleted in
  // the meantime, or the store cannot be written.
  void writeString(std::u16string_view name, std::u16string_view value);
  void writeInteger(std::u16string_view name, int32_t value);
  void writeBool(std::u16string_view name, bool value) { writeInteger(name, value ? 1 : 0); }
  void writeBinaryData(std::u16string_view name, std::string_view bytes);
  void writeSecretReference(std::u16string_view name, std::string_view reference);
  // False when the value does not exist. The Secret Service item it referred to is cleared with it.
  bool deleteValue(std::u16string_view name);
  // Whether every Secret Service item that the last deleteKey or deleteValue of this object took
  // out of the store was cleared (true when it took none).
  bool secretsClearedByLastDeletion() const { return secretsCleared_; }
  // Moves the data of oldName to newName when oldName exists and newName does not.
  void renameValue(std::u16string_view oldName, std::u16string_view newName);

 private:
  void writeValue(RegistryValue value);
  bool resolve(std::u16string_view path, std::u16string& out) const;

  HKEY root_ = HKEY_CURRENT_USER;
  uint32_t access_ = KEY_ALL_ACCESS;
  bool open_ = false;
  bool readOnly_ = false;
  std::u16string current_;
  bool secretsCleared_ = true;
};

namespace orvane::platform {

// Where the store of a root lives (HKEY_USERS: the system defaults file that would be used, which
// may not exist). Raises when no configuration folder can be found.
std::string registryFilePath(HKEY root);

// Called with the temporary file's path after it is written and flushed, before it replaces the
// store; lets tests stop a write half-way. Null removes the hook.
void setRegistryCommitHookForTesting(void (*hook)(const std::string& tempPath));

// Receives the store's diagnostic lines (a damaged store kept aside); the program points it at
// its debug log. Null: the lines go nowhere.
void setRegistryLogSink(void (*sink)(const std::string& line));

// Gathers the registry changes this thread makes while it is open into one write per store file
// (one temporary file, one flush to disk, one rename) when it ends, as the first start's many
// default values are written. Until then the changes are seen by every reader in this program but
// not on disk; another thread's change to the same store writes them with its own. Batches nest:
// the outermost one writes.
class RegistryWriteBatch {
 public:
  RegistryWriteBatch();
  // Writes what is left unwritten; a failure goes to the log sink.
  ~RegistryWriteBatch();
  RegistryWriteBatch(const RegistryWriteBatch&) = delete;
  RegistryWriteBatch& operator=(const RegistryWriteBatch&) = delete;
  // Ends the batch and writes its changes now; false (with the reason in *error) when a store
  // could not be written.
  bool commit(std::string* error = nullptr);

 private:
  bool open_ = true;
};

// The text a store file holding `bytes` is written back as after a change that alters nothing in
// it; *damaged (when given) tells whether lines were dropped. For the store's fuzz target.
std::string rewriteRegistryStoreText(std::string_view bytes, bool* damaged = nullptr);

}  // namespace orvane::platform
