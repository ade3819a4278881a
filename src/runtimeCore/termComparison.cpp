// compareTerms as a loop over a stack of pending pairs: a composite term pushes its parts in
// reverse order, so they are taken left to right and depth first, exactly as a recursive walk
// would, and the first pair that is not equal decides. Lists whose elements are simple values are
// walked inline without touching the stack.
#include "termComparison.h"

#include "coreError.h"
#include "termLayout.h"
#include "typeIdentity.h"

#include <bit>
#include <cmath>
#include <vector>

namespace cvx::runtime {
namespace {

// One comparison still to be made: two term words and the type library by which both are read. The
// single library means both words must belong to the same domain before they are pushed.
struct PendingPair {
  TermAddress library;
  TermWord a, b;
};

// The word may carry anything above its low `size` bytes, so narrowing and widening again decides
// the value: 0x000000FF with size 1 gives -1, and 0xFFFFFFFF gives -1 as well.
std::int32_t signExtend(TermWord word, std::uint32_t size) {
  switch (size) {
  case 1:
    return static_cast<std::int8_t>(word);
  case 2:
    return static_cast<std::int16_t>(word);
  default:
    return static_cast<std::int32_t>(word);
  }
}

// The unsigned counterpart masks the upper bits away: 0xFFFFFFFF with size 1 gives 255, the same
// as 0x000000FF.
TermWord zeroExtend(TermWord word, std::uint32_t size) {
  switch (size) {
  case 1:
    return word & 0xFF;
  case 2:
    return word & 0xFFFF;
  default:
    return word;
  }
}

// Copying the bytes puts no alignment demand on the address, which matters for values that lie
// inside a larger block.
double realAt(TermMemory memory, TermAddress address) {
  double value;
  std::memcpy(&value, memory.bytes(address), 8);
  return value;
}

std::uint64_t integer64At(TermMemory memory, TermAddress address) {
  std::uint64_t value;
  std::memcpy(&value, memory.bytes(address), 8);
  return value;
}

// True for kinds that compareSimple can order without visiting further terms. The kinds listed
// here either have parts of their own or are left to step, and numbers outside 1 to 25 are
// refused.
bool isSimpleKind(TypeKind kind) {
  switch (kind) {
  case TypeKind::factDbType:
  case TypeKind::compoundType:
  case TypeKind::functorlessType:
  case TypeKind::alignedFunctorlessType:
  case TypeKind::classFactsDatabaseType:
  case TypeKind::objectFactsDatabaseType:
  case TypeKind::inlineType:
  case TypeKind::anyType:
    return false;
  default:
    return static_cast<std::uint32_t>(kind) >= 1 && static_cast<std::uint32_t>(kind) <= 25;
  }
}

// The order of two different words of a simple kind (isSimpleKind).
CompareResult compareSimple(TermMemory memory, const TypeView& type, TermWord a, TermWord b) {
  switch (type.kind()) {
  case TypeKind::stringType:
  case TypeKind::symbolType: {
    // The order is by code unit, not by language rules. Only the sign of the result has a meaning,
    // so it is compared with 0.
    const int order = memory.text(a).compare(memory.text(b));
    return compareNumbers(order, 0);
  }
  case TypeKind::string8Type: {
    const int order = memory.text8(a).compare(memory.text8(b));
    return compareNumbers(order, 0);
  }
  case TypeKind::characterType:
    // Only the low 16 bits belong to the character, so two different words can still be equal
    // here.
    return compareNumbers(a & 0xFFFF, b & 0xFFFF);
  case TypeKind::binaryType:
    return compareBinaries(memory, a, b);
  case TypeKind::signedIntegralType:
    return compareNumbers(signExtend(a, type.numericSize()), signExtend(b, type.numericSize()));
  case TypeKind::unsignedIntegralType:
    return compareNumbers(zeroExtend(a, type.numericSize()), zeroExtend(b, type.numericSize()));
  case TypeKind::floatType:
    // An 8-byte real is reached through its address, while a 4-byte real is held as bits in the
    // word itself. Widening float to double is exact and keeps the order.
    if (type.numericSize() == 8) return compareReals(realAt(memory, a), realAt(memory, b));
    return compareReals(std::bit_cast<float>(a), std::bit_cast<float>(b));
  case TypeKind::signed64IntegralType:
    return compareNumbers(static_cast<std::int64_t>(integer64At(memory, a)),
                          static_cast<std::int64_t>(integer64At(memory, b)));
  case TypeKind::unsigned64IntegralType:
    return compareNumbers(integer64At(memory, a), integer64At(memory, b));
  // The value is a block of two words: the first decides, and the second is looked at only when
  // the first words agree.
  case TypeKind::ravaveArrowType: {
    const CompareResult first = compareNumbers(memory.word(a, 0), memory.word(b, 0));
    return first != CompareResult::equal ? first : compareNumbers(memory.word(a, 1), memory.word(b, 1));
  }
  default: // pointers, enumerations, foreign functions, objects, handles, unions: the words
    return compareNumbers(a, b);
  }
}

// Holds the pending pairs of one comparison. A run that ends early leaves pairs behind on the
// stack, so an instance serves one comparison; compareTerms makes a new one for each call.
class TermComparer {
public:
  TermComparer(TermMemory memory, TermAllocator& allocator) : memory_(memory), allocator_(allocator) {}

  CompareResult run(TermAddress library, TermWord a, TermWord b) {
    pending_.push_back({library, a, b});
    while (!pending_.empty()) {
      // The pair is copied before the pop because step pushes onto the same vector, which may move
      // its storage and would leave a reference dangling.
      const PendingPair pair = pending_.back();
      pending_.pop_back();
      const CompareResult result = step(pair);
      if (result != CompareResult::equal) return result;
    }
    return CompareResult::equal;
  }

private:
  // Compares a pair of simple values, or pushes the parts of composite ones (then equal).
  CompareResult step(const PendingPair& pair) {
    // Equal words denote the same value or the same block, so shared subterms are passed over
    // without being read.
    if (pair.a == pair.b) return CompareResult::equal;
    const TypeView type(memory_, pair.library);
    switch (type.kind()) {
    case TypeKind::factDbType: {
      const CompareResult first = compareNumbers(memory_.word(pair.a, 0), memory_.word(pair.b, 0));
      if (first != CompareResult::equal) return first;
      return compareNumbers(memory_.word(pair.a, 1), memory_.word(pair.b, 1));
    }
    case TypeKind::compoundType:
      // The two routes order differently and can't be swapped: compound ranks by functor number,
      // which puts functor 1, the list cell, lowest, while list ranks a cell above the end of a
      // list.
      return isListDomain(memory_, pair.library) ? list(pair) : compound(pair);
    case TypeKind::functorlessType:
      // A functorless block has no functor word, so its arguments start at word 0.
      pushArguments(pair, type.descriptorWord(descriptor::singleFunctor), 0);
      return CompareResult::equal;
    case TypeKind::alignedFunctorlessType:
      pushFields(pair);
      return CompareResult::equal;
    case TypeKind::inlineType:
      pending_.push_back({inlineArrayElementType(memory_, allocator_, pair.library), pair.a, pair.b});
      return CompareResult::equal;
    case TypeKind::anyType:
      return anyValues(pair);
    default:
      // This test must come before compareSimple, whose default case would order an unsupported
      // kind by its bare words.
      if (!isSimpleKind(type.kind())) raiseUnsupportedType(type.kindNumber());
      return compareSimple(memory_, type, pair.a, pair.b);
    }
  }

  // Walks both lists while the heads are simple values; a composite head is pushed with the
  // rest of the lists below it.
  CompareResult list(const PendingPair& pair) {
    const TypeView type(memory_, pair.library);
    // Functor records follow the functor count in the descriptor, so the first one, the cell, is
    // at functorCount + 1.
    const TermAddress cell = type.descriptorWord(descriptor::functorCount + 1);
    const TermAddress elementType =
        functorArgumentType(memory_, allocator_, pair.library, cell, functorRecord::firstArgument, 0);
    const TypeView element(memory_, elementType);
    const bool simple = isSimpleKind(element.kind());
    TermWord a = pair.a, b = pair.b;
    for (;;) { // accelerate lists of simple values
      // Tested again for each cell, so two lists that run into a shared tail end here without
      // walking it.
      if (a == b) return CompareResult::equal;
      const bool cellA = memory_.word(a, 0) == 1, cellB = memory_.word(b, 0) == 1;
      // The list that still has a cell is the greater: [1, 2] against [1] reaches a cell on the
      // left only and gives greater. When both have ended, the lists are equal.
      if (!cellA || !cellB) return cellA == cellB ? CompareResult::equal : compareNumbers(cellA, cellB);
      const TermWord headA = memory_.word(a, 1), headB = memory_.word(b, 1);
      if (!simple) {
        // The tails go in first so that the heads, pushed after them, are popped and decided
        // first. Since the walk stops here and resumes when the tails are popped, a long list
        // leaves just one tail pair waiting at a time.
        pending_.push_back({pair.library, memory_.word(a, 2), memory_.word(b, 2)});
        pending_.push_back({elementType, headA, headB});
        return CompareResult::equal;
      }
      // Different words may still hold equal values, such as two copies of one string, so the walk
      // goes on unless the values differ.
      if (headA != headB) {
        const CompareResult head = compareSimple(memory_, element, headA, headB);
        if (head != CompareResult::equal) return head;
      }
      a = memory_.word(a, 2);
      b = memory_.word(b, 2);
    }
  }

  CompareResult compound(const PendingPair& pair) {
    const TermWord functorA = memory_.word(pair.a, 0), functorB = memory_.word(pair.b, 0);
    if (functorA != functorB) return compareNumbers(functorA, functorB);
    const TypeView type(memory_, pair.library);
    // The functor number is about to index the descriptor, so it must lie in 1 to functorCount.
    // One test covers both terms because the numbers are equal by now.
    if (functorA == 0 || functorA > type.descriptorWord(descriptor::functorCount))
      raiseCoreError(ErrorCode::internalError, {"compareTerms: functor number outside its domain"});
    pushArguments(pair, type.descriptorWord(descriptor::functorCount + functorA), 1);
    return CompareResult::equal;
  }

  // Pushes argument pairs of a compound (first word 1) or functorless (first word 0) block.
  void pushArguments(const PendingPair& pair, TermAddress record, std::uint32_t firstWord) {
    // Counts down, so with arity 3 the arguments are pushed as 2, 1, 0 and argument 0 is popped
    // first. Arity 0 pushes nothing, which makes the terms equal.
    for (std::uint32_t i = functorArity(memory_, record); i-- > 0;) {
      const TermAddress argumentType =
          functorArgumentType(memory_, allocator_, pair.library, record, functorRecord::firstArgument, i);
      pending_.push_back(
          {argumentType, memory_.word(pair.a, firstWord + i), memory_.word(pair.b, firstWord + i)});
    }
  }

  void pushFields(const PendingPair& pair) {
    const TypeView type(memory_, pair.library);
    const TermAddress record = type.descriptorWord(descriptor::singleFunctor);
    const TermAddress offsets = memory_.word(record, functorRecord::alignedOffsets);
    const bool generic = type.typeParameterCount() != 0;
    for (std::uint32_t i = functorArity(memory_, record); i-- > 0;) {
      const TermAddress fieldType = functorArgumentType(memory_, allocator_, pair.library, record,
                                                        functorRecord::alignedFirstArgument, i);
      // The offset table holds 16-bit entries, hence the step of 2 bytes for each field.
      const std::uint32_t offset = memory_.half(offsets + 2 * i);
      // For 8-byte fields and inline arrays this may yield the field's address instead of its
      // content, so the words of two blocks differ and the values are compared later through those
      // addresses.
      pending_.push_back({fieldType, alignedFieldValue(memory_, pair.a + offset, fieldType, generic),
                          alignedFieldValue(memory_, pair.b + offset, fieldType, generic)});
    }
  }

  // Values of the universal type compare as values only under one type: the same type, or types
  // of equal full names (one domain seen through two modules). Otherwise kinds order them, then
  // full names, so that values of different domains are never read with one another's layout.
  CompareResult anyValues(const PendingPair& pair) {
    // A universal value is a block of two words: the type library of the value, then the value
    // itself.
    const TermAddress libraryA = memory_.word(pair.a, 0), libraryB = memory_.word(pair.b, 0);
    const TermWord valueA = memory_.word(pair.a, 1), valueB = memory_.word(pair.b, 1);
    if (libraryA != libraryB && !isSameType(memory_, libraryA, libraryB, false)) {
      const TypeView typeA(memory_, libraryA), typeB(memory_, libraryB);
      if (typeA.kindNumber() != typeB.kindNumber())
        return compareNumbers(typeA.kindNumber(), typeB.kindNumber());
      const std::u16string nameA = fullTypeName(memory_, allocator_, libraryA);
      const std::u16string nameB = fullTypeName(memory_, allocator_, libraryB);
      const int order = nameA.compare(nameB);
      if (order != 0) return compareNumbers(order, 0);
    }
    // Both values are read with the first library, which is valid only because the types were
    // found to match above.
    pending_.push_back({libraryA, valueA, valueB});
    return CompareResult::equal;
  }

  TermMemory memory_;
  TermAllocator& allocator_;
  std::vector<PendingPair> pending_;
};

} // namespace

CompareResult compareTerms(TermMemory memory, TermAllocator& allocator, TermAddress library, TermWord a,
                           TermWord b) {
  // Settles identical words before a comparer is set up.
  if (a == b) return CompareResult::equal;
  TermComparer comparer(memory, allocator);
  return comparer.run(library, a, b);
}

CompareResult compareBinaries(TermMemory memory, TermAddress a, TermAddress b) {
  if (a == b) return CompareResult::equal;
  // The size word sits just before the data and counts its own 4 bytes: a stored 10 means 6 bytes
  // of data.
  const std::uint32_t lengthA = memory.word(a - 4) - 4, lengthB = memory.word(b - 4) - 4;
  if (lengthA != lengthB) return compareNumbers(lengthA, lengthB);
  // Bytes compare as unsigned. Length has already decided otherwise, so a one-byte 0xFF comes
  // before two zero bytes.
  const int order = lengthA == 0 ? 0 : std::memcmp(memory.bytes(a), memory.bytes(b), lengthA);
  return compareNumbers(order, 0);
}

CompareResult compareReals(double a, double b) {
  const bool nanA = std::isnan(a), nanB = std::isnan(b);
  // NaN must be settled first: both `<` tests in compareNumbers are false for it, which would make
  // it equal to every number.
  if (nanA || nanB)
    return nanA == nanB ? CompareResult::equal : nanA ? CompareResult::greater : CompareResult::less;
  return compareNumbers(a, b);
}

} // namespace cvx::runtime
