// The sender of the notification channel: "-LinkCheckMessage <n>" texts to the program's instance channel,
// one frame per connection over its local socket. Never waits for the receiver: a text nobody takes is
// dropped silently.
#pragma once

#include <QString>

#include <cstdint>

namespace qelengine {

// Sends one text to the editor's instance channel with this id; false when it did not go out.
bool postToInstanceChannel(int32_t windowId, const QString& text);

}  // namespace qelengine
