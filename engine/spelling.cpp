#include "spelling.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>

#include <QCoreApplication>
#include <QThread>

#include "charrefs.h"
#include "handles.h"
#include "html_check.h"
#include "syntax_checks.h"
#include "qelvalidator.h"

namespace qelengine {

std::timed_mutex& spellCallbackLock() {
  static std::timed_mutex lock;
  return lock;
}

std::unique_lock<std::timed_mutex> lockSpellCallbacks() {
  std::unique_lock<std::timed_mutex> lock(spellCallbackLock(), std::defer_lock);
  const QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() != app->thread()) {
    lock.lock();
    return lock;
  }
  while (!lock.try_lock_for(std::chrono::milliseconds(20))) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return lock;
}

namespace {

// Stands for a tag or a comment in a block: it separates words, and words on its two sides are not
// taken for a word written twice in a row.
constexpr char16_t kMarkupSeparator = 0x2029;

// Appends source [from, to) to a block, skipping comments, declarations and processing instructions
// and decoding character references (every unit of a decoded reference maps to its '&').
void appendVisible(const std::u16string& t, size_t from, size_t to, SpellBlock& block) {
  size_t i = from;
  while (i < to) {
    const char16_t c = t[i];
    if (c == u'<' && i + 1 < to && (t[i + 1] == u'!' || t[i + 1] == u'?')) {
      const bool comment = t.compare(i, 4, u"<!--") == 0;
      const size_t end = comment ? t.find(u"-->", i + 4) : t.find(u'>', i + 2);
      i = end == std::u16string::npos || end >= to ? to : end + (comment ? 3 : 1);
      block.text += kMarkupSeparator;
      block.offsets.push_back(i > 0 ? i - 1 : 0);
      continue;
    }
    if (c == u'&') {
      size_t e = i + 1;
      while (e < to && e - i < 40 && t[e] != u';' && t[e] != u'&' && t[e] != u'<' && t[e] != u' ') ++e;
      if (e < to && t[e] == u';') {
        const std::u16string_view ref(t.data() + i, e + 1 - i);
        const std::u16string decoded = decodeCharacterReferences(ref, false);
        if (decoded != ref) {
          for (char16_t d : decoded) {
            block.text += d;
            block.offsets.push_back(i);
          }
          i = e + 1;
          continue;
        }
      }
    }
    block.text += c;
    block.offsets.push_back(i);
    ++i;
  }
}

void keepBlock(std::vector<SpellBlock>& blocks, SpellBlock&& b) {
  for (char16_t c : b.text)
    if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r' && c != kMarkupSeparator) {
      blocks.push_back(std::move(b));
      return;
    }
}

bool isSkippedRawText(std::u16string_view element) { return element == u"script" || element == u"style"; }

}  // namespace

std::vector<SpellBlock> spellBlocks(const SourceText& source, const ScanResult* scan) {
  std::vector<SpellBlock> blocks;
  const std::u16string& t = source.text();
  if (!scan) {
    for (int32_t l = 1; l <= source.lineCount(); ++l) {
      const std::u16string_view line = source.line(l);
      SpellBlock b;
      b.text.assign(line);
      const size_t start = static_cast<size_t>(line.data() - t.data());
      for (size_t k = 0; k < line.size(); ++k) b.offsets.push_back(start + k);
      keepBlock(blocks, std::move(b));
    }
    return blocks;
  }
  // The ranges that are not visible text: tags and the content of script and style elements.
  std::vector<std::pair<size_t, size_t>> hidden;
  for (const ScannedTag& tag : scan->tags) hidden.emplace_back(tag.start, tag.end);
  for (const RawTextSpan& raw : scan->rawTexts)
    if (isSkippedRawText(raw.element)) hidden.emplace_back(raw.start, raw.end);
  std::sort(hidden.begin(), hidden.end());
  size_t at = 0;
  SpellBlock current;
  for (const auto& [start, end] : hidden) {
    if (start > at) appendVisible(t, at, start, current);
    if (end > at) at = end;
    // A tag separates words; the text on both sides stays one block so that sentences keep their order.
    current.text += kMarkupSeparator;
    current.offsets.push_back(start < t.size() ? start : (t.empty() ? 0 : t.size() - 1));
  }
  if (at < t.size()) appendVisible(t, at, t.size(), current);
  keepBlock(blocks, std::move(current));
  for (const ScannedTag& tag : scan->tags) {
    if (tag.kind != ScannedTag::Kind::Start) continue;
    for (const ScannedAttribute& a : tag.attributes()) {
      if (!a.hasValue || (a.name != u"alt" && a.name != u"title")) continue;
      SpellBlock b;
      appendVisible(t, a.valueStart, a.valueEnd, b);
      keepBlock(blocks, std::move(b));
    }
  }
  return blocks;
}

namespace {

using SpellFn = QELSpellCheckCallback;

struct Word {
  size_t start = 0;  // in the block
  size_t length = 0;
};

class SpellRun {
 public:
  SpellRun(const SourceText& source, SpellFn fn, bool repeated, std::vector<Message>& out)
      : fn_(fn), repeated_(repeated), source_(source.text()), sink_(source, out), out_(out) {}

  // One parser session over a block; false when the parser could not be prepared.
  bool checkBlock(const SpellBlock& block) {
    const auto lock = lockSpellCallbacks();
    if (fn_(block.text.c_str(), 0x48) == -1) return false;
    const std::u16string& text = block.text;
    size_t searchFrom = 0;
    std::vector<Word> group;  // words joined by "-" or "_"
    std::optional<std::u16string> previous;
    size_t previousEnd = 0;
    // A parser that never ends stops after as many words as the block has units.
    for (size_t n = 0; n <= text.size(); ++n) {
      const auto* p = reinterpret_cast<const char16_t*>(fn_(nullptr, 0x20));
      if (!p || !*p) break;
      std::u16string word(p);  // copied before the next call
      const intptr_t joiners = fn_(nullptr, 0x100);
      const size_t pos = text.find(word, searchFrom);
      if (pos == std::u16string::npos) continue;
      searchFrom = pos + word.size();
      const bool joined = joiners > 0 && !group.empty() && pos > previousEnd && onlyJoiners(text, previousEnd, pos);
      if (!joined) flush(block, group);
      if (repeated_ && previous && !joined && onlySpace(text, previousEnd, pos) &&
          QString::fromStdU16String(word).compare(QString::fromStdU16String(*previous), Qt::CaseInsensitive) == 0)
        reportRepeated(block, pos, word);
      group.push_back({pos, word.size()});
      previous = std::move(word);
      previousEnd = searchFrom;
    }
    flush(block, group);
    return true;
  }

  void finish() { sink_.finish(QStringLiteral("spelling")); }

 private:
  static bool onlyJoiners(const std::u16string& t, size_t from, size_t to) {
    for (size_t k = from; k < to; ++k)
      if (t[k] != u'-' && t[k] != u'_') return false;
    return true;
  }
  static bool onlySpace(const std::u16string& t, size_t from, size_t to) {
    for (size_t k = from; k < to; ++k)
      if (t[k] != u' ' && t[k] != u'\t' && t[k] != u'\n' && t[k] != u'\r' && t[k] != 0xA0) return false;
    return true;
  }

  bool acceptable(const std::u16string& word) {
    if (word.size() > kMaxSpellWordUnits) return true;
    if (fn_(word.c_str(), 1) == 1) return true;
    return fn_(word.c_str(), 4) == 1;
  }

  // Tests a group of joined words: the joined form first, the parts when it is rejected.
  void flush(const SpellBlock& block, std::vector<Word>& group) {
    if (group.empty()) return;
    const size_t start = group.front().start, end = group.back().start + group.back().length;
    if (group.size() > 1 && end - start <= kMaxSpellWordUnits && acceptable(block.text.substr(start, end - start))) {
      group.clear();
      return;
    }
    for (const Word& w : group) {
      const std::u16string word = block.text.substr(w.start, w.length);
      if (!acceptable(word)) reportMisspelled(block, w, word);
    }
    group.clear();
  }

  // The source units a word covers, a character reference at its end included whole.
  size_t sourceLength(const SpellBlock& block, size_t start, size_t length) const {
    const size_t last = block.offsets[start + length - 1];
    size_t end = last + 1;
    if (last < source_.size() && source_[last] == u'&') {
      const size_t semicolon = source_.find(u';', last);
      if (semicolon != std::u16string::npos && semicolon - last <= 40) end = semicolon + 1;
    }
    return end - block.offsets[start];
  }

  void reportMisspelled(const SpellBlock& block, const Word& w, const std::u16string& word) {
    const QString text = QString::fromStdU16String(word);
    const auto it = seen_.find(text);
    if (it != seen_.end()) {
      if (it->second != kLeftOut) ++out_[it->second].repeatCount;
      return;
    }
    if (sink_.full()) {
      seen_.emplace(text, kLeftOut);
      sink_.add(2, kIdMisspelledWord, 0, 0, {}, {});  // counted as left out
      return;
    }
    const QString message = QStringLiteral("Misspelled word: %1").arg(text);
    sink_.add(2, kIdMisspelledWord, block.offsets[w.start], sourceLength(block, w.start, w.length), message, message,
              0x10 | 0x40, QStringLiteral("Spelling"));
    seen_.emplace(text, out_.size() - 1);
  }

  void reportRepeated(const SpellBlock& block, size_t pos, const std::u16string& word) {
    const QString message = QStringLiteral("Repeated word: %1").arg(QString::fromStdU16String(word));
    sink_.add(2, kIdRepeatedWord, block.offsets[pos], sourceLength(block, pos, word.size()), message, message,
              0x20 | 0x40, QStringLiteral("Spelling"));
  }

  static constexpr size_t kLeftOut = static_cast<size_t>(-1);
  SpellFn fn_;
  bool repeated_;
  const std::u16string& source_;
  MessageSink sink_;
  std::vector<Message>& out_;
  std::map<QString, size_t> seen_;
};

SpellFn spellFunction() { return reinterpret_cast<SpellFn>(engineState().spellCallback.load()); }

// One exchange about a main dictionary name; `fallback` without a spell checker.
intptr_t askAboutDictionary(const QString& name, int32_t code, intptr_t fallback) {
  const SpellFn fn = spellFunction();
  if (!fn) return fallback;
  const std::u16string text = name.toStdU16String();
  const auto lock = lockSpellCallbacks();
  return fn(text.c_str(), code);
}

// At most this many main dictionary names are read.
constexpr intptr_t kMaxDictionaries = 1000;

}  // namespace

std::vector<QString> mainDictionaries() {
  std::vector<QString> list;
  const SpellFn fn = spellFunction();
  const auto names = reinterpret_cast<QELGetLineCallback>(engineState().dictionaryCallback.load());
  if (!fn) return list;
  const auto lock = lockSpellCallbacks();
  const intptr_t count = fn(nullptr, 0x400);
  for (intptr_t i = 0; names && i < count && i < kMaxDictionaries; ++i) {
    const char16_t* name = names(1, static_cast<int32_t>(i));
    if (name && *name) list.push_back(QString::fromUtf16(name));  // copied before the next call
  }
  return list;
}

void clearMainDictionaries() { askAboutDictionary({}, 0x200, 0); }
int32_t addMainDictionary(const QString& name) { return static_cast<int32_t>(askAboutDictionary(name, 0x800, -1)); }
int32_t removeMainDictionary(const QString& name) { return static_cast<int32_t>(askAboutDictionary(name, 0x1000, -1)); }
bool hasMainDictionary(const QString& name) { return askAboutDictionary(name, 0x2000, 0) == 1; }
void announceSpellingChange() { askAboutDictionary({}, 2, 0); }

SpellOutcome checkSpelling(const SourceText& source, const std::vector<SpellBlock>& blocks, bool repeatedWords,
                           std::vector<Message>& out) {
  SpellOutcome outcome;
  const SpellFn fn = spellFunction();
  if (!fn) {
    outcome.failed = true;
    return outcome;
  }
  SpellRun run(source, fn, repeatedWords, out);
  bool prepared = true;
  for (const SpellBlock& block : blocks)
    if (!(prepared = run.checkBlock(block))) break;
  {
    const auto lock = lockSpellCallbacks();
    fn(nullptr, 0x10);
  }
  if (!prepared) {
    out.clear();
    outcome.failed = true;
    return outcome;
  }
  run.finish();
  QStringList list;
  for (const QString& name : mainDictionaries()) list.push_back(name);
  outcome.note = QStringLiteral("Checked with: ") + list.join(QStringLiteral(", "));
  return outcome;
}

}  // namespace qelengine
