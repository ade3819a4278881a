// The term text reader: reads the text form of a term (as the term text writer writes it) from
// an input stream, driven by the domain's type library. Nesting is followed on an explicit stack
// and lists are read in a loop, so deep or long input never deepens the machine stack. Words
// that the run time would later dereference (`any` type libraries, objects, fact-database
// values, predicate code) pass the validator first.
//
// Errors: 327 a missing delimiter, 309 a name not in the domain, 303 a bad escape, 316 an
// overflowing number (a decimal above a signed domain's maximum too), 317 a missing digit, 302
// a value out of range, 319 the end inside a construct, 322 text after the term or a real
// without digits, 306 an address that is no object, 339 a kind the reader does not know.
#pragma once

#include "inputStream.h"
#include "termValidator.h"

#include <optional>
#include <string_view>

namespace cvx::runtime {

// One term of the library from the stream's position; the stream is left after the term.
// Errors are raised as CoreError.
TermWord readTermText(InputStream& stream, TermMemory memory, TermAllocator& allocator,
                      const TermValidator& validator, TermAddress library);

// The whole text as one term: white space may follow it, anything else is error 322.
TermWord stringToTerm(TermMemory memory, TermAllocator& allocator, const TermValidator& validator,
                      TermAddress library, std::u16string_view text);
// As stringToTerm, but nothing where stringToTerm raises (except 320, raised in both forms).
std::optional<TermWord> tryStringToTerm(TermMemory memory, TermAllocator& allocator,
                                        const TermValidator& validator, TermAddress library,
                                        std::u16string_view text);

// Text readers of the term text shared with the fact-database reader.
bool isIdentifierCharacter(char16_t c);
// Skips white space; the first other character is put back. False at the end of the input.
bool skipWhiteSpace(InputStream& stream);

} // namespace cvx::runtime
