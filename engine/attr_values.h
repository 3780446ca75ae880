// The syntax of attribute values in today's HTML: dates and times, integers, MIME types, image maps'
// coordinates, image candidate lists and their sizes, refresh instructions, autofill tokens and keyword
// lists, each judged by the microsyntax the HTML standard gives the attribute. Pure functions of the
// value (and of the element's other attributes where the rule depends on them), linear in its length.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qelengine {

// What is wrong with an attribute's value. A BadValue reason completes a message of the form
// 'Bad value "X" for attribute "Y" on element "Z": <reason>'; the other kinds are whole sentences.
struct AttributeValueFault {
  enum class Kind : uint8_t {
    BadValue,          // the value breaks its syntax
    Rule,              // the value breaks a rule on how the element's attributes go together
    MissingAttribute,  // the value asks for another attribute that is missing
    NotAllowed,        // the attribute is not allowed with the element's other attributes
  };
  Kind kind = Kind::BadValue;
  std::u16string text;
};

// Finds another attribute of the same element by its (lower-case) name: its value, or nothing.
class OtherAttributes {
 public:
  using Find = std::optional<std::u16string_view> (*)(const void* context, std::u16string_view name);
  OtherAttributes(const void* context, Find find) : context_(context), find_(find) {}
  std::optional<std::u16string_view> operator()(std::u16string_view name) const { return find_(context_, name); }

 private:
  const void* context_;
  Find find_;
};

// True when some element's attribute of this (lower-case) name has its value checked here: the
// caller asks it once per name, and calls checkAttributeValue only for these.
bool hasValueSyntax(std::u16string_view attribute);

// The fault of the value of `attribute` on the HTML element `element` (both lower-case), or nothing
// when the value is good or the attribute's syntax is not checked on that element.
std::optional<AttributeValueFault> checkAttributeValue(std::u16string_view element, std::u16string_view attribute,
                                                       std::u16string_view value, const OtherAttributes& others);

}  // namespace qelengine
