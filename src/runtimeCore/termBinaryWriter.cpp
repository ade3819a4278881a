// Writing terms in their binary form (see termBinaryForm.h). The term is walked by its type
// library on an explicit stack; lists are written by a loop over their cells.
#include "byteTarget.h"
#include "coreError.h"
#include "numberText.h"
#include "termBinaryForm.h"
#include "termLayout.h"

#include <algorithm>
#include <cstring>

namespace cvx::runtime {
namespace {

// Sends a term in the order in which BinaryTermReader expects it. Every value on the stack is
// paired with its type, since term words carry no type of their own; writeOne emits the leading
// bytes and pushes the parts. Output goes out as the walk proceeds, so an error raised midway
// leaves the earlier bytes already written.
class BinaryTermWriter {
public:
  BinaryTermWriter(OutputStream& out, TermMemory memory, TermAllocator& allocator)
      : out_(out), memory_(memory), allocator_(allocator) {}

  void write(TermAddress library, TermWord term) {
    steps_.push_back({library, term});
    while (!steps_.empty()) {
      const Step step = steps_.back();
      steps_.pop_back();
      writeOne(step.library, step.value);
    }
  }

private:
  // One value still to write; the arguments of a block are pushed last first.
  struct Step {
    TermAddress library;
    // Depending on the type, this is the value itself or the address of its block; for inline
    // arrays it is the address of the field.
    TermWord value;
  };

  void word(TermWord w) { out_.writeBytes(&w, 4); }
  void raw(TermAddress address, std::uint32_t bytes) { out_.writeBytes(memory_.bytes(address), bytes); }

  void writeOne(TermAddress library, TermWord term) {
    const TypeView type(memory_, library);
    switch (type.kind()) {
    case TypeKind::stringType:
    case TypeKind::symbolType:
      // The terminator is included, as the reader finds the end of a text by it: two characters
      // take 2 * 2 + 2 = 6 bytes.
      raw(term, static_cast<std::uint32_t>(2 * memory_.text(term).size() + 2));
      return;
    case TypeKind::string8Type:
      raw(term, static_cast<std::uint32_t>(memory_.text8(term).size() + 1));
      return;
    case TypeKind::characterType: {
      const auto unit = static_cast<std::uint16_t>(term);
      out_.writeBytes(&unit, 2);
      return;
    }
    case TypeKind::binaryType:
      // The size word lies 4 bytes before the address and counts itself, so it is both the start
      // and the length of what is written. An empty binary is sent as the single word 4.
      raw(term - 4, memory_.word(term - 4));
      return;
    case TypeKind::pointerType:
    case TypeKind::enumericType:
    case TypeKind::othersArrowType:
    case TypeKind::interfaceType:
    case TypeKind::handleType:
      word(term);
      return;
    case TypeKind::signedIntegralType:
    case TypeKind::unsignedIntegralType: {
      const std::uint32_t size = type.numericSize();
      // The size decides how many bytes of the word are sent. More than 4 would read beyond the
      // variable, and the reader accepts the same three sizes.
      if (size != 1 && size != 2 && size != 4)
        raiseCoreError(ErrorCode::internalError, {"integral2binaryStream: unsupported size"});
      out_.writeBytes(&term, size);
      return;
    }
    case TypeKind::floatType:
      if (type.numericSize() == 8)
        raw(term, 8);
      else
        word(term);
      return;
    case TypeKind::factDbType:
      // The first word is the database of the pair; the allocator is told of it before it is
      // written, as it also is for the type of an any value.
      allocator_.typeLibraryWritten(memory_.word(term));
      raw(term, 8);
      return;
    case TypeKind::ravaveArrowType:
    case TypeKind::signed64IntegralType:
    case TypeKind::unsigned64IntegralType:
      raw(term, 8);
      return;
    case TypeKind::compoundType:
      if (isListDomain(memory_, library))
        writeList(library, term);
      else
        writeBlock(library, recordOf(type, term), term, 1, functorRecord::firstArgument, true);
      return;
    case TypeKind::classFactsDatabaseType:
    case TypeKind::objectFactsDatabaseType:
      writeBlock(library, recordOf(type, term), term, 1, functorRecord::factFirstArgument, true);
      return;
    case TypeKind::functorlessType:
      // Word 0 is already the first argument here, because a structure with a single functor holds
      // no functor number. Hence the start at 0 and no functor in the output.
      writeBlock(library, type.descriptorWord(descriptor::singleFunctor), term, 0,
                 functorRecord::firstArgument, false);
      return;
    case TypeKind::alignedFunctorlessType:
      writeAligned(library, term);
      return;
    case TypeKind::inlineType:
      writeInlineArray(library, term);
      return;
    case TypeKind::anyType:
      allocator_.typeLibraryWritten(memory_.word(term));
      word(memory_.word(term));
      // Pushed last and so written next, directly after its type word, which is where readAny
      // looks for it.
      steps_.push_back({memory_.word(term), memory_.word(term, 1)});
      return;
    default: // also unions: their word is an address that no reader may take from data
      raiseUnsupportedType(type.kindNumber());
    }
  }

  TermAddress recordOf(const TypeView& type, TermWord block) {
    const std::uint32_t functor = memory_.word(block);
    // The number selects a record in the descriptor, so one outside 1 to functorCount would pick a
    // word that is not a record. This is an internal error, as the term is already in memory and
    // not input.
    if (functor < 1 || functor > type.descriptorWord(descriptor::functorCount))
      raiseCoreError(ErrorCode::internalError, {"toBinary: functor number outside its domain"});
    return type.descriptorWord(descriptor::functorCount + functor);
  }

  void writeBlock(TermAddress library, TermAddress record, TermAddress block, std::uint32_t firstWord,
                  std::uint32_t firstReference, bool withFunctor) {
    if (withFunctor) word(memory_.word(block));
    const std::uint32_t arity = functorArity(memory_, record);
    // Pushing from the last argument down puts argument 0 on top, so the arguments are written
    // from first to last, each with all that is nested in it.
    for (std::uint32_t i = arity; i-- > 0;)
      steps_.push_back({functorArgumentType(memory_, allocator_, library, record, firstReference, i),
                        memory_.word(block, firstWord + i)});
  }

  void writeList(TermAddress library, TermWord list) {
    const TermAddress cellRecord = TypeView(memory_, library).descriptorWord(descriptor::functorCount + 1);
    const TermAddress elementType =
        functorArgumentType(memory_, allocator_, library, cellRecord, functorRecord::firstArgument, 0);
    // The count goes first because the reader needs it to know when to stop; neither cell functors
    // nor the closing empty list are written.
    word(listLength(memory_, list));
    // The heads in order: pushed last first, so the stack holds the whole list's heads at once
    // but never grows with nesting depth of the tails.
    const std::size_t base = steps_.size();
    // Functor 1 marks a cell, with the head in word 1 and the tail in word 2; another functor
    // number ends the loop.
    for (TermWord cell = list; memory_.word(cell) == 1; cell = memory_.word(cell, 2))
      steps_.push_back({elementType, memory_.word(cell, 1)});
    // The heads a, b, c were pushed front to back, which leaves c on top. Reversing from base puts
    // a on top and leaves the steps of enclosing values below base in place.
    std::reverse(steps_.begin() + static_cast<std::ptrdiff_t>(base), steps_.end());
  }

  void writeAligned(TermAddress library, TermAddress block) {
    const TermAddress structure = memory_.word(library);
    const TermAddress record = memory_.word(structure, descriptor::singleFunctor);
    const TermAddress offsets = memory_.word(record, functorRecord::alignedOffsets);
    const bool generic = memory_.word(structure, descriptor::typeParameters) != 0;
    const std::uint32_t arity = functorArity(memory_, record);
    for (std::uint32_t i = arity; i-- > 0;) {
      const TermAddress fieldType =
          functorArgumentType(memory_, allocator_, library, record, functorRecord::alignedFirstArgument, i);
      // The size is not used; the call is made for the error it raises before the field is pushed.
      fieldSize(memory_, allocator_, fieldType); // error 339 for fact-database fields
      steps_.push_back(
          {fieldType, alignedFieldValue(memory_, block + memory_.half(offsets + 2 * i), fieldType, generic)});
    }
  }

  // An inline string as its text with the terminator; inline structures each in the form of
  // their type, as a structure held by its address; any other inline array (union alternatives,
  // which carry no tag) as its bytes.
  void writeInlineArray(TermAddress library, TermAddress field) {
    const TermAddress elementType = inlineArrayElementType(memory_, allocator_, library);
    const TypeKind elementKind = TypeView(memory_, elementType).kind();
    const std::uint32_t count = TypeView(memory_, library).descriptorWord(descriptor::arrayElementCount);
    if (elementKind == TypeKind::stringType || elementKind == TypeKind::string8Type) {
      const std::uint32_t unit = elementKind == TypeKind::stringType ? 2 : 1;
      std::uint32_t length = 0;
      // The length is tested before the unit is read, so the search stays inside the array even
      // when it holds no terminator.
      while (length < count &&
             (unit == 2 ? memory_.half(field + 2 * length) : *memory_.bytes(field + length)) != 0)
        ++length;
      // No terminator was found, so the text cannot be sent in a form the reader could end. For an
      // array of 8 units the error gives 9 as needed and 8 as present.
      if (length == count)
        raiseCoreError(ErrorCode::inlineTermOverrun, {decimalText(count + 1), decimalText(count)});
      // Stops after the terminator; whatever the rest of the field holds is not written.
      raw(field, unit * (length + 1));
      return;
    }
    const std::uint32_t elementSize = inlineArrayElementSize(memory_, allocator_, library);
    if (elementKind == TypeKind::functorlessType || elementKind == TypeKind::alignedFunctorlessType) {
      // Each structure is passed on by its address within the field, last one first. With a size
      // of 12, element 2 starts at field + 24, the same layout that readInlineArray fills.
      for (std::uint32_t i = count; i-- > 0;) steps_.push_back({elementType, field + i * elementSize});
      return;
    }
    // Elements that can hold addresses would be written as addresses no reader may take back.
    if (inlineElementsHoldAddresses(memory_, allocator_, library)) raiseUnsupportedType(23);
    raw(field, count * elementSize);
  }

  OutputStream& out_;
  TermMemory memory_;
  TermAllocator& allocator_;
  // Also holds the heads of a list until they are written, so it can grow to the length of the
  // longest lists being written plus the open arguments around them.
  std::vector<Step> steps_;
};

} // namespace

void writeBinaryTerm(OutputStream& out, TermMemory memory, TermAllocator& allocator, TermAddress library,
                     TermWord term) {
  // A new writer for each term, so no steps carry over from an earlier one that ended in an error.
  BinaryTermWriter(out, memory, allocator).write(library, term);
}

std::vector<std::uint8_t> termToBinaryBytes(TermMemory memory, TermAllocator& allocator, TermAddress library,
                                            TermWord term) {
  ByteTarget target;
  // The stream writes into target, so both must live until the bytes are taken; the stream is
  // handed over as well when they are collected.
  OutputStream out(target);
  writeBinaryTerm(out, memory, allocator, library, term);
  return target.bytes(out);
}

} // namespace cvx::runtime
