// Message boxes answered from a script for the main window's tests: every box is recorded with its
// texts, custom buttons and request flags; answers are taken in turn (the last one stays); a
// verification box is ticked when asked.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "app/messagebox.h"

namespace orvane::test {

class ScriptedPresenter : public MessageBoxPresenter {
 public:
  struct Box {
    std::u16string content, caption, instruction, footer;
    std::vector<std::u16string> buttons;
    unsigned type = 0;
    uint32_t requestFlags = 0;
  };
  std::vector<Box> boxes;
  std::deque<int> answers;
  bool tickVerification = false;

  ScriptedPresenter() { setMessageBoxPresenter(this); }
  ~ScriptedPresenter() override { setMessageBoxPresenter(nullptr); }
  void reset(std::deque<int> script = {}) {
    boxes.clear();
    answers = std::move(script);
    tickVerification = false;
  }
  int present(QWidget*, const char16_t* content, const char16_t* caption, unsigned type, const char16_t* instruction,
              MessageBoxRequest* request) override {
    Box box{content ? content : u"", caption ? caption : u"", instruction ? instruction : u"", u"", {}, type, 0};
    if (request) {
      box.requestFlags = request->flags;
      if (request->footerText) box.footer = request->footerText->toU16String();
      for (uint32_t i = 0; request->buttons && i < request->buttons->inarray; ++i)
        box.buttons.push_back(request->buttons->items[i]->text.toU16String());
      if (tickVerification) request->verifyState |= 1;
    }
    boxes.push_back(box);
    if (answers.empty()) return mb::kIdOk;
    const int answer = answers.front();
    if (answers.size() > 1) answers.pop_front();
    return answer;
  }
};

}  // namespace orvane::test
