// The message templates of the portable core's run-time error codes, as one table.
#include "runtimeErrorCodes.h"

namespace cvx::runtime {
namespace {

// Maps an error code to its message template by a linear search through a constant table.
// errorTemplate returns the text of the first entry whose code matches, or a fixed text when none
// does. The views refer to string literals, so a result stays valid for the whole run of the
// program and nobody has to free it. The table is a compile-time constant, so a lookup does not
// depend on the order of start-up initialisation.
struct ErrorText {
  ErrorCode code;
  std::string_view text;
};

// The entries may stand in any order, but a second entry for the same code would never be reached.
// Placeholders take the arguments in sequence, so their number and order must agree with the
// argument lists noted at the enumerators. For example, valueOutOfRange with the arguments 5, 0, 2
// and ::binary reads "The value '5' is not in range [0 .. 2] of the domain '::binary'".
constexpr ErrorText errorTexts[] = {
    {ErrorCode::invalidTermImage,
     "Invalid term (memory image invalid for domain). Domain: '%s', Term: %s (first 20 bytes)"},
    {ErrorCode::internalError, "%s"},
    {ErrorCode::valueOutOfRange, "The value '%S' is not in range [%S .. %S] of the domain '%s'"},
    {ErrorCode::notPositive, "The value is less than or equal to zero"},
    {ErrorCode::nonFloatingPointData, "Non floating-point format data (NaN or unsupported format)"},
    {ErrorCode::floatingPointOverflow, "Floating-point overflow"},
    {ErrorCode::invalidFormat, "Invalid format '%c' for the domain '%s'"},
    {ErrorCode::wrongArgumentCount, "Wrong number of arguments in the format string"},
    {ErrorCode::integerExpected, "Integer expected: '%s'. The nearest context is: '%s'"},
    {ErrorCode::unexpectedEndOfStream, "Unexpected end of stream"},
    {ErrorCode::illegalUngetChar, "Illegal call to ungetchar"},
    {ErrorCode::inlineTermOverrun, "Size '%u' of inline term overruns the maximal allowed size '%u'"},
    {ErrorCode::unsupportedTypeDescriptor, "Unsupport type descriptor '%s'"},
    {ErrorCode::moduleNotLoaded, "Error on loading module '%s', GetLastError=%d, %s"},
    {ErrorCode::procedureNotFound, "Error on loading predicate '%S' from module '%s', GetLastError=%d, %s"},
    {ErrorCode::invalidObjectConversion, "Invalid object conversion from '%s': unsupported interface '%s'"},
    {ErrorCode::cyclicInheritance, "Cyclic inheritance: the class '%s' inherits itself from the class '%s'"},
    {ErrorCode::determFactAsserted,
     "Attempt to assert the second instance of the determ fact '%s' in the database '%s' "},
    {ErrorCode::singleFactRetracted, "Attempt to retract single fact '%s' from database '%s'"},
    {ErrorCode::singleFactHasNoValue, "Single fact '%s' from internal database '%s' has no value"},
    {ErrorCode::monitorApiFailed, "API function '%s' for monitor support failed, GetLastError=%d, %s"},
    {ErrorCode::valueNotConvertible, "The value '%s' of type '%s' cannot be converted to type '%s'"},
    {ErrorCode::termsCannotBeMatched, "The term '%s' cannot be matched with the term '%s'"},
    {ErrorCode::invalidStringEscape, "Invalid string for the domain '%s' in ::toTerm( \"%s\" )"},
    {ErrorCode::invalidBinary, "Invalid binary for the domain '%s' in ::toTerm( %s )"},
    {ErrorCode::functorNotInDomain,
     "The functor '%s' is not in the domain '%s'. The nearest context is: '%s'"},
    {ErrorCode::arithmeticOverflow, "Arithmetic overflow"},
    {ErrorCode::invalidTermText, "Invalid term's text representation for domain '%s' in '%s'"},
    {ErrorCode::illegalComment, "Illegal comment"},
    {ErrorCode::illegalKeyword, "Illegal usage of keyword '%s'"},
    {ErrorCode::expectedSymbol,
     "Expected symbol '%c', got '%c' for domain '%s'. The nearest context is: '%s'"},
    {ErrorCode::integerDivideByZero, "Integral divide by zero"},
    {ErrorCode::integerOverflow, "Integral overflow"},
};

} // namespace

std::string_view errorTemplate(ErrorCode code) {
  for (const ErrorText& entry : errorTexts)
    if (entry.code == code) return entry.text;
  // The compression codes 1081 to 1083 end here, as they have no entry. A new enumerator without
  // an entry gets this text too, with no compile error to point it out.
  return "Unknown Error";
}

} // namespace cvx::runtime
