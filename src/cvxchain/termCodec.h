// Stored terms and returned texts: a term goes into the database as the data of the run time's
// binary of it (the 6.x form in UTF-16 files of versions 303 and 302, the current form otherwise)
// and comes back through the same form; texts handed to the caller are new blocks of the collected
// heap, counted under the library's memory-profile context. These calls may raise through the
// kernel (304 for a bad binary, 206 for an exhausted heap), so no C++ object may be alive in the
// frames that make them.
#pragma once

#include "cvxchain/core/database.h"
#include "cvxrun/runtimeTypes.h"

#include <cstdint>
#include <string>

namespace cvx::chain::exports {

// The memory-profile context kind of the library's heap blocks.
inline constexpr std::uint32_t chainContextKind = 18;

// Whether terms of this database use the 6.x binary form.
bool usesOlderForm(const database& db);

struct termData {
  const std::uint8_t* bytes;
  std::uint32_t size;
};
// The binary data of a term (the binary lives on the collected heap).
termData serialise(const runtime::rTypeLibrary* library, std::uint32_t term, bool olderForm);
// The term of stored binary data.
std::uint32_t deserialise(const runtime::rTypeLibrary* library, const binary& data, bool olderForm);

// A new NUL-terminated copy of the text on the collected heap.
char16_t* heapText(const std::u16string& text);

} // namespace cvx::chain::exports
