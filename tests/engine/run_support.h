// Helpers for tests that run jobs through the engine: a job built the way the editor builds it (lines
// in document mode, a path in file mode), and the messages of a result read back the way the
// editor's message reader reads them.
#pragma once

#include <string>
#include <vector>

#include "tests/engine/engine_binder.h"

namespace orvane::test {

struct ReadMessage {
  int32_t type = 0, line = 0, character = 0, length = 0, flags = 0, id = 0, repeat = 0, mayDisable = 0;
  std::u16string text, category, groupText;

  bool operator==(const ReadMessage&) const = default;
};

inline std::string narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += c < 128 ? static_cast<char>(c) : '?';
  return out;
}

inline std::vector<ReadMessage> readMessages(const Engine& e, int32_t res) {
  std::vector<ReadMessage> out;
  const int32_t count = e.GetIntegerEZ(res, qel::kResMessages);
  for (int32_t i = 1; i <= count; ++i) {
    ReadMessage m;
    m.type = e.GetInteger2EZ(res, qel::kMsgType, i);
    m.line = e.GetInteger2EZ(res, qel::kMsgLine, i);
    m.character = e.GetInteger2EZ(res, qel::kMsgChar, i);
    m.length = e.GetInteger2EZ(res, qel::kMsgLength, i);
    m.flags = e.GetInteger2EZ(res, qel::kMsgFlags, i);
    m.id = e.GetInteger2EZ(res, qel::kMsgId, i);
    m.repeat = e.GetInteger2EZ(res, qel::kMsgRepeatCount, i);
    m.mayDisable = e.GetInteger2EZ(res, qel::kMsgMayDisable, i);
    m.text = text(e.GetString2W(res, qel::kResMessageText, i));
    m.category = text(e.GetString2W(res, qel::kResMessageCategory, i));
    m.groupText = text(e.GetString2W(res, qel::kResMessageGroupText, i));
    out.push_back(m);
  }
  return out;
}

inline std::vector<ReadMessage> withId(const std::vector<ReadMessage>& messages, int32_t id) {
  std::vector<ReadMessage> out;
  for (const ReadMessage& m : messages)
    if (m.id == id) out.push_back(m);
  return out;
}

// A validation job in document mode, set up in the editor's order; answers the job handle.
inline int32_t documentJob(const Engine& e, const std::vector<std::u16string>& lines, int32_t kind = 6,
                           const std::u16string& name = u"Not Available") {
  const int32_t job = e.GetNewHandle(qel::kKindJob);
  EXPECT_GE(job, 1);
  EXPECT_EQ(e.SetInteger(job, qel::kJobKind, kind), 0);
  EXPECT_EQ(e.SetFlag(job, qel::kFlagsJob, 0x4000, 1), 0);
  EXPECT_EQ(e.SetFlag(job, qel::kFlagsJob, 0x8000, 1), 0);
  EXPECT_EQ(e.SetInteger(job, qel::kJobStartLines, 0), 0);
  EXPECT_EQ(e.SetInteger(job, qel::kJobLineEnds, 3), 0);
  for (const std::u16string& l : lines) EXPECT_EQ(e.SetStringW(job, qel::kJobLine, l.c_str()), 0);
  EXPECT_EQ(e.SetFlag(job, qel::kFlagsJob, qel::kJobDocumentMode, 1), 0);
  EXPECT_EQ(e.SetStringW(job, qel::kJobName, name.c_str()), 0);
  return job;
}

// A validation job in file mode.
inline int32_t fileJob(const Engine& e, const std::u16string& path, int32_t kind = 6) {
  const int32_t job = e.GetNewHandle(qel::kKindJob);
  EXPECT_GE(job, 1);
  EXPECT_EQ(e.SetInteger(job, qel::kJobKind, kind), 0);
  EXPECT_EQ(e.SetStringW(job, qel::kJobName, path.c_str()), 0);
  for (uint32_t bit : {0x10u, 0x800u, 0x2u}) EXPECT_EQ(e.SetFlag(job, qel::kFlagsJob, bit, 1), 0);
  return job;
}

// Runs a job; a failed run is a test failure that names the engine's explanation.
inline int32_t runOk(const Engine& e, int32_t cfg, int32_t job) {
  const int32_t res = e.RunJob(0, cfg, job, 0);
  EXPECT_GE(res, 1) << "8007: " << narrow(text(e.GetStringW(job, qel::kJobFailureDetail)));
  return res;
}

}  // namespace orvane::test
