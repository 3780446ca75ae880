// The save question asked before an outside program gets a document.
#include "editor/externalsave.h"

#include <string>

#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/messagebox.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "editor/files/savecommands.h"
#include "editor/mainwindow.h"

bool documentReadyForOutside(const Document* document) {
  return document && document->hasFilePath && !(document->editDocument && document->editDocument->modified());
}

void askSaveBeforeExternal(MainWindow* form, QObject* sender, Document* document, const char16_t* reason) {
  if (!form || !document || documentReadyForOutside(document)) return;
  const EditorOptionsRecord* options = appEditorOptions();
  if (options && (options->Flags40 & EditorOptionsRecord::kAutoSaveBeforeViewing)) {
    form->saveCommands().save(sender);
    return;
  }
  StrStoreW title(0, size_t(0));
  document->getQuotedTitle(title, 1);
  const std::u16string content = title.toU16String() + u" must be saved" + (reason ? reason : u"") +
                                 u".\n\nDo you want to save this document now?";
  MessageBoxRequest request;
  request.flags = 0x201;  // "&Save", "Do&n't Save" and Cancel
  request.defaultButton = -1;
  request.setFooterInfo(u"Automatic saving can be enabled in the Editor Options so that this question is not asked.",
                        0);
  if (showMessageBox(form, content.c_str(), u"Orvane: Save Document Now?",
                     mb::kSetForeground | mb::kIconQuestion, u"Save document now?",
                     &request) == mb::kIdFirstCustom)
    form->saveCommands().save(sender);
}
