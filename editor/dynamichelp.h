// Dynamic help's scan: from a caret column in one line, the nearest recognised item (a tag after
// "<", a CSS property or another known name before ":", a function before "("), asking the caller
// which names are known. Pure over the line, the column and the "known name" callback.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <cstdint>

// The kinds of a recognised item.
constexpr int kDynamicHelpCssProperty = 1, kDynamicHelpTag = 2, kDynamicHelpNameBeforeColon = 4,
              kDynamicHelpFunction = 5;
// Flags of findDynamicHelpItemAt: 1 no colon and parenthesis tests, 2 no "<" test.
constexpr int kDynamicHelpNoColon = 1, kDynamicHelpNoTag = 2;

struct DynamicHelpHit {
  int kind = -1;
  std::u16string name;
};

// Non-zero when the engine knows name under the lookup id (21006, 21007, 21008, 21010).
using DynamicHelpKnownName = std::function<bool(int32_t id, std::u16string_view name)>;

// Tests one position of the line; a hit names the item.
std::optional<DynamicHelpHit> findDynamicHelpItemAt(std::u16string_view line, int index, int flags,
                                                    const DynamicHelpKnownName& known);
// Tests the caret's column, then searches outward: first right through the word under the caret,
// then one step left and one right in turn; a ";" passed switches the colon and parenthesis tests
// off beyond it, a ">" passed on the right (or under the caret) the "<" test.
std::optional<DynamicHelpHit> scanDynamicHelp(std::u16string_view line, int column, const DynamicHelpKnownName& known);

// The dynamic help item's caption for a kind and name: "name (F1)", "name() (F1)" for a function,
// "Dynamic Help" for no item.
std::u16string dynamicHelpCaption(int kind, std::u16string_view name);
