// Codes and message templates of the run-time errors that the portable core of the run time
// raises. The i386 run time hands the code and the argument texts to the kernel, which fills the
// template; host users read them from the thrown CoreError.
#pragma once

#include <cstdint>
#include <string_view>

namespace cvx::runtime {

enum class ErrorCode : std::uint32_t {
  internalError = 203,             // description of the inconsistency
  valueOutOfRange = 302,           // value, minimum, maximum, domain name
  notPositive = 305,               // no arguments
  invalidTermImage = 301,          // domain text, first bytes
  illegalUngetChar = 320,          // no arguments
  unexpectedEndOfStream = 319,     // no arguments
  integerExpected = 317,           // character, nearest context
  nonFloatingPointData = 313,      // no arguments
  floatingPointOverflow = 315,     // no arguments
  invalidFormat = 312,             // conversion letter, domain name
  wrongArgumentCount = 314,        // no arguments
  inlineTermOverrun = 330,         // size, maximum
  unsupportedTypeDescriptor = 339, // kind name
  moduleNotLoaded = 15,            // module name, system error code, its text
  procedureNotFound = 16,          // function name (8-bit), module name, system error code, its text
  invalidObjectConversion = 306,   // class name, interface name
  cyclicInheritance = 308,         // class name, embedding class name
  determFactAsserted = 311,        // fact name, database name
  singleFactRetracted = 326,       // fact name, database name
  singleFactHasNoValue = 329,      // fact name, database name
  monitorApiFailed = 331,          // system function, system error code, its text
  valueNotConvertible = 332,       // value text, source type name, target type name
  termsCannotBeMatched = 333,      // text of the first term, text of the second
  invalidStringEscape = 303,       // domain text, the escape
  invalidBinary = 304,             // domain name, the binary's text
  functorNotInDomain = 309,        // name, domain name, nearest context
  arithmeticOverflow = 316,        // no arguments
  invalidTermText = 322,           // domain name, the rest of the text
  illegalComment = 323,            // no arguments
  illegalKeyword = 324,            // the keyword
  expectedSymbol = 327,            // expected character, found character, domain name, context
  malformedCompressedBinary = 1081,
  unknownCompressionMethod = 1082,
  corruptCompressedStream = 1083,
  // Processor exceptions that the kernel turns into run-time errors.
  integerDivideByZero = 0xC0000094,
  integerOverflow = 0xC0000095,
};

// The message template of a code ("%s", "%S", "%c", "%u" each take the next argument text);
// "Unknown Error" for codes without a text of their own.
std::string_view errorTemplate(ErrorCode code);

} // namespace cvx::runtime
