#include "batch/linkoptions.h"

#include "script/variablearraystore.h"

VariableLinkOptions::VariableLinkOptions(VariableStore& source) { value.move(source); }

const StrStoreW* VariableLinkOptions::userAgent() const {
  if (!value.isArray() || !value.array) return nullptr;
  uint32_t index = 0;
  if (!value.array->findKey(&index, u"useragent", 0)) return nullptr;
  const VariableStore* element = value.array->elementAt(index);
  if (!element || element->type != VariableStore::typeString) return nullptr;
  return element->text ? element->text : &empty_;
}

void VariableLinkOptions::shrinkToFit() {
  // A text held with other values is left as it is: giving back its room is for its last holder.
  if (!value.textIsShared()) shrinkTextToFit(value.ownText());
}
