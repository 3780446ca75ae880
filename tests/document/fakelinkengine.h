// A scripted stand-in for the engine's link result calls (the recording fake engine answers one
// value per call in turn; these calls address arrays by id and index and are read from several
// threads, so the reader's tests keep their own fake): named arrays of texts and integers for
// one result handle, a resolver for link texts (key 42001), an explanation text (9006), and a record
// of the base address set (9004). Texts it returns stay valid while the fake lives. Safe to read
// from several threads at once.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "document/linkreader.h"

namespace orvane::test {

class FakeLinkEngine {
 public:
  static constexpr int32_t kHandle = 7;

  std::map<std::u16string, std::vector<std::optional<std::u16string>>> texts;
  std::map<std::u16string, std::vector<int32_t>> integers;
  // The address the engine resolves a working text to; empty: cannot be computed. By default a
  // text with a scheme stands as it is and any other is taken below https://site.example/docs/.
  std::function<std::u16string(const std::u16string&)> resolve = [](const std::u16string& t) {
    return t.find(u':') != std::u16string::npos ? t : u"https://site.example/docs/" + t;
  };
  std::optional<std::u16string> resolveError;  // the 9006 text

  FakeLinkEngine() { current() = this; }
  ~FakeLinkEngine() { current() = nullptr; }

  // The fake's entry points in an entry-point table as the program binds it, taken over by the
  // reader's own helper.
  LinkEngineCalls calls() const {
    EngineEntryPoints table;
    table.QELSetStringW = &setStringW;
    table.QELGetInteger4EZW = &getInteger4EZW;
    table.QELGetInteger2EZ = &getInteger2EZ;
    table.QELGetString4W = &getString4W;
    table.QELGetInteger7EZ = &getInteger7EZ;
    table.QELGetString8W = &getString8W;
    table.QELGetStringW = &getStringW;
    return linkEngineCallsFrom(table);
  }

  std::vector<std::u16string> baseAddresses() {
    std::lock_guard<std::mutex> hold(lock_);
    return bases_;
  }
  std::vector<std::u16string> resolvedTexts() {
    std::lock_guard<std::mutex> hold(lock_);
    return asked_;
  }

 private:
  static FakeLinkEngine*& current() {
    static FakeLinkEngine* fake = nullptr;
    return fake;
  }
  // Ids: text arrays first, then integer arrays, in name order.
  int32_t idOf(const std::u16string& name) const {
    int32_t id = 0;
    for (const auto& [n, v] : texts) {
      if (n == name) return id;
      ++id;
    }
    for (const auto& [n, v] : integers) {
      if (n == name) return id;
      ++id;
    }
    return -1;
  }
  const std::vector<std::optional<std::u16string>>* textArray(int32_t id) const {
    for (const auto& [n, v] : texts)
      if (id-- == 0) return &v;
    return nullptr;
  }
  const std::vector<int32_t>* integerArray(int32_t id) const {
    id -= static_cast<int32_t>(texts.size());
    for (const auto& [n, v] : integers)
      if (id-- == 0) return &v;
    return nullptr;
  }
  const char16_t* keep(std::u16string text) {
    std::lock_guard<std::mutex> hold(lock_);
    kept_.push_back(std::move(text));
    return kept_.back().c_str();
  }

  static int32_t setStringW(int32_t h, int32_t key, const char16_t* text) {
    if (h != kHandle) return -1;
    if (key == qel::kResBaseAddress) {
      std::lock_guard<std::mutex> hold(current()->lock_);
      current()->bases_.push_back(text ? text : u"<null>");
    }
    return 0;
  }
  static int32_t getInteger4EZW(int32_t h, int32_t key, const char16_t* name) {
    if (h != kHandle || key != qel::kArrayId || !name) return -1;
    return current()->idOf(name);
  }
  static int32_t getInteger2EZ(int32_t h, int32_t key, int32_t id) {
    if (h != kHandle || key != qel::kArrayLength) return -1;
    if (auto* t = current()->textArray(id)) return static_cast<int32_t>(t->size());
    if (auto* n = current()->integerArray(id)) return static_cast<int32_t>(n->size());
    return -1;
  }
  static const char16_t* getString4W(int32_t h, int32_t key, int32_t id, int32_t i) {
    if (h != kHandle || key != qel::kArrayText) return nullptr;
    auto* t = current()->textArray(id);
    if (!t || i < 0 || i >= static_cast<int32_t>(t->size()) || !(*t)[i]) return nullptr;
    return (*t)[i]->c_str();
  }
  static int32_t getInteger7EZ(int32_t h, int32_t key, int32_t id, int32_t i) {
    if (h != kHandle || key != qel::kArrayInteger) return -1;
    auto* n = current()->integerArray(id);
    if (!n || i < 0 || i >= static_cast<int32_t>(n->size())) return -1;
    return (*n)[i];
  }
  static const char16_t* getString8W(int32_t h, int32_t key, const char16_t* text) {
    if (h != kHandle || key != qel::kResolveAddress) return nullptr;
    FakeLinkEngine* fake = current();
    const std::u16string asked = text ? text : u"";
    {
      std::lock_guard<std::mutex> hold(fake->lock_);
      fake->asked_.push_back(asked);
    }
    return fake->keep(fake->resolve(asked));
  }
  static const char16_t* getStringW(int32_t h, int32_t key) {
    if (h != kHandle || key != qel::kResResolveError) return nullptr;
    FakeLinkEngine* fake = current();
    return fake->resolveError ? fake->keep(*fake->resolveError) : nullptr;
  }

  std::mutex lock_;
  std::deque<std::u16string> kept_;
  std::vector<std::u16string> bases_;
  std::vector<std::u16string> asked_;
};

}  // namespace orvane::test
