// Implements factLayout.h.
#include "factLayout.h"

#include "coreError.h"
#include "termLayout.h"
#include "typeLibrary.h"

namespace cvx::runtime {

TermAddress FactView::argumentType(TermAllocator& allocator, std::uint32_t i) const {
  return functorArgumentType(memory, allocator, database, fact, factDescriptor::firstArgument, i);
}

std::uint32_t factCount(TermMemory memory, TermAddress database) {
  return TypeView(memory, database).descriptorWord(databaseDescriptor::factCount);
}

FactView factOf(TermMemory memory, TermAddress database, std::uint32_t n) {
  if (n == 0 || n > factCount(memory, database))
    raiseCoreError(ErrorCode::internalError, {"fact number outside its database"});
  return {memory, database, TypeView(memory, database).descriptorWord(databaseDescriptor::factCount + n)};
}

TermAddress factStorage(const FactView& fact, TermAddress object) {
  const TermWord storage = fact.memory.word(fact.fact, factDescriptor::storage);
  if (TypeView(fact.memory, fact.database).kind() != TypeKind::objectFactsDatabaseType) return storage;
  return object +
         TypeView(fact.memory, fact.database).descriptorWord(databaseDescriptor::storageBlockOffset) +
         storage;
}

bool isHeldDirectly(TermMemory memory, TermAddress argumentType, std::uint32_t representation) {
  const TypeView type(memory, argumentType);
  switch (type.kind()) {
  case TypeKind::floatType:
  case TypeKind::signed64IntegralType:
  case TypeKind::unsigned64IntegralType:
    return type.numericSize() > 4;
  case TypeKind::pointerType:
  case TypeKind::interfaceType:
    return representation == 2 || representation == 3;
  case TypeKind::characterType:
  case TypeKind::signedIntegralType:
  case TypeKind::unsignedIntegralType:
  case TypeKind::enumericType:
  case TypeKind::othersArrowType:
  case TypeKind::handleType:
  case TypeKind::inlineType:
    return false;
  case TypeKind::classFactsDatabaseType:
  case TypeKind::objectFactsDatabaseType:
    raiseUnsupportedType(type.kindNumber());
  default:
    return true;
  }
}

namespace {

// Whether an arity-1 fact keeps the argument word itself as its value.
bool keepsArgumentItself(TermAllocator& allocator, const FactView& fact) {
  const std::uint32_t representation = fact.representation();
  return representation == 1 || representation == 4 ||
         isHeldDirectly(fact.memory, fact.argumentType(allocator, 0), representation);
}

} // namespace

TermWord factValueOfTerm(TermAllocator& allocator, const FactView& fact, TermAddress term) {
  switch (fact.arity()) {
  case 0:
    return term;
  case 1:
    return keepsArgumentItself(allocator, fact) ? fact.memory.word(term, 1) : term + 4;
  default:
    return term + 4;
  }
}

std::vector<TermWord> factArguments(TermAllocator& allocator, const FactView& fact, TermWord value) {
  const std::uint32_t arity = fact.arity();
  if (arity == 0) return {};
  if (arity == 1) return {keepsArgumentItself(allocator, fact) ? value : fact.memory.word(value)};
  std::vector<TermWord> arguments(arity);
  for (std::uint32_t i = 0; i < arity; ++i) arguments[i] = fact.memory.word(value, i);
  return arguments;
}

bool factMatchesTerm(TermAllocator& allocator, const FactView& fact, TermWord value, TermAddress term) {
  const std::vector<TermWord> stored = factArguments(allocator, fact, value);
  for (std::uint32_t i = 0; i < stored.size(); ++i)
    if (compareTerms(fact.memory, allocator, fact.argumentType(allocator, i), stored[i],
                     fact.memory.word(term, 1 + i)) != CompareResult::equal)
      return false;
  return true;
}

std::uint32_t fullTermItemBitmap(TermAllocator& allocator, const FactView& fact) {
  // A nullary fact's value may be a fresh one-word block as well as a static word, so the
  // collector sees it too.
  if (fact.arity() != 1) return 3;
  return isPointerWord(fact.memory, fact.argumentType(allocator, 0)) ? 3 : 2;
}

} // namespace cvx::runtime
