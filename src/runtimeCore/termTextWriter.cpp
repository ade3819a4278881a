// The text form of terms, by the kind of the term's type library.
#include "termTextWriter.h"

#include "ansiText.h"
#include "coreError.h"
#include "fastStringTarget.h"
#include "numberText.h"
#include "termLayout.h"
#include "termTextForms.h"

#include <cstring>
#include <vector>

namespace cvx::runtime {
namespace {

// Only the low size bytes of the word count: 0x000000FF gives -1 with size 1 but 255 with size 2.
// Sizes other than 1 and 2 take the whole 32-bit word.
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

// The unsigned counterpart of signExtend: bits above the type's size are masked off, so 0xFFFFFFFF
// with size 1 is written as 255.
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
  // Functor numbers start at 1 and the record addresses follow the count word, so number 0 would
  // return the count itself as a record address.
  if (functor < 1 || functor > type.descriptorWord(descriptor::functorCount))
    raiseCoreError(ErrorCode::internalError, {"toString: functor number outside its domain"});
  return type.descriptorWord(descriptor::functorCount + functor);
}

// The name of an enumeration value; a value outside the domain is an inconsistent term, reported
// instead of reading the count word (or past the names) as a text.
TermAddress enumerationNameOf(const TypeView& type, TermWord value) {
  if (value < 1 || value > type.descriptorWord(descriptor::valueCount))
    raiseCoreError(ErrorCode::internalError, {"toString: enumeration value outside its domain"});
  return type.descriptorWord(descriptor::valueCount + value);
}

} // namespace

// One step of the walk. Compound terms are written through these records on an explicit stack,
// never by recursion, so that the depth of a term is limited by memory, not by the machine stack.
struct TermTextWriter::Step {
  enum class Kind : std::uint8_t { term, character, arguments, alignedFields, listCells };
  Kind kind;
  char16_t character = 0;
  // For listCells this is the element type, not the list's own library. For arguments and
  // alignedFields it is the library of the enclosing term, which the argument types are resolved
  // against.
  TermAddress library = 0;
  TermWord value = 0;          // the term, the argument block or the list cell
  TermAddress record = 0;      // functor record
  std::uint32_t firstWord = 0; // arguments: word of the first argument; aligned: offset table
  std::uint32_t reference = 0; // arguments: first argument reference; aligned: generic (0/1)
  std::uint32_t index = 0;     // next argument, field or list cell (0: the first)
  std::uint32_t arity = 0;
};

// Only the outermost term is bare. Every other kind goes to write, so a string inside a compound
// term is still quoted.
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
    write(library, term);
  }
}

// The stack is last in, first out, so a handler pushes what comes later first. For f(1,g(2)), the
// step that continues f lies below the step for g(2), and g(2) is finished with all it pushes
// before f writes its closing parenthesis.
void TermTextWriter::write(TermAddress library, TermWord term) {
  std::vector<Step> steps;
  steps.push_back(Step{Step::Kind::term, 0, library, term});
  while (!steps.empty()) {
    // A copy, not a reference: the handlers push onto the same vector, which would leave a
    // reference to the popped element dangling.
    const Step step = steps.back();
    steps.pop_back();
    switch (step.kind) {
    case Step::Kind::term:
      writeOne(steps, step.library, step.value);
      break;
    case Step::Kind::character:
      out_.writeChar(step.character);
      break;
    case Step::Kind::arguments:
      continueArguments(steps, step);
      break;
    case Step::Kind::alignedFields:
      continueAlignedFields(steps, step);
      break;
    case Step::Kind::listCells:
      continueList(steps, step);
      break;
    }
  }
}

// Simple kinds are written completely here. Nested kinds write at most their opening text and the
// punctuation due, and leave their parts on the stack for write to take up.
void TermTextWriter::writeOne(std::vector<Step>& steps, TermAddress library, TermWord term) {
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
    // The word just before the data holds a size that includes its own 4 bytes: a stored 12 means
    // 8 bytes of data.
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
    // A real wider than 4 bytes lies in memory and the term is its address; a 4-byte real is the
    // bit pattern of the term word itself.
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
    // The library's address goes out as a plain number in the text, so the allocator is told of it
    // first, as is also done for an any term.
    allocator_.typeLibraryWritten(memory_.word(term));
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
    // A list domain is also of compound kind, so it must be tested first; otherwise its cells
    // would come out as nested functor terms instead of in brackets.
    if (isListDomain(memory_, library)) {
      startList(steps, library, term);
      return;
    }
    // Word 0 of the block holds the functor number, so the arguments start at word 1.
    startArguments(steps, library, functorRecordOf(type, term), term, 1, functorRecord::firstArgument);
    return;
  }
  case TypeKind::classFactsDatabaseType:
  case TypeKind::objectFactsDatabaseType: {
    // The block is laid out as for a compound term, but the argument types start at another place
    // in the functor record.
    startArguments(steps, library, functorRecordOf(type, term), term, 1, functorRecord::factFirstArgument);
    return;
  }
  case TypeKind::functorlessType:
    // With a single functor no functor number is stored, so the first argument is already word 0.
    startArguments(steps, library, type.descriptorWord(descriptor::singleFunctor), term, 0,
                   functorRecord::firstArgument);
    return;
  case TypeKind::alignedFunctorlessType:
    startAligned(steps, library, type.descriptor(), term);
    return;
  case TypeKind::enumericType:
    out_.writeText(memory_.text(enumerationNameOf(type, term)));
    out_.writeAscii("()");
    return;
  case TypeKind::inlineType:
    // The same word is passed on under the element type: the address of the field serves as the
    // term.
    steps.push_back(Step{Step::Kind::term, 0, inlineArrayElement(library, term), term});
    return;
  case TypeKind::anyType: {
    const TermAddress valueType = memory_.word(term);
    allocator_.typeLibraryWritten(valueType);
    out_.writeAscii("@any(");
    writeWordForm(out_, valueType);
    out_.writeChar(u',');
    // Pushed before the value so that it is popped after it, when the value has been written to
    // its end.
    steps.push_back(Step{Step::Kind::character, u')'});
    steps.push_back(Step{Step::Kind::term, 0, valueType, memory_.word(term, 1)});
    return;
  }
  default:
    raiseUnsupportedType(type.kindNumber());
  }
}

// firstWord says where the argument values start in the block, firstArgumentReference where their
// types start in the record. The first continuation runs at once, so a functor without arguments
// is finished here as name().
void TermTextWriter::startArguments(std::vector<Step>& steps, TermAddress library, TermAddress record,
                                    TermAddress block, std::uint32_t firstWord,
                                    std::uint32_t firstArgumentReference) {
  out_.writeText(memory_.text(memory_.word(record, functorRecord::name)));
  out_.writeChar(u'(');
  Step step{Step::Kind::arguments, 0, library, block, record, firstWord, firstArgumentReference};
  step.arity = functorArity(memory_, record);
  continueArguments(steps, step);
}

void TermTextWriter::continueArguments(std::vector<Step>& steps, const Step& step) {
  // Tested before the comma, so that arity 0 gives an empty pair of parentheses and no comma
  // follows the last argument.
  if (step.index == step.arity) {
    out_.writeChar(u')');
    return;
  }
  if (step.index != 0) out_.writeChar(u',');
  const TermAddress argumentType =
      functorArgumentType(memory_, allocator_, step.library, step.record, step.reference, step.index);
  Step next = step;
  ++next.index;
  // The continuation goes below the argument. With arity 2 it is entered with index 0, 1 and 2:
  // the first two calls push an argument, the third closes the parenthesis.
  steps.push_back(next);
  steps.push_back(
      Step{Step::Kind::term, 0, argumentType, memory_.word(step.value, step.firstWord + step.index)});
}

void TermTextWriter::startList(std::vector<Step>& steps, TermAddress library, TermWord list) {
  // Functor 1 of a list domain is the cell, and its first argument gives the element type. That
  // type is resolved once and carried along for all the cells.
  const TermAddress cellRecord = TypeView(memory_, library).descriptorWord(descriptor::functorCount + 1);
  const TermAddress elementType =
      functorArgumentType(memory_, allocator_, library, cellRecord, functorRecord::firstArgument, 0);
  out_.writeChar(u'[');
  continueList(steps, Step{Step::Kind::listCells, 0, elementType, list});
}

void TermTextWriter::continueList(std::vector<Step>& steps, const Step& step) {
  // A cell holds functor number 1, then the element in word 1 and the rest of the list in word 2.
  // Any other functor number ends the list, so an empty list gives [].
  if (memory_.word(step.value) != 1) {
    out_.writeChar(u']');
    return;
  }
  if (step.index != 0) out_.writeChar(u',');
  // The index is set to 1, not counted up: it only tells that a comma is due. Each cell's step
  // replaces the one before, so the stack does not grow with the length of the list.
  steps.push_back(Step{Step::Kind::listCells, 0, step.library, memory_.word(step.value, 2), 0, 0, 0, 1});
  steps.push_back(Step{Step::Kind::term, 0, step.library, memory_.word(step.value, 1)});
}

void TermTextWriter::startAligned(std::vector<Step>& steps, TermAddress library,
                                  TermAddress structureDescriptor, TermAddress block) {
  const TermAddress record = memory_.word(structureDescriptor, descriptor::singleFunctor);
  Step step{Step::Kind::alignedFields, 0, library, block, record};
  // Two fields change meaning for aligned steps: firstWord is the address of the offset table, and
  // reference is a flag set when the descriptor has type parameters.
  step.firstWord = memory_.word(record, functorRecord::alignedOffsets);
  step.reference = memory_.word(structureDescriptor, descriptor::typeParameters) != 0 ? 1 : 0;
  step.arity = functorArity(memory_, record);
  out_.writeText(memory_.text(memory_.word(record, functorRecord::name)));
  out_.writeChar(u'(');
  continueAlignedFields(steps, step);
}

void TermTextWriter::continueAlignedFields(std::vector<Step>& steps, const Step& step) {
  if (step.index == step.arity) {
    out_.writeChar(u')');
    return;
  }
  if (step.index != 0) out_.writeChar(u',');
  const TermAddress fieldType = functorArgumentType(memory_, allocator_, step.library, step.record,
                                                    functorRecord::alignedFirstArgument, step.index);
  const TermAddress offsets = step.firstWord;
  // The table holds one 16-bit byte offset per field. For index 2 the entry is at offsets + 4; if
  // it holds 8, the field lies at the block's address + 8.
  const TermWord value = alignedFieldValue(memory_, step.value + memory_.half(offsets + 2 * step.index),
                                           fieldType, step.reference != 0);
  Step next = step;
  ++next.index;
  steps.push_back(next);
  steps.push_back(Step{Step::Kind::term, 0, fieldType, value});
}

// Only text elements are checked; for other element types the type is returned at once. The count
// is in characters, so 16-bit text advances two bytes per step.
TermAddress TermTextWriter::inlineArrayElement(TermAddress library, TermAddress field) {
  const TermAddress elementType = inlineArrayElementType(memory_, allocator_, library);
  const TypeView element(memory_, elementType);
  const std::uint32_t count = TypeView(memory_, library).descriptorWord(descriptor::arrayElementCount);
  if (element.kind() == TypeKind::stringType || element.kind() == TypeKind::string8Type) {
    // The text must end inside the field; a field without its terminator is error 330.
    const std::uint32_t size = element.kind() == TypeKind::stringType ? 2 : 1;
    std::uint32_t length = 0;
    // The bound is tested before the read, so nothing past the field is touched. With a count of
    // 4, "abc" and its terminator stop at length 3 and pass, while four characters without a
    // terminator reach 4 and raise the error with 5 and 4.
    while (length < count &&
           (size == 2 ? memory_.half(field + 2 * length) : *memory_.bytes(field + length)) != 0)
      ++length;
    if (length == count)
      raiseCoreError(ErrorCode::inlineTermOverrun, {decimalText(count + 1), decimalText(count)});
  }
  return elementType;
}

// Uses write, not writeForDisplay, so a string or character at the top level comes out quoted too.
std::u16string termToString(TermMemory memory, TermAllocator& allocator, TermAddress library, TermWord term) {
  FastStringTarget target;
  OutputStream out(target);
  TermTextWriter(out, memory, allocator).write(library, term);
  return target.text(out);
}

} // namespace cvx::runtime
