// A result's messages as the recording engine answers them: each key answers message after message,
// so that reading the result makes one record per message with these facts.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/enginebinding.h"
#include "engine/include/qelvalidator.h"
#include "tests/support/fakeengine.h"

namespace orvane::test {

struct Msg {
  int type = 1, line = 0, character = 0, span = 0, flags = 0;
  std::u16string text = u"text";
  std::u16string category;
  std::optional<std::u16string> match;
  int mayDisable = 0, flagNumber = 0, second = 0, id = 0;
};

constexpr int32_t kResult = 9;

// Scripts one result of these messages: each key answers message after message.
inline void script(FakeEngine& fake, const std::vector<Msg>& messages, int resultFlags = 0) {
  fake.answer("QELGetFlag", qel::kFlagsResult, resultFlags);
  fake.answer("QELGetIntegerEZ", qel::kResMessages, int(messages.size()));
  for (const Msg& m : messages) {
    fake.answer("QELGetInteger2EZ", qel::kMsgType, m.type);
    fake.answer("QELGetInteger2EZ", qel::kMsgLine, m.line);
    fake.answer("QELGetInteger2EZ", qel::kMsgChar, m.character);
    fake.answer("QELGetInteger2EZ", qel::kMsgLength, m.span);
    fake.answer("QELGetInteger2EZ", qel::kMsgFlags, m.flags);
    fake.answer("QELGetInteger2EZ", qel::kMsgMayDisable, m.mayDisable);
    fake.answer("QELGetInteger2EZ", qel::kMsgFirstProgramFlag, m.flagNumber);
    fake.answer("QELGetInteger2EZ", qel::kMsgSecondProgramFlag, m.second);
    fake.answer("QELGetInteger2EZ", qel::kMsgId, m.id);
    fake.answerText("QELGetString2W", qel::kResMessageText, m.text);
    if (m.match)
      fake.answerText("QELGetString2W", qel::kResMessageMatchText, *m.match);
    else
      fake.answerNullText("QELGetString2W", qel::kResMessageMatchText);
    fake.answerText("QELGetString2W", qel::kResMessageCategory, m.category);
    fake.answerText("QELGetString6W", qel::kTextTypeName, m.type == 1 ? u"Error" : u"Warning");
  }
}

}  // namespace orvane::test
