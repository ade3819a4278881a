// How a value of one type converts to another: the fixed table of convertible pairs of simple
// kinds, the classification of a pair of types, and the check of two predicate types. The i386
// run time finishes a classified conversion (identity, a converter, or error 332 / failure).
#pragma once

#include "termMemory.h"

namespace cvx::runtime {

enum class ConversionKind : std::uint32_t { identity = 1, converted = 2, notConvertible = 255 };
enum class Converter { none, internSymbol, objectConversion, predicateTypeCheck };

struct Conversion {
  ConversionKind kind;
  Converter converter;
};

inline constexpr Conversion notConvertible{ConversionKind::notConvertible, Converter::none};

// The table's row for a pair of simple kinds, or notConvertible.
Conversion conversionByTable(std::uint32_t sourceKind, std::uint32_t targetKind);
bool isNumericKind(std::uint32_t kind);
// The classification of (source, target) for a value of the universal type: the table for simple
// kinds, identity for the same type (a structure also to a union listing it), numeric kinds not
// convertible here. Kinds no conversion knows, and the fact-database kinds 15 and 16 on either
// side, raise error 339.
Conversion classifyConversion(TermMemory memory, TermAddress source, TermAddress target);
// The classification of a value of the universal type recorded with type `source`, to `target`:
// an empty list is a value of every list type, so it converts to any list type whatever element
// type it was recorded with (the empty list itself records the placeholder `_someType`); every
// other value as classifyConversion says.
Conversion classifyUniversalValue(TermMemory memory, TermAddress source, TermAddress target, TermWord value);
// The classification of (source, target) by the target's kind, as generalConversion does for
// non-numeric targets.
Conversion classifyByTarget(TermMemory memory, TermAddress source, TermAddress target);
// Two predicate types agree: equal counts; flags with equal low 3 bits (or both 3 or 4), equal
// bit 3 and equal bits 7 to 15.
bool predicateTypesMatch(TermMemory memory, TermAddress target, TermAddress source);

} // namespace cvx::runtime
