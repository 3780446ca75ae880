// Replacing every match of a regular expression in a script text: the expander of the
// replacement notation ("$1", "\1", "${name}", "\g<name>", "$&", "$`", "$'", "$+", "$$", "\$",
// "\\") and replaceRegExRP, which the replaceRegEx built-in calls.
#pragma once

#include <string>
#include <string_view>

#include "core/exceptions.h"
#include "core/strsearch.h"
#include "core/strstorew.h"

// Raised for a pattern that does not compile or a search that reaches its limits.
class ERegularExpressionError : public Exception {
 public:
  using Exception::Exception;
  const char16_t* className() const override { return u"ERegularExpressionError"; }
};

// Appends to out the replacement for the last match of pattern in subject, its references
// expanded. A reference to a group the pattern lacks, or one that took no part in the match,
// expands to nothing; a "$" or "\" that ends the replacement stands for itself, as does any
// "$" or "\" that starts no reference.
void expandReplacement(std::u16string& out, std::u16string_view replacement, const RegexPattern& pattern,
                       std::u16string_view subject);

// Replaces every match of pattern in text by the expanded replacement, left to right without
// overlaps; after an empty match the search moves on by one character. Raises
// ERegularExpressionError for a pattern that does not compile ("Error in regular expression at
// offset N: message"), a reached limit, or a result longer than 64 Mi units; text is then
// unchanged.
void replaceRegExRP(StrStoreW& text, const StrStoreW& pattern, const StrStoreW& replacement,
                    const RegexOptions& options);
