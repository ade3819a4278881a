// Formatting and writing argument blocks: each argument becomes a formatter argument by the kind
// of its type descriptor (kind 23 by its element type).
#include "ellipsisOutput.h"

#include "coreError.h"
#include "format2String.h"
#include "numberText.h"
#include "termBinaryForm.h"
#include "termLayout.h"
#include "termTextWriter.h"
#include "typeLibrary.h"

#include <cstring>

namespace cvx::runtime {
namespace {

formatArgument argumentOf(TermMemory memory, TermAllocator& allocator, const EllipsisArgument& argument,
                          const HeapBlockBase& blockBase) {
  TermAddress library = argument.library;
  if (TypeView(memory, library).kind() == TypeKind::inlineType)
    library = inlineArrayElementType(memory, allocator, library);
  const TypeView type(memory, library);
  const TermWord value = argument.value;
  switch (type.kind()) {
  case TypeKind::stringType:
    return formatArgument(memory.text(value));
  case TypeKind::symbolType:
    return formatArgument::symbol(memory.text(value).data());
  case TypeKind::string8Type:
    return formatArgument::string8(memory.text8(value));
  case TypeKind::characterType:
    return formatArgument(static_cast<char16_t>(value));
  case TypeKind::binaryType:
    return formatArgument::binary(std::span(memory.bytes(value), memory.word(value - 4) - 4));
  case TypeKind::pointerType:
  case TypeKind::handleType:
    return formatArgument::pointer(value);
  case TypeKind::factDbType:
    return formatArgument::pointer(memory.word(value));
  case TypeKind::signedIntegralType: {
    const std::uint32_t size = type.numericSize();
    const std::int32_t v = size == 1   ? static_cast<std::int8_t>(value)
                           : size == 2 ? static_cast<std::int16_t>(value)
                                       : static_cast<std::int32_t>(value);
    return formatArgument(static_cast<int>(v));
  }
  case TypeKind::unsignedIntegralType: {
    const std::uint32_t size = type.numericSize();
    return formatArgument(static_cast<unsigned>(size == 1   ? (value & 0xFF)
                                                : size == 2 ? (value & 0xFFFF)
                                                            : value));
  }
  case TypeKind::signed64IntegralType:
  case TypeKind::unsigned64IntegralType: {
    std::uint64_t bits;
    std::memcpy(&bits, memory.bytes(value), 8);
    return type.kind() == TypeKind::signed64IntegralType
               ? formatArgument::integer64(static_cast<std::int64_t>(bits))
               : formatArgument::unsigned64(bits);
  }
  case TypeKind::floatType: {
    if (type.numericSize() == 8) {
      double d;
      std::memcpy(&d, memory.bytes(value), 8);
      return formatArgument(d);
    }
    float f;
    std::memcpy(&f, &value, 4);
    return formatArgument(f);
  }
  case TypeKind::ravaveArrowType:
    return formatArgument::code(memory.word(value));
  case TypeKind::othersArrowType:
    return formatArgument::code(value);
  case TypeKind::interfaceType: {
    const TermAddress base = value != 0 && blockBase ? blockBase(value) : value;
    const std::string digits = hexText(base);
    return formatArgument::unpaddedTerm(std::u16string(digits.begin(), digits.end()),
                                        qualifiedName(memory, library));
  }
  case TypeKind::anyType:
    return formatArgument::unpaddedTerm(termToString(memory, allocator, library, value),
                                        qualifiedName(memory, library));
  case TypeKind::compoundType:
  case TypeKind::functorlessType:
  case TypeKind::alignedFunctorlessType:
  case TypeKind::enumericType:
  case TypeKind::functorlessUnionType:
    return formatArgument::term(termToString(memory, allocator, library, value),
                                qualifiedName(memory, library));
  default:
    raiseUnsupportedType(type.kindNumber());
  }
}

} // namespace

std::vector<EllipsisArgument> ellipsisArguments(TermMemory memory, TermAddress block) {
  const TermAddress types = memory.word(block);
  const std::uint32_t n = memory.word(types, 1);
  std::vector<EllipsisArgument> arguments;
  arguments.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i)
    arguments.push_back({memory.word(types, 2 + i), memory.word(block, 1 + i)});
  return arguments;
}

void formatToStream(OutputStream& out, TermMemory memory, TermAllocator& allocator,
                    std::u16string_view format, std::span<const EllipsisArgument> arguments,
                    const HeapBlockBase& blockBase) {
  std::vector<formatArgument> converted;
  std::u16string text;
  try {
    converted.reserve(arguments.size());
    for (const EllipsisArgument& argument : arguments)
      converted.push_back(argumentOf(memory, allocator, argument, blockBase));
    formatInto(text, format, converted);
  } catch (const CoreError&) {
    out.writeText(text); // what was formatted stays written
    throw;
  }
  out.writeText(text);
}

void writeArgumentsToStream(OutputStream& out, TermMemory memory, TermAllocator& allocator, WriteMode mode,
                            std::span<const EllipsisArgument> arguments) {
  TermTextWriter writer(out, memory, allocator);
  for (const EllipsisArgument& argument : arguments) {
    switch (mode) {
    case WriteMode::binary:
      writeBinaryTerm(out, memory, allocator, argument.library, argument.value);
      break;
    case WriteMode::text:
      writer.write(argument.library, argument.value);
      break;
    case WriteMode::display:
      writer.writeForDisplay(argument.library, argument.value);
      break;
    }
  }
}

} // namespace cvx::runtime
