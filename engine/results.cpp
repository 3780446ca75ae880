#include "results.h"

#include <map>
#include <tuple>

#include "configuration.h"

namespace qelengine {

int32_t ResultData::arrayId(const QString& name) const {
  for (size_t k = 0; k < arrays.size(); ++k)
    if (arrays[k].name == name) return static_cast<int32_t>(k);
  return -1;
}

NamedArray& ResultData::addTextArray(const QString& name) {
  arrays.push_back(NamedArray{name, true, {}, {}});
  return arrays.back();
}

NamedArray& ResultData::addIntegerArray(const QString& name) {
  arrays.push_back(NamedArray{name, false, {}, {}});
  return arrays.back();
}

int32_t ResultData::countOfType(int32_t type) const {
  int32_t n = 0;
  for (const Message& m : messages) n += m.type == type;
  return n;
}

void applyMessageRules(std::vector<Message>& messages, const Configuration& configuration, const MessageRules& rules) {
  if (rules.combineSimilar) {
    std::vector<Message> combined;
    std::map<std::tuple<int32_t, int32_t, QString>, size_t> firstOf;
    for (Message& m : messages) {
      const auto key = std::make_tuple(m.id, m.type, m.text);
      const auto it = firstOf.find(key);
      if (it == firstOf.end()) {
        firstOf.emplace(key, combined.size());
        combined.push_back(std::move(m));
      } else {
        combined[it->second].repeatCount += 1 + m.repeatCount;
      }
    }
    messages.swap(combined);
  }

  std::vector<Message> kept;
  kept.reserve(messages.size());
  for (Message& m : messages) {
    if (m.id >= 1 && !configuration.messageEnabled(m.id)) continue;
    if (!configuration.textEnabled(m.matchText ? *m.matchText : m.text)) continue;
    if (m.programFlag >= 1 && !configuration.programFlagEnabled(m.programFlag)) continue;
    if (m.secondProgramFlag >= 1 && !configuration.programFlagEnabled(m.secondProgramFlag)) continue;
    if (m.id >= 1) {
      const int32_t override = configuration.typeOverride(m.id);
      if (override >= 1 && override <= 4) m.type = override;
    }
    if (rules.errorsOnly && m.type != 1) continue;
    kept.push_back(std::move(m));
  }
  messages.swap(kept);
}

}  // namespace qelengine
