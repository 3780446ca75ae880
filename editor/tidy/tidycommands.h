// The Pretty Print/Fix HTML tool: its runs with and without the engine's dialog, the main
// toolbar's split button, the engine's profiles in two menus and the switch of its messages.
#pragma once

#include <memory>

#include "editor/windowframe.h"

class QAction;
class QMenu;
class StringArrayStoreW;

class TidyCommands : public CommandFamily {
 public:
  explicit TidyCommands(WindowFrame& frame);
  ~TidyCommands() override;

  // Makes the Tools menu's items and the main toolbar's split button with its drop-down.
  void makeItems();
  // The toolbar's button follows whether the document in front has text that is not blank.
  void updateItems(bool hasText);

  // Runs the tool on the current document with its dialog, or without it.
  void prettyPrintWithDialog();
  void prettyPrint();
  // Options > the engine's options: the validator's Tidy messages on or off.
  void enableTidyMessages(bool on);
  void showTidyHelp();
  // Brings both profile menus up to date with the engine (either menu's popup).
  void updateProfileMenus();
  void reloadProfiles();

  QAction* ToolsTidy = nullptr;
  QAction* ToolsTidyNoDialog = nullptr;
  QAction* TidyBtn = nullptr;
  QMenu* ToolsTidyProfilesSubmenu = nullptr;
  QMenu* TidyBtnMenu = nullptr;
  QAction* TidyToolbarSeparator = nullptr;
  // The profile names the two menus show, entry i the engine's profile i (made at the first popup).
  std::unique_ptr<StringArrayStoreW> tidyProfileNames;

 private:
  void runTool(bool withDialog);
  void checkCurrentProfileItem();
  // A profile item: makes its profile the engine's current one.
  void chooseProfile(QAction* item);
};
