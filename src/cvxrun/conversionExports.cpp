// The universal type and general conversion: the portable core classifies a pair of types; this
// layer runs the converters (symbols, objects with the generic-interface check, predicate
// types), the numeric conversion through the numeric exports, and error 332 or failure.
#include "conversionExports.h"

#include "numericExports.h"
#include "objectExports.h"
#include "objectLayout.h"
#include "runtimeCore/termLayout.h"
#include "runtimeCore/typeConversion.h"
#include "runtimeCore/typeIdentity.h"
#include "runtimeErrors.h"
#include "symbolAndRandomExports.h"
#include "termTextExports.h"

#include <cstring>

namespace cvx::runtime::api {
namespace {

// Brings each conversion down to a type library and a 32-bit term word, unpacking a value of the
// universal type from its two-word record first. Numeric targets go to convertNumber, which writes
// the result into the caller's output; for other targets the core classifies the pair of types,
// and finish passes the word through, runs a converter or reports that the value does not convert.
// The raise word travels unchanged down every path, and just the value 2 selects the raising form.
// Wrapping into the universal type builds the same two-word record that the unpacking reads.
constexpr std::uint32_t languageTrue = 2;
constexpr std::uint32_t termContext = 3, typeContext = 50;
// Both are word indexes, and they apply to different records: the first to an interface
// descriptor, the second to the class record found through the interface table. Index 7 is byte
// offset 28.
constexpr std::uint32_t interfaceTypeParameters = 7, genericRecordTypeDescriptor = 7;

// Success is kept apart from the word because 0 is a valid result: a null object converts to
// {true, 0}, while {false, 0} leads to error 332 or failure.
struct ConversionResult {
  bool converted;
  std::uint32_t word;
};

TypeView view(const void* library) {
  return TypeView(processMemory(), addressOf(library));
}

std::uint32_t wordAt(const void* address, std::uint32_t index = 0) {
  return static_cast<const std::uint32_t*>(address)[index];
}

// A term word holds an address unchanged, which requires addresses of 32 bits.
const void* pointer(std::uint32_t word) {
  return reinterpret_cast<const void*>(word);
}

// Error 332 with the value's text and both types' names (raise true), else failure.
[[noreturn]] void notConvertibleValue(const void* target, const void* source, std::uint32_t value,
                                      std::uint32_t raise) {
  if (raise != languageTrue) kernel::Run_Fail();
  const char16_t* valueText = toString(static_cast<const rTypeLibrary*>(source), value);
  // The type names are temporary strings that end with the lambda, so they are copied to the heap
  // before their addresses go into the error. The source name comes first, then the target name.
  const auto names = callCore([&] {
    HeapTermAllocator allocator(typeContext);
    const auto copy = [](const std::u16string& text) {
      return kernel::CopyStringToHeapWithLength(text.c_str(), static_cast<std::uint32_t>(text.size()));
    };
    return std::pair{copy(fullTypeName(processMemory(), allocator, addressOf(source))),
                     copy(fullTypeName(processMemory(), allocator, addressOf(target)))};
  });
  kernel::RunTimeErrorFromModule(runtimeModule(), static_cast<std::uint32_t>(ErrorCode::valueNotConvertible),
                                 valueText, names.first, names.second);
}

// Whether the object's class instantiates the target interface's type arguments as the target
// does (compared structurally).
bool genericArgumentsAgree(const void* target, const void* source, const void* object) {
  const std::uint32_t* targetInterface =
      reinterpret_cast<const std::uint32_t*>(view(target).descriptorWord(3));
  const std::uint32_t n = targetInterface[interfaceTypeParameters];
  if (n == 0) return true;
  // No entry means that the object does not offer the target interface. A target without type
  // parameters has already returned true, so for it this question is left to the lookup in
  // convertObject.
  const std::uint32_t* entry = findInterfaceEntry(object, targetInterface);
  if (!entry) return false;
  const std::uint32_t* table = objectLocator(object)->interfaceTable;
  const auto* parameterRecord = reinterpret_cast<const std::uint32_t*>(table[-3]);
  const auto* classRecord = reinterpret_cast<const std::uint32_t*>(table[-1]);
  // Without a parameter record the target's own library serves as the context in which the type
  // references below are resolved.
  TermAddress classLibrary = addressOf(target);
  if (parameterRecord) {
    const std::uint32_t* sourceEntry =
        findInterfaceEntry(object, reinterpret_cast<const void*>(view(source).descriptorWord(3)));
    if (!sourceEntry) return false;
    // The reference points into the object at the source interface's position; subtracting the
    // entry's offset gives the base from which the parameter offsets count.
    const auto start = reinterpret_cast<const std::uint8_t*>(object) - sourceEntry[1];
    const std::uint32_t m = parameterRecord[0];
    auto* library =
        reinterpret_cast<std::uint32_t*>(kernel::AllocHeapWithContext(4 * (m + 1), typeContext, 0));
    // Builds a type library for the object's class: the descriptor in word 0, then the m type
    // arguments read from the object. For m = 2 that is 12 bytes, with the argument offsets taken
    // from words 2 and 4 of the parameter record.
    library[0] = classRecord[genericRecordTypeDescriptor];
    for (std::uint32_t i = 0; i < m; ++i) std::memcpy(&library[1 + i], start + parameterRecord[2 + 2 * i], 4);
    classLibrary = addressOf(library);
  }
  return callCore([&] {
    HeapTermAllocator allocator(typeContext);
    for (std::uint32_t j = 0; j < n; ++j) {
      // The entry's word 3 addresses one type reference per parameter, resolved against the class
      // library; when it is 0, the class library itself is the argument. The target's arguments
      // start at word 1, after its descriptor.
      const TermAddress argument = entry[3] ? resolveTypeReference(processMemory(), allocator,
                                                                   wordAt(pointer(entry[3]), j), classLibrary)
                                            : classLibrary;
      const TermAddress wanted = processMemory().word(addressOf(target), 1 + j);
      if (compareTypeStructure(processMemory(), wanted, argument) != CompareResult::equal) return false;
    }
    return true;
  });
}

ConversionResult convertObject(const void* target, const void* source, std::uint32_t object,
                               std::uint32_t raise) {
  const void* reference = pointer(object);
  // Null converts to every object type and has to be answered before the checks that look into the
  // object.
  if (!reference) return {true, 0};
  if (!isValidObject(reference) || !genericArgumentsAgree(target, source, reference)) return {false, 0};
  const void* interface = reinterpret_cast<const void*>(view(target).descriptorWord(3));
  // The raising form leaves the lookup and its error to ConvertObject; the failing form looks up
  // the interface itself and fails on null. Differing type arguments were turned away above and
  // are reported by finish.
  if (raise == languageTrue)
    return {true, addressOf(ConvertObject(static_cast<const RInterfaceDescriptor*>(interface), reference))};
  void* found = findInterface(reference, interface);
  if (!found) kernel::Run_Fail();
  return {true, addressOf(found)};
}

ConversionResult runConverter(Converter converter, const void* target, const void* source,
                              std::uint32_t value, std::uint32_t raise) {
  switch (converter) {
  case Converter::internSymbol:
    return {true, addressOf(InsertSymbol(reinterpret_cast<const char16_t*>(value)))};
  case Converter::objectConversion:
    return convertObject(target, source, value, raise);
  case Converter::predicateTypeCheck:
    // Only the types are compared; the predicate value itself passes through unchanged.
    return {predicateTypesMatch(processMemory(), addressOf(target), addressOf(source)), value};
  default:
    return {false, 0};
  }
}

std::uint32_t finish(Conversion conversion, const void* target, const void* source, std::uint32_t value,
                     std::uint32_t raise) {
  ConversionResult result{false, 0};
  if (conversion.kind == ConversionKind::identity)
    result = {true, value};
  else if (conversion.kind == ConversionKind::converted)
    result = runConverter(conversion.converter, target, source, value, raise);
  else if (conversion.kind != ConversionKind::notConvertible)
    kernel::InternalError(u"finishUniversalConversion: Unknown conversion kind");
  // Reached for types that do not convert and for converters that returned false; a converter that
  // raises or fails by itself never gets here.
  if (!result.converted) notConvertibleValue(target, source, value, raise);
  return result.word;
}

using NumericDescriptor = rNumericTypeDescriptor;

// Numeric conversion into the target's size at `output` (or a new block, flags bit 0).
void convertNumber(const void* targetDescriptor, const void* source, std::uint32_t value, std::uint32_t flags,
                   std::uint32_t raise, void* output) {
  const TypeView from = view(source);
  const auto* target = static_cast<const std::uint32_t*>(targetDescriptor);
  const std::uint32_t targetKind = target[0], targetSize = target[3];
  if (!isNumericKind(from.kindNumber())) {
    // Word 0 of a type library is its descriptor, so the address of this local serves as a library
    // for naming the target in the error.
    const std::uint32_t library = addressOf(targetDescriptor);
    notConvertibleValue(&library, source, value, raise);
  }
  void* destination = output;
  // With the flag and an 8-byte target, output receives just the 4-byte address of the new block;
  // without the flag it must have room for all 8 bytes. The address is stored before the
  // conversion runs.
  if ((flags & resultAsTermWord) && targetSize > 4) {
    destination = kernel::AllocAtomicHeapWithContext(targetSize, termContext, 0);
    std::memcpy(output, &destination, 4);
  }
  // A source of more than 4 bytes arrives as an address whether or not it is a term word, so the
  // flag sourceAsTermWord need not be consulted here.
  const bool sourceIsWide = from.numericSize() > 4;
  // Identical descriptors need no conversion or range check. A narrow integral value is taken from
  // the low bytes of the word: 0x00000041 with size 1 writes the byte 0x41.
  if (from.descriptor() == addressOf(targetDescriptor)) {
    if (sourceIsWide)
      std::memcpy(destination, pointer(value), 8);
    else if (targetKind == 7 || targetKind == 8 || targetKind == 9) {
      if (targetSize != 1 && targetSize != 2 && targetSize != 4)
        kernel::InternalError(u"assignNumericValue_withoutConversion: Illegal size of integral type");
      std::memcpy(destination, &value, targetSize);
    }
    return;
  }
  // A floating source is not silently cut down to an integral target; it counts as not
  // convertible.
  if (from.kind() == TypeKind::floatType && targetKind != 9) {
    const std::uint32_t library = addressOf(targetDescriptor);
    notConvertibleValue(&library, source, value, raise);
  }
  std::uint8_t result[8] = {};
  const auto* from4 = reinterpret_cast<const NumericDescriptor*>(from.descriptor());
  const auto* to = static_cast<const NumericDescriptor*>(targetDescriptor);
  // The word is widened without its sign, so a 4-byte -1 becomes 4294967295; sourceIsWide
  // therefore goes along to the range check.
  std::uint64_t wide = value;
  if (sourceIsWide) std::memcpy(&wide, pointer(value), 8);
  // The failing form fails where the raising form raises its range error.
  if (raise != languageTrue && !universalNumericConversionFits(from4, to, wide, sourceIsWide))
    kernel::Run_Fail();
  if (sourceIsWide) {
    UniversalNumericConvert8_ravave(from4, to, wide, result);
  } else {
    UniversalNumericConvert4_ravave(from4, to, value, result);
  }
  std::memcpy(destination, result, targetSize);
}

void store(void* output, std::uint32_t word) {
  std::memcpy(output, &word, 4);
}

} // namespace

const anyTermValue* CVX_STDCALL toAny(const rTypeLibrary* library, const void* value) {
  if (view(library).kind() == TypeKind::anyType) return static_cast<const anyTermValue*>(value);
  // Whether word 1 of the record is a pointer for the collector decides which allocation is used,
  // so this must be known before the record is made.
  const bool pointerValue = callCore([&] { return isPointerWord(processMemory(), addressOf(library)); });
  auto* record =
      reinterpret_cast<std::uint32_t*>(pointerValue ? kernel::AllocHeapWithContext(8, termContext, 0)
                                                    : kernel::AllocHeapWCTS(1, 8, termContext, 0));
  record[0] = addressOf(library);
  // The term word is stored as given, so a value of more than 4 bytes must already lie in a block
  // that outlives this call.
  record[1] = addressOf(value);
  return reinterpret_cast<const anyTermValue*>(record);
}

const void* CVX_STDCALL convertFromUniversalType(const rTypeLibrary* target, const anyTermValue* value,
                                                 std::uint32_t raise) {
  if (view(target).kind() == TypeKind::anyType) return value;
  const void* source = pointer(wordAt(value, 0));
  const std::uint32_t word = wordAt(value, 1);
  // Classification here also receives the term word, whereas generalConversion decides from the
  // two types alone.
  const Conversion conversion = callCore(
      [&] { return classifyUniversalValue(processMemory(), addressOf(source), addressOf(target), word); });
  return pointer(finish(conversion, target, source, word, raise));
}

void CVX_STDCALL convertFromUniversalType2numericType(const rNumericTypeDescriptor_common* target,
                                                      const anyTermValue* value, std::uint32_t raise,
                                                      void* output) {
  // The flag resultAsTermWord is left out, so the number is written directly and output needs the
  // target's full size.
  convertNumber(target, pointer(wordAt(value, 0)), wordAt(value, 1), sourceAsTermWord, raise, output);
}

void CVX_STDCALL generalConversion(const rTypeLibrary* target, const rTypeLibrary* source, const void* value,
                                   std::uint32_t flags, std::uint32_t raise, void* output) {
  const TypeView to = view(target), from = view(source);
  // The universal type is tested first because the real source type is inside the record. From
  // universal to universal, the record comes back as it is.
  if (from.kind() == TypeKind::anyType) {
    if (isNumericKind(to.kindNumber()))
      convertNumber(pointer(to.descriptor()), pointer(wordAt(value, 0)), wordAt(value, 1),
                    (flags & resultAsTermWord) | sourceAsTermWord, raise, output);
    else
      store(output,
            addressOf(convertFromUniversalType(target, static_cast<const anyTermValue*>(value), raise)));
    return;
  }
  if (isNumericKind(to.kindNumber())) {
    convertNumber(pointer(to.descriptor()), source, addressOf(value), flags, raise, output);
    return;
  }
  if (to.kind() == TypeKind::anyType) {
    const void* term = value;
    // Here value addresses the caller's own 8 bytes, and toAny would keep that address; a heap
    // copy makes the record independent of the caller's storage.
    if (!(flags & sourceAsTermWord) && isNumericKind(from.kindNumber()) && from.numericSize() > 4) {
      void* copy = kernel::AllocAtomicHeapWithContext(8, termContext, 0);
      std::memcpy(copy, value, 8);
      term = copy;
    }
    store(output, addressOf(toAny(source, term)));
    return;
  }
  const Conversion conversion =
      callCore([&] { return classifyByTarget(processMemory(), addressOf(source), addressOf(target)); });
  store(output, finish(conversion, target, source, addressOf(value), raise));
}

} // namespace cvx::runtime::api
