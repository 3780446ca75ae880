// The structure listing, the element statistics and the message exports of a result. The element list
// is taken from the tokenizer's tags during the run and kept; the listing and statistics are built from
// it during the run or, for a job that asks (2000 0x40000000), at their first read; both give the same
// answers. The exports are built from the messages when their first line is read.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lookups.h"
#include "scan.h"

namespace qelengine {

struct Message;

// One tag of the document in order: a start tag with its indent, or an end tag and whether it closed
// an open element. Its name and label are held by the outline, so that a tag costs sixteen bytes.
struct OutlineTag {
  uint32_t name = 0;          // index of its lower-case name in the outline's names
  int32_t line = 0;
  int32_t character = 0;
  uint16_t labelLength = 0;   // start tags: "#id.class.class", the next units of the outline's label text
  uint8_t indent = 0;         // levels of the structure line: its depth, up to kMaxStructureIndent
  bool end : 1 = false;
  bool closesNothing : 1 = false;
};

struct ElementStatistic {
  QString name;
  int32_t starts = 0;
  int32_t ends = 0;
  int32_t used = 0;
};

// Structure lines are indented two spaces per level up to this depth.
inline constexpr int32_t kMaxStructureIndent = 40;

class Outline {
 public:
  void takeTags(const SourceText& source, const ScanResult& scan, const LookupTables& lookups);
  // Builds the listing and statistics when not yet built.
  void build();
  int32_t lineCount();
  const QString* line(int32_t index);
  int32_t lineSourceLine(int32_t index);
  int32_t lineSourceCharacter(int32_t index);
  int32_t statisticsCount();
  const ElementStatistic* statistic(int32_t index);

 private:
  std::vector<OutlineTag> tags_;
  std::vector<QString> names_;  // each name once
  std::u16string labels_;       // the labels of all start tags, one after another
  bool built_ = false;
  std::vector<QString> lines_;
  std::vector<size_t> lineTags_;  // the tag each structure line describes
  std::vector<ElementStatistic> statistics_;
};

// The XML and CSV export lines of a message list.
std::vector<QString> xmlExport(const std::vector<Message>& messages);
std::vector<QString> csvExport(const std::vector<Message>& messages);

}  // namespace qelengine
