// The guards the main window's parts and handlers share: whether the program's state exists and is
// neither shutting down nor terminating, and whether start-up has finished.
#pragma once

#include "app/editorapplication.h"
#include "app/runtimestate.h"
#include "app/waits.h"

inline bool guardsPass() {
  RuntimeState* state = appEngineState();
  return state && !state->shuttingDown.load() && !isApplicationTerminating();
}

inline bool started() {
  RuntimeState* state = appEngineState();
  return state && state->startupFinished.load();
}
