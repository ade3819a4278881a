// Reading terms from their binary form (see termBinaryForm.h). The reader keeps the values still
// to read on an explicit stack: a compound block is allocated and stored first, then its
// arguments are pushed; a list is one step that adds a cell each time it comes up. So neither
// nesting nor list length deepens the machine stack.
#include "coreError.h"
#include "domainBounds.h"
#include "numberText.h"
#include "platform/textEncoding.h"
#include "termBinaryForm.h"
#include "termLayout.h"
#include "typeLibrary.h"

#include <cstring>
#include <string>

namespace cvx::runtime {
namespace {

// Steps still to read at once; beyond this, nesting counts as bad data (types whose values can
// take no bytes could otherwise grow the stack without reading anything).
constexpr std::size_t maximumPendingSteps = std::size_t{1} << 22;
// Elements of a list whose element type may take no bytes at all.
constexpr std::uint32_t maximumZeroSizeElements = 1u << 16;
// How deep leastEncodedSize follows functorless and aligned arguments.
constexpr std::uint32_t leastSizeDepth = 4;

// The fewest bytes that a value of the type can take in the binary form (a lower bound).
std::uint64_t leastEncodedSize(TermMemory memory, TermAllocator& allocator, TermAddress library,
                               std::uint32_t depth) {
  // The sum feeds checkCount, so it may come out too low but must not come out too high, or valid
  // lists would be refused. For a structure of a string and a 64-bit integer it is 2 + 8 = 10, so
  // with 100 bytes left a list may claim 10 elements at most.
  const TypeView type(memory, library);
  switch (type.kind()) {
  case TypeKind::stringType:
  case TypeKind::symbolType:
  case TypeKind::characterType:
    // Even an empty text has its terminator, one 16-bit unit here and one byte for the 8-bit text
    // below. A character is a single 16-bit unit.
    return 2;
  case TypeKind::string8Type:
    return 1;
  case TypeKind::signedIntegralType:
  case TypeKind::unsignedIntegralType:
  case TypeKind::floatType:
    return type.numericSize();
  case TypeKind::factDbType:
  case TypeKind::ravaveArrowType:
  case TypeKind::signed64IntegralType:
  case TypeKind::unsigned64IntegralType:
    return 8;
  case TypeKind::functorlessType:
  case TypeKind::alignedFunctorlessType: {
    // Once the depth is used up, 0 stands for "not known", which is still a valid lower bound.
    // This also ends the recursion for a structure type that contains itself.
    if (depth == 0) return 0;
    const TermAddress record = type.descriptorWord(descriptor::singleFunctor);
    const std::uint32_t first = type.kind() == TypeKind::functorlessType
                                    ? functorRecord::firstArgument
                                    : functorRecord::alignedFirstArgument;
    std::uint64_t sum = 0;
    for (std::uint32_t i = 0; i < functorArity(memory, record); ++i)
      sum += leastEncodedSize(memory, allocator,
                              functorArgumentType(memory, allocator, library, record, first, i), depth - 1);
    return sum;
  }
  case TypeKind::inlineType: {
    // Inline texts are sent with their terminator, so they have a minimum. For other element types
    // the answer stays at 0, which remains a correct bound whatever the array holds.
    const TermAddress element = inlineArrayElementType(memory, allocator, library);
    const TypeKind kind = TypeView(memory, element).kind();
    if (kind == TypeKind::stringType) return 2;
    if (kind == TypeKind::string8Type) return 1;
    return 0;
  }
  case TypeKind::binaryType:
  default: // the word kinds, compound and fact terms (a functor number or a count), any
    return 4;
  }
}

// Builds one term from a source. Each step names a type and the place for its value; readValue
// takes the bytes for that type and either stores a finished value or stores a block and pushes
// steps for its parts. Bad input leaves through a BadBinaryData exception, whose flag tells
// running out of bytes (true) from impossible content (false).
class BinaryTermReader {
public:
  BinaryTermReader(BinarySource& source, TermMemory memory, TermAllocator& allocator,
                   const TermValidator& validator, bool rangeChecks)
      : source_(source), memory_(memory), allocator_(allocator), validator_(validator),
        rangeChecks_(rangeChecks) {}

  TermWord read(TermAddress library) {
    // The root value is an ordinary step whose target is result_, so an empty stack means that the
    // whole term has been read.
    push({Step::Kind::value, library, {Into::result, 0, 0}});
    while (!steps_.empty()) {
      // The step is copied before the pop because reading it pushes new steps, which may
      // reallocate the vector and would leave a reference dangling.
      const Step step = steps_.back();
      steps_.pop_back();
      if (step.kind == Step::Kind::value)
        readValue(step.library, step.target);
      else
        continueList(step);
    }
    return result_;
  }

private:
  // Where a value goes once it is read: the result, a term word, an aligned field (stored by its
  // type), or an 8-byte field read in place.
  enum class Into : std::uint8_t { result, word, field, fieldInPlace };
  // Says where to put a value: address is unused for the result, and fieldType matters only for an
  // aligned field, where it decides how the value is laid out.
  struct Target {
    Into into;
    TermAddress address;
    TermAddress fieldType;
  };
  // A listCells step keeps the element type, not the list type, in library, because everything
  // needed for further cells follows from the element.
  struct Step {
    enum class Kind : std::uint8_t { value, listCells } kind;
    TermAddress library;
    Target target;           // listCells: the word that receives the next cell
    std::uint32_t count = 0; // listCells: cells still to read
  };

  void push(const Step& step) {
    // The limit is tested before the push, so the stack holds 4194304 steps at most and a type
    // that nests without consuming input ends as bad data.
    if (steps_.size() >= maximumPendingSteps) throw BadBinaryData{false};
    steps_.push_back(step);
  }

  void bytes(void* into, std::uint32_t count) {
    // A short read is final: the bytes that did arrive are not used, and the failure is marked as
    // end of input.
    if (source_.read(static_cast<std::uint8_t*>(into), count) != count) throw BadBinaryData{true};
  }
  TermWord word() {
    TermWord w;
    bytes(&w, 4);
    return w;
  }
  // A count of items of at least `least` bytes each must fit the bytes that remain.
  void checkCount(std::uint64_t count, std::uint64_t least) {
    // When an element may take no bytes, the remaining input says nothing about a plausible count,
    // so a fixed ceiling of 65536 applies instead.
    if (least == 0) {
      if (count > maximumZeroSizeElements) throw BadBinaryData{false};
      return;
    }
    const std::uint64_t remaining = source_.remaining();
    // Dividing the remainder avoids the overflow that count * least could produce. With 10 bytes
    // left and at least 4 per item, 10 / 4 = 2, so a count of 3 is refused. A source that cannot
    // tell its remainder skips the test, and bad counts then show up when the bytes run out.
    if (remaining != BinarySource::unknownRemaining && count > remaining / least) throw BadBinaryData{true};
  }

  void store(const Target& target, TermWord value) {
    switch (target.into) {
    case Into::result:
      result_ = value;
      return;
    case Into::word:
      memory_.setWord(target.address, value);
      return;
    case Into::field:
      // The value arrives as a term word, possibly an address, and is converted to the field's own
      // layout here, as with an inline text that must be copied into the field.
      setAlignedField(memory_, allocator_, target.fieldType, target.address, value);
      return;
    case Into::fieldInPlace:
      // Nothing is left to do: readValue has already put the bytes of such a field in place and
      // returns before it reaches any store.
      return;
    }
  }

  TermAddress readText(std::uint32_t unit) {
    // The length is not sent ahead of a text, so the units are collected until the terminator and
    // the block is allocated only once its size is known.
    std::u16string wide;
    std::string narrow;
    for (;;) {
      // Clearing both bytes first matters for unit 1, where just one of them is overwritten; a
      // stale second byte would hide the terminator.
      std::uint16_t c = 0;
      bytes(&c, unit);
      if (c == 0) break;
      if (unit == 2)
        wide.push_back(static_cast<char16_t>(c));
      else
        narrow.push_back(static_cast<char>(c));
    }
    // The size includes the terminator: two 16-bit characters give 2 * 2 + 2 = 6 bytes, two 8-bit
    // ones give 3.
    const std::uint32_t size = unit == 2 ? static_cast<std::uint32_t>(2 * wide.size() + 2)
                                         : static_cast<std::uint32_t>(narrow.size() + 1);
    const TermAddress text = allocator_.allocatePointerFree(size);
    std::memcpy(memory_.writableBytes(text),
                unit == 2 ? static_cast<const void*>(wide.data()) : narrow.data(), size - unit);
    return text;
  }

  TermAddress readSymbol() {
    // The text has to be in term memory before it can be looked up as a symbol. If the allocator
    // answers 0, the copy itself serves as the value.
    const TermAddress copy = readText(2);
    const TermAddress symbol = allocator_.symbol(memory_.text(copy));
    return symbol != 0 ? symbol : copy;
  }

  TermAddress readBinary(const TypeView& type) {
    const TermWord size = word();
    // The size word counts itself, so 4 means no content and 7 means three bytes of it. Anything
    // below 4 must be refused here, since size - 4 would wrap round to a huge number.
    if (size < 4) throw BadBinaryData{false};
    if (size == 4) return emptyBinary();
    // Checked before the allocation, so that a false size does not reserve a large block when the
    // source knows how much is left.
    checkCount(size - 4, 1);
    const bool atomic = type.descriptorWord(descriptor::binaryAtomic) == descriptor::binaryAtomicValue;
    const TermAddress block = atomic ? allocator_.allocatePointerFree(size) : allocator_.allocate(size);
    memory_.setWord(block, size);
    bytes(memory_.writableBytes(block + 4), size - 4);
    // A binary is addressed by its first content byte, with the size word just in front; the
    // writer goes back 4 bytes to find it.
    return block + 4;
  }

  TermAddress emptyBinary() {
    if (const TermAddress shared = allocator_.sharedWord(5)) return shared; // its size word 4 precedes it
    const TermAddress block = allocator_.allocatePointerFree(4);
    memory_.setWord(block, 4);
    return block + 4;
  }

  TermAddress readEightBytes() {
    const TermAddress block = allocator_.allocatePointerFree(8);
    bytes(memory_.writableBytes(block), 8);
    return block;
  }

  void readValue(TermAddress library, const Target& target) {
    // This comes before the switch on the type because the target alone decides: the eight bytes
    // go directly into the enclosing structure, with no separate block and no call to store.
    if (target.into == Into::fieldInPlace) {
      bytes(memory_.writableBytes(target.address), 8);
      return;
    }
    const TypeView type(memory_, library);
    switch (type.kind()) {
    case TypeKind::stringType:
      return store(target, readText(2));
    case TypeKind::symbolType:
      return store(target, readSymbol());
    case TypeKind::string8Type:
      return store(target, readText(1));
    case TypeKind::characterType: {
      std::uint16_t unit;
      bytes(&unit, 2);
      return store(target, unit);
    }
    case TypeKind::binaryType:
      return store(target, readBinary(type));
    case TypeKind::pointerType:
    case TypeKind::othersArrowType:
    case TypeKind::handleType:
      return store(target, word());
    case TypeKind::functorlessUnionType:
      // The writer refuses union values: a word here would be an address from the data.
      throw BadBinaryData{false};
    case TypeKind::enumericType: {
      const TermWord value = word();
      // Values are numbered from 1, so with a valueCount of 3 the words 1, 2 and 3 are accepted,
      // and 0 or 4 is bad data.
      if (value < 1 || value > type.descriptorWord(descriptor::valueCount)) throw BadBinaryData{false};
      return store(target, value);
    }
    case TypeKind::interfaceType: {
      const TermWord reference = word();
      // The word comes from the data and would be used as a reference, so the validator must
      // recognise it before it enters the term.
      if (!isValidInterfaceValue(validator_, reference)) throw BadBinaryData{false};
      return store(target, reference);
    }
    case TypeKind::signedIntegralType:
    case TypeKind::unsignedIntegralType: {
      const std::uint32_t size = type.numericSize();
      if (size != 1 && size != 2 && size != 4)
        raiseCoreError(ErrorCode::internalError, {"integral_Binary2Term: unsupported size"});
      // The unused upper bytes must be zero, as a size of 1 or 2 fills only part of the word.
      TermWord value = 0;
      bytes(&value, size);
      if (type.kind() == TypeKind::signedIntegralType && size < 4) {
        // Sign extension: for size 1 the shift is 24, so the byte FE becomes FE000000 and shifts
        // back arithmetically to FFFFFFFE, which is -2. It has to precede the bounds check, which
        // would otherwise see 254.
        const std::uint32_t shift = 32 - 8 * size;
        value = static_cast<TermWord>(static_cast<std::int32_t>(value << shift) >> shift);
      }
      if (rangeChecks_) checkIntegralBounds(memory_, library, value);
      return store(target, value);
    }
    case TypeKind::floatType: {
      // An 8-byte real does not fit a term word and is held by the address of its block; otherwise
      // the word itself is the value.
      if (type.numericSize() != 8) return store(target, word());
      const TermAddress block = readEightBytes();
      double value;
      std::memcpy(&value, memory_.bytes(block), 8);
      if (rangeChecks_) checkRealBounds(memory_, library, value);
      return store(target, block);
    }
    case TypeKind::signed64IntegralType:
    case TypeKind::unsigned64IntegralType: {
      const TermAddress block = readEightBytes();
      std::uint64_t bits;
      std::memcpy(&bits, memory_.bytes(block), 8);
      if (rangeChecks_) checkInteger64Bounds(memory_, library, bits);
      return store(target, block);
    }
    case TypeKind::factDbType: {
      // The two declarators are evaluated from left to right, so the database word is taken from
      // the input before the object word. Both are validated together before a block is made for
      // them.
      const TermWord database = word(), object = word();
      if (!isValidFactDatabaseValue(validator_, memory_, database, object)) throw BadBinaryData{false};
      return store(target, twoWords(database, object));
    }
    case TypeKind::ravaveArrowType: {
      const TermWord code = word(), object = word();
      if (code == 0 || !validator_.isCode(code) || !isValidInterfaceValue(validator_, object))
        throw BadBinaryData{false};
      return store(target, twoWords(code, object));
    }
    case TypeKind::compoundType:
      // Lists are sent as a count followed by their elements, not as nested cells with functor
      // numbers, so they have to be separated from other compound domains here.
      if (isListDomain(memory_, library)) return startList(library, target);
      return readBlock(library, target, functorRecord::firstArgument);
    case TypeKind::classFactsDatabaseType:
    case TypeKind::objectFactsDatabaseType:
      return readBlock(library, target, functorRecord::factFirstArgument);
    case TypeKind::functorlessType:
      return readFunctorless(library, target);
    case TypeKind::alignedFunctorlessType:
      return readAligned(library, target);
    case TypeKind::inlineType:
      return readInlineArray(library, target);
    case TypeKind::anyType:
      return readAny(target);
    default:
      raiseUnsupportedType(type.kindNumber());
    }
  }

  TermAddress twoWords(TermWord first, TermWord second) {
    const TermAddress block = allocator_.allocate(8);
    memory_.setWord(block, first);
    memory_.setWord(block + 4, second);
    return block;
  }

  void readBlock(TermAddress library, const Target& target, std::uint32_t firstReference) {
    const TypeView type(memory_, library);
    const TermWord functor = word();
    // The functor number indexes the descriptor, where the record addresses follow the count word:
    // functor 1 has its record one word after the count. The range check must come first, or the
    // next line would read a word that is not a record.
    if (functor < 1 || functor > type.descriptorWord(descriptor::functorCount)) throw BadBinaryData{false};
    const TermAddress record = type.descriptorWord(descriptor::functorCount + functor);
    const std::uint32_t arity = functorArity(memory_, record);
    // Only compound domains use the shared word. A fact without arguments goes on and gets a block
    // of its own, holding just the functor number.
    if (arity == 0 && firstReference == functorRecord::firstArgument) {
      // An argument-less functor of a compound domain is the shared word holding its number.
      return store(target, nullaryFunctor(functor));
    }
    // The functor number takes the first word and each argument one more: with 3 arguments the
    // block has 16 bytes, and the arguments lie at offsets 4, 8 and 12. The mask tells the
    // allocator which words hold pointers.
    const TermAddress block =
        allocator_.allocateWithMask(blockPointerMask(memory_, allocator_, library, record), 4 + 4 * arity);
    memory_.setWord(block, functor);
    store(target, block);
    pushArguments(library, record, block + 4, firstReference, arity);
  }

  TermAddress nullaryFunctor(TermWord functor) {
    if (const TermAddress shared = allocator_.sharedWord(functor)) return shared;
    const TermAddress block = allocator_.allocatePointerFree(4);
    memory_.setWord(block, functor);
    return block;
  }

  void pushArguments(TermAddress library, TermAddress record, TermAddress firstWord,
                     std::uint32_t firstReference, std::uint32_t arity) {
    // Last argument first, so that argument 0 is on top of the stack. Everything nested in it is
    // read before argument 1 comes up, which matches the order of the bytes in the input.
    for (std::uint32_t i = arity; i-- > 0;)
      push({Step::Kind::value,
            functorArgumentType(memory_, allocator_, library, record, firstReference, i),
            {Into::word, firstWord + 4 * i, 0}});
  }

  void readFunctorless(TermAddress library, const Target& target) {
    // No functor number is sent, as the type has a single functor. The arguments therefore start
    // at offset 0, and an empty structure still gets 4 bytes so that it has an address.
    const TermAddress record = TypeView(memory_, library).descriptorWord(descriptor::singleFunctor);
    const std::uint32_t arity = functorArity(memory_, record);
    const TermAddress block = allocator_.allocateWithMask(
        blockPointerMask(memory_, allocator_, library, record), arity == 0 ? 4 : 4 * arity);
    store(target, block);
    pushArguments(library, record, block, functorRecord::firstArgument, arity);
  }

  void readAligned(TermAddress library, const Target& target) {
    const TermAddress structure = memory_.word(library);
    const TermAddress record = memory_.word(structure, descriptor::singleFunctor);
    const std::uint32_t size = structureSize(memory_, structure);
    const TermAddress block = allocator_.allocateWithMask(
        blockPointerMask(memory_, allocator_, library, record), size < 4 ? 4 : size);
    store(target, block);
    readAlignedInto(library, block);
  }

  // The fields of an aligned structure into `block`: a new block, or the field that holds the
  // structure inline.
  void readAlignedInto(TermAddress library, TermAddress block) {
    // Only pushes steps and reads no input itself, which lets readInlineArray call it for several
    // places in a row before any of their bytes are consumed.
    const TermAddress structure = memory_.word(library);
    const TermAddress record = memory_.word(structure, descriptor::singleFunctor);
    const TermAddress offsets = memory_.word(record, functorRecord::alignedOffsets);
    const bool generic = memory_.word(structure, descriptor::typeParameters) != 0;
    const std::uint32_t arity = functorArity(memory_, record);
    for (std::uint32_t i = arity; i-- > 0;) {
      const TermAddress fieldType =
          functorArgumentType(memory_, allocator_, library, record, functorRecord::alignedFirstArgument, i);
      const std::uint32_t bytesOfField = fieldSize(memory_, allocator_, fieldType); // 339 for kinds 15, 16
      const TermAddress field = block + memory_.half(offsets + 2 * i);
      // Fields wider than a word take their bytes directly. Inline arrays are excluded because
      // they have their own form, and structures with type parameters because their fields go
      // through setAlignedField with the actual field type.
      const bool inPlace =
          !generic && bytesOfField > 4 && TypeView(memory_, fieldType).kind() != TypeKind::inlineType;
      push({Step::Kind::value, fieldType, {inPlace ? Into::fieldInPlace : Into::field, field, fieldType}});
    }
  }

  // An inline string is read as a text and copied into the field (error 330 when it does not
  // fit); inline structures each in the form of their type, straight into their place in the
  // field; any other inline array as its bytes, straight into the field.
  void readInlineArray(TermAddress library, const Target& target) {
    const TermAddress elementType = inlineArrayElementType(memory_, allocator_, library);
    const TypeKind elementKind = TypeView(memory_, elementType).kind();
    if (elementKind == TypeKind::stringType || elementKind == TypeKind::string8Type)
      return store(target, readText(elementKind == TypeKind::stringType ? 2 : 1));
    const std::uint32_t count = TypeView(memory_, library).descriptorWord(descriptor::arrayElementCount);
    const std::uint32_t elementSize = inlineArrayElementSize(memory_, allocator_, library);
    // From here on the elements are written straight into the enclosing field, so there must be
    // one. An inline type met as a list element or as the value of an any has no such place.
    if (target.into != Into::field) throw BadBinaryData{false};
    if (elementKind == TypeKind::functorlessType || elementKind == TypeKind::alignedFunctorlessType) {
      // The last element is handled first, so the steps of element 0 end up on top. With an
      // elementSize of 12, element 2 lies 24 bytes into the field.
      for (std::uint32_t i = count; i-- > 0;) {
        const TermAddress place = target.address + i * elementSize;
        if (elementKind == TypeKind::alignedFunctorlessType) {
          readAlignedInto(elementType, place);
          continue;
        }
        const TermAddress record = TypeView(memory_, elementType).descriptorWord(descriptor::singleFunctor);
        pushArguments(elementType, record, place, functorRecord::firstArgument,
                      functorArity(memory_, record));
      }
      return;
    }
    // These elements are copied as raw bytes with no check on each one, so a type that can hold
    // addresses is refused: they would come from the data.
    if (inlineElementsHoldAddresses(memory_, allocator_, library)) throw BadBinaryData{false};
    bytes(memory_.writableBytes(target.address), count * elementSize);
  }

  void readAny(const Target& target) {
    const TermAddress valueType = word();
    // The type of the value is itself an address from the input. It must be validated before
    // TypeView follows it.
    if (!isValidTypeLibrary(validator_, memory_, valueType)) throw BadBinaryData{false};
    // An any directly inside an any adds no record: the inner one is read into the same target, so
    // the result has a single type word in front of the actual value.
    if (TypeView(memory_, valueType).kind() == TypeKind::anyType)
      return push({Step::Kind::value, valueType, target});
    // The value word starts as 0 and is filled by the step pushed below, after the record has been
    // stored in its target.
    const TermAddress record = twoWords(valueType, 0);
    store(target, record);
    push({Step::Kind::value, valueType, {Into::word, record + 4, 0}});
  }

  void startList(TermAddress library, const Target& target) {
    // Functor 1 of a list domain is the cell, with the head at offset 4 and the tail at offset 8;
    // functor 2 is the empty list.
    const TermAddress cellRecord = TypeView(memory_, library).descriptorWord(descriptor::functorCount + 1);
    const TermAddress elementType =
        functorArgumentType(memory_, allocator_, library, cellRecord, functorRecord::firstArgument, 0);
    const TermWord count = word();
    // The count is checked before the first cell is made. The element type supplies the minimum,
    // so a count the input cannot satisfy is refused early.
    checkCount(count, leastEncodedSize(memory_, allocator_, elementType, leastSizeDepth));
    if (count == 0) return store(target, emptyList());
    const TermAddress cell = newCell(elementType);
    store(target, cell);
    // The continuation is pushed below the head, so the head is read completely before the next
    // cell is made. For a count of 3, continueList runs with 2, 1 and 0 left; the last run closes
    // the list.
    push({Step::Kind::listCells, elementType, {Into::word, cell + 8, 0}, count - 1});
    push({Step::Kind::value, elementType, {Into::word, cell + 4, 0}});
  }

  void continueList(const Step& step) {
    if (step.count == 0) {
      memory_.setWord(step.target.address, emptyList());
      return;
    }
    const TermAddress cell = newCell(step.library);
    // Links the new cell into the tail of the one before it; step.target always names the tail
    // word still open.
    memory_.setWord(step.target.address, cell);
    push({Step::Kind::listCells, step.library, {Into::word, cell + 8, 0}, step.count - 1});
    push({Step::Kind::value, step.library, {Into::word, cell + 4, 0}});
  }

  TermAddress newCell(TermAddress elementType) {
    const bool pointerHead = isPointerWord(memory_, elementType);
    // Mask 4 has only bit 2 set, which is the tail, the third word of the cell. It is used when
    // the head is not a pointer, so that a plain number there is not taken for an address.
    const TermAddress cell = pointerHead ? allocator_.allocate(12) : allocator_.allocateWithMask(4, 12);
    memory_.setWord(cell, 1);
    return cell;
  }

  TermAddress emptyList() {
    // Kept for the whole read, so all lists in the term end in the same word even when the
    // allocator has no shared one to offer.
    if (emptyList_ == 0) emptyList_ = nullaryFunctor(2);
    return emptyList_;
  }

  BinarySource& source_;
  TermMemory memory_;
  TermAllocator& allocator_;
  const TermValidator& validator_;
  // Off when reading from a stream: values outside the bounds of their domain are then accepted,
  // while functor numbers, references and counts are still checked.
  bool rangeChecks_;
  std::vector<Step> steps_;
  TermWord result_ = 0;
  TermAddress emptyList_ = 0;
};

} // namespace

std::uint32_t ByteSpanSource::read(std::uint8_t* into, std::uint32_t count) {
  // Near the end this gives fewer bytes than asked for, and 0 once everything is consumed. The
  // reader takes such a short count as end of input.
  const std::size_t n = std::min<std::size_t>(count, bytes_.size() - position_);
  // An empty span may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (n != 0) std::memcpy(into, bytes_.data() + position_, n);
  position_ += n;
  return static_cast<std::uint32_t>(n);
}

TermWord readBinaryTerm(BinarySource& source, TermMemory memory, TermAllocator& allocator,
                        const TermValidator& validator, TermAddress library, bool rangeChecks) {
  return BinaryTermReader(source, memory, allocator, validator, rangeChecks).read(library);
}

TermWord binaryToTerm(TermMemory memory, TermAllocator& allocator, const TermValidator& validator,
                      TermAddress library, std::span<const std::uint8_t> data) {
  ByteSpanSource source(data);
  try {
    const TermWord term = readBinaryTerm(source, memory, allocator, validator, library, true);
    // The term has to use up the data exactly. Bytes left over fall through to the same error as
    // malformed ones, while a CoreError, such as one from a bounds check, passes on to the caller
    // unchanged.
    if (source.remaining() == 0) return term;
  } catch (const BadBinaryData&) {
  }
  raiseCoreError(ErrorCode::invalidBinary, {domainNameText(memory, library), binaryMessageText(data)});
}

std::optional<TermWord> tryBinaryToTerm(TermMemory memory, TermAllocator& allocator,
                                        const TermValidator& validator, TermAddress library,
                                        std::span<const std::uint8_t> data) {
  ByteSpanSource source(data);
  try {
    const TermWord term = readBinaryTerm(source, memory, allocator, validator, library, true);
    if (source.remaining() == 0) return term;
  } catch (const BadBinaryData&) {
  } catch (const CoreError&) {
  }
  return std::nullopt;
}

TermWord readBinaryTermFromStream(InputStream& stream, TermMemory memory, TermAllocator& allocator,
                                  const TermValidator& validator, TermAddress library) {
  StreamByteSource source(stream);
  bool endOfInput = false;
  try {
    // No test for leftover bytes here: what follows the term in the stream is left for later
    // reads.
    return readBinaryTerm(source, memory, allocator, validator, library, false);
  } catch (const BadBinaryData& bad) {
    // Only the flag leaves the handler, so the error is raised after the internal exception has
    // ended.
    endOfInput = bad.endOfInput;
  }
  if (endOfInput) raiseCoreError(ErrorCode::unexpectedEndOfStream);
  raiseCoreError(ErrorCode::invalidBinary, {domainNameText(memory, library), "stream"});
}

std::string binaryMessageText(std::span<const std::uint8_t> data) {
  std::string text = "$[";
  // Only the first ten bytes are shown, to keep messages short. The bytes 1A and 0F give $[1A,0F];
  // with eleven or more, " ... " follows the tenth.
  const std::size_t shown = std::min<std::size_t>(data.size(), 10);
  for (std::size_t i = 0; i < shown; ++i) {
    if (i != 0) text += ',';
    text += upperHexDigits[data[i] >> 4];
    text += upperHexDigits[data[i] & 15];
  }
  if (data.size() > 10) text += " ... ";
  return text + "]";
}

std::string domainNameText(TermMemory memory, TermAddress library) {
  return platform::utf16ToUtf8(qualifiedName(memory, library));
}

} // namespace cvx::runtime
