// HTML Tidy as a text tool: the profiles file ("[profile Name]" sections with a "hint" line and
// libtidy option lines) and the tidied text of a document under one profile. Options that would make
// libtidy name or write files are ignored, and the engine sets UTF-8 in and out after the profile's
// lines, so the output only ever goes to the caller.
#pragma once

#include <QString>

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qelengine {

struct TidyProfile {
  QString name;
  QString hint;
  std::vector<std::pair<QString, QString>> options;  // libtidy option name and value, in file order
};

struct TidyProfiles {
  std::vector<TidyProfile> list;  // in file order
  // A profile by its name (without ASCII case, as sections are found); null when there is none.
  const TidyProfile* find(const QString& name) const;
};

inline constexpr char kTidyProfilesFileName[] = "tidyprofiles.conf";

// Reads the user's profiles file, else the shipped one; no file (or a damaged one, logged) gives none.
std::shared_ptr<const TidyProfiles> readTidyProfiles();

struct TidyOutcome {
  bool ok = false;
  QString why;          // when not ok: why libtidy gave no output
  std::u16string text;  // the tidied document
};

// What libtidy may take for one document of the text tools; past it the tool gives no output.
inline constexpr size_t kMaxTidyOutputBytes = 1536ull * 1024 * 1024;

// Tidies `text` with the profile's options (null: libtidy's defaults) and force-output off, libtidy's
// memory held within `memoryBudget` bytes.
TidyOutcome tidyText(const std::u16string& text, const TidyProfile* profile, size_t memoryBudget = kMaxTidyOutputBytes);

}  // namespace qelengine
