#include "editor/spellcheckcomponent.h"

#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexerxml.h>
#include <Qsci/qsciscintilla.h>

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <limits>
#include <mutex>

#include "app/messagebox.h"
#include "app/spellcheck.h"
#include "editor/spellcheckdialog.h"
#include "platform/spellwordparser.h"

using orvane::platform::CustomDictionary;
using orvane::platform::SpellCheckerConfig;
using orvane::platform::SpellWordParser;

// Carries the checker's change notice, which may come from any thread, to the GUI thread while the
// component lives.
struct SpellCheckComponent::Notifier {
  std::mutex lock;
  SpellCheckComponent* target = nullptr;
  void notify() {
    std::lock_guard<std::mutex> guard(lock);
    if (target) QMetaObject::invokeMethod(target, "scheduleCheck", Qt::QueuedConnection);
  }
};

namespace {

// Visible lines of an edit view as one UTF-16 text (each line cut to the longest line to parse,
// then a line feed), with the document byte position of every UTF-16 unit and of the end. Ill-formed
// bytes become U+FFFD, one unit per byte.
struct Utf16Span {
  std::u16string text;
  std::vector<long> byteAt;

  // Appends the line whose bytes begin at position base, at most maxUnits units of it; a word that
  // the cut would split is left out whole.
  void appendLine(const QByteArray& bytes, long base, long lineEnd, size_t maxUnits) {
    const size_t lineFrom = text.size();
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    const int n = int(bytes.size());
    for (int i = 0; i < n && text.size() - lineFrom < maxUnits;) {
      char32_t c = b[i];
      int len = 1;
      if (c >= 0xC2 && c <= 0xDF) len = 2, c &= 0x1F;
      else if (c >= 0xE0 && c <= 0xEF) len = 3, c &= 0x0F;
      else if (c >= 0xF0 && c <= 0xF4) len = 4, c &= 0x07;
      else if (c >= 0x80) len = 0;
      bool ok = len > 0 && i + len <= n;
      for (int k = 1; ok && k < len; ++k) {
        if ((b[i + k] & 0xC0) != 0x80) ok = false;
        else c = (c << 6) | (b[i + k] & 0x3F);
      }
      if (ok && ((len == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) || (len == 4 && (c < 0x10000 || c > 0x10FFFF))))
        ok = false;
      if (!ok) {
        c = 0xFFFD;
        len = 1;
      }
      if (c >= 0x10000) {
        if (text.size() - lineFrom + 2 > maxUnits) break;
        text += char16_t(0xD800 + ((c - 0x10000) >> 10));
        text += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        byteAt.push_back(base + i);
        byteAt.push_back(base + i);
      } else {
        text += char16_t(c);
        byteAt.push_back(base + i);
      }
      i += len;
      if (text.size() - lineFrom == maxUnits && i < n) {
        // Cut: drop a word the limit splits (a character beyond ASCII after it counts as a letter).
        size_t cut = text.size();
        const bool splits = orvane::platform::isSpellWordCharacter(text[cut - 1]) &&
                            orvane::platform::isSpellWordCharacter(char32_t(b[i] < 0x80 ? b[i] : u'a'));
        while (splits && cut > lineFrom && orvane::platform::isSpellWordCharacter(text[cut - 1])) --cut;
        text.resize(cut);
        byteAt.resize(cut);
        break;
      }
    }
    text += u'\n';
    byteAt.push_back(lineEnd);
  }
};

bool isMarkupView(QsciScintilla* view) {
  QsciLexer* lexer = view->lexer();
  return qobject_cast<QsciLexerHTML*>(lexer) && !qobject_cast<QsciLexerXML*>(lexer);
}

// Whether text at pos holds name, letters compared without case (name in lower-case ASCII).
bool namedAt(std::u16string_view text, size_t pos, std::u16string_view name) {
  if (pos + name.size() > text.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    char16_t c = text[pos + i];
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    if (c != name[i]) return false;
  }
  return true;
}

// The units of a script or style block (its start tag, content and end tag) starting at pos; 0
// when none starts there. A block without its end tag runs to the end of the text.
size_t scriptOrStyleBlock(std::u16string_view text, size_t pos) {
  if (pos >= text.size() || text[pos] != u'<') return 0;
  for (std::u16string_view name : {std::u16string_view(u"script"), std::u16string_view(u"style")}) {
    if (!namedAt(text, pos + 1, name)) continue;
    const size_t after = pos + 1 + name.size();
    if (after < text.size() && text[after] != u'>' && text[after] != u'/' && text[after] != u' ' &&
        text[after] != u'\t' && text[after] != u'\n' && text[after] != u'\r')
      continue;  // another element ("<scripts>")
    for (size_t at = text.find(u"</", after); at != std::u16string_view::npos; at = text.find(u"</", at + 2)) {
      if (!namedAt(text, at + 2, name)) continue;
      const size_t close = text.find(u'>', at);
      return (close == std::u16string_view::npos ? text.size() : close + 1) - pos;
    }
    return text.size() - pos;
  }
  return 0;
}

// The parser over a view's text as both checks read it: in HTML and PHP views tags, character
// references, scripts and style blocks are skipped; the checker's other pre-check rules apply.
void configureParser(SpellWordParser& parser, const orvane::platform::SpellChecker& checker, QsciScintilla* view) {
  uint32_t rules = checker.preCheckRules();
  const bool markup = isMarkupView(view) && (rules & orvane::platform::kPreCheckMarkup);
  if (!isMarkupView(view)) rules &= ~orvane::platform::kPreCheckMarkup;
  if (!rules) return;
  parser.setPreCheckIgnore([rules, markup](std::u16string_view text, size_t pos) {
    if (markup)
      if (const size_t block = scriptOrStyleBlock(text, pos)) return block;
    return orvane::platform::spellPreCheckIgnore(text, pos, rules);
  });
}

// The UTF-16 text of a view between two byte positions, with the byte position of every unit.
Utf16Span readSpan(QsciScintilla* view, long from, long to) {
  Utf16Span span;
  QByteArray bytes = view->bytes(int(from), int(to));
  bytes.truncate(int(to - from));
  span.appendLine(bytes, from, to, std::numeric_limits<size_t>::max());
  span.byteAt.push_back(to);
  return span;
}

// A text's UTF-8 bytes.
QByteArray utf8(std::u16string_view text) {
  return QString::fromUtf16(text.data(), qsizetype(text.size())).toUtf8();
}

}  // namespace

SpellCheckComponent::SpellCheckComponent(const std::string& userFolder, const std::string& programFolder,
                                         QObject* parent)
    : QObject(parent), notifier_(std::make_shared<Notifier>()) {
  checker_.setConfiguration(programSpellConfiguration(userFolder, programFolder));
  userListPath_ = userFolder + "/Dictionary/" + kUserDictionaryName;
  checker_.setConfigurationSaver(&saveSpellConfiguration);
  checker_.setStringHook([this](int id, std::u16string& text) { spellingString(id, text); });
  checker_.setCompletionHook([this] { completeSpellCheck(); });
  notifier_->target = this;
  checker_.setChangeHandler([notifier = notifier_](bool) { notifier->notify(); });
  checker_.setup();

  timer_.setSingleShot(true);
  timer_.setInterval(kLiveSpellDelayMs);
  connect(&timer_, &QTimer::timeout, this, &SpellCheckComponent::checkNow);
  registerSpellChecker(&checker_);
}

SpellCheckComponent::~SpellCheckComponent() {
  registerSpellChecker(nullptr);
  {
    std::lock_guard<std::mutex> guard(notifier_->lock);
    notifier_->target = nullptr;
  }
  checker_.setChangeHandler(nullptr);
  checker_.setStringHook(nullptr);
  checker_.setCompletionHook(nullptr);
  for (const auto& view : views_)
    if (view) view->removeEventFilter(this);
}

bool SpellCheckComponent::AddControl(QsciScintilla* view) {
  if (!view) return false;
  for (const auto& held : views_)
    if (held == view) return false;
  views_.emplace_back(view);
  view->SendScintilla(QsciScintillaBase::SCI_INDICSETSTYLE, kSpellIndicator, QsciScintillaBase::INDIC_SQUIGGLE);
  view->SendScintilla(QsciScintillaBase::SCI_INDICSETFORE, kSpellIndicator, 0x0000FF);  // red (0xBBGGRR)
  connect(view, &QsciScintilla::textChanged, this, &SpellCheckComponent::scheduleCheck);
  connect(view, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int updated) {
    if (updated & (QsciScintillaBase::SC_UPDATE_V_SCROLL | QsciScintillaBase::SC_UPDATE_H_SCROLL)) scheduleCheck();
  });
  connect(view, &QObject::destroyed, this, [this](QObject*) {
    views_.erase(std::remove_if(views_.begin(), views_.end(), [](const QPointer<QsciScintilla>& v) { return v.isNull(); }),
                 views_.end());
  });
  view->installEventFilter(this);
  scheduleCheck();
  return true;
}

void SpellCheckComponent::RemoveControl(QsciScintilla* view) {
  for (auto it = views_.begin(); it != views_.end(); ++it) {
    if (*it != view) continue;
    disconnect(view, nullptr, this, nullptr);
    view->removeEventFilter(this);
    clearView(view);
    views_.erase(it);
    return;
  }
}

int SpellCheckComponent::controlCount() const {
  int n = 0;
  for (const auto& view : views_) n += !view.isNull();
  return n;
}

bool SpellCheckComponent::liveSpelling() const {
  return checker_.options() & SpellCheckerConfig::soLiveSpelling;
}

void SpellCheckComponent::setLiveSpelling(bool on) {
  const uint32_t options = checker_.options();
  if (bool(options & SpellCheckerConfig::soLiveSpelling) == on) return;
  checker_.setOptions(on ? options | SpellCheckerConfig::soLiveSpelling : options & ~SpellCheckerConfig::soLiveSpelling);
  checkNow();
}

void SpellCheckComponent::spellingString(int id, std::u16string& text) {
  if (id == 61) text = canceled_ ? u"The spell check was canceled." : u"The spell check is complete.";
}

void SpellCheckComponent::completeSpellCheck() {
  checker_.saveConfiguration();
  for (const auto& dictionary : checker_.customDictionaries()) dictionary->save();
}

bool SpellCheckComponent::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show || event->type() == QEvent::Resize) scheduleCheck();
  return QObject::eventFilter(watched, event);
}

void SpellCheckComponent::scheduleCheck() { timer_.start(); }

void SpellCheckComponent::checkNow() {
  timer_.stop();
  const uint32_t options = checker_.options();
  for (const auto& view : views_) {
    if (!view) continue;
    if (options & SpellCheckerConfig::soLiveSpelling) checkView(view);
    else clearView(view);
  }
}

void SpellCheckComponent::clearView(QsciScintilla* view) {
  const long length = view->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
  view->SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT, kSpellIndicator);
  view->SendScintilla(QsciScintillaBase::SCI_INDICATORCLEARRANGE, 0, length);
}

void SpellCheckComponent::checkView(QsciScintilla* view) {
  using Base = QsciScintillaBase;
  const long lineCount = view->SendScintilla(Base::SCI_GETLINECOUNT);
  const long firstVisible = view->SendScintilla(Base::SCI_GETFIRSTVISIBLELINE);
  const long onScreen = view->SendScintilla(Base::SCI_LINESONSCREEN);
  const long firstLine = view->SendScintilla(Base::SCI_DOCLINEFROMVISIBLE, firstVisible);
  long lastLine = view->SendScintilla(Base::SCI_DOCLINEFROMVISIBLE, firstVisible + onScreen);
  if (lastLine >= lineCount) lastLine = lineCount - 1;
  if (lastLine < firstLine) return;

  view->SendScintilla(Base::SCI_SETINDICATORCURRENT, kSpellIndicator);
  Utf16Span span;
  for (long line = firstLine; line <= lastLine; ++line) {
    const long start = view->SendScintilla(Base::SCI_POSITIONFROMLINE, line);
    const long end = view->SendScintilla(Base::SCI_GETLINEENDPOSITION, line);
    view->SendScintilla(Base::SCI_INDICATORCLEARRANGE, start, end - start);
    // At most four bytes a unit; QScintilla hands the range back with a terminating zero byte.
    const long readEnd = std::min(end, start + 4 * long(maxLineLengthToParse));
    QByteArray bytes = view->bytes(int(start), int(readEnd));
    bytes.truncate(int(readEnd - start));
    span.appendLine(bytes, start, end, size_t(std::max(0, maxLineLengthToParse)));
  }
  span.byteAt.push_back(span.byteAt.empty() ? 0 : span.byteAt.back());

  SpellWordParser parser;
  configureParser(parser, checker_, view);
  parser.start(span.text, {});
  for (std::u16string_view word = parser.nextWord(); !word.empty(); word = parser.nextWord()) {
    if (checker_.checkWord(word) || checker_.postCheckIgnore(word)) continue;
    const size_t from = parser.wordStart(), to = from + word.size();
    view->SendScintilla(Base::SCI_INDICATORFILLRANGE, span.byteAt[from], span.byteAt[to] - span.byteAt[from]);
  }
}

// ---- The dialog check ----

void SpellCheckComponent::setSpellOptions(uint32_t options) {
  if (checker_.options() == options) return;
  checker_.setOptions(options);
  scheduleCheck();
}

std::shared_ptr<CustomDictionary> SpellCheckComponent::userDictionary() {
  for (const auto& dictionary : checker_.customDictionaries())
    if (dictionary->fileName() == userListPath_) userDictionary_ = dictionary;
  std::shared_ptr<CustomDictionary> held = userDictionary_.lock();
  if (!held) {
    // Not made yet (a configuration without it): the list file of the user's all the same.
    held = std::make_shared<CustomDictionary>(userListPath_);
    held->SetLoaded(true);
    userDictionary_ = held;
  }
  return held;
}

void SpellCheckComponent::StopCheck(bool canceled) {
  canceled_ = canceled;
  if (!checking_) return;
  stopRequested_ = true;
  if (dialog_) dialog_->reject();
}

void SpellCheckComponent::CheckWinControl(QsciScintilla* view, CheckType type) {
  using Base = QsciScintillaBase;
  if (!view || checking_) return;
  checking_ = true;
  canceled_ = false;
  stopRequested_ = false;
  wordsChecked_ = 0;
  struct Running {
    SpellCheckComponent* component;
    ~Running() {
      component->checking_ = false;
      component->dialog_ = nullptr;
    }
  } running{this};
  userDictionary();  // found while it is still listed

  long from = 0, to = long(view->SendScintilla(Base::SCI_GETLENGTH));
  if (type == ctSelected) {
    from = long(view->SendScintilla(Base::SCI_GETSELECTIONSTART));
    to = long(view->SendScintilla(Base::SCI_GETSELECTIONEND));
  }
  SpellCheckDialog dialog(view->window());
  dialog.setWindowModality(DialogShowModal ? Qt::ApplicationModal : Qt::WindowModal);
  std::map<std::u16string, std::u16string> changeAll;
  std::set<std::u16string> added;
  long delta = 0;  // bytes the changes so far moved the text after them
  Utf16Span span = readSpan(view, from, to);
  SpellWordParser parser;
  configureParser(parser, checker_, view);
  parser.start(span.text, {});
  auto replace = [&](long start, long end, std::u16string_view text) {
    if (view->SendScintilla(Base::SCI_GETREADONLY)) return 0L;
    const QByteArray bytes = utf8(text);
    view->SendScintilla(Base::SCI_BEGINUNDOACTION);
    view->SendScintilla(Base::SCI_SETTARGETRANGE, start, end);
    view->SendScintilla(Base::SCI_REPLACETARGET, uintptr_t(bytes.size()), bytes.constData());
    view->SendScintilla(Base::SCI_ENDUNDOACTION);
    return long(bytes.size()) - (end - start);
  };
  while (from < to && !stopRequested_) {
    const std::u16string_view found = parser.nextWord();
    if (found.empty()) break;
    ++wordsChecked_;
    const std::u16string word(found);
    if (checker_.checkWord(word) || checker_.postCheckIgnore(word) || added.count(word)) continue;
    const long start = span.byteAt[parser.wordStart()] + delta;
    const long end = span.byteAt[parser.wordStart() + word.size()] + delta;
    if (auto known = changeAll.find(word); known != changeAll.end()) {
      delta += replace(start, end, known->second);
      continue;
    }
    // The word in its line, read around it only (a line may be long).
    const long line = long(view->SendScintilla(Base::SCI_LINEFROMPOSITION, start));
    const long reach = 4L * SpellCheckDialog::kContextUnits + 4;
    const long lineStart = long(view->SendScintilla(Base::SCI_POSITIONFROMLINE, line));
    const long lineEnd = long(view->SendScintilla(Base::SCI_GETLINEENDPOSITION, line));
    long lineFrom = lineStart, lineTo = lineEnd;
    if (start - reach > lineStart) {  // cut at a character's start
      lineFrom = long(view->SendScintilla(Base::SCI_POSITIONAFTER, long(view->SendScintilla(Base::SCI_POSITIONBEFORE, start - reach))));
      lineFrom = std::min(lineFrom, start);
    }
    if (end + reach < lineEnd) {
      lineTo = long(view->SendScintilla(Base::SCI_POSITIONBEFORE, long(view->SendScintilla(Base::SCI_POSITIONAFTER, end + reach))));
      lineTo = std::max(lineTo, end);
    }
    const Utf16Span context = readSpan(view, lineFrom, lineTo);
    const size_t wordAt = size_t(std::lower_bound(context.byteAt.begin(), context.byteAt.end(), start) - context.byteAt.begin());
    std::u16string lineText = context.text;
    lineText.pop_back();  // the span's closing line feed

    view->SendScintilla(Base::SCI_SETSEL, start, end);
    view->SendScintilla(Base::SCI_SCROLLCARET);
    dialog.showWord(lineText, int(wordAt), int(word.size()), checker_.suggest(word));
    const long length = long(view->SendScintilla(Base::SCI_GETLENGTH));
    const QPointer<QsciScintilla> watched(view);
    dialog_ = &dialog;
    if (dialogRunner)
      dialogRunner(dialog);
    else
      dialog.exec();
    dialog_ = nullptr;
    if (!watched) {  // the view went while the word was shown
      canceled_ = true;
      checker_.completeCheck();
      return;
    }
    if (stopRequested_) break;
    // Something else changed the text while the word was shown (a reload): the positions no longer
    // hold, so the check ends there rather than change the wrong text.
    if (long(view->SendScintilla(Base::SCI_GETLENGTH)) != length || view->bytes(int(start), int(end)).left(int(end - start)) != utf8(word)) {
      stopRequested_ = true;
      break;
    }
    switch (dialog.action()) {
      case SpellCheckDialog::Change:
      case SpellCheckDialog::ChangeAll: {
        const std::u16string replacement = dialog.replacement();
        if (!dialog.replacesContext()) {
          delta += replace(start, end, replacement);
          if (dialog.action() == SpellCheckDialog::ChangeAll) changeAll[word] = replacement;
          break;
        }
        // The user edited the line around the word: the shown part of the line is replaced, and
        // the check goes on after it over the text as it is now.
        const long contextFrom = context.byteAt[wordAt - size_t(dialog.contextBefore())];
        const long contextTo = context.byteAt[wordAt + word.size() + size_t(dialog.contextAfter())];
        const long moved = replace(contextFrom, contextTo, replacement);
        const long resume = contextTo + moved;
        const long rest = span.byteAt.back() + delta + moved;
        delta = 0;
        span = readSpan(view, resume, rest);
        parser.start(span.text, {});
        break;
      }
      case SpellCheckDialog::Ignore:
        break;
      case SpellCheckDialog::IgnoreAll:
        checker_.addIgnoredWord(word);
        break;
      case SpellCheckDialog::Add:
        if (auto list = userDictionary()) {
          list->addWord(word);
          list->save();
        }
        added.insert(word);
        break;
      case SpellCheckDialog::Cancel:
        canceled_ = true;
        stopRequested_ = true;
        break;
    }
  }
  checking_ = false;
  checker_.completeCheck();
  scheduleCheck();
  if (EndMessage == emAlways) showEndMessage(view->window());
}

void SpellCheckComponent::showEndMessage(QWidget* owner) {
  const std::u16string text = checker_.getString(61, u"The spell check is complete.");
  std::u16string content;
  if (EndMessageWordCount)
    content = (wordsChecked_ == 1 ? u"1 word checked." : QString::number(wordsChecked_).toStdU16String() + u" words checked.");
  showMessageBox(owner, content.empty() ? nullptr : content.c_str(), u"Orvane: Spell Check",
                 mb::kInformationBox, text.c_str(), nullptr);
}
