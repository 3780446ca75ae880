// The sender of the notification channel: "-LinkCheckMessage <n>" texts to the program's message window,
// one frame per connection over its local socket. Never waits for the window: a text nobody takes is
// dropped silently.
#pragma once

#include <QString>

#include <cstdint>

namespace qelengine {

// Sends one text to the message window with this id; false when it did not go out.
bool postToMessageWindow(int32_t windowId, const QString& text);

}  // namespace qelengine
