// Following the links of a processed target: the filter that decides which links may become new
// targets (image sources, the "limit to" text, the job's target filter and "onTargetCanAdd", local
// files for file targets, the extension and MIME lists), and the walk that turns them into the
// job's followed targets within the depth limit, without duplicates.
#include <string>

#include "app/batchjoboptions.h"
#include "app/editorsettings.h"
#include "app/messagebox.h"
#include "batch/batchjob.h"
#include "batch/results/targetresults.h"
#include "core/pathprocessorw.h"
#include "core/strcut.h"
#include "core/strsearch.h"
#include "core/urlrecordw.h"

namespace {

// Whether text begins with prefix, without regard to case.
bool beginsNoCase(const StrStoreW& text, const StrStoreW& prefix) {
  if (prefix.length == 0 || text.length < prefix.length) return false;
  StrStoreW head(0, size_t(0));
  head.setString(std::u16string(text.view().substr(0, prefix.length)).c_str());
  return head.equalsNoCase(prefix.c_str());
}

// The list an absent setting stands for: the run's copy of the job options, else the program's.
const StrStoreW& defaultList(const BatchJob* job, bool follow) {
  static const StrStoreW empty(0, size_t(0));
  const BatchWizardJobOptions* options = job && job->jobOptions ? job->jobOptions.get() : appBatchJobOptions();
  if (!options) return empty;
  return follow ? options->followLinksExtensions : options->noFollowExtensions;
}

bool inList(const StrStoreW& extension, const StrStoreW* list) {
  return list && extension.findInCommaList(list->c_str(), 1) >= 0;
}

// The extension of an address without its query and fragment.
StrStoreW extensionOf(const StrStoreW& address) {
  StrStoreW extension(0, size_t(0));
  extension.getFileExtension(address, 2);
  return extension;
}

// Finds target in a sorted target list; compared case-insensitively, also by a scan.
BatchTarget* findTarget(BatchTargetArray* list, const BatchTarget& target, bool caseInsensitive) {
  if (!list) return nullptr;
  const int found = BatchJob::findSorted(*list, target);
  if (found != BatchJob::kNotFound) return list->items[found];
  if (!caseInsensitive) return nullptr;
  for (uint32_t i = 0; i < list->inarray; ++i)
    if (list->items[i] && target.compareTargets(*list->items[i], 1) == 0) return list->items[i];
  return nullptr;
}

// A "Limit to" text written "*:" and the rest of an address: either web scheme.
bool limitIsAnyScheme(const StrStoreW& limit) {
  return limit.length >= 2 && limit.c_str()[0] == u'*' && limit.c_str()[1] == u':';
}

// Whether an address lies within a "Limit to" text.
bool withinLimit(const StrStoreW& address, const StrStoreW& limit) {
  if (limitIsAnyScheme(limit)) {
    const int at = findNoCase(address.c_str(), limit.c_str() + 2);
    return at >= 0 && at <= 6;
  }
  return beginsNoCase(address, limit);
}

// A start address that redirects out of its own folder: the page is where the redirect ended, so
// the links followed from it are kept to that page's folder when the target's "Limit to" is the
// one a new target gets (its own folder); a limit the user chose is kept, and the log says why
// nothing outside it is followed. A page reached by following a link keeps its start page's limit.
void keepToRedirectedStart(BatchTarget& target, BatchJob& job) {
  if (!(target.flags & BatchTarget::kUrl) || !(target.flags & BatchTarget::kRedirected)) return;
  if (target.rootTarget && target.rootTarget->owner == target.owner) return;
  const StrStoreW* reached = target.getTargetOrRedirect();
  if (reached == &target.text || !target.limitTo || target.limitTo->isEmpty()) return;
  const StrStoreW limit(*target.limitTo);
  if (withinLimit(*reached, limit)) return;
  StrStoreW ownFolder(0, size_t(0));
  target.resolveTargetText(ownFolder, nullptr);
  std::u16string line = u"\"" + target.text.toU16String() + u"\" redirects to \"" + reached->toU16String() + u"\"";
  if (ownFolder.equals(limit)) {
    StrStoreW reachedFolder(0, size_t(0));
    target.resolveTargetText(reachedFolder, reached);
    if (reachedFolder.isEmpty()) return;
    target.setStringAttribute(reachedFolder.c_str(), BatchTarget::kSetLimitTo);
    line += u", so the links followed are limited to \"" + reachedFolder.toU16String() + u"\" instead of \"" +
            limit.toU16String() + u"\".";
  } else {
    line += u", outside its \"Limit to\" \"" + limit.toU16String() + u"\": only links within that limit are followed.";
  }
  job.addJobMessage(1, line.c_str(), 0x01);
}

}  // namespace

bool filterFollowLink(BatchTarget& parent, EditorLinkStore* link, uint32_t* outFlags) {
  if (outFlags) *outFlags = 0;
  if (!link) return false;
  const StrStoreW* type = link->typeText ? &link->typeText->text : nullptr;
  if (type && type->length == 7 && type->equalsNoCase(u"img src")) return false;
  const StrStoreW* absolute = link->decodedAddress ? link->decodedAddress : &link->text;
  const StrStoreW* judged = link->localPath && link->localPath->length ? link->localPath.get() : absolute;
  if (!judged || judged->length == 0) return false;
  const StrStoreW& address = *judged;

  if (parent.limitTo && parent.limitTo->length > 0) {
    const StrStoreW& limit = *parent.limitTo;
    const bool within =
        withinLimit(address, limit) || (!limitIsAnyScheme(limit) && beginsNoCase(link->text, limit));
    if (!within) return false;
  }

  auto* job = dynamic_cast<BatchJob*>(parent.owner);
  if (job && !job->fireTargetCanAdd(*absolute)) return false;

  const bool urlParent = (parent.flags & BatchTarget::kUrl) != 0;
  if (!urlParent && !isDrivePath(address.c_str(), 1)) return false;

  const bool mimeList = parent.mimeTypes && parent.mimeTypes->length > 0;
  StrStoreW copy(address);
  copy.removeQuery();
  copy.splitFragment(nullptr);
  StrStoreW extension = extensionOf(copy);
  if (extension.length == 0) {
    if (urlParent && mimeList && outFlags) *outFlags |= 0x1;
    return true;
  }
  const StrStoreW* noFollow = parent.noFollowExtensions ? parent.noFollowExtensions : &defaultList(job, false);
  const StrStoreW* follow = parent.followExtensions ? parent.followExtensions : &defaultList(job, true);
  if (inList(extension, noFollow)) return false;
  if (inList(extension, follow)) return true;
  const int session = findNoCase(copy.c_str(), u";jsessionid=");
  if (session >= 0) {
    StrStoreW cut(0, size_t(0));
    cut.setString(std::u16string(copy.view().substr(0, size_t(session))).c_str());
    extension = extensionOf(cut);
    if (extension.length == 0) return true;
    if (inList(extension, noFollow)) return false;
    if (inList(extension, follow)) return true;
  }
  if (!urlParent || !mimeList) return false;
  if (outFlags) *outFlags |= 0x1;
  return true;
}

int BatchTarget::addFLLinks() {
  if (!links) return -1;
  auto* job = dynamic_cast<BatchJob*>(owner);
  if (!job) return -1;
  if (job->targetLimitReached.load()) return 1;
  const int32_t depth = depthLimit;
  if (depth != -1 && depth <= 0) {
    if (job->isJobMessageLevelShown(3))
      job->addJobMessage(3, u"Follow links depth limit reached. Not following any links in this target.", 1);
    return 0;
  }
  const int32_t newDepth = depth > 0 ? depth - 1 : -1;
  keepToRedirectedStart(*this, *job);
  const uint32_t slots = links->items.indexedMode ? links->items.allocated : links->items.inarray;
  uint32_t added = 0;
  try {
    std::lock_guard<std::recursive_mutex> hold(job->pendingTargetsLock);
    for (uint32_t i = 0; i < slots; ++i) {
      EditorLinkLocation* location = links->items.items[i];
      if (!location || !location->link) continue;
      uint32_t outFlags = 0;
      if (!filterFollowLink(*this, location->link, &outFlags)) continue;
      StrStoreW text(location->link->text);
      if (text.length >= 5 && beginsNoCase(text, StrStoreW(u"file:"))) {
        StrStoreW path(text);
        if (fileUrlToPath(path)) text = path;
      }
      std::unique_ptr<BatchTarget> made(BatchJob::addTargetFromText(job, text.c_str(), this, 0x180));
      if (!made) throw Exception(u"BatchWizTargetClass::addFLLinks(): Exception 2011033007");
      // A web page's link to a local file makes a target of no kind: it is not followed.
      if (!(made->flags & kKindMask)) continue;
      const bool caseInsensitive = job->isCaseInsensitiveTarget(made->text);
      BatchTarget* waiting = findTarget(job->pendingTargets.get(), *made, caseInsensitive);
      BatchTarget* running = findTarget(job->temporaryTargets.get(), *made, caseInsensitive);
      // The page a redirected target ended at was fetched as that target.
      if (!running) running = findTarget(job->redirectedFinalTargets.get(), *made, caseInsensitive);
      if (!waiting && !running) {
        made->depthLimit = newDepth;
        if (outFlags & 0x1) made->flags2 |= kCheckMediaType;
        if (!BatchJob::addTargetToList(job->pendingTargets.get(), made.get()))
          throw Exception(u"addPointer() failed: Error 2003092400");
        job->noteUrlTarget(*made);
        made.release();
        ++added;
      } else if (waiting && !running) {
        // The waiting target follows as deep as its deepest link asks.
        if (newDepth == -1 || (newDepth > waiting->depthLimit && waiting->depthLimit != -1))
          waiting->depthLimit = newDepth;
      }
    }
  } catch (const Exception& e) {
    StrStoreW text(u"BatchWizTargetClass::addFLLinks(): Exception 2011033006: ");
    text.appendObjectText(e);
    showMessageBox(nullptr, text.c_str(), u"Orvane: Error", mb::kErrorBox, nullptr, nullptr);
    throw;
  }
  if (job->isJobMessageLevelShown(2)) {
    const std::string digits = std::to_string(added);
    std::u16string line = u"Added " + std::u16string(digits.begin(), digits.end());
    line += u" new link " + pluralizeWord(u"target", static_cast<int>(added)).toU16String() + u" to follow.";
    job->addJobMessage(2, line.c_str(), 1);
  }
  return 0;
}
