// Source positions and the small enumerations that the compiler and the parser library share:
// the types only, so that the parser library needs nothing of the compiler. A cursor is an
// immutable value: the source file it lies in plus the packed start and end positions.
#pragma once

#include "runtimeCore/packedCursor.h"

#include <cstdint>
#include <string>

namespace cvx::compiler::basicTypes {

using packedCursor = cvx::runtime::PackedCursor;

// What a cursor knows of its source file: the name it is read under and the name that
// diagnostics print. The compiler's input source file implements it; cursors of two files differ
// by object identity, never by name.
class sourceFile {
public:
  sourceFile() = default;
  // A copy is another file to cursors: it gets a number of its own.
  sourceFile(const sourceFile&) {}
  sourceFile& operator=(const sourceFile&) { return *this; }
  virtual ~sourceFile() = default;
  virtual std::u16string _getFileName() const = 0;
  virtual std::u16string _getFileNameForErrorMessage() const = 0;

  // The file's number in the compiler's run-wide numbering of the files cursors name (0 until it
  // is given one): kept with the file, so that the numbering needs no map from file to number.
  mutable std::uint32_t runNumber = 0;
};

// A source range: file (or none), start and end position.
struct cursor {
  const sourceFile* file = nullptr;
  packedCursor start = 0;
  packedCursor end = 0;
  // Same file object and the same two positions.
  friend constexpr bool operator==(const cursor&, const cursor&) = default;
};

// The start word of the predefined cursor: line 1048575, column 0.
constexpr packedCursor predefinedPosition = 0xFFFFF000u;

// Ordering of two packed positions: by line, then column.
enum class compareResult : std::uint8_t { less = 1, equal = 2, greater = 3 };

enum class predicateMode : std::uint8_t {
  pm_erroneous = 1,
  pm_failure,
  pm_procedure,
  pm_determ,
  pm_multi,
  pm_nondeterm
};
enum class predicateOrFunction : std::uint8_t { predicatekind = 1, functionkind };
enum class unifyOperationKind : std::uint8_t {
  unifyas_string = 1,
  unifyas_string8,
  unifyas_binary,
  unifyas_unsigned,
  unifyas_signed,
  unifyas_real
};
enum class factRepresentationKind : std::uint8_t {
  representfactas_data = 1,
  representfactas_erroneous,
  representfactas_determ,
  representfactas_nondeterm
};
enum class continuedMode : std::uint8_t {
  cm_continued = 1,
  cm_failurecall,
  cm_erroneouscall,
  cm_tailcall,
  cm_finalcall,
  cm_finalcallkeepframe
};
enum class speciallyHandledPredicates : std::uint8_t {
  failpredicate = 1,
  succeedpredicate,
  errorexitpredicate,
  eqpredicate,
  nepredicate,
  ltpredicate,
  lepredicate,
  gtpredicate,
  gepredicate,
  pluspredicate,
  minuspredicate,
  mulpredicate,
  powpredicate,
  realdivpredicate,
  intdivpredicate,
  quotpredicate,
  modpredicate,
  rempredicate,
  tostringpredicate,
  tobinarypredicate,
  totermpredicate,
  trytotermpredicate,
  sizeofpredicate,
  retractfactdbpredicate,
  iserroneouspredicate,
  comparepredicate,
  toanypredicate,
  mustunifypredicate
};

// Numbers named for their role; all 32 bits wide.
using argumentNumber = std::int32_t;                 // 1 .. 2147483647
using functorValue = std::int32_t;                   // 1 .. 2147483647
using standardAllocDescriptorNumber = std::uint16_t; // 1 .. 127
using size = std::uint32_t;
using offset = std::int32_t;
using vTableIndex = std::uint32_t;
using machineRegister = std::uint32_t;
using dword = std::uint32_t;

} // namespace cvx::compiler::basicTypes
