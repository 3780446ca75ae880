#include "editor/spellcheckcomponent.h"

#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexerxml.h>
#include <Qsci/qsciscintilla.h>

#include <QEvent>
#include <algorithm>
#include <mutex>

#include "app/spellcheck.h"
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

}  // namespace

SpellCheckComponent::SpellCheckComponent(const std::string& userFolder, const std::string& programFolder,
                                         QObject* parent)
    : QObject(parent), notifier_(std::make_shared<Notifier>()) {
  SpellCheckerConfig config;
  const std::string first = userFolder + "/Dictionary";
  config.dictionaryFolders.push_back(first);
  const std::string second = programFolder + "/Dictionary";
  if (second != first) config.dictionaryFolders.push_back(second);
  config.mainDictionaries = {u"en_US"};
  config.customDictionaries = {first + "/" + kUserDictionaryName};
  loadSpellConfiguration(config);
  checker_.setConfiguration(std::move(config));
  checker_.setConfigurationSaver(&saveSpellConfiguration);
  checker_.setStringHook([this](int id, std::u16string& text) { AddictSpellGetString(id, text); });
  checker_.setCompletionHook([this] { AddictSpellCompleteCheck(); });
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

void SpellCheckComponent::AddictSpellGetString(int id, std::u16string& text) {
  if (id == 61) text = canceled ? u"The spell check was canceled." : u"The spell check is complete.";
}

void SpellCheckComponent::AddictSpellCompleteCheck() {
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

  uint32_t rules = checker_.preCheckRules();
  if (!isMarkupView(view)) rules &= ~orvane::platform::kPreCheckMarkup;
  SpellWordParser parser;
  if (rules)
    parser.setPreCheckIgnore([rules](std::u16string_view text, size_t pos) {
      return orvane::platform::spellPreCheckIgnore(text, pos, rules);
    });
  parser.start(span.text, {});
  for (std::u16string_view word = parser.nextWord(); !word.empty(); word = parser.nextWord()) {
    if (checker_.checkWord(word) || checker_.postCheckIgnore(word)) continue;
    const size_t from = parser.wordStart(), to = from + word.size();
    view->SendScintilla(Base::SCI_INDICATORFILLRANGE, span.byteAt[from], span.byteAt[to] - span.byteAt[from]);
  }
}
