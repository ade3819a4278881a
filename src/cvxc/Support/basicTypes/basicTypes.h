// Source positions and the small enumerations that every phase of the compiler and the parser
// library share (the types themselves are in compilerCommon/sourceTypes.h), with the operations on
// cursors and modes, and plain decimal numbers read from text. The predefined cursor stands for
// "no position".
#pragma once

#include "compilerCommon/sourceTypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cvx::compiler::basicTypes {

// Called by the code generator when one of its limits is exceeded: what, its value, its limit.
using errorReport_OutOfLimit = void (*)(const std::u16string& what, std::uint32_t value, std::uint32_t limit);

// The shared cursor that stands for the absence of a position.
const cursor& _createPredefinedCursor();
// Any cursor whose start word is the predefined position counts as predefined.
bool isPredefinedCursor(const cursor& c);
compareResult _compare_packedCursor(packedCursor a, packedCursor b);
// The smallest range covering both ranges of one file.
cursor _mk_FromToCursor(const sourceFile* file, packedCursor fromStart, packedCursor fromEnd,
                        packedCursor toStart, packedCursor toEnd);
// Joins two cursors; a cursor without file yields the other one. Cursors of two different
// files are an internal error (does not return).
cursor _fromToCursor(const cursor& from, const cursor& to);
// Inner lies within outer, in the same file.
bool isInsideCursor(const cursor& inner, const cursor& outer);
// The mode words of the language: "erroneous", "failure", "procedure", ...
std::u16string _predicateMode2String(predicateMode mode);
// The value of a text of decimal digits only (no sign, no blank); none for an empty text, any
// other character or a value above 4294967295.
std::optional<std::uint32_t> _tryGetUnsignedDecimal(std::u16string_view text);

} // namespace cvx::compiler::basicTypes

namespace cvx::compiler::embeddedNames {
// Only the symbol "object" (interned) names the predefined root interface.
bool isNameOfPredefinedInterface(const char16_t* symbol);
} // namespace cvx::compiler::embeddedNames
