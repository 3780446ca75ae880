// Saving editor documents to files. See documentsave.h.
#include "document/documentsave.h"

#include <string>

#include "app/debuglog.h"
#include "app/editorapplication.h"
#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "core/exceptions.h"
#include "core/filestorew.h"
#include "document/document.h"
#include "document/editdocument.h"

void QZSaveToFile(EditDocument* document, const char16_t* path, int codePage, bool usePreamble, int* markCode,
                  const char16_t* lineBreak) {
  if (!document) throw Exception(u"QZSaveToFile(): source is NULL");
  if (markCode) {
    *markCode = 0;
    if (usePreamble) encodingFlagFromCodePage(codePage, markCode);
  }
  const std::u16string target = path ? path : u"";
  std::u16string error;
  const bool saved =
      codePage < 0 ? document->saveToFile(target, lineBreak, &error)
                   : document->saveToFile(target, codePage, usePreamble, lineBreak, &error);
  if (!saved) throw Exception(error);
}

void saveScratchPads() {
  EditorOptionsRecord* options = appEditorOptions();
  RuntimeState* state = editorApplication ? editorApplication->engineState : nullptr;
  if (!options || !(options->Flags40 & EditorOptionsRecord::kLoadScratchPads)) return;
  // Pads never read from their files in this run must not overwrite them.
  if (!state || !state->hasStateFlags(RuntimeState::kScratchPadsLoaded)) return;
  const StrStoreW* files[2] = {&options->ScratchPad1File, &options->ScratchPad2File};
  for (int pad = 1; pad <= 2; ++pad) {
    EditDocument* document = documentWindowServices()->scratchPadDocument(pad);
    if (!document || !document->modified()) continue;
    std::u16string error;
    const std::u16string path = files[pad - 1]->toU16String();
    const bool saved = !path.empty() && document->saveToFile(path, nullptr, &error);
    if (saved) continue;
    const std::u16string number = pad == 1 ? u"1" : u"2";
    documentWindowServices()->setStatusBarText((u"Could not save scratch pad " + number + u".").c_str(), 2);
    if (editorApplication && (editorApplication->flags & EditorApplication::kDebugLogOn)) {
      const std::u16string line = u"Could not save scratch pad " + number + u" to \"" + path + u"\": " +
                                  (error.empty() ? std::u16string(u"no file name") : error);
      writeDebugLog(editorApplication, line.c_str());
    }
  }
}
