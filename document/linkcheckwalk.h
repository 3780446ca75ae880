// The link-check walk's seam to a running batch job: what the walk asks of the job for each link of
// a target (the user function's answer, the credentials to send), and the address test that a job's
// credential list uses. The walk itself is Document::linkCheckWalk (Document.h).
#pragma once

#include <string_view>

#include "core/strstorew.h"
#include "document/linkrecords.h"

// One entry of a job's credential list: the address it is for and what to send there.
struct LinkCredentialEntry {
  StrStoreW address{0, size_t(0)};
  StrStoreW userName{0, size_t(0)};
  StrStoreW password{0, size_t(0)};
};

// What the walk needs of the running batch job; the job object implements it. Both calls come from
// the engine work thread, one target at a time.
class LinkCheckJob {
 public:
  virtual ~LinkCheckJob() = default;
  // The job's "onLinkCanLinkCheck" answer for the link: true lets it be queued. The job runs the
  // user function under its script-variable lock, and may attach options to the link and set its
  // flag kVetoed's bit (allowed) before answering.
  virtual bool fireLinkCanLinkCheck(EditorLinkStore* link) = 0;
  // The first entry of the job's credential list whose address covers the link's address
  // (credentialAddressCovers), or null. The entry stays valid while the job runs.
  virtual const LinkCredentialEntry* findCredentialEntry(const EditorLinkStore* link) = 0;
  // Whether the job answers the link itself, from the response of a page it fetches as one of its
  // targets: such a link is not handed to the checker (the server is asked once per page). Asked
  // after the user function let the link be checked.
  virtual bool answersLinkItself(EditorLinkStore* link) = 0;
};

// Hands one link to the engine's link checker with the request values of the walk, without asking
// the job's user function again (it answered already); a DNS-prefetch link goes as its host name.
void queueLinkWithChecker(EditorLinkStore& link, LinkCheckJob* job);

// Whether a credential entry's address covers a link's address: an empty entry address covers every
// link; otherwise both must parse as URLs of the same origin (scheme, host and port, the host without
// regard to case) and the entry's path must be the link's path or a folder above it ("/docs" and
// "/docs/" cover "/docs/a", never "/docsx"). A bare text prefix would hand the password to
// "https://site.example.evil.test/" for an entry of "https://site.example".
bool credentialAddressCovers(std::u16string_view entryAddress, std::u16string_view linkAddress);
