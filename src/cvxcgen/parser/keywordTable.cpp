// The keyword and directive tables as data, and their look-ups. The lower-cased interned symbol
// of a word finds its entry; the entry's context mask decides whether it is a keyword in the
// current keyword context.
#include "cvxcgen/parser/keywordTable.h"

#include "cvxcgen/parser/grammarTokens.h"
#include "platform/charClass.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace cvx::cgen::parser {
namespace {

struct KeywordRow {
  const char16_t* word;
  int token;
  std::uint32_t mask;
};

// "as" shares the contexts of "language" (predicates and domains sections), so that a link
// name can be written in a predicate domain.
constexpr KeywordRow keywordRows[] = {
    {u"div", token::MULOP, 0},
    {u"mod", token::MULOP, 0},
    {u"quot", token::MULOP, 0},
    {u"rem", token::MULOP, 0},
    {u"interface", token::INTERFACE, 0},
    {u"class", token::CLASS, 0},
    {u"implement", token::IMPLEMENT, 0},
    {u"goal", token::GOAL, 0},
    {u"end", token::END, 0},
    {u"inherits", token::INHERITS, 0},
    {u"supports", token::SUPPORTS, 0},
    {u"open", token::OPEN, 0},
    {u"constants", token::CONSTANTS, 0},
    {u"clauses", token::CLAUSES, 0},
    {u"resolve", token::RESOLVE, 0},
    {u"predicates", token::PREDICATES, 0},
    {u"domains", token::DOMAINS, 0},
    {u"facts", token::FACTS, 0},
    {u"from", token::FROM, 0},
    {u"externally", token::EXTERNALLY, 0},
    {u"constructors", token::CONSTRUCTORS, 0},
    {u"single", token::SINGLE, 0},
    {u"procedure", token::PROCEDURE, 0},
    {u"erroneous", token::ERRONEOUS, 0},
    {u"failure", token::FAILURE, 0},
    {u"determ", token::DETERM, 0},
    {u"nondeterm", token::NONDETERM, 0},
    {u"multi", token::MULTI, 0},
    {u"language", token::LANGUAGE, 0x30},
    {u"as", token::AS, 0x30},
    {u"bitsize", token::BITSIZE, 0},
    {u"digits", token::DIGITS, 0},
    {u"align", token::ALIGN, 0},
    {u"or", token::OR, 0},
    {u"and", token::AND, 0},
    {u"anyflow", token::ANYFLOW, 0x30},
    {u"delegate", token::DELEGATE, 0},
    {u"if", token::IF, 0x4},
    {u"then", token::THEN, 0x4},
    {u"elseif", token::ELSEIF, 0x4},
    {u"else", token::ELSE, 0x4},
    {u"foreach", token::FOREACH, 0x4},
    {u"do", token::DO, 0x4},
    {u"properties", token::PROPERTIES, 0},
    {u"try", token::TRY, 0x4},
    {u"catch", token::CATCH, 0x4},
    {u"finally", token::FINALLY, 0x4},
    {u"namespace", token::NAMESPACE, 0},
    {u"monitor", token::MONITOR, 0},
    {u"guard", token::GUARD, 0x4},
};

struct DirectiveRow {
  std::u16string_view word;
  int token;
};

constexpr DirectiveRow directiveRows[] = {
    {u"include", token::HASH_INCLUDE},
    {u"bininclude", token::HASH_BININCLUDE},
    {u"if", token::HASH_IF},
    {u"then", token::HASH_THEN},
    {u"else", token::HASH_ELSE},
    {u"elseif", token::HASH_ELSEIF},
    {u"endif", token::HASH_ENDIF},
    {u"error", token::HASH_ERROR},
    {u"message", token::HASH_MESSAGE},
    {u"requires", token::HASH_REQUIRES},
    {u"orrequires", token::HASH_ORREQUIRES},
    {u"export", token::HASH_EXPORT},
    {u"externally", token::HASH_EXTERNALLY},
    {u"from", token::HASH_FROM},
    {u"options", token::HASH_OPTIONS},
};

// Above every token code (directive codes included).
constexpr int tokenCodeLimit = 512;
static_assert(std::all_of(std::begin(directiveRows), std::end(directiveRows), [](const DirectiveRow& row) {
  return row.token >= 0 && row.token < tokenCodeLimit;
}));

constexpr int sectionLevelTokens[] = {
    token::INTERFACE,  token::CLASS,     token::IMPLEMENT,  token::END,          token::INHERITS,
    token::SUPPORTS,   token::OPEN,      token::CONSTANTS,  token::CLAUSES,      token::RESOLVE,
    token::PREDICATES, token::DOMAINS,   token::FACTS,      token::CONSTRUCTORS, token::SINGLE,
    token::PROCEDURE,  token::ERRONEOUS, token::FAILURE,    token::DETERM,       token::NONDETERM,
    token::MULTI,      token::DELEGATE,  token::PROPERTIES, token::MONITOR,
};

// The keywords by symbol, built on first use: open addressing over a power of two of slots that
// stays at most a quarter full, so that a word which is no keyword (the most asked: every new
// name) mostly meets an empty slot at once. A slot is placed by the symbol's hash, which the
// lexer has at hand, and found by the symbol's identity (symbols are unique per text).
class KeywordSlots {
public:
  // Out of line: inline, its registers would be saved on every look-up.
  [[gnu::noinline, gnu::cold]] KeywordSlots() {
    static_assert(std::size(keywordRows) * 4 <= slotCount);
    // The first row of a word counts.
    for (const KeywordRow& row : keywordRows) {
      const std::u16string_view word = row.word;
      const cvx::runtime::Symbol symbol = cvx::runtime::InsertSymbol(word);
      Slot& slot = slots_[place(symbol, cvx::runtime::symbolHash(word.data(), word.size()))];
      if (!slot.symbol) slot = Slot{symbol, Keyword{row.token, row.mask}};
    }
  }

  const Keyword* find(cvx::runtime::Symbol symbol, std::uint32_t hash) const {
    const Slot& slot = slots_[place(symbol, hash)];
    return slot.symbol ? &slot.keyword : nullptr;
  }

private:
  static constexpr unsigned slotBits = 9;
  static constexpr std::size_t slotCount = std::size_t{1} << slotBits;
  struct Slot {
    cvx::runtime::Symbol symbol = nullptr;
    Keyword keyword{};
  };
  // The slot of `symbol` (of `hash`): its own, or the empty one where a search for it ends.
  std::size_t place(cvx::runtime::Symbol symbol, std::uint32_t hash) const {
    std::size_t i = hash % slotCount;
    while (slots_[i].symbol && slots_[i].symbol != symbol) i = (i + 1) % slotCount;
    return i;
  }

  std::array<Slot, slotCount> slots_{};
};

const KeywordSlots& keywordSlots() {
  static const KeywordSlots slots;
  return slots;
}

} // namespace

const Keyword* findKeyword(cvx::runtime::Symbol lowerCased, std::uint32_t hash) {
  return keywordSlots().find(lowerCased, hash);
}

int keywordToken(cvx::runtime::Symbol lowerCased, std::uint32_t context) {
  const std::u16string_view word = lowerCased;
  return keywordToken(findKeyword(lowerCased, cvx::runtime::symbolHash(word.data(), word.size())), context);
}

int directiveToken(std::u16string_view word) {
  for (const DirectiveRow& row : directiveRows) {
    if (row.word.size() != word.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < word.size() && same; ++i)
      same = cvx::platform::charLower(word[i]) == row.word[i];
    if (same) return row.token;
  }
  return 0;
}

bool isSectionLevelToken(int t) {
  return isDirectiveToken(t) || std::find(std::begin(sectionLevelTokens), std::end(sectionLevelTokens), t) !=
                                    std::end(sectionLevelTokens);
}

bool isDirectiveToken(int t) {
  // Asked for every punctuation token: a flag per token code.
  static const auto flags = [] {
    std::array<bool, tokenCodeLimit> f{};
    for (const DirectiveRow& row : directiveRows) f[static_cast<std::size_t>(row.token)] = true;
    return f;
  }();
  return t >= 0 && t < tokenCodeLimit && flags[static_cast<std::size_t>(t)];
}

} // namespace cvx::cgen::parser
