// The makers of targets: one target from a text (typed, dropped, read, found in a folder or a link
// in a processed document), the temporary copies a job works on, and the targets of editor
// documents handed to a job.
#include <sys/stat.h>

#include "app/targetlistoptions.h"
#include "batch/batchjob.h"
#include "batch/targetrequest.h"
#include "core/codepages.h"
#include "core/pathprocessorw.h"
#include "core/strsearch.h"
#include "document/document.h"
#include "document/webrequest.h"

namespace {

bool isWebAddress(std::u16string_view text) {
  return startsWithLowerAscii(text, u"http:") || startsWithLowerAscii(text, u"https:");
}

// Whether a folder of that name exists (symbolic links followed).
bool folderExists(std::u16string_view path) {
  struct stat st;
  return ::stat(utf16ToUtf8(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void giveRow(BatchTarget& target, int how) {
  if (how & 0x100) return;
  target.ensureRow().view = batchTargetListView();
}

// The text of a link as its target keeps it: without its query (and what follows) when queries
// are ignored, else only without its fragment.
std::u16string cutLinkText(std::u16string text) {
  const TargetListOptions* options = currentTargetListOptions;
  const bool ignoreQuery = !options || (options->optionFlags & TargetListOptions::kIgnoreQueryStrings);
  if (ignoreQuery) {
    size_t query = text.find(u'?');
    if (query != std::u16string::npos) return text.substr(0, query);
  }
  size_t fragment = text.rfind(u'#');
  if (fragment != std::u16string::npos) text.resize(fragment);
  return text;
}

std::unique_ptr<WebRequest> requestFor(std::u16string_view url) {
  auto request = std::make_unique<WebRequest>();
  request->setUrl(url);
  return request;
}

}  // namespace

BatchTarget* BatchJob::addTargetFromText(BatchJob* owner, const char16_t* text,
                                                            BatchTarget* parent, int how) {
  if (!text) return nullptr;
  if ((how & 0x80) && !parent) return nullptr;
  auto target = std::make_unique<BatchTarget>(owner);
  giveRow(*target, how);
  const std::u16string given(text);
  if (how & 0x80) {
    const std::u16string kept = cutLinkText(given);
    target->text.setString(kept.c_str());
    target->rootTarget = parent;
    target->copySettingsFrom(*parent, 2 | 4);
    if (isWebAddress(given)) {
      auto request = requestFor(kept);
      if (const WebRequest* from = parent->requestOptions.get()) {
        request->agent = from->agent;
        request->acceptLanguage = from->acceptLanguage;
        request->flags |= from->flags & ~(WebRequest::kRedirected | WebRequest::kHttps |
                                          WebRequest::kHasCredentials);
        // The page the link was found on is the request's referring address: where the parent's
        // request ended after its redirects, else its own address.
        request->copySelected(from, 4);
      }
      target->requestOptions = std::move(request);
      target->flags |= BatchTarget::kUrl;
    } else if (!(parent->flags & BatchTarget::kUrl) && given.rfind(u"//", 0) != 0 &&
               isDrivePath(given.c_str(), kPathSeparatorFile)) {
      // A local path is followed only from a local target: a path written in a downloaded page
      // must not make the job read a file of this machine.
      std::u16string beforeQuery = given.substr(0, given.find(u'?'));
      const bool folder = (!beforeQuery.empty() && beforeQuery.back() == u'/') || folderExists(given);
      target->flags |= folder ? BatchTarget::kFolder : BatchTarget::kFile;
    }
    return target.release();
  }
  target->text.setString(text);
  if (how & 0x2) {
    target->flags |= folderExists(given) ? BatchTarget::kFolder : BatchTarget::kFile;
  } else if (how & 0x8) {
    target->flags |= BatchTarget::kFile;
  } else if (how & 0x10) {
    target->flags |= BatchTarget::kFolder;
    if (how & 0x40) target->flags |= BatchTarget::kIncludeSubfolders;
  } else if (how & 0x20) {
    target->flags |= BatchTarget::kUrl;
    target->requestOptions = requestFor(given);
  } else {
    target->text.setString(u"");  // no kind asked for: an empty target
  }
  return target.release();
}

BatchTarget* BatchJob::addTargetFromRequest(BatchJob* owner,
                                                               std::unique_ptr<WebRequest> request, int how) {
  if (!request) return nullptr;
  auto target = std::make_unique<BatchTarget>(owner);
  giveRow(*target, how);
  target->text = request->url;
  target->requestOptions = std::move(request);
  target->flags |= BatchTarget::kUrl;
  return target.release();
}

void BatchJob::addActiveTargetsToTemporaryList(BatchJob* job,
                                                          const BatchWizardTargetList* targets) {
  if (!job || !targets || !job->temporaryTargets) return;
  const PointerArrayManagerT<BatchTarget>& list = targets->targets;
  const uint32_t slots = list.indexedMode ? list.allocated : list.inarray;
  for (uint32_t i = 0; i < slots; ++i) {
    const BatchTarget* source = list.items[i];
    if (!source || !(source->flags & BatchTarget::kProcess)) continue;
    const bool validating = job->tool == 1;
    if ((source->flags & BatchTarget::kUrl) && !(validating || job->tool == 7 || job->tool == 8)) continue;
    if ((source->flags & BatchTarget::kNeverValidate) && validating) continue;
    std::unique_ptr<BatchTarget> copy(BatchTarget::makeTemporaryCopy(*source));
    copy->owner = job;
    if (job->temporaryTargets->add(copy.get()) < 0) continue;
    BatchTarget* added = copy.release();
    job->temporaryTargets->saved = false;
    if (added->requestOptions && (added->requestOptions->flags & WebRequest::kHasCredentials))
      job->addCredentialRecord(added);
    job->noteUrlTarget(*added);
  }
}

EditorDocumentTarget BatchJob::describeEditorDocument(Document& document) {
  EditorDocumentTarget out;
  out.documentId = document.documentId;
  out.snapshot = std::make_shared<const DocumentJobSnapshot>(document.takeJobSnapshot(1));
  if (const StrStoreW* address = document.getSourceAddress()) out.sourceAddress = address->toU16String();
  StrStoreW title(0, size_t(0));
  out.title = document.getDocumentTitle(title, 2 | 8).toU16String();
  if (const WebRequest* web = document.webOptions.get();
      web && (web->flags & WebRequest::kHasCredentials)) {
    out.credentialsInUse = true;
    out.userName = web->userName().toU16String();
    out.password = web->password().toU16String();
  }
  return out;
}

void BatchJob::addEditorDocumentsAsTargets(BatchJob* job,
                                                      const std::vector<EditorDocumentTarget>& documents) {
  if (!job || !job->temporaryTargets) return;
  for (const EditorDocumentTarget& document : documents) {
    if (!document.snapshot) continue;
    auto target = std::make_unique<BatchTarget>(job);
    target->document = document.snapshot;
    target->documentId = document.documentId;
    target->documentTitle.setString(document.title.c_str());
    target->text.setString(document.sourceAddress.c_str());
    job->temporaryTargets->saved = false;
    BatchTarget* added = target.release();
    job->temporaryTargets->add(added);
    if (document.credentialsInUse)
      job->addCredentialEntry(StrStoreW(document.userName.c_str()), StrStoreW(document.password.c_str()), added);
  }
}
