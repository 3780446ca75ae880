#include "document/engineoutput.h"

#include <new>
#include <utility>

#include "app/enginebinding.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "engine/include/qelvalidator.h"

namespace {

DocumentCountQuery& installedCountQuery() {
  static DocumentCountQuery query;
  return query;
}

int messageCount(Document* document, int code) {
  if (installedCountQuery()) return installedCountQuery()(document, code);
  return document ? document->getInteger(code) : -1;
}

int32_t resultInteger(int32_t handle, int32_t key) {
  return QEL.QELGetIntegerEZ ? QEL.QELGetIntegerEZ(handle, key) : -1;
}

const char16_t* resultLine(int32_t handle, int32_t key, int32_t index) {
  return QEL.QELGetString2W ? QEL.QELGetString2W(handle, key, index) : nullptr;
}

// Holds an edit document's update bracket open for a scope.
class UpdateBracket {
 public:
  explicit UpdateBracket(EditDocument* document) : document_(document) { document_->beginUpdate(); }
  ~UpdateBracket() {
    document_->endUpdate();
    document_->clearUndo();
  }
  UpdateBracket(const UpdateBracket&) = delete;
  UpdateBracket& operator=(const UpdateBracket&) = delete;

 private:
  EditDocument* document_;
};

// Holds a compound edit open for a scope.
class CompoundEdit {
 public:
  explicit CompoundEdit(EditDocument* document) : document_(document) { document_->beginCompoundEdit(); }
  ~CompoundEdit() { document_->endCompoundEdit(); }
  CompoundEdit(const CompoundEdit&) = delete;
  CompoundEdit& operator=(const CompoundEdit&) = delete;

 private:
  EditDocument* document_;
};

}  // namespace

void setDocumentCountQuery(DocumentCountQuery query) { installedCountQuery() = std::move(query); }

EditDocument* newEditDocument(QObject* owner, int setupFlags) {
  auto* document = new (std::nothrow) EditDocument(owner);
  if (document && (setupFlags & 1)) document->setSchemes(QStringLiteral("HTML"), QStringLiteral("default"));
  return document;
}

bool loadEngineOutputIntoDocument(EditDocument* target, Document* owner, int32_t handle) {
  if (!target) return false;
  target->clear();
  const int32_t count = resultInteger(handle, qel::kResOutputLines);
  if (count < 0) return false;

  const int32_t codePage = resultInteger(handle, qel::kResOutputCodePage);
  if (codePage >= 0) {
    const bool preamble = resultInteger(handle, qel::kResOutputHasBom) != 0;
    if (owner) {
      owner->setCodePage(codePage, true);
      owner->usePreamble = preamble;
      owner->saveUsePreamble = preamble;
      if (owner->editDocument) owner->editDocument->setPreamble(preamble);
    } else {
      target->setCodePage(codePage);
      target->setPreamble(preamble);
    }
  }

  UpdateBracket bracket(target);
  for (int32_t i = 0; i < count; ++i)
    if (const char16_t* line = resultLine(handle, qel::kResOutputLine, i)) target->appendLine(line);
  return true;
}

int Document::applyEngineOutputText(int32_t handle, int flags) {
  if (!(flags & 4)) {
    if (!editDocument) return -3;
    // The output replaces the text only when the engine has some: an unreadable line count must
    // not leave the user's document empty.
    if (resultInteger(handle, qel::kResOutputLines) < 0) return -3;
    if (saveCodePage >= 0) {
      editDocument->setCodePage(saveCodePage);
      editDocument->setPreamble(saveUsePreamble);
    }
    if (!loadEngineOutputIntoDocument(editDocument, this, handle)) return -3;
  }

  if (flags & 1) {
    if (editDocument) editDocument->setModified(true);
    updateModifiedMark();
  }

  if (flags & 2) {
    if (stateFlags & kStructureBuilt) return 0;
    // The old structure document may still be shown: it goes to the main window's waiting list.
    releaseEditDocument(structureDocument);
    EditDocument* document = documentWindowServices()->createEditDocument(1);
    if (!document) return 0;
    document->clear();
    structureDocument = document;
    if (handle < 0) {
      stateFlags |= kStructureBuilt;
      return 0;
    }
    const int32_t count = resultInteger(handle, qel::kResStructureLines);
    if (count < 0) return -2;
    {
      CompoundEdit edit(document);
      for (int32_t i = 0; i < count; ++i) {
        const char16_t* line = resultLine(handle, qel::kResStructureLine, i);
        if (!line) return -1;
        document->appendLine(line);
      }
    }
    stateFlags |= kStructureBuilt;
  }
  return 0;
}

void Document::updateResultsPageIfShown(QObject* sender, int stepFlags) {
  DocumentWindowServices* form = documentWindowServices();
  if (form->mainPageShown() == MainPage::Other) return;  // the mark stays for when they are shown

  const ResultsPage page = form->resultsPageShown();
  int step = 0;
  if (page == ResultsPage::Errors && resultHandle >= 0 && resultInteger(resultHandle, qel::kResErrors) > 0)
    step = 0x2;
  else if (page == ResultsPage::Warnings && resultHandle >= 0 && resultInteger(resultHandle, qel::kResWarnings) > 0)
    step = 0x2;
  else if (messageCount(this, 0x2000) > 0)
    step = 0x6;
  else if (messageCount(this, 0x4000) > 0 && form->resultsPageTabVisible(ResultsPage::Grouped))
    step = 0xA;
  else if (messageCount(this, 0x10000) > 0 && form->resultsPageTabVisible(ResultsPage::Styles))
    step = 0x12;
  else if (messageCount(this, 0x20000) > 0 && form->resultsPageTabVisible(ResultsPage::Accessibility))
    step = 0x22;
  if (step) form->stepMessage(sender, stepFlags | step);
  flags &= ~kNewLinks;
}

void Document::updateTabCaption(int captionFlags) {
  if (tabControl) documentWindowServices()->updateTabCaption(this, tabControl, captionFlags & 2);
}

void Document::setCodePage(int newCodePage, bool force) {
  if (!force && (codePage != -1 || (editDocument && editDocument->codePage() != 0))) return;
  codePage = newCodePage;
  if (editDocument) editDocument->setCodePage(newCodePage);
  if (force || saveCodePage == -1) saveCodePage = newCodePage;
}
