// The application object with the settings record and the program's five text inserters, as the
// inserter tests build it.
#pragma once

#include <memory>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "document/inserters.h"

namespace orvane::test {

inline std::unique_ptr<EditorApplication> makeInserterApplication() {
  AppFactories factories;
  addSettingsFactories(factories);
  installInserters(factories);
  return std::make_unique<EditorApplication>(&editorApplication, factories);
}

inline TextInserter* inserterAt(EditorApplication& app, int slot) {
  return dynamic_cast<TextInserter*>(app.engineState->inserters->items[slot]);
}

}  // namespace orvane::test
