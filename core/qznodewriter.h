// QZNodeWriter: the context in which a node tree is written as text lines (QZNodeClassW::
// writeNodeTree): the output store, the indentation of the next start tag and the options.
#pragma once

#include "core/filestorew.h"
#include "core/qznodeclassw.h"
#include "core/strstorew.h"

struct QZNodeWriter {
  static constexpr unsigned kDeclaration = 0x01;      // write the UTF-8 XML declaration first
  static constexpr unsigned kHeader = 0x02;           // write `header` first
  static constexpr unsigned kEndTagAfterBlank = 0x10;  // an end tag that would start a line follows a blank

  FileStoreW* out = nullptr;  // nothing is written while null
  int indent = 0;             // spaces before the next start tag; -1 = everything on one line
  unsigned flags = 0;
  StrStoreW pending;            // the start of the next line (writeIndent)
  StrStoreW* header = nullptr;  // owned by the maker of the context

  // Sets pending to a line feed followed by `indent` spaces (the line feed alone when negative).
  static void writeIndent(QZNodeWriter& ctx);
};
