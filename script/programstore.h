// QZProgramStore: a user-function script turned into a token program. Holds the tokens, a copy
// of the source (for error excerpts), the table of user functions the script defines, the error
// record every script error lands in, and the read cursor the interpreter walks the tokens with.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/errorstorew.h"
#include "core/exceptions.h"
#include "core/intstorew.h"
#include "core/pointerarray.h"
#include "core/strstorew.h"

class QZScriptToken;

// The text of a token: a word, a number as written, an operator or a string literal's content. It
// lies in the program's copy of the source, in the program's blocks of token texts (a literal with
// escapes) or in a block the token owns; it is not followed by a terminator.
struct TokenText {
  const char16_t* buffer = nullptr;
  uint32_t length = 0;

  std::u16string_view view() const { return length ? std::u16string_view(buffer, length) : std::u16string_view(); }
  bool isEmpty() const { return length == 0; }
  operator std::u16string_view() const { return view(); }
  // Sets out to the text.
  void assignTo(StrStoreW& out) const { out.setStringAndStringLength(length ? buffer : u"", static_cast<int>(length)); }
};

// Extra data of a token, made only when needed.
struct QZTokenExtra {
  const char16_t* text = nullptr;  // the token's text while the token keeps its extra record here
  IntStoreW* intParams = nullptr;  // owned: an integer argument list moved out of the token stream
  double floatValue = 0.0;         // the value of a float literal (code 24)
  QZScriptToken* chained = nullptr;  // owned: a token attached by a pass (string operand of == / !=)

  QZTokenExtra() = default;
  QZTokenExtra(const QZTokenExtra&) = delete;
  QZTokenExtra& operator=(const QZTokenExtra&) = delete;
  ~QZTokenExtra();
};

// One token of a program.
class QZScriptToken {
 public:
  // Bits of `attributes`.
  enum : uint32_t {
    linked = 0x1,               // `value` is the index of the partner token
    argumentsPreparsed = 0x2,   // the call's integer arguments are in extra()->intParams
    comparison = 0x4,           // comparison operator (and every token beginning with < or >)
    logical = 0x8,              // !, &&, ||
    chainedOperand = 0x10,      // the right-hand string operand is chained()
    isOperator = 0x20,          // operator token
    wholeStringArgument = 0x40,  // a string literal directly followed by ",", "{" or ")"
    closesArguments = 0x80       // a built-in whose "(" the tokenizer removed: `value` is the index
                                 // of the ")" that closes its arguments
  };
  // Bits of `scanFlags`.
  enum : uint32_t {
    isString = 0x1,      // string literal
    lastToken = 0x2,     // nothing but white space follows in the source
    doubleQuoted = 0x4,  // the literal used double quotes
    ownedText = 0x8,     // the text lies in a block of the token's own (else it belongs to the program)
    removedSlot = 0x10,  // while a program is tokenized: a slot a pass emptied (holds nothing)
    hasExtra = 0x20      // the token has an extra record (which then holds the text's address)
  };

 private:
  // A program holds a token for every word, so a token is kept to 24 bytes: the text's address
  // moves into the extra record when the token has one, and its first character is read from it.
  union {
    const char16_t* text_;
    QZTokenExtra* extra_;
  };
  uint32_t textLength_ = 0;

 public:
  uint32_t sourceOffset = 0;         // index in the source of the first character (opening quote)
  int32_t value = 0;                 // integer value, or the partner index (`linked`, `closesArguments`)
  int16_t code = 1;                  // token code (every code is below 32768)
  uint8_t attributes = 0;            // bits as above
  uint8_t scanFlags : 6 = 0;         // bits as above
  bool isLiteral : 1 = false;        // integer literal or named constant; the number is in `value`
  bool isCallForm : 1 = false;       // begins with a letter and the next token is "("

  QZScriptToken() : text_(nullptr) {}
  QZScriptToken(const QZScriptToken&) = delete;
  QZScriptToken& operator=(const QZScriptToken&) = delete;
  ~QZScriptToken();

  TokenText text() const { return {(scanFlags & hasExtra) ? extra_->text : text_, textLength_}; }
  // The first character of the text (for a string literal, of its content), or 0.
  char16_t firstChar() const { return textLength_ ? text().buffer[0] : char16_t(0); }
  // The extra record, or null.
  QZTokenExtra* extra() const { return (scanFlags & hasExtra) ? extra_ : nullptr; }

  // Points the token's text at length units that someone else keeps (the source, the program's
  // blocks); a text of its own is released.
  void setText(const char16_t* buffer, uint32_t length) noexcept;
  // Gives the token a copy of text in a block of its own.
  void setOwnText(std::u16string_view text);
  // Appends text to the token's, which first gets a block of its own; the block grows
  // geometrically, so that a long run of appends costs linear time.
  void appendText(std::u16string_view text);

  // Copies every field of from into to; the text, the extra record and its chained token are
  // deep-copied (whatever to held before is released).
  static void copy(QZScriptToken& to, const QZScriptToken& from);
  // Moves every field of from into to, which must hold nothing of its own (a new token); from is
  // left as a new token.
  static void moveInto(QZScriptToken& to, QZScriptToken& from) noexcept;
  // Releases what the token holds and leaves it as a new token.
  void reset() noexcept;

  // The first character of text; 0 for a string literal.
  char16_t classChar() const { return (scanFlags & isString) ? char16_t(0) : firstChar(); }

  // The token a pass attached (the string operand of == / !=), or null.
  const QZScriptToken* chained() const { return (scanFlags & hasExtra) ? extra_->chained : nullptr; }

  // The extra record, created when absent.
  QZTokenExtra& ensureExtra();

  // True for a word the classifier turned into a number (TRUE, t, MSG_ERROR...).
  bool isNamedConstant() const {
    if (!isLiteral || (scanFlags & isString)) return false;
    const char16_t c = firstChar();
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
  }
  // For a named constant: " ('t' is the constant 1, " + role + ")", so that a message about the
  // place it stands in says why the word is not a name; empty for any other token.
  static std::u16string constantNote(const QZScriptToken* token, std::u16string_view role);

 private:
  const char16_t*& textAddress() { return (scanFlags & hasExtra) ? extra_->text : text_; }
  void releaseText() noexcept;
  // The fields that hold nothing of their own and no ownership bits (all but the text, its length,
  // the extra record and scanFlags).
  static void copyPlainFields(QZScriptToken& to, const QZScriptToken& from) noexcept;
  // Units a block of the token's own holds for a text of length units (see appendText).
  static uint32_t ownedCapacity(uint32_t length);
};

// One user function the script defines.
struct FunctionEntry {
  TokenText name;          // as written: the text of the name's token
  uint32_t bodyIndex = 0;  // index of the token after the name (normally the "{" of the body)
  // Whether the tokens at bodyIndex are "(" and ")" with a token after them: the header a call can
  // run the body's integer form for, told once here rather than from the tokens at every call.
  bool emptyHeader = false;
};

// The scanner's view of the text being tokenized: the text, the index of the next character to
// read and the scan flags of the token returned last. A character 0, or the end of the text,
// ends the source.
struct QZScanSource {
  StrStoreW* text = nullptr;
  uint32_t scanPos = 0;
  uint32_t lastTokenFlags = 0;

  char16_t at(uint32_t pos) const {
    return (text && text->buffer && pos < text->length) ? text->buffer[pos] : char16_t(0);
  }
};

// Whether c is a letter (of any script) as names and keywords are made of; A-Z and a-z are told
// without the Unicode property tables, so that a program written in ASCII never reads them.
bool isWordLetter(char16_t c);

class ScriptCode;

// Thrown by QZProgramStore::throwNoMoreTokens.
class QZPrgStore_NoMoreTokens_Exception : public Exception {
 public:
  using Exception::Exception;
  const char16_t* className() const override { return u"QZPrgStore_NoMoreTokens_Exception"; }
};

class QZProgramStore {
 public:
  using FunctionTable = PointerArrayManagerT<FunctionEntry>;
  using TokenArray = PointerArrayManagerT<QZScriptToken>;

  // Bits of `ownership`.
  enum : uint32_t { ownsTokens = 0x1, ownsErrors = 0x2, ownsFunctionTable = 0x4, ownsSource = 0x8 };
  // Bit of the tokenize flags.
  enum : uint32_t { buildFunctionTable = 0x1 };

  // Error codes of the tokenizer and the cursor.
  enum : int32_t {
    errNoMoreTokens = 2011062800,
    errUnknownCharacter = 98012905,
    errMissingQuote = 98012904,
    errUnclosedComment = 98081601,
    errUnmatchedRightParen = 2011070300,
    errUnmatchedRightBrace = 2011062900,
    errUnclosedBrace = 2011062901,
    errUnclosedParen = 2011070301,
    errElseWithoutBlock = 2016092101,
    errSkipStatementEnd = 2005032900,
    errStringWhereBlockExpected = 98081706,
    errSkipBlockEnd = 98081707,
    errConstantFunctionName = 2026121307
  };

  ErrorStoreW* errors = nullptr;
  uint32_t cursor = 0;      // index of the next token to read
  uint32_t tokenCount = 0;  // number of tokens
  uint32_t ownership = 0;
  TokenArray* tokens = nullptr;
  FunctionTable* functions = nullptr;
  StrStoreW* source = nullptr;  // copy of the tokenized text, where the tokens read their texts
  bool returned = false;        // set by the return statement while a user function runs
  // The interpreter's compiled form of the tokens, made on first use; dropped with the tokens and
  // shared with views.
  std::shared_ptr<ScriptCode> compiled;
  // Where in the source the first error recorded since tokenize began lies (the start of the
  // token it shows), or kNoErrorOffset; so that a loader can tell which file and line it is in.
  static constexpr uint32_t kNoErrorOffset = UINT32_MAX;
  uint32_t errorOffset = kNoErrorOffset;

  QZProgramStore() = default;
  QZProgramStore(const QZProgramStore&) = delete;
  QZProgramStore& operator=(const QZProgramStore&) = delete;
  ~QZProgramStore();

  // Turns source into this program; flags bit 0 builds the function table. Errors in the text are
  // recorded in `errors`, never thrown.
  void tokenize(const StrStoreW& source, uint32_t flags);

  // Index in the function table of the first entry at or after from named name (case-sensitive),
  // or -1.
  int32_t findFunction(std::u16string_view name, uint32_t from) const;
  int32_t findFunction(const char16_t* name, uint32_t from) const;
  int32_t findFunction(const StrStoreW& name, uint32_t from) const;

  // Makes this store a view of other's tokens, functions and source, with its own cursor and
  // error record. other must outlive the view.
  QZProgramStore& shareFrom(const QZProgramStore& other);

  // Releases what the store owns; flags bit 0 keeps the error record.
  void clear(uint32_t flags);
  // Moves a text of the token's own (a string literal with escapes, which differs from its source)
  // into the store's blocks of token texts: a program keeps its tokens as long as it is loaded, and
  // a few large blocks cost less than a small block for every such literal. The other tokens' texts
  // lie in the store's copy of the source. A pass that changes a text gives the token its own
  // (QZScriptToken::appendText); after tokenize the texts are read only.
  void keepTokenText(QZScriptToken& token);

  // The owned tokens lie in packs of kPackTokens, in order: the scanner writes each token straight
  // into its place there and the passes empty and close up slots in place, so that a program's
  // tokens are never held twice while it loads, and a token never moves once the program is
  // tokenized (compiled nodes point to tokens). The first pack grows to its size as the scan goes
  // (a short program takes a short one); the last is cut to the tokens it holds.
  static constexpr uint32_t kPackShift = 9;
  static constexpr uint32_t kPackTokens = 1u << kPackShift;

  // Token i, or null.
  QZScriptToken* tokenAt(uint32_t i) const {
    if (i >= tokenCount) return nullptr;
    if (tokenBase_) return tokenBase_ + i;
    if (packBase_) return packBase_[i >> kPackShift] + (i & (kPackTokens - 1));
    return tokens ? tokens->at(i) : nullptr;
  }

  // Cursor.
  QZScriptToken* nextToken() {
    if (cursor < tokenCount) {
      QZScriptToken* t = tokenAt(cursor);
      ++cursor;
      return t;
    }
    return noMoreTokens();
  }
  void putBack() {
    if (cursor > 0) --cursor;
  }
  QZScriptToken* noMoreTokens();
  [[noreturn]] void throwNoMoreTokens();

  // Error reporting.
  bool reportMissingToken(int32_t code, const char16_t* context, const char16_t* expected, uint32_t mode);
  void setError(ErrorStoreW* record, int32_t code, const char16_t* text);
  // The same with the excerpt of the given token.
  void setErrorAt(ErrorStoreW* record, int32_t code, const char16_t* text, const QZScriptToken* token);
  void getSourceContext(StrStoreW& out, const QZScriptToken* token, uint32_t flags) const;
  void getStatementSource(StrStoreW& out) const;
  // The excerpt of count units of source from start: up to 40 characters before, " [[[ ", the
  // marked characters, " ]]] ", up to 40 after. Line breaks around the mark become blanks and other
  // characters that do not print are left out there; in the mark they are shown as escapes
  // ("\f", "\uFEFF"), so that the character at fault is always visible.
  static void formatSourceExcerpt(const StrStoreW& source, StrStoreW& out, uint32_t start, uint32_t count);

  // Skipping.
  void skipStatement(QZScriptToken* first);
  void skipBlock(char16_t closeChar, char16_t openChar);
  // Where passing over the token at index i ends when it opens a parenthesised stretch (a "(" or a
  // built-in whose "(" the tokenizer removed): after the ")" that closes it; 0 for any other
  // token.
  uint32_t afterParenthesised(uint32_t i) const;

  // Reads one token from source into token (called by tokenize; exposed for tests).
  static bool scanToken(QZScriptToken& token, uint32_t* flagsOut, QZScanSource& source, ErrorStoreW* errors);

  // The steps of tokenize after scanning.
  void tokenize_Classify();
  void tokenize_NegativeLiterals();
  void tokenize_Mark();
  void tokenize_GetIntParamList(uint32_t index);
  void tokenize_GetSingleStringArg2(uint32_t index);
  void tokenize_Compact();
  void tokenize_Resolve();
  void resolveElse(uint32_t index);

 private:
  bool hasError() const { return errors && errors->isSet; }
  // Records code and text in record, replacing what it held; text is never read as a format.
  static void recordError(ErrorStoreW* record, int32_t code, const std::u16string& text);
  // Slot helpers for the passes that run before compaction (slots may be empty); while they run,
  // tokenCount is the number of slots scanned.
  QZScriptToken* slot(uint32_t i) const {
    QZScriptToken* t =
        packBase_ && i < tokenCount ? packBase_[i >> kPackShift] + (i & (kPackTokens - 1)) : nullptr;
    return t && !(t->scanFlags & QZScriptToken::removedSlot) ? t : nullptr;
  }
  // Token i as the error reports read it: null where a slot was emptied (only while tokenizing).
  const QZScriptToken* liveTokenAt(uint32_t i) const;
  // A new slot at the end of the packs (a new pack where the last is full), counted in tokenCount.
  QZScriptToken* appendSlot();
  // Empties the slot t (its token released, the slot marked removedSlot).
  void emptySlot(QZScriptToken& t) noexcept;
  // After compaction: releases the packs no token lies in and cuts the last to its tokens.
  void trimPacks();
  int64_t nextSlot(uint32_t i) const;
  int64_t prevSlot(uint32_t i) const;
  void removeSlot(uint32_t i);
  QZScriptToken* detachSlot(uint32_t i);
  void buildFunctionTableNow();
  std::vector<uint32_t> nextOpenBraces() const;
  void resolveElse(uint32_t index, const std::vector<uint32_t>& nextBrace);
  QZScriptToken* excerptTokenAtCursor() const;
  // Deletes the tokens the store owns, then the block of their texts.
  void deleteOwnedTokens();

  // The owned tokens' packs (see kPackTokens), each made by new[]; released after the array.
  std::vector<QZScriptToken*> packs_;
  uint32_t firstPackCapacity_ = 0;  // tokens the first pack holds room for (it grows to a whole pack)
  // The packs of the tokens (this store's or, for a view, its program's), or null where the token
  // array lists them; and the first token where they lie in one pack, read without the pack's
  // look-up.
  QZScriptToken* const* packBase_ = nullptr;
  QZScriptToken* tokenBase_ = nullptr;
  // The blocks of the owned tokens' texts (keepTokenText), in the order they were scanned; released
  // after the tokens.
  std::vector<std::unique_ptr<char16_t[]>> tokenTexts_;
  char16_t* tokenTextsNext_ = nullptr;  // where the next text goes in the last block
  uint32_t tokenTextsFree_ = 0;          // units not yet used at its end
};

// Puts a program's cursor back, and clears its returned flag, when a user function's run ends
// however it ends: the caller reads on after its call statement.
struct CallCursorRestore {
  QZProgramStore& p;
  uint32_t cursor;
  ~CallCursorRestore() {
    p.cursor = cursor;
    p.returned = false;
  }
};
