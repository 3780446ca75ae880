// Message boxes answered from a script for the main window's tests: every box is recorded with its
// texts, custom buttons, verification check box and request flags; answers are taken in turn (the
// last one stays; none: `fallback`); a verification box can be ticked or unticked by the "user".
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "app/messagebox.h"

namespace orvane::test {

class ScriptedPresenter : public MessageBoxPresenter {
 public:
  struct Box {
    std::u16string content, caption, instruction, footer, verification;
    std::vector<std::u16string> buttons;
    unsigned type = 0;
    uint32_t requestFlags = 0;
    bool ticked = false;  // the verification check box was ticked when the box opened
  };
  std::vector<Box> boxes;
  std::deque<int> answers;
  int fallback = mb::kIdOk;
  bool tickVerification = false;  // the user ticks the verification box
  bool untick = false;            // the user unticks it

  ScriptedPresenter() { setMessageBoxPresenter(this); }
  explicit ScriptedPresenter(int fallbackAnswer) : ScriptedPresenter() { fallback = fallbackAnswer; }
  ~ScriptedPresenter() override { setMessageBoxPresenter(nullptr); }
  void reset(std::deque<int> script = {}) {
    boxes.clear();
    answers = std::move(script);
    tickVerification = false;
    untick = false;
  }
  int present(QWidget*, const char16_t* content, const char16_t* caption, unsigned type, const char16_t* instruction,
              MessageBoxRequest* request) override {
    Box box;
    box.content = content ? content : u"";
    box.caption = caption ? caption : u"";
    box.instruction = instruction ? instruction : u"";
    box.type = type;
    if (request) {
      box.requestFlags = request->flags;
      if (request->footerText) box.footer = request->footerText->toU16String();
      for (uint32_t i = 0; request->buttons && i < request->buttons->inarray; ++i)
        box.buttons.push_back(request->buttons->items[i]->text.toU16String());
      if (request->verificationText) {
        box.verification = request->verificationText->toU16String();
        box.ticked = request->flags & MessageBoxRequest::kVerifyTicked;
        if (untick) request->flags &= ~MessageBoxRequest::kVerifyTicked;
      }
      if (tickVerification) request->verifyState |= 1;
    }
    boxes.push_back(std::move(box));
    if (answers.empty()) return fallback;
    const int answer = answers.front();
    if (answers.size() > 1) answers.pop_front();
    return answer;
  }
};

}  // namespace orvane::test
