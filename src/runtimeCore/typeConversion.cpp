// The conversion table and the classification of pairs of types.
#include "typeConversion.h"

#include "termLayout.h"
#include "typeIdentity.h"
#include "typeLibrary.h"

namespace cvx::runtime {
namespace {

// Decides whether and how a value of one type converts to another, without touching the value.
// Pairs of simple kinds come from a fixed table, other kinds from type identity. One
// classification branches on the source's kind and another on the target's, while the one for
// universal values settles empty lists first and leaves the rest to the source-driven one. The
// result names the converter still to be run, or none when the classification is identity or not
// convertible.
struct TableRow {
  TypeKind source, target;
  Converter converter;
};

// Searched in order; the first row whose kinds match is taken.
constexpr TableRow conversionTable[] = {
    {TypeKind::binaryType, TypeKind::binaryType, Converter::none},
    {TypeKind::binaryType, TypeKind::pointerType, Converter::none},
    {TypeKind::string8Type, TypeKind::string8Type, Converter::none},
    {TypeKind::string8Type, TypeKind::pointerType, Converter::none},
    {TypeKind::stringType, TypeKind::stringType, Converter::none},
    {TypeKind::stringType, TypeKind::pointerType, Converter::none},
    {TypeKind::stringType, TypeKind::symbolType, Converter::internSymbol},
    {TypeKind::symbolType, TypeKind::symbolType, Converter::none},
    {TypeKind::symbolType, TypeKind::pointerType, Converter::none},
    {TypeKind::symbolType, TypeKind::stringType, Converter::none},
    {TypeKind::characterType, TypeKind::characterType, Converter::none},
    {TypeKind::pointerType, TypeKind::pointerType, Converter::none},
    {TypeKind::handleType, TypeKind::handleType, Converter::none},
    {TypeKind::interfaceType, TypeKind::interfaceType, Converter::objectConversion},
    {TypeKind::interfaceType, TypeKind::pointerType, Converter::none},
    {TypeKind::ravaveArrowType, TypeKind::ravaveArrowType, Converter::predicateTypeCheck},
    {TypeKind::othersArrowType, TypeKind::othersArrowType, Converter::predicateTypeCheck},
};

// Kinds whose types are told apart by descriptor and type arguments, not by kind alone. Kinds 15
// and 16 lie in the range, but both callers refuse them before asking.
bool sameTypeKind(std::uint32_t kind) {
  return (kind >= 10 && kind <= 16) || kind == static_cast<std::uint32_t>(TypeKind::inlineType);
}

// Terms of fact-database domains are not values that a conversion knows.
void refuseFactDatabases(std::uint32_t sourceKind, std::uint32_t targetKind) {
  for (std::uint32_t kind : {sourceKind, targetKind})
    if (kind == static_cast<std::uint32_t>(TypeKind::classFactsDatabaseType) ||
        kind == static_cast<std::uint32_t>(TypeKind::objectFactsDatabaseType))
      raiseUnsupportedType(kind);
}

Conversion identityWhen(bool same) {
  return same ? Conversion{ConversionKind::identity, Converter::none} : notConvertible;
}

} // namespace

// The pair is directional: string to symbol needs internSymbol, symbol to string is identity, and
// string8 to string has no row and so is not convertible.
Conversion conversionByTable(std::uint32_t sourceKind, std::uint32_t targetKind) {
  for (const TableRow& row : conversionTable)
    if (static_cast<std::uint32_t>(row.source) == sourceKind &&
        static_cast<std::uint32_t>(row.target) == targetKind)
      return {row.converter == Converter::none ? ConversionKind::identity : ConversionKind::converted,
              row.converter};
  return notConvertible;
}

bool isNumericKind(std::uint32_t kind) {
  switch (static_cast<TypeKind>(kind)) {
  case TypeKind::signedIntegralType:
  case TypeKind::unsignedIntegralType:
  case TypeKind::floatType:
  case TypeKind::signed64IntegralType:
  case TypeKind::unsigned64IntegralType:
    return true;
  default:
    return false;
  }
}

Conversion classifyConversion(TermMemory memory, TermAddress source, TermAddress target) {
  const TypeView from(memory, source), to(memory, target);
  const std::uint32_t kind = from.kindNumber();
  // Must come before the kind tests, since sameTypeKind would otherwise accept 15 and 16 as
  // ordinary types.
  refuseFactDatabases(kind, to.kindNumber());
  // These are exactly the kinds that occur as a source in the table; a new source kind there must
  // be added here too.
  if ((kind >= 1 && kind <= 6) || kind == 17 || kind == 18 || kind == 19 || kind == 22)
    return conversionByTable(kind, to.kindNumber());
  if (isNumericKind(kind)) return notConvertible;
  // The argument order matters: a structure is accepted for a union that lists it, but not a union
  // for one of its structures.
  if (sameTypeKind(kind)) return identityWhen(isSameType(memory, source, target, true));
  // A union source matches only its own descriptor.
  if (from.kind() == TypeKind::functorlessUnionType)
    return identityWhen(from.descriptor() == to.descriptor());
  if (from.kind() == TypeKind::anyType) return {ConversionKind::identity, Converter::none};
  // Kinds 1 to 25 are all dealt with above, so only a number outside that range gets here.
  raiseUnsupportedType(kind);
}

Conversion classifyUniversalValue(TermMemory memory, TermAddress source, TermAddress target, TermWord value) {
  // A list cell's first word is 1; the empty list's is not.
  if (isListDomain(memory, source) && isListDomain(memory, target) && memory.word(value) != 1)
    return {ConversionKind::identity, Converter::none};
  return classifyConversion(memory, source, target);
}

Conversion classifyByTarget(TermMemory memory, TermAddress source, TermAddress target) {
  const std::uint32_t kind = TypeView(memory, target).kindNumber();
  refuseFactDatabases(TypeView(memory, source).kindNumber(), kind);
  // A union target is included so that isSameType can accept a structure the union lists.
  if (sameTypeKind(kind) || kind == static_cast<std::uint32_t>(TypeKind::functorlessUnionType))
    return identityWhen(isSameType(memory, source, target, true));
  // Numeric targets also end here and, having no rows, give notConvertible.
  return conversionByTable(TypeView(memory, source).kindNumber(), kind);
}

// Descriptor word 3 holds the count in its low half and the flags in its high half. Flag bits 4 to
// 6 are ignored: words 0x00030002 and 0x00740002 match, since the counts are both 2, the low bits
// are 3 and 4, and the other compared bits are clear.
bool predicateTypesMatch(TermMemory memory, TermAddress target, TermAddress source) {
  const TermWord a = TypeView(memory, target).descriptorWord(3),
                 b = TypeView(memory, source).descriptorWord(3);
  if ((a & 0xFFFF) != (b & 0xFFFF)) return false;
  const std::uint32_t flagsA = a >> 16, flagsB = b >> 16;
  const std::uint32_t lowA = flagsA & 7, lowB = flagsB & 7;
  const bool lowAgree = lowA == lowB || ((lowA == 3 || lowA == 4) && (lowB == 3 || lowB == 4));
  return lowAgree && (flagsA & 8) == (flagsB & 8) && (flagsA & 0xFF80) == (flagsB & 0xFF80);
}

} // namespace cvx::runtime
