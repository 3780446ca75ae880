// Posting to the deferred-command queue: any thread may post; the queue and the Batch Wizard's held
// list change only under the application's commandQueueLock.
#include <QCoreApplication>
#include <QMetaObject>
#include <mutex>

#include "app/editorapplication.h"
#include "app/runtimestate.h"

namespace {

std::unique_lock<std::recursive_mutex> lockCommandQueue() {
  EditorApplication* app = editorApplication;
  if (app && app->commandQueueLock) return std::unique_lock<std::recursive_mutex>(*app->commandQueueLock);
  return {};
}

// Moves every entry of from to the end of to, in order, with its attached integers.
void moveEntries(StringArrayStoreW& from, StringArrayStoreW& to) {
  for (uint32_t i = 0; i < from.inarray; ++i) {
    if (!from.items[i]) continue;
    to.add(from.items[i]);
    from.items[i] = nullptr;
  }
  from.inarray = 0;
}

// The status text is shown by the GUI thread, whichever thread posted.
void showQuitNotice() {
  auto show = [] {
    MainWindowServices* window = mainWindowServices();
    if (window && window->mainWindowExists()) window->setStatusBarText(u"Quit signal received.", 8);
  };
  if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, show, Qt::QueuedConnection);
  else
    show();
}

}  // namespace

void RuntimeState::postCommand(RuntimeState* state, const char16_t* text, int flags) {
  if (!state) return;
  {
    auto guard = lockCommandQueue();
    StringArrayStoreW* target = &state->commandQueue;
    if (isBatchWizardBusy()) {
      if (StringArrayStoreW* held = batchWizardState()->heldCommands()) {
        moveEntries(state->commandQueue, *held);
        target = held;
      }
    }
    if (text && *text) {
      unsigned addFlags = StringArrayStoreW::kAddNoMaxCount;
      if (!(flags & kPostFront)) addFlags |= StringArrayStoreW::kAddAtEnd;
      if (flags & kPostUnique) addFlags |= StringArrayStoreW::kAddRemoveDuplicates | StringArrayStoreW::kAddCaseSensitive;
      int index = -1;
      target->addStringEx2(text, StringArrayStoreW::kPtrText, &index, addFlags);
      if ((flags & kPostFromOutside) && index >= 0) target->setItemInt(unsigned(index), 0, kPostFromOutside);
    }
  }
  // The GUI thread takes the queue in its idle pass, which runs when an event wakes it; an idle
  // window waits for none. A queued call wakes it now, whichever thread posted.
  if (QCoreApplication* application = QCoreApplication::instance())
    QMetaObject::invokeMethod(application, [] {}, Qt::QueuedConnection);
  if (text && StrStoreW(text).equalsNoCase(u"-Quit")) showQuitNotice();
}

void RuntimeState::requestQuit(RuntimeState* state) {
  if (!state) return;
  auto guard = lockCommandQueue();
  state->commandQueue.clear();
  postCommand(state, u"-Quit", 0);
  state->setStateFlags(kRunQueueThenClose);
}
