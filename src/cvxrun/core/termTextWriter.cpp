// The text form of terms, by the kind of the term's type library.
#include "termTextWriter.h"

#include "ansiText.h"
#include "coreError.h"
#include "fastStringTarget.h"
#include "numberText.h"
#include "termLayout.h"
#include "termTextForms.h"

#include <cstring>

namespace cvx::runtime {
namespace {

// Writes a term as text by branching on the kind in its type library. Simple values are formatted
// from the term word or the block it points to; structured values write a name or bracket and then
// call write for their parts, so nesting is followed by recursion. writeForDisplay treats strings,
// symbols and characters specially at the top only and hands other kinds to write. Argument types
// come from functor records, resolved against the enclosing library. Output goes in order to one
// shared stream, so an error raised midway comes after the earlier text was sent there.
std::int64_t signExtend(TermWord word, std::uint32_t size) {
  switch (size) {
  case 1:
    return static_cast<std::int8_t>(word);
  case 2:
    return static_cast<std::int16_t>(word);
  default:
    return static_cast<std::int32_t>(word);
  }
}

// Clears the bits above the type's size: a one-byte type holding 0xFFFFFFFF gives 255, where
// signExtend gives -1.
std::uint64_t zeroExtend(TermWord word, std::uint32_t size) {
  switch (size) {
  case 1:
    return word & 0xFF;
  case 2:
    return word & 0xFFFF;
  default:
    return word;
  }
}

// The functor record of a compound block; a functor number outside the domain is an inconsistent
// term, reported instead of reading past the descriptor.
TermAddress functorRecordOf(const TypeView& type, TermWord block) {
  const TermMemory memory = type.memory();
  const std::uint32_t functor = memory.word(block);
  if (functor < 1 || functor > type.descriptorWord(descriptor::functorCount))
    raiseCoreError(ErrorCode::internalError, {"toString: functor number outside its domain"});
  // Functor numbers start at 1 and the records follow the count word, so functor 1 is at
  // functorCount + 1.
  return type.descriptorWord(descriptor::functorCount + functor);
}

} // namespace

void TermTextWriter::writeForDisplay(TermAddress library, TermWord term) {
  const TypeView type(memory_, library);
  switch (type.kind()) {
  case TypeKind::stringType:
  case TypeKind::symbolType:
    out_.writeText(memory_.text(term));
    return;
  case TypeKind::string8Type:
    out_.writeText(decodeAnsi(memory_.text8(term)));
    return;
  case TypeKind::characterType:
    out_.writeChar(static_cast<char16_t>(term));
    return;
  default:
    // write never calls back into this method, so a string nested in a list or compound is still
    // quoted even in display form.
    write(library, term);
  }
}

void TermTextWriter::write(TermAddress library, TermWord term) {
  const TypeView type(memory_, library);
  switch (type.kind()) {
  case TypeKind::stringType:
  case TypeKind::symbolType:
    writeQuotedString(out_, memory_.text(term));
    return;
  case TypeKind::string8Type:
    writeQuotedString(out_, decodeAnsi(memory_.text8(term)));
    return;
  case TypeKind::characterType:
    writeQuotedCharacter(out_, static_cast<char16_t>(term));
    return;
  case TypeKind::binaryType:
    // The word four bytes before the data holds a size that includes itself: a stored 10 means 6
    // bytes of content.
    writeBinaryForm(out_, std::span(memory_.bytes(term), memory_.word(term - 4) - 4));
    return;
  case TypeKind::pointerType:
  case TypeKind::handleType:
  case TypeKind::othersArrowType:
  case TypeKind::interfaceType:
  case TypeKind::functorlessUnionType:
    writeWordForm(out_, term);
    return;
  case TypeKind::signedIntegralType:
    writeDecimal(out_, signExtend(term, type.numericSize()));
    return;
  case TypeKind::unsignedIntegralType:
    writeDecimal(out_, zeroExtend(term, type.numericSize()));
    return;
  case TypeKind::floatType: {
    double value;
    // A real wider than 4 bytes is stored in a block and the term is its address; a smaller one is
    // the term word itself, whose bits are reinterpreted and then widened without loss.
    if (type.numericSize() > 4) {
      std::memcpy(&value, memory_.bytes(term), sizeof value);
    } else {
      float single;
      std::memcpy(&single, &term, sizeof single);
      value = single;
    }
    writeReal(out_, value, type.descriptorWord(descriptor::realDigits));
    return;
  }
  case TypeKind::factDbType:
    writeTwoWordForm(out_, "@factDB", memory_.word(term), memory_.word(term, 1));
    return;
  case TypeKind::ravaveArrowType:
    writeTwoWordForm(out_, "@obj_proc", memory_.word(term), memory_.word(term, 1));
    return;
  case TypeKind::signed64IntegralType: {
    std::int64_t value;
    std::memcpy(&value, memory_.bytes(term), sizeof value);
    writeDecimal(out_, value);
    return;
  }
  case TypeKind::unsigned64IntegralType: {
    std::uint64_t value;
    std::memcpy(&value, memory_.bytes(term), sizeof value);
    writeDecimal(out_, value);
    return;
  }
  case TypeKind::compoundType: {
    // Lists are compound types too, so this test must come first, or a list would be written as
    // nested functor terms.
    if (isListDomain(memory_, library)) {
      writeList(library, term);
      return;
    }
    writeArguments(library, functorRecordOf(type, term), term, 1, functorRecord::firstArgument);
    return;
  }
  case TypeKind::classFactsDatabaseType:
  case TypeKind::objectFactsDatabaseType: {
    writeArguments(library, functorRecordOf(type, term), term, 1, functorRecord::factFirstArgument);
    return;
  }
  case TypeKind::functorlessType:
    // With a single functor the block stores no functor number, so the arguments start at word 0
    // instead of word 1.
    writeArguments(library, type.descriptorWord(descriptor::singleFunctor), term, 0,
                   functorRecord::firstArgument);
    return;
  case TypeKind::alignedFunctorlessType:
    writeAligned(library, type.descriptor(), term);
    return;
  case TypeKind::enumericType:
    // The term is the value's number, not an address; it indexes the name words behind the count,
    // so term 1 takes the first of them.
    out_.writeText(memory_.text(type.descriptorWord(descriptor::valueCount + term)));
    out_.writeAscii("()");
    return;
  case TypeKind::inlineArray:
    writeInlineArray(library, term);
    return;
  case TypeKind::anyType: {
    // Word 0 is the value's own type library and word 1 the value. The nested write must use that
    // library, since the outer one says nothing about the value.
    const TermAddress valueType = memory_.word(term);
    out_.writeAscii("@any(");
    writeWordForm(out_, valueType);
    out_.writeChar(u',');
    write(valueType, memory_.word(term, 1));
    out_.writeChar(u')');
    return;
  }
  default:
    raiseUnsupportedType(type.kindNumber());
  }
}

void TermTextWriter::writeArguments(TermAddress library, TermAddress record, TermAddress block,
                                    std::uint32_t firstWord, std::uint32_t firstArgumentReference) {
  // The parentheses are written even when the arity is 0, so a functor without arguments still
  // comes out as its name followed by ().
  out_.writeText(memory_.text(memory_.word(record, functorRecord::name)));
  out_.writeChar(u'(');
  const std::uint32_t arity = functorArity(memory_, record);
  for (std::uint32_t i = 0; i < arity; ++i) {
    if (i != 0) out_.writeChar(u',');
    const TermAddress argumentType =
        functorArgumentType(memory_, allocator_, library, record, firstArgumentReference, i);
    write(argumentType, memory_.word(block, firstWord + i));
  }
  out_.writeChar(u')');
}

void TermTextWriter::writeList(TermAddress library, TermWord list) {
  const TermAddress cellRecord = TypeView(memory_, library).descriptorWord(descriptor::functorCount + 1);
  const TermAddress elementType =
      functorArgumentType(memory_, allocator_, library, cellRecord, functorRecord::firstArgument, 0);
  out_.writeChar(u'[');
  // A cell is {1, element, next cell}, and a first word other than 1 ends the list. An empty list
  // therefore gives [], and a long one needs no deeper recursion because only elements go through
  // write.
  for (bool first = true; memory_.word(list) == 1; first = false, list = memory_.word(list, 2)) {
    if (!first) out_.writeChar(u',');
    write(elementType, memory_.word(list, 1));
  }
  out_.writeChar(u']');
}

void TermTextWriter::writeAligned(TermAddress library, TermAddress structureDescriptor, TermAddress block) {
  const TermAddress record = memory_.word(structureDescriptor, descriptor::singleFunctor);
  const TermAddress offsets = memory_.word(record, functorRecord::alignedOffsets);
  const bool generic = memory_.word(structureDescriptor, descriptor::typeParameters) != 0;
  out_.writeText(memory_.text(memory_.word(record, functorRecord::name)));
  out_.writeChar(u'(');
  const std::uint32_t arity = functorArity(memory_, record);
  for (std::uint32_t i = 0; i < arity; ++i) {
    if (i != 0) out_.writeChar(u',');
    const TermAddress fieldType =
        functorArgumentType(memory_, allocator_, library, record, functorRecord::alignedFirstArgument, i);
    // Offsets are 16-bit byte distances from the start of the block, so the one for field 3 is
    // read at offsets + 6. The field's content is turned into a term word before it is written.
    write(fieldType, alignedFieldValue(memory_, block + memory_.half(offsets + 2 * i), fieldType, generic));
  }
  out_.writeChar(u')');
}

void TermTextWriter::writeInlineArray(TermAddress library, TermAddress field) {
  const TermAddress elementType = inlineArrayElementType(memory_, allocator_, library);
  const TypeView element(memory_, elementType);
  const std::uint32_t count = TypeView(memory_, library).descriptorWord(descriptor::arrayElementCount);
  if (element.kind() == TypeKind::stringType || element.kind() == TypeKind::string8Type) {
    // The text must end inside the field; a field without its terminator is error 330.
    const std::uint32_t size = element.kind() == TypeKind::stringType ? 2 : 1;
    std::uint32_t length = 0;
    // The length is tested before the unit is read, so the scan stays inside the field. With count
    // 4, a zero at index 2 stops at length 2, while four nonzero units reach length 4 and raise
    // the error with 5 and 4.
    while (length < count &&
           (size == 2 ? memory_.half(field + 2 * length) : *memory_.bytes(field + length)) != 0)
      ++length;
    if (length == count)
      raiseCoreError(ErrorCode::inlineTermOverrun, {decimalText(count + 1), decimalText(count)});
  }
  write(elementType, field);
}

std::u16string termToString(TermMemory memory, TermAllocator& allocator, TermAddress library, TermWord term) {
  FastStringTarget target;
  OutputStream out(target);
  TermTextWriter(out, memory, allocator).write(library, term);
  return target.text(out);
}

} // namespace cvx::runtime
