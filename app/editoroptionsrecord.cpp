#include "app/editoroptionsrecord.h"

#include "core/charclass.h"

EditorOptionsRecord& EditorOptionsRecord::assign(const EditorOptionsRecord& other) {
  if (this == &other) return *this;
  EditorBackgroundColor = other.EditorBackgroundColor;
  if (ClipboardWatchTags.view() != other.ClipboardWatchTags.view()) {
    ClipboardWatchTags = other.ClipboardWatchTags;
    ClipboardWatchTagList.clear();
  }
  DefaultFileExtension = other.DefaultFileExtension;
  DocChangeAction = other.DocChangeAction;
  Flags40 = other.Flags40;
  EditorFocusLineBgColor = other.EditorFocusLineBgColor;
  EditorFocusTime = other.EditorFocusTime;
  EditorFontColor = other.EditorFontColor;
  IndentWidth = other.IndentWidth;
  EditorLineNumberColor = other.EditorLineNumberColor;
  EditorFont.name = other.EditorFont.name;
  EditorFont.size = other.EditorFont.size;
  EditorFont.style = other.EditorFont.style;
  EditorFont.color = other.EditorFont.color;
  NoExtensionFileTypeID = other.NoExtensionFileTypeID;
  BrowserPreviewExtensions = other.BrowserPreviewExtensions;
  PrintFlags = other.PrintFlags;
  RightMargin = other.RightMargin;
  SaveFileFormat = other.SaveFileFormat;
  EditorSelectedLineBgColor = other.EditorSelectedLineBgColor;
  ScratchPad1File = other.ScratchPad1File;
  ScratchPad2File = other.ScratchPad2File;
  TabWidth = other.TabWidth;
  return *this;
}

bool EditorOptionsRecord::isClipboardWatchTag(const StrStoreW& name) {
  if (ClipboardWatchTagList.inarray == 0 && ClipboardWatchTags.length != 0)
    ClipboardWatchTagList.split(ClipboardWatchTags.c_str(), u',',
                                StringArrayStoreW::kSplitRunsAsOne | StringArrayStoreW::kSplitTrimPieces |
                                    StringArrayStoreW::kSplitSkipEmpty);
  for (uint32_t i = 0; i < ClipboardWatchTagList.inarray; ++i)
    if (ClipboardWatchTagList.items[i]->text.length == name.length &&
        compareNoCase(ClipboardWatchTagList.items[i]->text.c_str(), name.c_str()) == 0)
      return true;
  return false;
}
