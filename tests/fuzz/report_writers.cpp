// Fuzz target for the Batch Wizard's report writers fed with hostile texts: the input gives a
// crawled page's address, title and meta description, an engine message, a link's address, the
// server's status text and media type and a log line (fields separated by a zero byte, UTF-8).
// Two targets carrying them are written by the real report compiler, as one file and (with the
// first byte's low bit) as a multiple page report. Every page must read as HTML whose elements and
// attributes are all the report's own: the names are those a run over plain texts writes, and no
// text of the input makes a tag or an attribute of its own. Every href and src leads to an address
// of a scheme the writers link on purpose (http, https, ftp, file, mailto: with or without slashes),
// a place in the page ("#...") or a file of the report: no text of the input becomes an active
// address (a "javascript:" one, say). Every field stands in the pages' text (their tags
// left out, their character references read) as it was given; a field a writer may fairly
// reshape (with control characters, blanks at its ends or in a run, or very long) is not looked
// for.
#include <unicode/utf16.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "app/batchjoboptions.h"
#include "app/runtimestate.h"
#include "batch/batchjob.h"
#include "batch/results/targetresults.h"
#include "platform/utf8text.h"
#include "tests/app/appfakes.h"
#include "tests/support/fakeengine.h"

namespace {

namespace fs = std::filesystem;
using T = BatchTarget;
using orvane::test::FakeEngine;

void check(bool ok) {
  if (!ok) std::abort();
}

// Stops the run, saying what was found where.
[[noreturn]] void fault(const char* what, const std::string& detail, const fs::path& page) {
  std::fprintf(stderr, "report_writers: %s in %s: %s\n", what, page.filename().c_str(), detail.c_str());
  std::abort();
}

struct Texts {
  std::u16string address, title, description, message, link, status, type, logLine;
};

struct World {
  std::unique_ptr<EditorApplication> app;
  FakeEngine engine;
  fs::path folder;
  std::set<std::string> names;  // element and attribute names of the report pages over plain texts
};

World& world() {
  static World* w = [] {
    auto* made = new World;
    made->app = orvane::test::makeSettingsApplication();
    made->app->engineState->editorJobHandle = 5;
    made->engine.answer("QELFreeHandle", FakeEngine::kAny, 0);
    made->engine.answer("QELDisplayHelpW", FakeEngine::kAny, 0);
    made->engine.answer("QELGetIntegerEZ", 4017, 100);
    made->engine.answer("QELGetIntegerEZ", 4018, 500);
    const char* tmp = std::getenv("TMPDIR");
    made->folder = fs::path(tmp && *tmp ? tmp : "/tmp") / ("report_writers." + std::to_string(::getpid()));
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(world().folder, ignored);
    });
    return made;
  }();
  return *w;
}

// One message of the engine's result for the target being written.
void answerMessage(FakeEngine& engine, const std::u16string& text, const std::u16string& other) {
  engine.answerOnly("QELGetIntegerEZ", 6003, 1);
  engine.forgetAnswers("QELGetStringW", 9005);
  engine.answerText("QELGetStringW", 9005, other);
  for (const auto& [key, value] : std::vector<std::pair<int, int32_t>>{
           {15000, 1}, {15013, 0x40}, {15001, 1}, {15002, 2}, {15003, 5}, {15018, 0}, {15015, -1}})
    engine.answerOnly("QELGetInteger2EZ", key, value);
  for (int key : {12001, 12004, 12008, 10000}) engine.forgetAnswers("QELGetString2W", key);
  for (int key : {27003, 27000}) engine.forgetAnswers("QELGetString6W", key);
  engine.answerText("QELGetString2W", 12001, text);
  engine.answerText("QELGetString2W", 12004, other);
  engine.answerText("QELGetString2W", 12008, text);
  engine.answerText("QELGetString6W", 27003, other);
  engine.answerText("QELGetString6W", 27000, other);
  engine.answerText("QELGetString2W", 10000, text);
}

// Writes the report of two targets carrying the texts into folder; its pages.
std::vector<fs::path> writeReport(const Texts& x, bool multiplePages, const fs::path& folder) {
  World& w = world();
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  fs::create_directories(folder);
  LinkListsRecord pools;
  std::vector<std::unique_ptr<EditorLinkStore>> owned;
  {
    auto job = std::make_unique<BatchJob>(nullptr);
    job->takeOptionSnapshot();
    job->jobOptions->reportsPerPage = 1;
    job->jobOptions->Flags40 = 0;
    job->tool = 1;
    job->optionFlags = 0x7 | 0x100 | 0x100000 | 0x80 | 0x80000 | 0x1000000 | (multiplePages ? 0x10 : 0);
    job->optionFlags2 = 0x4000 | 0x80 | 0x100 | 0x40 | 0x10 | 0x20000 | 0x400 | 0x200 | 0x2 | 0x2000 | 0x10000;
    job->setReportFilename(StrStoreW((folder / "site.htm").u16string().c_str()));
    {
      std::lock_guard<std::recursive_mutex> hold(job->scriptLock);
      job->jobLinkCheckMember()->setInteger(1);
    }
    job->messageEntries = std::make_unique<ByMessageEntryList>();
    job->messageEntries->owner = job.get();
    job->titleDescriptionRecords = std::make_unique<PointerArrayManagerT<PageTextRecord>>(true);
    job->masterLinkLists = std::make_unique<MasterLinkLists>();
    for (int i = 0; i < 2; ++i) {
      auto* t = new T(job.get());
      const std::u16string address = i == 0 ? x.address : u"/site/" + x.address;
      t->text.setString(address.c_str());
      t->anchorName.setString(i == 0 ? u"p0" : u"p1");
      t->flags |= T::kHandled | (i == 0 ? T::kUrl : T::kFile);
      t->errors = 1;
      t->badLinks = 1;
      t->linkWarnings = 1;
      t->resultHandle = 9;
      t->jobHandle = 7;
      job->temporaryTargets->add(t);
      report_Prepare(t);
      answerMessage(w.engine, x.message, x.status);
      writeMessageTable(*job, *t);
      t->links = std::make_unique<EditorLinkList>();
      t->links->newCounts(1);
      auto* made = new EditorLinkStore(x.link, &pools);
      made->status = i == 0 ? EditorLinkStore::kBad : EditorLinkStore::kWarning;
      made->statusText = pools.pooledText(LinkListsRecord::linkStatusPool, x.status);
      made->typeText = pools.pooledText(LinkListsRecord::linkTypePool, x.type);
      made->contentType = std::make_unique<StrStoreW>(x.type);
      made->note = std::make_unique<StrStoreW>(x.description);
      made->comments = std::make_unique<StrStoreW>(x.logLine);
      made->flags |= EditorLinkStore::kVetoed;
      made->isLocal = i == 1;
      made->byteCount = 10;
      made->responseTime = 200;
      owned.emplace_back(made);
      auto* location = new EditorLinkLocation;
      location->link = made;
      location->line = 3;
      location->ownsLink = false;
      t->links->items.add(location);
      auto record = std::make_unique<PageTextRecord>();
      record->target = t;
      record->title = std::make_unique<StrStoreW>(x.title.c_str());
      record->metaDescription = std::make_unique<StrStoreW>(x.description.c_str());
      job->titleDescriptionRecords->add(record.release());
    }
    job->collectImportantLine(StrStoreW((u"Failed: " + x.logLine).c_str()), 0x02);
    job->compileReports();
  }
  owned.clear();
  LinkListsRecord::destroyLists(&pools);
  w.engine.clearCalls();
  std::vector<fs::path> pages;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".htm") pages.push_back(entry.path());
  return pages;
}

// The element and attribute names of an HTML text, read the way a browser's tokenizer opens tags:
// "<" and a letter start a tag, its name runs to a blank, "/" or ">", and its attributes follow
// (values quoted or not) up to ">". Comments, doctypes and end tags add no names. The text inside
// style and script elements is not markup.
std::set<std::string> namesOf(const std::string& html, std::vector<std::string>* links = nullptr) {
  std::set<std::string> out;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
  size_t i = 0;
  while ((i = html.find('<', i)) != std::string::npos) {
    ++i;
    if (html.compare(i, 3, "!--") == 0) {
      const size_t end = html.find("-->", i + 3);
      i = end == std::string::npos ? html.size() : end + 3;
      continue;
    }
    if (i >= html.size() || !((html[i] >= 'a' && html[i] <= 'z') || (html[i] >= 'A' && html[i] <= 'Z'))) continue;
    std::string name;
    while (i < html.size() && !blank(html[i]) && html[i] != '/' && html[i] != '>') name += lower(html[i++]);
    out.insert("<" + name);
    while (i < html.size() && html[i] != '>') {
      if (blank(html[i]) || html[i] == '/') {
        ++i;
        continue;
      }
      std::string attribute;
      while (i < html.size() && !blank(html[i]) && html[i] != '/' && html[i] != '>' && html[i] != '=')
        attribute += lower(html[i++]);
      out.insert(name + "@" + attribute);
      while (i < html.size() && blank(html[i])) ++i;
      if (i < html.size() && html[i] == '=') {
        ++i;
        while (i < html.size() && blank(html[i])) ++i;
        const size_t valueStart = i;
        size_t valueEnd;
        if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
          const size_t end = html.find(html[i], i + 1);
          valueEnd = end == std::string::npos ? html.size() : end;
          i = end == std::string::npos ? html.size() : end + 1;
          if (valueStart < html.size()) {
            // The value inside its quotes.
            if (links && (attribute == "href" || attribute == "src"))
              links->push_back(html.substr(valueStart + 1, valueEnd - valueStart - 1));
            continue;
          }
        } else {
          while (i < html.size() && !blank(html[i]) && html[i] != '>') ++i;
          valueEnd = i;
        }
        if (links && (attribute == "href" || attribute == "src"))
          links->push_back(html.substr(valueStart, valueEnd - valueStart));
      }
    }
    if (name == "style" || name == "script") {
      const size_t end = html.find("</" + name, i);
      i = end == std::string::npos ? html.size() : end;
    }
  }
  return out;
}

// The text with its character references read as a browser reads them: "&name;" for the few
// names the writers use, and "&#n;" and "&#xh;".
std::string decodeReferences(const std::string& html) {
  std::string out;
  out.reserve(html.size());
  for (size_t i = 0; i < html.size(); ++i) {
    if (html[i] != '&') {
      out += html[i];
      continue;
    }
    const size_t semi = html.find(';', i + 1);
    if (semi == std::string::npos || semi - i > 12) {
      out += html[i];
      continue;
    }
    const std::string ref = html.substr(i + 1, semi - i - 1);
    char32_t cp = 0;
    if (ref == "amp") cp = '&';
    else if (ref == "lt") cp = '<';
    else if (ref == "gt") cp = '>';
    else if (ref == "quot") cp = '"';
    else if (ref == "apos") cp = '\'';
    else if (ref == "nbsp") cp = 0xA0;
    else if (ref.size() > 1 && ref[0] == '#') {
      const bool hex = ref[1] == 'x' || ref[1] == 'X';
      const std::string digits = ref.substr(hex ? 2 : 1);
      char* end = nullptr;
      const unsigned long v = digits.empty() ? 0 : std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
      if (!digits.empty() && end && *end == 0 && v > 0 && v <= 0x10FFFF) cp = char32_t(v);
    }
    if (cp == 0) {
      out += html[i];
      continue;
    }
    out += orvane::platform::utf16ToUtf8(cp < 0x10000 ? std::u16string(1, char16_t(cp))
                                                        : std::u16string{char16_t(0xD7C0 + (cp >> 10)),
                                                                         char16_t(0xDC00 | (cp & 0x3FF))})
               .value_or("?");
    i = semi;
  }
  return out;
}

// Whether a link value (its references read) leads somewhere harmless: an address of a scheme the
// writers link on purpose, a place in the page, or a file of the report (with a place in it).
bool harmlessLink(std::string value, const std::set<std::string>& reportFiles) {
  // A browser drops leading blanks and control characters, and tabs and line breaks anywhere.
  size_t lead = 0;
  while (lead < value.size() && static_cast<unsigned char>(value[lead]) <= 0x20) ++lead;
  value.erase(0, lead);
  std::string plain;
  for (char c : value)
    if (c != '\t' && c != '\n' && c != '\r') plain += c;
  auto startsNoCase = [&](std::string_view prefix) {
    if (plain.size() < prefix.size()) return false;
    for (size_t k = 0; k < prefix.size(); ++k) {
      char c = plain[k];
      if (c >= 'A' && c <= 'Z') c = char(c + 32);
      if (c != prefix[k]) return false;
    }
    return true;
  };
  if (plain.empty() || plain[0] == '#') return true;
  for (std::string_view scheme : {"http:", "https:", "ftp:", "file:", "mailto:"})
    if (startsNoCase(scheme)) return true;
  const std::string file = plain.substr(0, plain.find('#'));
  return reportFiles.count(file) != 0;
}

// Whether a writer shows the field as it is: no control character, no blank at its ends or
// beside another, and not so long that a writer cuts it.
bool shownAsGiven(const std::u16string& field) {
  if (field.empty() || field.size() > 200) return false;
  auto blank = [](char16_t c) { return c == u' ' || c == 0xA0; };
  if (blank(field.front()) || blank(field.back())) return false;
  for (size_t k = 0; k < field.size(); ++k) {
    const char16_t c = field[k];
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || U16_IS_SURROGATE(c) || c == 0xFFFD) return false;
    if (k > 0 && blank(c) && blank(field[k - 1])) return false;
  }
  return true;
}

// The text of a page as a reader sees it: its tags left out (a '<' that starts no tag is written
// as a reference), then its references read.
std::string textOf(const std::string& html) {
  std::string out;
  out.reserve(html.size());
  for (size_t i = 0; i < html.size(); ++i) {
    if (html[i] != '<') {
      out += html[i];
      continue;
    }
    char quote = 0;
    for (++i; i < html.size(); ++i) {
      if (quote) {
        if (html[i] == quote) quote = 0;
      } else if (html[i] == '"' || html[i] == '\'') {
        quote = html[i];
      } else if (html[i] == '>') {
        break;
      }
    }
  }
  return decodeReferences(out);
}

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  World& w = world();
  if (w.names.empty()) {
    // The report's own names: plain texts that still hold addresses (which the pages link).
    const Texts plain{u"https://plain.example/page.html", u"Plain title", u"Plain description",
                      u"Plain message, see https://docs.example/x", u"https://link.example/a",
                      u"Not Found", u"text/html", u"plain log line https://log.example/"};
    for (bool multiple : {false, true})
      for (const fs::path& page : writeReport(plain, multiple, w.folder / "plain"))
        for (const std::string& name : namesOf(readAll(page))) w.names.insert(name);
  }
  const bool multiple = size > 0 && (data[0] & 1);
  if (size > 0) {
    ++data;
    --size;
  }
  std::vector<std::u16string> fields;
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start <= all.size() && fields.size() < 8) {
    size_t end = all.find('\0', start);
    if (end == std::string_view::npos) end = all.size();
    fields.push_back(orvane::platform::utf8ToUtf16(all.substr(start, end - start)));
    start = end + 1;
  }
  fields.resize(8, u"x");
  const Texts hostile{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6], fields[7]};
  const std::vector<fs::path> pages = writeReport(hostile, multiple, w.folder / "hostile");
  check(!pages.empty());
  std::set<std::string> reportFiles;
  for (const auto& entry : fs::directory_iterator(w.folder / "hostile")) reportFiles.insert(entry.path().filename());
  std::string shown;
  for (const fs::path& page : pages) {
    const std::string html = readAll(page);
    std::vector<std::string> links;
    for (const std::string& name : namesOf(html, &links))
      if (!w.names.count(name)) fault("an element or attribute the input made", name, page);
    for (const std::string& link : links)
      if (!harmlessLink(decodeReferences(link), reportFiles)) fault("an active address", link, page);
    shown += textOf(html);
  }
  for (const std::u16string& field : fields) {
    if (!shownAsGiven(field)) continue;
    const auto text = orvane::platform::utf16ToUtf8(field);
    if (text && shown.find(*text) == std::string::npos) fault("a field left out", *text, pages.front());
  }
  return 0;
}
