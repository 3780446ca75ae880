// Engine work of the editor on worker threads: a job set up on the GUI thread is run by the engine
// on a thread of its own, so that the window keeps answering, and the run's answer is handed back
// on the GUI thread. The engine library is not unloaded while such a run goes on.
#pragma once

#include <cstdint>
#include <functional>

// Runs `work` (engine calls that end in the run's answer) on a worker thread, then calls `done`
// with that answer on the GUI thread, from the event loop. False (and nothing run) without an
// application object whose loop could deliver the answer.
bool runEngineWorkInBackground(std::function<int32_t()> work, std::function<void(int32_t)> done);
// The runs started and not yet ended (their answers may still wait in the event queue).
int backgroundEngineWorkRunning();
// Returns once every run has ended. Answers not yet delivered stay queued.
void waitForBackgroundEngineWork();
