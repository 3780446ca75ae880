// What a run produces and the result handle answers: the message records (type, position, id,
// texts), the named arrays (links, title, meta description...) and the result flag word, and the
// steps applied to the messages before they are counted: combining, the message options of the
// configuration and the validation mode's filter.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "structure.h"

namespace qelengine {

class Configuration;

// Message ids of our own checks; the HTML checker's ids are libtidy's report codes (all below 1000).
inline constexpr int32_t kIdNestingTooDeep = 100001;
inline constexpr int32_t kIdTooManyAttributes = 100002;
inline constexpr int32_t kIdTooManyMessages = 100003;
inline constexpr int32_t kIdTooManyElements = 100004;

struct Message {
  int32_t type = 1;         // 1 error, 2 warning, 3 comment, 4 message
  int32_t line = 0;         // from 1; 0 none
  int32_t character = 0;    // from 1, UTF-16 units; 0 none
  int32_t length = 0;       // marked text, UTF-16 units
  uint32_t flags = 0;       // 0x1 style, 0x2 accessibility, 0x4 SEO, 0x8 mobile, 0x10 spelling, 0x20 repeat, 0x40 note
  int32_t id = -1;          // >= 1, -1 none
  int32_t programFlag = -1;
  int32_t secondProgramFlag = -1;
  int32_t mayDisable = 1;
  int32_t repeatCount = 0;  // further occurrences combined into this one
  QString text;
  QString category;
  QString groupText;                 // the text errors and warnings are grouped by across documents
  std::optional<QString> matchText;  // the text to disable the message by, when not its text
};

// One named array; its elements are texts or integers.
struct NamedArray {
  QString name;
  bool textual = true;
  std::vector<QString> texts;
  std::vector<int32_t> integers;

  int32_t size() const { return static_cast<int32_t>(textual ? texts.size() : integers.size()); }
};

struct ResultData {
  std::vector<Message> messages;
  std::vector<NamedArray> arrays;
  uint32_t resultFlags = 0;  // flag word 3002
  QString note;              // 9005
  // Of a spell check: distinct misspelled words (6009) and repeated words (6020); -1 otherwise.
  int32_t misspelledWords = -1;
  int32_t repeatedWords = -1;
  Outline outline;           // structure listing and element statistics of an HTML document
  std::optional<std::vector<QString>> xmlExport, csvExport;  // built at their first read

  // Index of a named array, -1 when there is none.
  int32_t arrayId(const QString& name) const;
  NamedArray& addTextArray(const QString& name);
  NamedArray& addIntegerArray(const QString& name);
  int32_t countOfType(int32_t type) const;
};

// What the messages go through before they are counted, in this order: equal messages combined (when
// asked), messages switched off by id, by exact text or by program flag dropped, type overrides
// applied, then the mode's filter ("Errors only" keeps the errors).
struct MessageRules {
  bool combineSimilar = false;
  bool errorsOnly = false;
};
void applyMessageRules(std::vector<Message>& messages, const Configuration& configuration, const MessageRules& rules);

}  // namespace qelengine
