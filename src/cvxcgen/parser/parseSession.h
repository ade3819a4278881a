// The state of one parse: the lexer (scanner, push-back queue, token reader), the LALR(1) driver
// with its error recovery, and the helpers that the grammar's actions use. One object per call
// of the parser entry; nothing of it outlives the call except what the builder made.
#pragma once

#include "cvxcgen/parser/cMessageMgr_interface.h"
#include "cvxcgen/parser/inputSourceFile_interface.h"
#include "cvxcgen/parser/keywordTable.h"
#include "cvxcgen/parser/tokenRecords.h"
#include "cvxcgen/parser/yTreeBuilder_interface.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <forward_list>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cvx::cgen::parser {

using cursor = cvx::compiler::basicTypes::cursor;
using cvx::compiler::yTree::yList;
using cvx::compiler::yTree::yListCell;
using cvx::runtime::PackedCursor;
using cvx::runtime::Symbol;

// Raw token kinds beyond the grammar's token codes.
constexpr int rawName = -2;
constexpr int rawSkip = -3;

// How the scanner saw a name's letters: what interning it needs.
enum class NameForm : std::uint8_t {
  unknown,    // not a name, or not scanned for it (non-ASCII letters, a name cut to length)
  lowerAscii, // ASCII without capitals: the text is its own lower-case form
  mixedAscii, // ASCII with capitals: lower-cased by folding A-Z
};

// What the scanner delivers: kind, text (in the source buffer) and where it starts; for a name
// the hash of its lower-case form, taken while it was scanned. No field has an initialiser: the
// scanner writes every field of the token it fills, so the reader's token (one per token read)
// is not zeroed first; `RawToken{}` is an empty one.
struct RawToken {
  int kind;
  const char16_t* text;
  std::size_t length;
  std::uint32_t line;
  std::uint32_t column;
  std::uint32_t lowerHash;
  NameForm form; // unknown (0) in an empty token
};

// A position of the driver: a range of the text, or no position (the bottom of the stack). A
// builder gets it as a cursor value made on the spot; the nodes keep their own copies. No position
// is a start that no text has (the line above the last real one, its last column), so that a
// span is two words to copy and a token's span needs no flag set on every shift.
struct Span {
  static constexpr PackedCursor absentStart = 0xFFFFFFFFu;
  PackedCursor start = absentStart;
  PackedCursor end = 0;

  bool present() const { return start != absentStart; }
};
static_assert(Span::absentStart >> 12 > cvx::runtime::maxPackedLine);

// The cursor of a span for the length of one action's expression: the builder and the message
// object copy what they keep. Converts to nullptr for an absent span.
class SpanCursor {
public:
  SpanCursor() = default;
  explicit SpanCursor(const cursor& c) : cursor_(c), present_(true) {}
  const cursor& operator*() const { return cursor_; }
  operator const cursor*() const { return present_ ? &cursor_ : nullptr; }

private:
  cursor cursor_{};
  bool present_ = false;
};

// The symbol of a token as the builder's operations take it.
struct TokenSymbol {
  Symbol symbol;
  std::size_t length;
  operator Symbol() const { return symbol; }
  operator std::u16string_view() const { return {symbol, length}; }
  char16_t operator[](std::size_t i) const { return i < length ? symbol[i] : u'\0'; }
};

// A value on the driver's value stack: a node, a token record, or a list (first cell and last
// cell); a numeric domain definition also carries its attribute list.
struct Value {
  const void* node = nullptr;
  // A list's last cell. A numeric domain definition, which is no list, keeps its attribute list
  // here instead (withAttributes): an entry of the driver's stack stays 32 bytes.
  yListCell* last = nullptr;

  Value() = default;
  template <class T> Value(const T* n) : node(n) {}
  template <class T> operator const T*() const { return static_cast<const T*>(node); }
  template <class T> operator yList<T>() const { return yList<T>(static_cast<const yListCell*>(node)); }
};

// One entry of the driver's stack: the automaton state with the value and position of the
// symbol that entered it (the three stacks of an LALR(1) driver, kept side by side).
struct StackEntry {
  Value value;
  Span span;
  int state = 0;
};

// The driver's stack: a growing array whose every operation but growth is inline (the driver
// pushes or pops on every token and every reduction). It keeps its top entry, not its size: the
// driver hands over the top it keeps in a register before every token, and a size computed from
// it would cost a division by the entry's size each time.
class DriverStack {
public:
  std::size_t size() const { return top_ ? static_cast<std::size_t>(top_ - entries_.get()) + 1 : 0; }
  StackEntry* data() { return entries_.get(); }
  StackEntry& operator[](std::size_t i) { return entries_[i]; }
  std::size_t capacity() const { return capacity_; }
  // Sets the top entry (nullptr: none) after entries were filled through data().
  void setTop(StackEntry* top) { top_ = top; }
  // Doubles the capacity, keeping the entries up to the top.
  void enlarge();
  // Sets the top, enlarges and answers the entries' new place (the driver's growth, out of line).
  [[gnu::noinline, gnu::cold]] StackEntry* enlargedFrom(StackEntry* top);
  // A new top entry; its fields keep whatever they held.
  StackEntry& grow() {
    if (size() == capacity_) enlarge();
    top_ = top_ ? top_ + 1 : entries_.get();
    return *top_;
  }

private:
  std::unique_ptr<StackEntry[]> entries_;
  StackEntry* top_ = nullptr;
  std::size_t capacity_ = 0;
};

class ParseSession {
public:
  // `firstRecordBlock` is the number of token records the session starts with (tests make it
  // small, so that records are recycled all the time, or large, so that they never are). Each
  // collection marks the whole stack, so fewer of them cost less; 512 records (20 KB, handed out
  // in turn) still stay in the first-level cache.
  ParseSession(const inputSourceFile_interface* source, char16_t* text, std::size_t length,
               yTreeBuilder_interface& builder, cMessageMgr_interface& messages,
               std::size_t firstRecordBlock = 512);

  // Runs the automaton to the end; returns the tree, or nullptr when the parse was abandoned.
  const cvx::compiler::yTree::ySyntaxTree* parse();

  // The deepest the stacks may grow; the overflow message marks a nesting no real program has.
  static constexpr std::size_t stackLimit = 100000;
  // Reports of a syntax error at the position of the previous one after which the parse is
  // abandoned.
  static constexpr std::uint32_t repeatLimit = 1000;

  // For tests and tools: reads the next token in the given keyword context, as the grammar
  // would; the token's record stays valid until the next token is read (records are recycled).
  int lexNext(std::uint32_t keywordContext);
  const TokenRecord* currentToken() const { return currentToken_; }

private:
  // ---- lexer (lexer.cpp; the path every token takes in tokenReader.h) ----
  // Scans the next raw token into `t` (every field it reads is written: a caller's token needs
  // no initialising, and is filled in place instead of copied out of a returned one).
  void scan(RawToken& t);
  [[gnu::always_inline]] void scanInline(RawToken& t);
  // The next raw token: pushed back ones first.
  void readRaw(RawToken& t) {
    if (queueEmpty())
      scan(t);
    else
      t = popQueue();
  }
  void pushBackRaw(const RawToken& t) {
    queue_.push_back(t);
    readAside_ = true;
  }
  // The queue is emptied as its last token is taken (popQueue), so a queue with tokens left is
  // never empty: a test of emptiness, not of the size (a division by the token's size).
  bool queueEmpty() const { return queue_.empty(); }
  RawToken popQueue();
  // Reads the next token: sets currentToken_ and lookahead_ and answers terminalColumnOf(code),
  // the driver's terminal column of its code. Names, punctuation, numbers and the white space,
  // line ends and line comments before them are read here, inline in readAnyNext: each
  // token's record is filled where its kind is recognised, so that a punctuation token's kind,
  // length and column are constants there. Every other token is read by nextToken.
  template <class ColumnOf> [[gnu::always_inline]] int readToken(ColumnOf terminalColumnOf);
  // The reader's first step (inline in readNext): white space, line ends, line comments and the
  // punctuation met before, read with no call that returns, so that readNext saves no register
  // for them; names go on to readNameNext, numbers to readIntegerNext, every other token to
  // readAnyNext (readToken), each called last.
  template <class ColumnOf> [[gnu::always_inline]] int readCommonToken(ColumnOf terminalColumnOf);
  // The one-character punctuation `first` at `text`, where the reading point is not yet moved.
  template <int kind, char16_t first, class ColumnOf>
  [[gnu::always_inline]] int readOneCharacter(const char16_t* text, ColumnOf terminalColumnOf);
  // The same for punctuation of two or three characters whose spelling was met last for its kind.
  template <int kind, std::size_t length, class ColumnOf>
  [[gnu::always_inline]] int readLongerPunctuation(ColumnOf terminalColumnOf);
  template <int kind, std::size_t length, char16_t first = 0, class ColumnOf>
  [[gnu::always_inline]] int readPunctuation(std::uint32_t column, ColumnOf terminalColumnOf);
  template <class ColumnOf>
  [[gnu::always_inline]] int readName(int kind, std::uint32_t column, ColumnOf terminalColumnOf);
  // The rest of readName for the scanned name `t` (pos_ is past it); `missed`: the recent symbols
  // are known not to hold it (internName).
  template <bool missed = false, class ColumnOf>
  [[gnu::always_inline]] int finishName(RawToken& t, ColumnOf terminalColumnOf);
  // readName for an ASCII name of the kind (rawName or UPPERNAME) whose symbol is among the recent
  // ones, when a record is free, with no call that returns (readNameNext saves no register for
  // it); any other name goes on to readNameInFull or readScannedName, called last.
  template <int kind, class ColumnOf> [[gnu::always_inline]] int readKnownName(ColumnOf terminalColumnOf);
  struct RecentSymbol;
  // readKnownName's part for a name scanned up to pos_ (of `length` units, its hash in
  // scannedHash_) whose symbol is not the first of its set of recent symbols: the second, when it
  // is that one; else readScannedName, called last.
  template <int kind, class ColumnOf>
  [[gnu::always_inline]] int readSecondRecentName(std::size_t length, ColumnOf terminalColumnOf);
  // How the ASCII name of `length` units at `text` is written when `recent` holds its symbol:
  // lowerAscii or mixedAscii; unknown when `recent` holds another symbol.
  template <int kind>
  [[gnu::always_inline]] NameForm recentForm(const RecentSymbol& recent, const char16_t* text,
                                             std::size_t length);
  // Its part for a name of the form found equal to the recent symbol (of `length` at `text`).
  template <int kind, NameForm form, class ColumnOf>
  [[gnu::always_inline]] int takeKnownName(const char16_t* text, std::size_t length,
                                           const RecentSymbol& recent, ColumnOf terminalColumnOf);
  template <class ColumnOf> int readNumber(std::uint32_t column, ColumnOf terminalColumnOf);
  // readNumber for a number of decimal digits alone, the first at pos_, when a record is free, with
  // no call that returns; any other number goes on to readAnyNext, called last.
  template <class ColumnOf> [[gnu::always_inline]] int readDecimalInteger(ColumnOf terminalColumnOf);
  template <class ColumnOf> int readOtherToken(ColumnOf terminalColumnOf);
  // Reads any token (pushed back, queued or scanned) and answers its code; sets currentToken_.
  int nextToken();
  void makeRecord(const RawToken& raw, int code, std::size_t startColumnExtra);
  // Both positions of a token on one line, from its start and end columns.
  [[gnu::always_inline]] static void setPositions(TokenRecord& r, std::uint32_t line, std::uint32_t column,
                                                  std::size_t endColumn);
  // Completes a token of the current line read in place: its positions, the reading point after
  // it (`end`), and the token as current and as lookahead; answers the terminal's column.
  template <class ColumnOf>
  [[gnu::always_inline]] int acceptTokenOnLine(TokenRecord* r, int kind, std::uint32_t column,
                                               std::size_t length, const char16_t* end,
                                               ColumnOf terminalColumnOf);
  // The same for a token on the current line.
  [[gnu::always_inline]] void setPositionsOnLine(TokenRecord& r, std::uint32_t column,
                                                 std::size_t endColumn) const;
  // acceptTokenOnLine for the token of `length` units at `text` (setPositionsAt).
  template <class ColumnOf>
  [[gnu::always_inline]] int acceptTokenAt(TokenRecord* r, int kind, const char16_t* text, std::size_t length,
                                           ColumnOf terminalColumnOf);
  // The positions of the token of `length` units at `text` on the current line, its column taken
  // here: those of setPositionsOnLine with the column columnOf gives.
  [[gnu::always_inline]] void setPositionsAt(TokenRecord& r, const char16_t* text, std::size_t length) const;
  // The line's part of a packed position (the line clamped as pack does).
  static std::uint32_t packedLineBits(std::uint32_t line) {
    return std::min(line, cvx::runtime::maxPackedLine) << 12;
  }
  // The symbol of punctuation or a directive's word (without its "#"), written at `text`.
  [[gnu::always_inline]] Symbol punctuationSymbol(int kind, const char16_t* text, std::size_t length);
  // A slot for a new token record: a free one, else one that a collection frees.
  TokenRecord* newRecord() {
    TokenRecord* r = records_.take();
    return r ? r : collectRecords();
  }
  TokenRecord* collectRecords();
  // The text far behind the reading point is read no more, but for the texts and symbols of the
  // token records the driver still holds (marked by the collection under way): those are copied
  // to the session's own memory, and the pages behind the reading point, all but the last
  // textKeptBehind units, go back to the system, once textReleaseStep units or more can go. A
  // large file's text then does not stay whole beside its tree until the parse ends.
  void releaseTextBehindReadingPoint();
  // Copies a text that begins in [textStart_, limit) to movedTexts_ and points `text` there.
  bool keepOutsideReleasedText(std::u16string_view& text, const char16_t* limit);
  static constexpr std::size_t textKeptBehind = std::size_t{1} << 18;
  static constexpr std::size_t textReleaseStep = std::size_t{1} << 20;
  void scanBlockComment(std::uint32_t line, std::uint32_t column);
  RawToken scanNumber(std::uint32_t line, std::uint32_t column);
  RawToken scanQuoted(std::uint32_t line, std::uint32_t column);
  RawToken scanVerbatim(std::uint32_t line, std::uint32_t column);
  RawToken scanDirective(std::uint32_t line, std::uint32_t column);
  std::size_t scanNameRest(const char16_t* from);
  // Scans the name whose first character (a letter or "_") is at pos_ into `t` (length, form,
  // hash) and moves past it.
  [[gnu::always_inline]] void scanName(RawToken& t);
  void joinStrings(RawToken& first);
  // The symbol of the lower-cased text; `keyword` (when given) receives its keyword entry.
  Symbol internLowerCased(const char16_t* text, std::size_t length, const Keyword** keyword = nullptr);
  // `missed`: the recent symbols are known not to hold the text, which is then not looked for there.
  template <bool missed = false>
  [[gnu::always_inline]] Symbol internRecent(const char16_t* text, std::size_t length, std::uint32_t hash,
                                             const Keyword** keyword);
  // The symbol of a scanned name, from the hash and form the scanner took (`missed` as
  // internRecent).
  template <bool missed = false>
  [[gnu::always_inline]] Symbol internName(const RawToken& name, const Keyword** keyword = nullptr);
  void newLine(const char16_t* after);
  std::uint32_t columnOf(const char16_t* p) const;
  PackedCursor pack(std::uint32_t line, std::uint32_t column) const;
  cursor pointCursor(std::uint32_t line, std::uint32_t column) const;
  cursor rangeCursor(std::uint32_t line, std::uint32_t column, std::uint32_t endLine,
                     std::uint32_t endColumn) const;

  // ---- driver (parseDriver.cpp) ----
  bool reportSyntaxError(); // false when the parse is to be abandoned
  // Fills the new entry in place, field by field: an entry built aside and copied whole costs a
  // stalled load on every shift and reduction.
  [[gnu::always_inline]] void push(int state, const Value& value, Span span) {
    fill(stack_.grow(), state, value, span);
  }
  [[gnu::always_inline]] static void fill(StackEntry& e, int state, const Value& value, Span span) {
    e.value.node = value.node;
    e.value.last = value.last;
    e.span.start = span.start;
    e.span.end = span.end;
    e.state = state;
  }
  template <bool firstMayBeAbsent = true, bool lastMayBeAbsent = true>
  [[gnu::always_inline]] Span reducedPosition(const StackEntry* top, std::size_t k) const;
  // Reads the next token for the automaton (readCommonToken): answers its terminal column.
  [[gnu::noinline]] int readNext();
  // The same through readToken, for any token.
  [[gnu::noinline]] int readAnyNext();
  // The same for a name of the kind (rawName or UPPERNAME) whose first letter, an ASCII one, is at
  // pos_ (readKnownName).
  template <int kind> [[gnu::noinline]] int readNameNext();
  // The same for punctuation of the kind and length at `text` (readLongerPunctuation), which
  // becomes the reading point.
  template <int kind, std::size_t length> [[gnu::noinline]] int readLongerNext(char16_t* text);
  // The same for a number whose first digit is at pos_ (readDecimalInteger).
  [[gnu::noinline]] int readIntegerNext();
  // The same through readName.
  template <int kind> [[gnu::noinline]] int readNameInFull();
  // The same through readSecondRecentName.
  template <int kind> [[gnu::noinline]] int readSecondRecentNext(std::size_t length);
  // The same through finishName, for an ASCII name of `length` scanned up to pos_ (its hash in
  // scannedHash_); `missed` as finishName.
  template <int kind, bool missed = false> [[gnu::noinline]] int readScannedName(std::size_t length);

public:
  // ---- used by the grammar's actions and the lexer (parseDriver.cpp) ----
  void resync(bool fromScanner = false);

private:
  // resync's skipping, on the real reading point.
  void skipToResumption(bool fromScanner);

private:
  // ---- actions (the rules' actions in the automaton's code, their helpers in grammarActions.cpp) ----
  // The cursor of a span (nullptr for an absent one).
  SpanCursor at(Span span) const {
    return span.present() ? SpanCursor(cursor{source_, span.start, span.end}) : SpanCursor();
  }
  // The cursor of a span, made in place for an action that passes it on (*@$, *@N): a zero cursor
  // for an absent span, which the automaton's writer tells possible only for the symbols that
  // may lack a position (mayBeAbsent); for every other span there is no test.
  template <bool mayBeAbsent> cursor cursorAt(const Span& span) const {
    if (mayBeAbsent && !span.present()) return cursor{};
    return cursor{source_, span.start, span.end};
  }
  // Whether bit `index` of a rule's mask of positions that may be absent is set.
  static constexpr bool lacks(std::uint64_t mayLack, int index) { return (mayLack >> index & 1u) != 0; }
  // The cursor of a token.
  cursor tokenCursor(const TokenRecord& t) const { return cursor{source_, t.start, t.end}; }
  cursor pointAt(PackedCursor position) const { return cursor{source_, position, position}; }
  static Span spanOf(const TokenRecord& t) { return Span{t.start, t.end}; }
  // Where an empty rule reduced before the lookahead lies: the current token's range (the start of
  // the text before the first token). Asked only by empty rules, not kept for every token.
  Span lookaheadPosition() const { return currentToken_ ? spanOf(*currentToken_) : Span{0, 0}; }

  // The helpers that nearly every reduction uses are inline in the automaton's code.
  Value L() const { return {}; }
  // Lists of one and of two elements (empty elements are skipped, as app does). Where the block
  // of cells has room they make no call, and so need no frame; else listInGeneral.
  Value L(const Value& a) {
    yListCell* cell = a.node ? B.tryTakeListCells(1) : nullptr;
    if (!cell) [[unlikely]]
      return listInGeneral(a.node, nullptr);
    return listOfCells(::new (cell) yListCell{a.node, nullptr}, cell);
  }
  Value L(const Value& a, const Value& b) {
    yListCell* cells = a.node && b.node ? B.tryTakeListCells(2) : nullptr;
    if (!cells) [[unlikely]]
      return listInGeneral(a.node, b.node);
    ::new (cells + 1) yListCell{b.node, nullptr};
    return listOfCells(::new (cells) yListCell{a.node, cells + 1}, cells + 1);
  }
  static Value listOfCells(yListCell* first, yListCell* last) {
    Value list;
    list.node = first;
    list.last = last;
    return list;
  }
  // The list of the elements that are not empty, one cell at a time.
  [[gnu::noinline]] Value listInGeneral(const void* a, const void* b) {
    return app(app(Value{}, Value(a)), Value(b));
  }
  // Appends an element; empty elements (left by error rules) are skipped.
  [[gnu::always_inline]] Value app(Value list, const Value& element) {
    if (!element.node) return list;
    yListCell* cell = B.newListCell(element.node);
    if (list.last)
      list.last->next = cell;
    else
      list.node = cell;
    list.last = cell;
    return list;
  }
  Value cat(Value list, const Value& more);
  Value cons(const Value& element, Value list);
  const cvx::compiler::yTree::yName* name(const Value& token) {
    const TokenRecord& t = tokenOf(token);
    return B.mk_Name(tokenCursor(t), t.symbol, t.text);
  }
  const cvx::compiler::yTree::yName* lname(const Value& token);
  // A named term and a variable of a name token (the node holds the name).
  const cvx::compiler::yTree::yTerm* namedTerm(const Value& token) {
    const TokenRecord& t = tokenOf(token);
    return B.mk_NamedTerm(tokenCursor(t), t.symbol, t.text);
  }
  const cvx::compiler::yTree::yTerm* variable(const Value& token) {
    const TokenRecord& t = tokenOf(token);
    return B.mk_Variable(tokenCursor(t), t.symbol, t.text);
  }
  void lowerCaseExpected(const Value& token);
  void check(const Value& token, std::u16string_view expected);
  void expected(const cursor* at, std::u16string_view token);
  Value root(const cursor* at);
  const cvx::compiler::yTree::yName* backslashName(const cursor* at);
  // The record of a token value; a record used after it was recycled is reported as an internal
  // error (its poisoned content is harmless: no text, an empty symbol).
  const TokenRecord& tokenOf(const Value& token) {
    const TokenRecord& t = *static_cast<const TokenRecord*>(token.node);
    if (t.recycled()) reportRecycledRecord();
    return t;
  }
  [[gnu::cold]] void reportRecycledRecord();
  TokenSymbol sym(const Value& token) {
    const TokenRecord& t = tokenOf(token);
    return {t.symbol, t.symbolLength};
  }
  std::u16string_view text(const Value& token) { return tokenOf(token).text; }
  const cvx::compiler::yTree::yPredicateResolution* resolution(const cursor* at, const Value& nameToken,
                                                               const Value& arity);
  const cvx::compiler::yTree::yPredicateResolutionProperties* arity(bool function, const Value& number,
                                                                    const Value& ellipsis);
  Value withAttributes(const Value& definition, const Value& attributes);
  yList<cvx::compiler::yTree::yTerm> attributesOf(const Value& v) const;
  void setResult(const cvx::compiler::yTree::ySyntaxTree* tree) { result_ = tree; }
  void ctx(std::uint32_t context) { keywordContext_ = context; }
  void hint() { hint_ = true; }
  void clearHint() { hint_ = false; }
  // Ends a recovery: the next error is reported.
  void flag0() { errorMark_ = shifts_ - shiftsToRecover; }
  Value none() const { return {}; }

  // ---- state ----
  const inputSourceFile_interface* source_;
  yTreeBuilder_interface& B;
  cMessageMgr_interface& messages_;
  TokenRecords records_; // its blocks go to the next parse

  // lexer
  char16_t* textStart_;
  char16_t* pos_;
  char16_t* end_;
  // The text before this point is given back (releaseTextBehindReadingPoint); the texts of
  // records that lay there are kept in movedTexts_.
  char16_t* releasedUpTo_ = textStart_;
  std::forward_list<std::u16string> movedTexts_;
  // The address of the unit before the current line's first (the line's column 0): a column is
  // then half the distance to it, with no 1 to add.
  std::uintptr_t columnOrigin_;
  void startLineAt(const char16_t* first) {
    columnOrigin_ = reinterpret_cast<std::uintptr_t>(first) - sizeof(char16_t);
  }
  std::uint32_t line_ = 1;
  std::uint32_t lineBits_ = packedLineBits(1); // of line_
  std::uint32_t scannedHash_ = 0;              // of the name readKnownName hands on
  std::vector<RawToken> queue_; // first in, first out from queueHead_; cleared once all are taken
  std::size_t queueHead_ = 0;
  std::u16string scratch_;
  // The symbols interned last, by a cheap hash of their text: a file repeats its names and
  // punctuation, and a hit here costs far less than a look-up in the process-wide table. A slot
  // is 32 bytes, so that its place is the hash's bits shifted, not multiplied by three. The
  // slots go in sets of two (one cache line): the first holds the symbol met last under the set,
  // the second the one it displaced, so that two names of one set that a file uses in turn (a
  // keyword and a variable, say) both stay. The fast readers look at the first slot alone; the
  // others (findRecent) at both, and a hit in the second swaps the two.
  struct alignas(32) RecentSymbol {
    Symbol symbol = nullptr;
    std::size_t length = 0;
    const Keyword* keyword = nullptr;
  };
  static constexpr std::size_t recentSymbolSets = 512;
  RecentSymbol recentSymbols_[2 * recentSymbolSets];
  // The first slot of the hash's set; the second follows it. The set is the hash's low bits,
  // which each step's exclusive or and multiplication make depend on every unit's low bits (on
  // all of an ASCII unit's).
  RecentSymbol& recentSlot(std::uint32_t hash) { return recentSymbols_[2 * (hash % recentSymbolSets)]; }
  // The first slot of the hash's set once it holds the symbol of `length` units that `sameText`
  // accepts (moved there from the second slot), or nullptr when neither slot holds it.
  template <class SameText>
  [[gnu::always_inline]] RecentSymbol* findRecent(std::uint32_t hash, std::size_t length, SameText sameText) {
    RecentSymbol* first = &recentSlot(hash);
    if (first->symbol && first->length == length && sameText(first->symbol)) return first;
    RecentSymbol* second = first + 1;
    if (!(second->symbol && second->length == length && sameText(second->symbol))) return nullptr;
    std::swap(*first, *second);
    return first;
  }
  // Makes `symbol` the first of its set; the first so far becomes the second.
  RecentSymbol& rememberRecent(std::uint32_t hash, const RecentSymbol& symbol) {
    RecentSymbol* first = &recentSlot(hash);
    first[1] = *first;
    *first = symbol;
    return *first;
  }
  // The symbols of one-character punctuation, by character, once made.
  static constexpr std::size_t asciiSymbolCount = 128;
  Symbol asciiSymbols_[asciiSymbolCount] = {};
  // The symbols of longer punctuation and directives, by token kind, with the text they were
  // made from (the lower-cased text is the symbol; an equal text has that symbol).
  struct KnownSpelling {
    int kind = 0;
    Symbol symbol = nullptr;
    std::size_t length = 0;
  };
  static constexpr std::size_t knownSpellingSlots = 64;
  KnownSpelling knownSpellings_[knownSpellingSlots];
  std::uint32_t keywordContext_ = 0;
  TokenRecord* currentToken_ = nullptr;
  bool linesCounted_ = false;
  bool resyncing_ = false;

  // driver
  DriverStack stack_;
  StackEntry* stackEdge_ = nullptr; // the driver's `edge` (parse)
  int lookahead_ = 0;               // its record is currentToken_
  // Recovery's state: after an error, the next error is reported only once three tokens have
  // been shifted, and skips its token while none has. Kept as the shifts since a mark, so that a
  // shift costs one increment and no test: the mark is the count at the last error, or three
  // shifts back where no error is pending (at the start, and where an error rule's action ends
  // the recovery). Unsigned: the mark's wrap-around below zero at the start is exact.
  static constexpr std::size_t shiftsToRecover = 3;
  std::size_t shifts_ = 0;
  std::size_t errorMark_ = 0 - shiftsToRecover;
  bool hint_ = false;
  std::uint32_t lastErrorLine_ = 0, lastErrorColumn_ = 0;
  std::uint32_t repeatCount_ = 0;
  bool pushBackFlag_ = false;
  int pushedBackCode_ = 0;
  TokenRecord* pushedBackToken_ = nullptr;
  // Whether a token was pushed back or raw tokens are queued (kept with both, so that the reader
  // tests one flag): the next token is then read by nextToken.
  bool readAside_ = false;
  // While tokens wait aside between two reads, the reading point is parked on asideMark_, whose
  // character no case of the reader of every token (readCommonToken) takes: it goes on to
  // readToken, which takes the point back and reads the token aside. The reader of every token
  // then tests no flag. The scanner only ever runs on the real point (readToken and an action's
  // recovery take it back first).
  char16_t asideMark_[2] = {u'\x01', u'\0'};
  char16_t* parkedPoint_ = nullptr;
  void parkReadingPoint() {
    if (pos_ == asideMark_) return;
    parkedPoint_ = pos_;
    pos_ = asideMark_;
  }
  void takeBackReadingPoint() {
    if (pos_ == asideMark_) pos_ = parkedPoint_;
  }
  const cvx::compiler::yTree::ySyntaxTree* result_ = nullptr;
};

// Adds the lines of one parsed text to the process-wide total.
void addTotalLines(std::uint32_t lines);

} // namespace cvx::cgen::parser
