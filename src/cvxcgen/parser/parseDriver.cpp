// The LALR(1) driver: runs the automaton over the lexer's tokens with three stacks (states, values,
// positions), computes the position of every reduced symbol, runs the rules' actions, reports
// syntax errors and recovers through the grammar's error rules and the resynchronisation on
// section-level tokens. The automaton is code generated from the tables at build time
// (grammarAutomaton.inc): each state a block that jumps on the token's column, each rule a block
// with its action that jumps on the state below; recovery reads the tables themselves.
#include "cvxcgen/parser/grammarTableTypes.h"
#include "cvxcgen/parser/grammarTokens.h"
#include "cvxcgen/parser/keywordTable.h"
#include "cvxcgen/parser/parseSession.h"
#include "cvxcgen/parser/tokenMemory.h"
#include "cvxcgen/parser/tokenReader.h"
#include "platform/committedPages.h"

#include <algorithm>
#include <array>

namespace cvx::cgen::parser {
namespace {

using namespace tables;

// The column a token that no rule reads is dispatched on: the one after noLookahead (see parse),
// so that every column the automaton's switches meet lies in one dense range (the automaton's
// writer makes it an error everywhere).
constexpr int unreadColumn = terminalCount + 1;
constexpr auto dispatchColumns = [] {
  std::array<std::int16_t, maxTokenCode + 1> columns{};
  for (int code = 0; code <= maxTokenCode; ++code)
    columns[code] = terminalColumn[code] < 0 ? std::int16_t{unreadColumn} : terminalColumn[code];
  return columns;
}();

constexpr int columnOfToken(int code) {
  return code >= 0 && code <= maxTokenCode ? dispatchColumns[code] : unreadColumn;
}
// The same for the token reader, which takes it for every token it reads (of a constant code for
// most of them).
constexpr auto terminalColumnOf = [](int code) { return columnOfToken(code); };

// Every token's column lies below terminalCount, which the automaton takes for "no lookahead", or
// is unreadColumn.
constexpr bool columnsBelowTerminalCount() {
  for (int code = 0; code <= maxTokenCode; ++code)
    if (columnOfToken(code) >= terminalCount && columnOfToken(code) != unreadColumn) return false;
  return true;
}
static_assert(columnsBelowTerminalCount());

// A state that reduces its default without reading a token has a rule for it (not an accept or an
// error): the driver takes it without a test.
constexpr bool statesReducedAtOnceHaveARule() {
  for (const StateRow& row : stateRows)
    if (row.takesDefaultAtOnce && row.defaultAction <= 0) return false;
  return true;
}
static_assert(statesReducedAtOnceHaveARule());

// Keyword contexts in which "." ends the skipping of a recovery.
bool dotResynchronises(std::uint32_t context) {
  return context == 2 || context == 4 || context == 16 || context == 32 || context == 64 || context == 512;
}

} // namespace

int ParseSession::lexNext(std::uint32_t keywordContext) {
  keywordContext_ = keywordContext;
  readNext();
  return lookahead_;
}

// The reader of every token, out of the automaton's code: each state that reads calls it.
int ParseSession::readNext() {
  return readCommonToken(terminalColumnOf);
}

int ParseSession::readAnyNext() {
  return readToken(terminalColumnOf);
}

int ParseSession::readIntegerNext() {
  return readDecimalInteger(terminalColumnOf);
}

template <int kind> int ParseSession::readNameNext() {
  return readKnownName<kind>(terminalColumnOf);
}

template <int kind, std::size_t length> int ParseSession::readLongerNext(char16_t* text) {
  pos_ = text;
  return readLongerPunctuation<kind, length>(terminalColumnOf);
}

template <int kind> int ParseSession::readNameInFull() {
  return readName(kind, columnOf(pos_), terminalColumnOf);
}

template <int kind> int ParseSession::readSecondRecentNext(std::size_t length) {
  return readSecondRecentName<kind>(length, terminalColumnOf);
}

template <int kind, bool missed> int ParseSession::readScannedName(std::size_t length) {
  RawToken t;
  t.kind = kind;
  t.text = pos_ - length;
  const bool capitals =
      std::any_of(t.text, t.text + length, [](char16_t c) { return c >= u'A' && c <= u'Z'; });
  t.length = length;
  t.line = line_;
  t.column = columnOf(t.text);
  t.lowerHash = scannedHash_;
  t.form = capitals ? NameForm::mixedAscii : NameForm::lowerAscii;
  return finishName<missed>(t, terminalColumnOf);
}

StackEntry* DriverStack::enlargedFrom(StackEntry* top) {
  setTop(top);
  enlarge();
  return data();
}

void DriverStack::enlarge() {
  const std::size_t capacity = capacity_ ? 2 * capacity_ : 256;
  const std::size_t count = size();
  auto entries = std::make_unique<StackEntry[]>(capacity);
  std::copy(entries_.get(), entries_.get() + count, entries.get());
  entries_ = std::move(entries);
  top_ = count ? entries_.get() + (count - 1) : nullptr;
  capacity_ = capacity;
}

ParseSession::ParseSession(const inputSourceFile_interface* source, char16_t* text, std::size_t length,
                           yTreeBuilder_interface& builder, cMessageMgr_interface& messages,
                           std::size_t firstRecordBlock)
    : source_(source), B(builder), messages_(messages),
      records_(RecycledBlocks::forThisThread(), firstRecordBlock), textStart_(text), pos_(text),
      end_(text + length) {
  startLineAt(text);
}

// Frees every record that the driver no longer refers to. A token's record is only ever a value of
// the driver: the actions take its symbol, text and cursor out of it and never put it into a list
// or a node (a rule whose value is a token's record leaves that value on the stack), so the values
// on the stack (up to its top, which the driver brings up to date before reading a token), the
// current token and the token pushed back are all the references there are.
TokenRecord* ParseSession::collectRecords() {
  records_.startMarking();
  for (std::size_t i = 0; i < stack_.size(); ++i) records_.mark(stack_[i].value.node);
  records_.mark(currentToken_);
  records_.mark(pushedBackToken_);
  releaseTextBehindReadingPoint();
  records_.sweep();
  return records_.take();
}

void ParseSession::releaseTextBehindReadingPoint() {
  // The reading point, also while the lexer reads a text aside.
  const char16_t* at = pos_ == asideMark_ ? parkedPoint_ : pos_;
  if (at < textStart_ || at > end_ ||
      static_cast<std::size_t>(at - releasedUpTo_) < textKeptBehind + textReleaseStep)
    return;
  char16_t* limit = const_cast<char16_t*>(at) - textKeptBehind;
  records_.forEachMarked([&](TokenRecord& r) {
    keepOutsideReleasedText(r.text, limit);
    std::u16string_view symbol(r.symbol, r.symbolLength);
    if (r.symbol && keepOutsideReleasedText(symbol, limit)) r.symbol = symbol.data();
  });
  cvx::platform::discardPages(releasedUpTo_,
                              static_cast<std::size_t>(limit - releasedUpTo_) * sizeof(char16_t));
  releasedUpTo_ = limit;
}

bool ParseSession::keepOutsideReleasedText(std::u16string_view& text, const char16_t* limit) {
  if (text.data() < textStart_ || text.data() >= limit) return false;
  text = movedTexts_.emplace_front(text);
  return true;
}

using predicateMode = cvx::compiler::basicTypes::predicateMode;

// The position of a rule with k right-hand symbols, still on the stack (the last at `top`): from
// the start of the first symbol with a position to the end of the last one. Only the error token
// and what is reduced from it alone can lack a position; the automaton's writer knows which
// first and last symbols can, and tests those only. The lookahead always has a position.
template <bool firstMayBeAbsent, bool lastMayBeAbsent>
inline Span ParseSession::reducedPosition(const StackEntry* top, std::size_t k) const {
  if (k == 1) return top->span;
  if (k >= 2) {
    const Span& first = top[1 - static_cast<std::ptrdiff_t>(k)].span;
    const Span& last = top->span;
    if (firstMayBeAbsent && !first.present()) return last;
    if (lastMayBeAbsent && !last.present()) return first;
    // The first symbol's own position where both end together.
    return Span{first.start, last.end};
  }
  const Span l = lookaheadPosition();
  const Span& below = top->span;
  // The lookahead's own position where the entry below ends with it.
  return below.present() ? Span{l.start, below.end} : l;
}

bool ParseSession::reportSyntaxError() {
  auto at = cvx::runtime::unpackCursor(currentToken_ ? currentToken_->start : 0);
  bool dotHint = hint_;
  hint_ = false;
  if (at.line == lastErrorLine_ && at.column == lastErrorColumn_) {
    // Recovery came back to the same token without consuming anything (the end of the text, or a
    // section keyword handed back by the resynchronisation): silent the first time, then marked
    // as the end of the phase, and abandoned once it has come back repeatLimit times.
    ++repeatCount_;
    if (repeatCount_ >= 2) messages_.cEndCompilerPhase(pointAt(currentToken_ ? currentToken_->start : 0));
    return repeatCount_ < repeatLimit;
  }
  repeatCount_ = 0;
  const cursor c = pointAt(currentToken_ ? currentToken_->start : 0);
  int kind = currentToken_ ? currentToken_->kind : token::END_OF_TEXT;
  if (kind == token::END_OF_TEXT)
    messages_.cNotExpectedEndOfFile(c);
  else if (dotHint && kind != token::DOT && kind != token::DOTDOT && kind != token::ELLIPSIS)
    messages_.cTokenExpected(c, u".");
  else
    messages_.cSyntaxError(c);
  lastErrorLine_ = at.line;
  lastErrorColumn_ = at.column;
  pushBackFlag_ = true;
  return true;
}

void ParseSession::resync(bool fromScanner) {
  // The scanner calls it on the real reading point, and parks the point itself once its token is
  // read; an action calls it between two reads.
  if (fromScanner) return skipToResumption(true);
  takeBackReadingPoint();
  skipToResumption(false);
  if (readAside_) parkReadingPoint();
}

void ParseSession::skipToResumption(bool fromScanner) {
  if (!fromScanner && pushBackFlag_ && currentToken_ && isSectionLevelToken(currentToken_->kind)) {
    // The token that could not be taken starts a section: parsing resumes with it.
    pushedBackCode_ = currentToken_->kind;
    pushedBackToken_ = currentToken_;
    readAside_ = true;
    return;
  }
  pushBackFlag_ = false;
  resyncing_ = true;
  for (;;) {
    RawToken t;
    readRaw(t);
    if (t.kind == token::END_OF_TEXT || isDirectiveToken(t.kind)) {
      pushBackRaw(t);
      break;
    }
    if (t.kind == token::DOT) {
      if (dotResynchronises(keywordContext_)) break;
      continue;
    }
    if (t.kind == rawName) {
      const Keyword* k = nullptr;
      internLowerCased(t.text, t.length, &k);
      if (k && k->contextMask == 0) {
        pushBackRaw(t);
        break;
      }
    }
  }
  resyncing_ = false;
}

const cvx::compiler::yTree::ySyntaxTree* ParseSession::parse() {
  push(0, Value{}, Span{});
  // The automaton keeps the stack's top entry and the entry of the last reduced value in locals
  // (registers); the stack's own top is brought up to date only before something else reads it
  // (the lexer's collection of token records) and for growth. The current state is where the
  // code is; `state` holds it only for an error's recovery, which resumes through the dispatch on
  // it.
  StackEntry* base = stack_.data();
  StackEntry* top = base;
  StackEntry* room = base + stack_.capacity(); // one past the last entry there is room for
  // The entry of the last reduction's value and position: the bottom one (no value, no
  // position) before the first; never above the top.
  StackEntry* lastReduced = base;
  int state = 0;
  // The terminal column of the lookahead, taken once per token read; noLookahead (a column no
  // token has) while there is none: at the start, after a shift into a state that reduces
  // without reading, after a rule's action dropped it and after recovery skipped the token. A
  // state tests for it in the switch on the column, with no test of its own.
  constexpr int noLookahead = terminalCount;
  int lookaheadColumn = noLookahead;
  // The rules' actions drop the lookahead through this (their code is part of this function).
  auto drop = [&] { lookaheadColumn = noLookahead; };
  // Pointers, not sizes: a size is a division by the entry's size on every step. Below `edge` a
  // push needs neither more room nor the depth check, which one comparison tells.
  auto edgeOf = [&] { return std::min(room - 1, base + (stackLimit - 1)); };
  // Kept in the session, not in a local: a local would be spilled to the frame all the same
  // (the automaton has more live values than registers) and loaded before its comparison, while
  // the session's field is compared where it lies.
  StackEntry*& edge = stackEdge_;
  edge = edgeOf();
  // At the edge: false when the stack is as deep as it may grow (the caller reports it), else
  // room for one more entry, the stack enlarged when it has none. Inline at every push, with the
  // growth itself out of line: called, it would take the addresses of the locals it changes and
  // keep them in memory for the whole automaton.
  auto roomForOne = [&]() __attribute__((always_inline))->bool {
    if (top >= base + (stackLimit - 1)) return false;
    if (top + 1 == room) [[unlikely]] {
      const std::ptrdiff_t index = top - base, reducedIndex = lastReduced - base;
      base = stack_.enlargedFrom(top);
      top = base + index;
      lastReduced = base + reducedIndex;
      room = base + stack_.capacity();
    }
    edge = edgeOf();
    return true;
  };
  // The value, position and first right-hand entry of the rule being reduced (the automaton's
  // reductions and the rules' actions use them).
  Value result;
  Span position;
  StackEntry* rhs = nullptr;
  // The automaton: it returns on accepting or abandoning, and jumps here on an error and on the
  // stack's overflow.
#include "cvxcgen/parser/grammarAutomaton.inc"
syntaxError:
  // The state that refused the token: every state's block runs with its own state on the top
  // entry (shifts, gotos and recovery push it, renames and replacements write it there), so the
  // automaton sets no state of its own on the way here.
  state = top->state;
  if (shifts_ == errorMark_) {
    // Still recovering: the token is skipped.
    if (lookahead_ == token::END_OF_TEXT) return nullptr;
    drop();
    goto dispatch;
  }
  if (shifts_ - errorMark_ >= shiftsToRecover && !reportSyntaxError()) return nullptr;
  errorMark_ = shifts_;
  {
    // The error symbol takes the value and position of the last reduction; popping leaves the
    // entries' content as it was, so they are read before the first push.
    const StackEntry reducedLast = *lastReduced;
    const int errorColumn = columnOfToken(token::ERROR);
    for (;;) {
      if (actionAt(top->state, errorColumn) > 0) break;
      if (top == base) return nullptr;
      --top;
    }
    if (top >= edge && !roomForOne()) goto overflow;
    state = actionAt(top->state, errorColumn) - 1;
    fill(*++top, state, reducedLast.value, reducedLast.span);
    lastReduced = top;
  }
  goto dispatch;
overflow:
  messages_.cSyntaxErrorStackOverflow(pointAt(currentToken_ ? currentToken_->start : 0));
  return nullptr;
}

} // namespace cvx::cgen::parser
