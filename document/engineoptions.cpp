// A document's own settings on an engine job (code page, Unicode state, byte-order mark, the web
// response's data), its web request options, and the result of its last validation; and the job
// snapshot through which another thread hands an open document to the engine. See Document.h.
#include "app/enginebinding.h"
#include "app/enginecalls.h"
#include "document/document.h"
#include "document/editdocument.h"

namespace {

bool isUnicodeCodePage(int codePage) {
  switch (codePage) {
    case 1200: case 1201: case 12000: case 12001: case 65000: case 65001: return true;
    default: return false;
  }
}

void setJobText(int32_t job, int32_t key, const std::u16string& text) {
  if (QEL.QELSetStringW) QEL.QELSetStringW(job, key, text.c_str());
}

}  // namespace

void setEngineOptions(const DocumentJobSnapshot& snapshot, int32_t job) {
  if (job < 0) return;
  engineSetFileCodePage(job, snapshot.saveCodePage);
  if (QEL.QELSetFlag)
    QEL.QELSetFlag(job, qel::kFlagsJob, qel::kJobUnicodeText, isUnicodeCodePage(snapshot.editCodePage) ? 1 : 0);
  if (snapshot.bomLength != 0 && QEL.QELSetInteger) QEL.QELSetInteger(job, qel::kJobBomKind, snapshot.bomLength);
  if (snapshot.https && QEL.QELSetFlag) QEL.QELSetFlag(job, qel::kFlagsJobSource, qel::kSourceHttps, 1);
  if (!snapshot.hasWebOptions) return;
  if (!snapshot.responseCharset.empty()) setJobText(job, qel::kJobCharset, snapshot.responseCharset);
  if (!snapshot.responseMediaType.empty()) setJobText(job, qel::kJobContentType, snapshot.responseMediaType);
  for (const std::u16string& header : snapshot.responseHeaders) setJobText(job, qel::kJobResponseHeader, header);
}

void sendDocumentLinesToEngine(const DocumentJobSnapshot& snapshot, int32_t job) {
  if (QEL.QELSetInteger) {
    QEL.QELSetInteger(job, qel::kJobStartLines, 0);
    QEL.QELSetInteger(job, qel::kJobLineEnds, snapshot.textFormatCode);
  }
  for (const std::u16string& line : snapshot.lines) setJobText(job, qel::kJobLine, line);
}

DocumentJobSnapshot Document::takeJobSnapshot(int snapshotFlags) {
  DocumentJobSnapshot snapshot;
  if (editDocument) {
    snapshot.editCodePage = editDocument->codePage();
    if (snapshotFlags & 1) snapshot.lines = editDocument->lines();
  }
  snapshot.saveCodePage = saveCodePage;
  snapshot.bomLength = bomLength;
  snapshot.https = (flags & kHttps) != 0;
  if (webOptions) {
    snapshot.hasWebOptions = true;
    snapshot.responseCharset = webOptions->responseCharset.toU16String();
    snapshot.responseMediaType = webOptions->contentType.toU16String();
    for (uint32_t i = 0; i < webOptions->responseHeaders.lines.inarray; ++i) {
      const StrStoreW* line = webOptions->responseHeaders.lines.items[i];
      snapshot.responseHeaders.push_back(line ? line->toU16String() : std::u16string());
    }
  }
  StrStoreW name(0, size_t(0));
  snapshot.name = getDocumentTitle(name, 0x12a).toU16String();
  if (snapshot.name.empty()) snapshot.name = u"Not Available";
  snapshot.textFormatCode = getEngineTextFormatCode(this);
  if (snapshotFlags & 1) snapshot.documentType = getEffectiveType(3);
  return snapshot;
}

void Document::setEngineOptions(int32_t job) {
  if (job < 0) return;
  ::setEngineOptions(takeJobSnapshot(0), job);
}

void Document::setWebOptions(std::unique_ptr<WebRequest> options, int optionFlags) {
  webOptions = std::move(options);
  if (!webOptions) return;
  if (optionFlags & 1) baseAddress = webOptions->url;
  if (!(optionFlags & 2)) saveCodePage = webOptions->getCodePage(saveCodePage);
  if (webOptions->flags & WebRequest::kHttps)
    flags |= kHttps;
  else
    flags &= ~kHttps;
}

void Document::setResultHandle(int32_t handle, int resultFlags) {
  if (handle < 0) return;
  if ((resultFlags & 2) && resultHandle >= 0) {
    engineFreeHandle(handle, 0);
    return;
  }
  if (handle == resultHandle) return;
  clearResultViews(1);
  resultHandle = handle;
  resultsStale = false;
  int32_t links = QEL.QELGetInteger4EZW ? QEL.QELGetInteger4EZW(handle, qel::kArrayId, u"links") : -1;
  linkCount = (links >= 0 && QEL.QELGetInteger2EZ) ? QEL.QELGetInteger2EZ(handle, qel::kArrayLength, links) : 0;
  updateDocumentType();
  flags |= kNewLinks;
}
