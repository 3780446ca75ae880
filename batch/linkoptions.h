// The per-link options a batch job's user function attaches to a link: the array value of the
// event's variable, held by the link record. Its key "useragent" with a string element overrides
// the user agent of the link's request.
#pragma once

#include "document/linkrecords.h"
#include "script/variablestore.h"

class VariableLinkOptions final : public LinkOptions {
 public:
  // Takes the value over, leaving the argument empty (undefined).
  explicit VariableLinkOptions(VariableStore& source);

  // The "useragent" element's text when the value is an array and that element is a string (an
  // empty text for a string without one); null otherwise.
  const StrStoreW* userAgent() const override;
  void shrinkToFit() override;

  VariableStore value;

 private:
  StrStoreW empty_{0, size_t(0)};
};
