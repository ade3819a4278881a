// Moving bytes through a handle of the table for the file and console services: a standard handle
// reads and writes its descriptor, a file handle its file at the handle's position. Bytes read
// ahead (by a console read that looked for a line end) are given out first. The caller holds the
// entry's lock.
#pragma once

#include "cvxexec/handleTable.h"

namespace cvx::exec {

// The access check comes first: a handle opened without read (write) access answers accessDenied.
platform::descriptorTransfer readThrough(handleEntry& entry, void* buffer, std::size_t size);
// One read from the handle's descriptor or file itself, past what was read ahead.
platform::descriptorTransfer readSource(handleEntry& entry, void* buffer, std::size_t size);
platform::descriptorTransfer writeThrough(handleEntry& entry, const void* bytes, std::size_t size);

} // namespace cvx::exec
