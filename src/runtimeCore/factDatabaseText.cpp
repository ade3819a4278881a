// Saving and consulting the text of fact databases (see factDatabaseText.h).
#include "factDatabaseText.h"

#include "characterClasses.h"
#include "coreError.h"
#include "factLayout.h"
#include "platform/textEncoding.h"
#include "termBinaryForm.h" // domainNameText
#include "termLayout.h"
#include "termTextReader.h"
#include "termTextWriter.h"

#include <string>
#include <vector>

namespace cvx::runtime {
namespace {

constexpr std::u16string_view noFactsMarker = u"%<--noFacts-->%";
constexpr std::u16string_view clausesKeyword = u"clauses";

void writeFact(OutputStream& out, TermTextWriter& writer, TermAllocator& allocator, const FactView& fact,
               const std::vector<TermWord>& arguments) {
  out.writeText(fact.memory.text(fact.name()));
  out.writeChar(u'(');
  for (std::uint32_t i = 0; i < arguments.size(); ++i) {
    if (i != 0) out.writeChar(u',');
    writer.write(fact.argumentType(allocator, i), arguments[i]);
  }
  out.writeAscii(").\n");
}

std::string utf8(std::u16string_view text) {
  return platform::utf16ToUtf8(text);
}

class FactTextReader {
public:
  FactTextReader(InputStream& in, TermMemory memory, TermAllocator& allocator, const TermValidator& validator,
                 TermAddress database)
      : in_(in), memory_(memory), allocator_(allocator), validator_(validator), database_(database),
        facts_(factCount(memory, database)) {}

  void consult(const std::function<void(TermAddress)>& assertz) {
    Item item = readItem();
    if (item.kind == Item::Kind::keyword) {
      item = readItem();
      if (item.kind == Item::Kind::keyword) raiseCoreError(ErrorCode::illegalKeyword, {"clauses"});
    }
    if (item.kind == Item::Kind::marker) return afterMarker();
    while (item.kind == Item::Kind::fact) {
      assertz(item.term);
      const std::optional<char16_t> c = nextAfterWhiteSpace();
      if (!c) return;
      if (*c != u'.') in_.unget();
      item = readItem();
      if (item.kind == Item::Kind::marker) raiseCoreError(ErrorCode::illegalKeyword, {"<noFacts> marker"});
    }
    // The end, or a later "clauses": what follows it is not read.
  }

private:
  struct Item {
    enum class Kind { end, marker, keyword, fact } kind;
    TermAddress term = 0;
  };

  std::optional<char16_t> nextAfterWhiteSpace() {
    for (;;) {
      const std::optional<char16_t> c = in_.read();
      if (!c || !isWhiteSpace(*c)) return c;
    }
  }
  char16_t required() {
    const std::optional<char16_t> c = nextAfterWhiteSpace();
    if (!c) raiseCoreError(ErrorCode::unexpectedEndOfStream);
    return *c;
  }
  void expect(char16_t wanted) {
    const char16_t c = required();
    if (c != wanted)
      raiseCoreError(ErrorCode::expectedSymbol,
                     {utf8(std::u16string_view(&wanted, 1)), utf8(std::u16string_view(&c, 1)),
                      domainNameText(memory_, database_), utf8(in_.contextText())});
  }

  void afterMarker() {
    const Item item = readItem();
    if (item.kind == Item::Kind::fact || item.kind == Item::Kind::marker)
      raiseCoreError(ErrorCode::illegalKeyword, {"<noFacts> marker"});
  }

  Item readItem() {
    const Item::Kind layout = skipLayout();
    if (layout != Item::Kind::fact) return {layout};
    const std::uint32_t n = matchName();
    if (n > facts_) return {Item::Kind::keyword};
    return {Item::Kind::fact, readFact(n)};
  }

  // Skips white space and comments; a significant character is put back (kind fact).
  Item::Kind skipLayout() {
    std::uint32_t level = 0; // open block comments
    for (;;) {
      const std::optional<char16_t> c = in_.read();
      if (!c) {
        if (level != 0) raiseCoreError(ErrorCode::illegalComment);
        return Item::Kind::end;
      }
      if (isWhiteSpace(*c)) continue;
      if (*c == u'%') {
        if (lineCommentIsMarker() && level == 0) return Item::Kind::marker;
        continue;
      }
      if (*c == u'/') {
        const std::optional<char16_t> d = in_.read();
        if (d == u'*') {
          ++level;
        } else if (d) {
          in_.unget(); // the "/" alone is dropped
        }
        continue;
      }
      if (*c == u'*' && level != 0) {
        const std::optional<char16_t> d = in_.read();
        if (d == u'/')
          --level;
        else if (d)
          in_.unget();
        continue;
      }
      if (level != 0) continue;
      in_.unget();
      return Item::Kind::fact;
    }
  }

  // After a "%": compares the line with the marker and skips the rest of the line.
  bool lineCommentIsMarker() {
    std::size_t matched = 1;
    std::optional<char16_t> c;
    while (matched < noFactsMarker.size()) {
      c = in_.read();
      if (!c || *c != noFactsMarker[matched]) break;
      ++matched;
    }
    const bool marker = matched == noFactsMarker.size();
    if (!marker && (!c || *c == u'\n')) return false;
    for (;;) {
      c = in_.read();
      if (!c || *c == u'\n') return marker;
    }
  }

  std::u16string_view candidate(std::uint32_t k) const {
    if (k > facts_) return clausesKeyword;
    return memory_.text(factOf(memory_, database_, k).name());
  }
  static char16_t at(std::u16string_view name, std::size_t i) { return i < name.size() ? name[i] : 0; }
  static bool same(char16_t nameCharacter, char16_t c) {
    return c != 0 && (nameCharacter == c || nameCharacter == toLowerCase(c));
  }

  // The candidate (facts 1 to N, then "clauses" as N + 1) that the identifier in the input names,
  // read once from left to right; error 309 when none does.
  std::uint32_t matchName() {
    std::size_t i = 0, best = 0;
    std::u16string_view bestName, previous;
    char16_t c = in_.read().value_or(0);
    bool ended = false;
    char16_t breaker = 0; // the character after the identifier, put back
    for (std::uint32_t k = 1; k <= facts_ + 1; ++k) {
      const std::u16string_view name = candidate(k);
      if (k != 1 &&
          (name.substr(0, i) != previous.substr(0, i) || !(ended ? at(name, i) == 0 : same(at(name, i), c))))
        continue;
      previous = name;
      while (!ended && same(at(name, i), c)) {
        c = in_.read().value_or(0);
        ++i;
        if (c == 0) ended = true;
      }
      if (!ended && !isIdentifierCharacter(c)) {
        in_.unget();
        ended = true;
        breaker = c;
      }
      if (ended && at(name, i) == 0) return k;
      if (i > best) {
        best = i;
        bestName = name;
      }
    }
    std::u16string shown(bestName.substr(0, best));
    if (!ended) shown.push_back(c);
    if (breaker != 0) shown.push_back(breaker);
    raiseCoreError(ErrorCode::functorNotInDomain,
                   {utf8(shown), domainNameText(memory_, database_), utf8(in_.contextTextOr(shown))});
  }

  TermAddress readFact(std::uint32_t n) {
    const FactView fact = factOf(memory_, database_, n);
    const std::uint32_t arity = fact.arity();
    const TermAddress term = allocator_.allocateWithMask(
        blockPointerMask(memory_, allocator_, database_, fact.fact), 4 + 4 * arity);
    memory_.setWord(term, n);
    if (arity == 0) {
      const std::optional<char16_t> c = nextAfterWhiteSpace();
      if (c == u'(')
        expect(u')');
      else if (c)
        in_.unget();
      return term;
    }
    expect(u'(');
    for (std::uint32_t i = 0; i < arity; ++i) {
      memory_.setWord(term + 4 + 4 * i,
                      readTermText(in_, memory_, allocator_, validator_, fact.argumentType(allocator_, i)));
      expect(i + 1 < arity ? u',' : u')');
    }
    return term;
  }

  InputStream& in_;
  TermMemory memory_;
  TermAllocator& allocator_;
  const TermValidator& validator_;
  TermAddress database_;
  std::uint32_t facts_;
};

} // namespace

void saveDatabase(OutputStream& out, TermMemory memory, TermAllocator& allocator, TermAddress database,
                  TermAddress object) {
  TermTextWriter writer(out, memory, allocator);
  out.writeAscii("\nclauses\n");
  bool wroteAny = false;
  for (std::uint32_t n = 1; n <= factCount(memory, database); ++n) {
    const FactView fact = factOf(memory, database, n);
    const TermAddress storage = factStorage(fact, object);
    const auto write = [&](const std::vector<TermWord>& arguments) {
      writeFact(out, writer, allocator, fact, arguments);
      wroteAny = true;
    };
    switch (static_cast<FactRepresentation>(fact.representation())) {
    case FactRepresentation::data: {
      std::vector<TermWord> arguments(fact.arity());
      for (std::uint32_t i = 0; i < arguments.size(); ++i) arguments[i] = memory.word(storage, i);
      write(arguments);
      break;
    }
    case FactRepresentation::single:
    case FactRepresentation::determ: {
      const TermWord value = memory.word(storage);
      if (value == 0) break;
      if (fact.representation() == static_cast<std::uint32_t>(FactRepresentation::single) &&
          value == singleFactWithoutValue)
        break;
      write(factArguments(allocator, fact, value));
      break;
    }
    case FactRepresentation::nondeterm:
      for (TermWord item = memory.word(storage); item != 0; item = memory.word(item, 1))
        write(factArguments(allocator, fact, memory.word(item)));
      break;
    default:
      break; // an unknown representation is skipped
    }
  }
  if (!wroteAny) out.writeText(noFactsMarker);
}

void consultDatabase(InputStream& in, TermMemory memory, TermAllocator& allocator,
                     const TermValidator& validator, TermAddress database,
                     const std::function<void(TermAddress term)>& assertz) {
  FactTextReader(in, memory, allocator, validator, database).consult(assertz);
}

} // namespace cvx::runtime
