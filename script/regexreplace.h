// Replacing every match of a regular expression in a script text: the expander of the
// replacement notation ("$1", "\1", "${name}", "\g<name>", "$&", "$`", "$'", "$+", "$$", "\$",
// "\\") and replaceRegExRP, which the replaceRegEx built-in calls.
#pragma once

#include <functional>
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

// Raised when the replaced text would be longer than a script text may be (64 Mi units).
class ERegexResultTooLong : public ERegularExpressionError {
 public:
  using ERegularExpressionError::ERegularExpressionError;
  const char16_t* className() const override { return u"ERegularExpressionError"; }
};

// Appends to out the replacement for the last match of pattern in subject, its references
// expanded. The pattern's offsets count from subject[base] (the stretch that was searched); "$`"
// and "$'" take the whole subject before and after the match. A reference to a group the pattern
// lacks, or one that took no part in the match, expands to nothing; a "$" or "\" that ends the
// replacement stands for itself, as does any "$" or "\" that starts no reference.
void expandReplacement(std::u16string& out, std::u16string_view replacement, const RegexPattern& pattern,
                       std::u16string_view subject, size_t base = 0);

// Replaces every match of pattern in text by the expanded replacement, left to right without
// overlaps; after an empty match the search moves on by one character. Raises
// ERegularExpressionError for a pattern that does not compile ("Error in regular expression at
// offset N: message") or a reached limit, and ERegexResultTooLong for a result longer than 64 Mi
// units; text is then unchanged. Time is linear in the text and the matches: the text is checked for valid UTF-16
// once, and a lone surrogate is never part of a match (matches are found in the stretches between
// them). stopRequested, when given, is asked after every match; when it answers true the work
// ends, text stays unchanged and the answer is false.
bool replaceRegExRP(StrStoreW& text, const StrStoreW& pattern, const StrStoreW& replacement,
                    const RegexOptions& options, const std::function<bool()>& stopRequested = {});
