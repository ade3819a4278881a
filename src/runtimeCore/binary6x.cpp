// The older binary layout of terms (see binary6x.h).
#include "binary6x.h"

#include "coreError.h"
#include "domainBounds.h"
#include "termBinaryForm.h"
#include "termLayout.h"
#include "typeLibrary.h"

#include <cstring>

namespace cvx::runtime {
namespace {

// How a value sits in the image: inlineValue in the argument's own bytes, outOfLine as an offset
// to a text, a binary or a pair of words, block as an offset to a structure or enumeration value.
// The reader resolves outOfLine values at once, but defers blocks to its step stack.
enum class Placement { inlineValue, outOfLine, block };

std::uint32_t roundUp4(std::uint32_t n) {
  return (n + 3) & ~3u;
}

bool isStructure(TypeKind kind) {
  return kind == TypeKind::compoundType || kind == TypeKind::functorlessType ||
         kind == TypeKind::alignedFunctorlessType;
}

// Where an argument of the type goes, and the bytes it takes at its position.
Placement placementOf(const TypeView& type, std::uint32_t& size) {
  switch (type.kind()) {
  case TypeKind::characterType:
    size = 2;
    return Placement::inlineValue;
  case TypeKind::signedIntegralType:
  case TypeKind::unsignedIntegralType:
  case TypeKind::floatType:
    size = type.numericSize();
    // An 8-byte integer is refused here, while an 8-byte float passes and takes all its bytes
    // inline.
    if (type.kind() != TypeKind::floatType && size != 1 && size != 2 && size != 4)
      raiseCoreError(ErrorCode::internalError, {"hFromBinary6x_t::mk_IntegralSubTerm7x: unsupported size"});
    return Placement::inlineValue;
  case TypeKind::pointerType:
  case TypeKind::handleType:
  case TypeKind::othersArrowType:
  case TypeKind::interfaceType:
    size = 4;
    return Placement::inlineValue;
  case TypeKind::stringType:
  case TypeKind::symbolType:
  case TypeKind::string8Type:
  case TypeKind::binaryType:
  case TypeKind::factDbType:
  case TypeKind::ravaveArrowType:
    size = 4;
    return Placement::outOfLine;
  case TypeKind::compoundType:
  case TypeKind::functorlessType:
  case TypeKind::alignedFunctorlessType:
  // An enumeration value is a single word, yet as an argument it is reached through an offset like
  // a structure.
  case TypeKind::enumericType:
    size = 4;
    return Placement::block;
  default:
    raiseUnsupportedType(type.kindNumber());
  }
}

// The arguments of one structure: their types, image positions, memory offsets and placements.
struct BlockLayout {
  TermAddress record = 0;
  std::uint32_t functor = 0; // compound only
  // The two sizes differ because the image packs small arguments together, while an unaligned
  // structure in memory gives each argument a full word.
  std::uint32_t imageSize = 0, memorySize = 0;
  bool aligned = false, generic = false;
  struct Argument {
    TermAddress type;
    std::uint32_t position, memoryOffset, size;
    Placement placement;
  };
  std::vector<Argument> arguments;
};

// Writer and reader both take their positions from here, so a change in the packing alters both
// together and makes images written earlier unreadable. `functor` counts from 1 and must already
// be in range for a compound type, since it indexes the descriptor; the other kinds ignore it.
BlockLayout layoutOf(TermMemory memory, TermAllocator& allocator, TermAddress library,
                     std::uint32_t functor) {
  const TypeView type(memory, library);
  BlockLayout layout;
  std::uint32_t firstReference = functorRecord::firstArgument, position = 0;
  TermAddress offsets = 0;
  switch (type.kind()) {
  case TypeKind::compoundType:
    layout.functor = functor;
    layout.record = type.descriptorWord(descriptor::functorCount + functor);
    // The functor number fills the first word of a compound block, in the image as in memory.
    position = 4;
    break;
  case TypeKind::functorlessType:
    layout.record = type.descriptorWord(descriptor::singleFunctor);
    break;
  default:
    layout.aligned = true;
    layout.record = type.descriptorWord(descriptor::singleFunctor);
    layout.generic = type.typeParameterCount() != 0;
    firstReference = functorRecord::alignedFirstArgument;
    offsets = memory.word(layout.record, functorRecord::alignedOffsets);
  }
  const std::uint32_t arity = functorArity(memory, layout.record);
  const bool listCell = layout.functor == 1 && isListDomain(memory, library);
  for (std::uint32_t i = 0; i < arity; ++i) {
    BlockLayout::Argument argument{};
    // The tail of a list cell is a list of the same domain.
    argument.type = listCell && i == 1
                        ? library
                        : functorArgumentType(memory, allocator, library, layout.record, firstReference, i);
    argument.placement = placementOf(TypeView(memory, argument.type), argument.size);
    // An argument that would cross a 4-byte boundary starts at the next one; otherwise one that
    // would cross a 2-byte boundary moves to an even position. Sizes 1, 2, 1, 4 from position 0
    // land at 0, 2, 4 and 8, giving an image size of 12. An 8-byte float is aligned to 4 only.
    if ((position % 4) + argument.size > 4)
      position = roundUp4(position);
    else if ((position % 2) + argument.size > 2)
      position = (position + 1) & ~1u;
    argument.position = position;
    position += argument.size;
    // Aligned structures list their field offsets as 16-bit numbers. Elsewhere each argument has
    // one word after the functor, if there is one: the third argument of a compound block lies at
    // 4 + 8 = 12.
    argument.memoryOffset =
        layout.aligned ? memory.half(offsets + 2 * i) : (layout.functor != 0 ? 4 : 0) + 4 * i;
    layout.arguments.push_back(argument);
  }
  layout.imageSize = roundUp4(position);
  layout.memorySize =
      layout.aligned ? structureSize(memory, type.descriptor()) : (layout.functor != 0 ? 4 : 0) + 4 * arity;
  // A structure without functor or arguments would come to 0 bytes; the reader still allocates a
  // word for it, so that it has an address.
  if (layout.memorySize < 4) layout.memorySize = 4;
  return layout;
}

// Turns a term into one flat image whose pointers are offsets from its start. Work waits on an
// explicit stack, so a long list does not deepen the call stack. The offset of each slot that
// holds such a pointer is collected and appended after the values.
class Binary6xWriter {
public:
  Binary6xWriter(TermMemory memory, TermAllocator& allocator) : memory_(memory), allocator_(allocator) {}

  std::vector<std::uint8_t> write(TermAddress library, TermWord term) {
    // The root has no slot to patch. It needs the flag to say so, because 0 is a real slot offset:
    // the first argument of a functorless root lies there.
    pending_.push_back({library, term, 0, false});
    while (!pending_.empty()) {
      const Pending p = pending_.back();
      pending_.pop_back();
      writeItem(p);
    }
    // The slot list follows the last value without padding, so after a text it may start off a
    // multiple of 4. Its count comes last, where it can be found from the end of the image.
    image_.resize(lastValueEnd_);
    for (std::uint32_t slot : relocations_) append(slot);
    append(static_cast<std::uint32_t>(relocations_.size()));
    // Moves the image out, so a writer serves for one call of write().
    return std::move(image_);
  }

private:
  struct Pending {
    TermAddress library;
    TermWord value;
    std::uint32_t slot;
    bool hasSlot;
  };

  void append(std::uint32_t word) {
    const std::size_t at = image_.size();
    image_.resize(at + 4);
    std::memcpy(image_.data() + at, &word, 4);
  }
  void put(std::uint32_t at, const void* bytes, std::uint32_t count) {
    // Growth fills with zeros, so the gap left when a value starts on the next multiple of 4 holds
    // zeros.
    if (image_.size() < at + count) image_.resize(at + count);
    std::memcpy(image_.data() + at, bytes, count);
  }

  void writeItem(const Pending& p) {
    const TypeView type(memory_, p.library);
    std::uint32_t size;
    const Placement placement = placementOf(type, size);
    std::uint32_t at = placement == Placement::block ? roundUp4(end_) : end_;
    // A pointer to a binary leads to its data, past the size word. A binary written at 20
    // therefore puts 24 in its slot, and the reader steps back 4 to find the size.
    const std::uint32_t target = type.kind() == TypeKind::binaryType ? at + 4 : at;
    if (p.hasSlot) {
      put(p.slot, &target, 4);
      relocations_.push_back(p.slot);
    }
    switch (type.kind()) {
    case TypeKind::stringType:
    case TypeKind::symbolType:
      put(at, memory_.bytes(p.value), static_cast<std::uint32_t>(2 * memory_.text(p.value).size() + 2));
      break;
    case TypeKind::string8Type:
      put(at, memory_.bytes(p.value), static_cast<std::uint32_t>(memory_.text8(p.value).size() + 1));
      break;
    case TypeKind::binaryType:
      // The size word counts its own 4 bytes, so this one copy takes in the size and the data.
      put(at, memory_.bytes(p.value - 4), memory_.word(p.value - 4));
      break;
    case TypeKind::factDbType:
      allocator_.typeLibraryWritten(memory_.word(p.value));
      // Both words go out as they are in memory and are not listed as slots; only the offset that
      // leads to them is. The reader validates them before use.
      put(at, memory_.bytes(p.value), 8);
      break;
    case TypeKind::ravaveArrowType:
      put(at, memory_.bytes(p.value), 8);
      break;
    case TypeKind::enumericType:
      put(at, &p.value, 4);
      break;
    default:
      writeBlock(p.library, p.value, at);
      // writeBlock has set both end marks itself, so the update below is left to the other kinds.
      return;
    }
    lastValueEnd_ = static_cast<std::uint32_t>(image_.size());
    end_ = roundUp4(lastValueEnd_);
  }

  void writeBlock(TermAddress library, TermWord block, std::uint32_t at) {
    const bool compound = TypeView(memory_, library).kind() == TypeKind::compoundType;
    const BlockLayout layout = layoutOf(memory_, allocator_, library, compound ? memory_.word(block) : 0);
    // The whole block is reserved before any argument is written, which zeroes the gaps between
    // packed arguments and makes every value it points to start beyond it.
    std::vector<std::uint8_t> zeros(layout.imageSize, 0);
    put(at, zeros.data(), layout.imageSize);
    if (compound) put(at, &layout.functor, 4);
    lastValueEnd_ = at + layout.imageSize;
    end_ = lastValueEnd_;
    // Pushed from last to first, so the first argument is popped first, and everything below it is
    // written before the second argument.
    for (std::size_t k = layout.arguments.size(); k-- > 0;) {
      const BlockLayout::Argument& argument = layout.arguments[k];
      const TermWord value = layout.aligned ? alignedFieldValue(memory_, block + argument.memoryOffset,
                                                                argument.type, layout.generic)
                                            : memory_.word(block + argument.memoryOffset);
      if (argument.placement != Placement::inlineValue) {
        pending_.push_back({argument.type, value, at + argument.position, true});
        continue;
      }
      const TypeView type(memory_, argument.type);
      // The term word of an 8-byte float is the address of the number, so the bytes are fetched
      // from there. For the other inline values the word is the value, and its first `size` bytes
      // are the low ones in little-endian order.
      if (type.kind() == TypeKind::floatType && type.numericSize() == 8)
        put(at + argument.position, memory_.bytes(value), 8);
      else
        put(at + argument.position, &value, argument.size);
    }
  }

  TermMemory memory_;
  TermAllocator& allocator_;
  std::vector<Pending> pending_;
  std::vector<std::uint8_t> image_;
  std::vector<std::uint32_t> relocations_;
  // lastValueEnd_ is exact and end_ is the same mark rounded up to 4, where the next value starts.
  // A 6-byte text at 16 leaves them at 22 and 24.
  std::uint32_t end_ = 0, lastValueEnd_ = 0;
};

// Rebuilds a term from an image, guided by the type alone; the slot list at the end is not
// consulted. A nested block becomes a step that remembers which field of the already allocated
// parent to fill, so depth costs stack entries here, not calls. Bad offsets, counts or values
// throw BadBinaryData, which binary6xToTerm turns into a core error.
class Binary6xReader {
public:
  Binary6xReader(TermMemory memory, TermAllocator& allocator, const TermValidator& validator,
                 std::span<const std::uint8_t> data)
      : memory_(memory), allocator_(allocator), validator_(validator), data_(data),
        referenced_(data.size(), false) {}

  TermWord read(TermAddress library) {
    steps_.push_back({library, 0, 0, 0, true});
    while (!steps_.empty()) {
      const Step step = steps_.back();
      steps_.pop_back();
      const TermWord value = readBlockOrEnumeration(step.library, step.offset);
      if (step.toResult)
        result_ = value;
      else
        store(step.memoryWord, step.fieldType, value);
    }
    return result_;
  }

private:
  struct Step {
    TermAddress library;
    std::uint32_t offset;
    TermAddress memoryWord; // where the value goes (a term word or an aligned field)
    TermAddress fieldType;  // of an aligned field, else 0
    bool toResult;
  };

  void need(std::uint64_t at, std::uint64_t count) const {
    // The sum is 64-bit, so an offset near 2^32 cannot wrap: 0xFFFFFFFE + 4 stays above the data
    // size.
    if (at + count > data_.size()) throw BadBinaryData{false};
  }
  std::uint32_t wordAt(std::uint32_t at) const {
    need(at, 4);
    std::uint32_t w;
    std::memcpy(&w, data_.data() + at, 4);
    return w;
  }
  // An out-of-line offset read from a block: forward past the block and inside the data.
  std::uint32_t offsetAt(std::uint32_t slot, std::uint32_t blockEnd) const {
    const std::uint32_t offset = wordAt(slot);
    // Since a target must lie past the block that names it, every chain of offsets moves forward
    // and cannot loop.
    if (offset < blockEnd || offset >= data_.size()) throw BadBinaryData{false};
    return offset;
  }
  // Each value that takes bytes is read once: a second slot that points at the same bytes would
  // let a small image stand for an exponentially large term.
  void claim(std::uint32_t at) {
    // `at` must already be known to lie inside the data, because the vector's index is not
    // checked. The flag belongs to the first byte of the value.
    if (referenced_[at]) throw BadBinaryData{false};
    referenced_[at] = true;
  }
  // The writer does not advance after a structure without arguments, so the next value can share
  // its offset. Claiming that offset would reject the second of them in a valid image.
  bool takesNoBytes(TermAddress library) const {
    const TypeView type(memory_, library);
    return type.kind() == TypeKind::functorlessType &&
           functorArity(memory_, type.descriptorWord(descriptor::singleFunctor)) == 0;
  }

  void store(TermAddress at, TermAddress fieldType, TermWord value) {
    if (fieldType != 0)
      setAlignedField(memory_, allocator_, fieldType, at, value);
    else
      memory_.setWord(at, value);
  }

  TermWord readBlockOrEnumeration(TermAddress library, std::uint32_t offset) {
    const TypeView type(memory_, library);
    if (type.kind() == TypeKind::enumericType) {
      const TermWord value = wordAt(offset);
      // Enumeration values count from 1, so 0 is as invalid as a number above the type's count.
      if (value < 1 || value > type.descriptorWord(descriptor::valueCount)) throw BadBinaryData{false};
      return value;
    }
    std::uint32_t functor = 0;
    if (type.kind() == TypeKind::compoundType) {
      functor = wordAt(offset);
      // Must come before layoutOf, which uses the functor to pick a record from the descriptor.
      if (functor < 1 || functor > type.descriptorWord(descriptor::functorCount)) throw BadBinaryData{false};
    }
    const BlockLayout layout = layoutOf(memory_, allocator_, library, functor);
    // Proves the whole block present before memory is allocated for it.
    need(offset, layout.imageSize);
    const std::uint32_t blockEnd = offset + layout.imageSize;
    const TermAddress block = allocator_.allocateWithMask(
        blockPointerMask(memory_, allocator_, library, layout.record), layout.memorySize);
    if (functor != 0) memory_.setWord(block, functor);
    for (const BlockLayout::Argument& argument : layout.arguments) {
      const std::uint32_t at = offset + argument.position;
      const TermAddress field = block + argument.memoryOffset;
      const TermAddress fieldType = layout.aligned ? argument.type : 0;
      const TypeView argumentType(memory_, argument.type);
      if (argument.placement == Placement::block) {
        const std::uint32_t target = offsetAt(at, blockEnd);
        if (!takesNoBytes(argument.type)) claim(target);
        // The field stays unfilled until this step runs. The step carries its own destination, so
        // the order in which steps are popped does not affect where values land.
        steps_.push_back({argument.type, target, field, fieldType, false});
        continue;
      }
      if (argument.placement == Placement::outOfLine) {
        // Read on the spot, since texts, binaries and word pairs lead to no further steps.
        store(field, fieldType, readOutOfLine(argumentType, offsetAt(at, blockEnd), blockEnd));
        continue;
      }
      // Only floats exceed 4 bytes inline. In a non-generic aligned structure the field itself
      // holds the number, so its bytes are copied straight in; elsewhere readInline puts an 8-byte
      // number in a block of its own and returns the address.
      if (layout.aligned && !layout.generic && argument.size > 4) {
        need(at, argument.size);
        std::memcpy(memory_.writableBytes(field), data_.data() + at, argument.size);
        continue;
      }
      store(field, fieldType, readInline(argument.type, at, argument.size));
    }
    return block;
  }

  TermWord readInline(TermAddress library, std::uint32_t at, std::uint32_t size) {
    need(at, size);
    const TypeView type(memory_, library);
    if (type.kind() == TypeKind::floatType && size == 8) {
      double value;
      std::memcpy(&value, data_.data() + at, 8);
      checkRealBounds(memory_, library, value);
      const TermAddress block = allocator_.allocatePointerFree(8);
      std::memcpy(memory_.writableBytes(block), &value, 8);
      return block;
    }
    TermWord value = 0;
    std::memcpy(&value, data_.data() + at, size);
    if (type.kind() == TypeKind::signedIntegralType && size < 4) {
      // Moves the sign bit to the top and back to extend it over the word. Byte 0xFE has shift 24,
      // becomes 0xFE000000 and then 0xFFFFFFFE, which is -2.
      const std::uint32_t shift = 32 - 8 * size;
      value = static_cast<TermWord>(static_cast<std::int32_t>(value << shift) >> shift);
    }
    if (type.kind() == TypeKind::interfaceType && !isValidInterfaceValue(validator_, value))
      throw BadBinaryData{false};
    return value;
  }

  TermWord readOutOfLine(const TypeView& type, std::uint32_t offset, std::uint32_t blockEnd) {
    // A binary starts at its size word, 4 bytes before the offset, so its own case claims that
    // position instead.
    if (type.kind() != TypeKind::binaryType) claim(offset);
    switch (type.kind()) {
    case TypeKind::stringType:
    case TypeKind::symbolType: {
      std::u16string text;
      for (std::uint32_t at = offset;; at += 2) {
        // Tested for each unit, so a text that lacks its terminator fails at the end of the data.
        need(at, 2);
        char16_t c;
        std::memcpy(&c, data_.data() + at, 2);
        if (c == 0) break;
        text.push_back(c);
      }
      if (type.kind() == TypeKind::symbolType) {
        // When the allocator returns no address for the symbol, the text is copied like an
        // ordinary string.
        if (const TermAddress symbol = allocator_.symbol(text)) return symbol;
      }
      return copy(text.data(), static_cast<std::uint32_t>(2 * text.size()), 2);
    }
    case TypeKind::string8Type: {
      std::uint32_t length = 0;
      while (true) {
        need(offset + length, 1);
        if (data_[offset + length] == 0) break;
        ++length;
      }
      return copy(data_.data() + offset, length, 1);
    }
    case TypeKind::binaryType: {
      // The size word lies before the data, after the block too.
      if (offset < blockEnd + 4) throw BadBinaryData{false};
      claim(offset - 4);
      const std::uint32_t size = wordAt(offset - 4);
      // A size of 4 is an empty binary. Anything smaller would make size - 4 wrap to a huge count.
      if (size < 4) throw BadBinaryData{false};
      need(offset, size - 4);
      const TermAddress block = allocator_.allocatePointerFree(size);
      std::memcpy(memory_.writableBytes(block), data_.data() + offset - 4, size);
      return block + 4;
    }
    default: { // fact-database and predicate values
      const TermWord first = wordAt(offset), second = wordAt(offset + 4);
      // The pair comes from the image as raw words, so it is tested before a block is built. A
      // predicate value needs a non-zero code address first and a valid interface value second.
      const bool valid =
          type.kind() == TypeKind::factDbType
              ? isValidFactDatabaseValue(validator_, memory_, first, second)
              : first != 0 && validator_.isCode(first) && isValidInterfaceValue(validator_, second);
      if (!valid) throw BadBinaryData{false};
      const TermAddress block = allocator_.allocate(8);
      memory_.setWord(block, first);
      memory_.setWord(block + 4, second);
      return block;
    }
    }
  }

  TermAddress copy(const void* bytes, std::uint32_t count, std::uint32_t unit) {
    const TermAddress text = allocator_.allocatePointerFree(count + unit);
    std::memcpy(memory_.writableBytes(text), bytes, count);
    return text;
  }

  TermMemory memory_;
  TermAllocator& allocator_;
  const TermValidator& validator_;
  std::span<const std::uint8_t> data_;
  // One flag for each byte of data, set where a claimed value starts.
  std::vector<bool> referenced_;
  std::vector<Step> steps_;
  TermWord result_ = 0;
};

} // namespace

std::vector<std::uint8_t> termToBinary6x(TermMemory memory, TermAllocator& allocator, TermAddress library,
                                         TermWord term) {
  // Every other kind at the top level, an enumeration or a text included, uses the general binary
  // form. binary6xToTerm makes the same test, and the two must agree for a written term to be read
  // back.
  if (!isStructure(TypeView(memory, library).kind()))
    return termToBinaryBytes(memory, allocator, library, term);
  return Binary6xWriter(memory, allocator).write(library, term);
}

TermWord binary6xToTerm(TermMemory memory, TermAllocator& allocator, const TermValidator& validator,
                        TermAddress library, std::span<const std::uint8_t> data) {
  if (!isStructure(TypeView(memory, library).kind()))
    return binaryToTerm(memory, allocator, validator, library, data);
  try {
    return Binary6xReader(memory, allocator, validator, data).read(library);
  } catch (const BadBinaryData&) {
  }
  raiseCoreError(ErrorCode::invalidBinary, {domainNameText(memory, library), binaryMessageText(data)});
}

} // namespace cvx::runtime
