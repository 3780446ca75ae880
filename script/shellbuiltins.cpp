// Built-ins that hand a request to the world outside the script: clearCookies asks the engine to
// forget every cookie it holds.
#include "script/builtinframe.h"

void InterpreterW::process_clearCookies(QZProgramStore& p) {
  BuiltinFrame::run(*this, p, 66, [&](BuiltinFrame& frame) {
    if (!frame.enter() || frame.failed() || !frame.close()) return;
    // No cookie text and the address "*": the engine's request to forget them all. Its answer is
    // not looked at.
    engineOrNone().setCookie(nullptr, u"*");
  });
}
