// Fact databases as text. saveDatabase writes "\nclauses\n", then one line "name(arguments).\n"
// per fact present (in fact order, nondeterministic facts in chain order; arguments in the term
// text form), and "%<--noFacts-->%" when it wrote none. consultDatabase reads such text back,
// asserting each fact at the end; between facts it takes white space, "%" line comments and
// nesting "/*" "*/" block comments (counted, never followed by recursion), the marker, and one
// "clauses" before the first fact.
//
// Errors: 309 an unknown name (the longest prefix that a name matched, then the character that
// broke it), 319 the end where a character is due, 323 the end inside a block comment, 324 a
// second "clauses" or a marker mixed with facts, 327 a missing "(", "," or ")"; the term text
// reader's errors pass through. Facts asserted before an error stay asserted.
#pragma once

#include "inputStream.h"
#include "outputStream.h"
#include "termValidator.h"

#include <functional>

namespace cvx::runtime {

// Writes the facts of the database (its type library; `object` for an object database).
void saveDatabase(OutputStream& out, TermMemory memory, TermAllocator& allocator, TermAddress database,
                  TermAddress object);

// Reads facts and hands each full term {fact number, arguments...} to `assertz`.
void consultDatabase(InputStream& in, TermMemory memory, TermAllocator& allocator,
                     const TermValidator& validator, TermAddress database,
                     const std::function<void(TermAddress term)>& assertz);

} // namespace cvx::runtime
