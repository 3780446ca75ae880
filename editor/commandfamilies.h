// CommandFamilies: the command families the main window owns, each a class in its own folder under
// editor/ that makes its menu and toolbar items, connects them and runs them, reaching the window
// through WindowFrame. The window derives from it and makes every family first in its constructor
// (each a child of the window).
#pragma once

class BrowserPanelCommands;
class DragDropCommands;
class EditCommands;
class FileBrowserCommands;
class FileCommands;
class HelpCommands;
class InserterCommands;
class LinkCommands;
class OpenDocumentsCommands;
class OptionsCommands;
class ResultsCommands;
class SaveCommands;
class SearchCommands;
class SelectionCommands;
class SpellingCommands;
class TabCommands;
class TagCommands;
class TidyCommands;
class ToolCommands;
class UpdateCommands;
class ValidationCommands;
class ViewCommands;

class CommandFamilies {
 public:
  SearchCommands& searchCommands() { return *search_; }
  EditCommands& editCommands() { return *edit_; }
  TabCommands& tabCommands() { return *tabs_; }
  ValidationCommands& validationCommands() { return *validation_; }
  ResultsCommands& resultsCommands() { return *results_; }
  LinkCommands& linkCommands() { return *links_; }
  BrowserPanelCommands& browserPanelCommands() { return *browserPanel_; }
  SpellingCommands& spellingCommands() { return *spelling_; }
  TidyCommands& tidyCommands() { return *tidy_; }
  HelpCommands& helpCommands() { return *help_; }
  UpdateCommands& updateCommands() { return *updates_; }
  SelectionCommands& selectionCommands() { return *selection_; }
  FileCommands& fileCommands() { return *files_; }
  SaveCommands& saveCommands() { return *save_; }
  OptionsCommands& optionsCommands() { return *options_; }
  ViewCommands& viewCommands() { return *view_; }
  InserterCommands& inserterCommands() { return *inserters_; }
  ToolCommands& toolCommands() { return *tools_; }
  FileBrowserCommands& fileBrowserCommands() { return *fileBrowser_; }
  TagCommands& tagCommands() { return *tags_; }
  OpenDocumentsCommands& openDocumentsCommands() { return *openDocuments_; }
  DragDropCommands& dragDropCommands() { return *dragDrop_; }

 protected:
  // The families, children of the window (made first in the constructor).
  SearchCommands* search_ = nullptr;
  EditCommands* edit_ = nullptr;
  TabCommands* tabs_ = nullptr;
  ValidationCommands* validation_ = nullptr;
  ResultsCommands* results_ = nullptr;
  LinkCommands* links_ = nullptr;
  BrowserPanelCommands* browserPanel_ = nullptr;
  SpellingCommands* spelling_ = nullptr;
  TidyCommands* tidy_ = nullptr;
  HelpCommands* help_ = nullptr;
  UpdateCommands* updates_ = nullptr;
  SelectionCommands* selection_ = nullptr;
  FileCommands* files_ = nullptr;
  SaveCommands* save_ = nullptr;
  OptionsCommands* options_ = nullptr;
  ViewCommands* view_ = nullptr;
  InserterCommands* inserters_ = nullptr;
  ToolCommands* tools_ = nullptr;
  FileBrowserCommands* fileBrowser_ = nullptr;
  TagCommands* tags_ = nullptr;
  OpenDocumentsCommands* openDocuments_ = nullptr;
  DragDropCommands* dragDrop_ = nullptr;
};
