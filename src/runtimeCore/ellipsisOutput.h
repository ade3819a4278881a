// Output of the extra arguments of predicates with a variable argument list. Compiled code hands
// them over as an argument block {type record, value words...} with a type record {2n + 2, n,
// n type libraries}. format2Stream formats them by a format text through the shared formatter,
// write2Stream writes them one after the other in the binary form, the text form or the display
// form of terms. Text formatted before an error (312, 314, 339) stays written.
#pragma once

#include "outputStream.h"
#include "termMemory.h"

#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace cvx::runtime {

struct EllipsisArgument {
  TermAddress library;
  TermWord value;
};

// The arguments of an argument block, in order.
std::vector<EllipsisArgument> ellipsisArguments(TermMemory memory, TermAddress block);

// The base address of the collected-heap block that holds an object (formatted for interface
// arguments); where no collected heap is at hand, the object's own address.
using HeapBlockBase = std::function<TermAddress(TermAddress)>;

void formatToStream(OutputStream& out, TermMemory memory, TermAllocator& allocator,
                    std::u16string_view format, std::span<const EllipsisArgument> arguments,
                    const HeapBlockBase& blockBase = nullptr);

enum class WriteMode { binary, text, display };
void writeArgumentsToStream(OutputStream& out, TermMemory memory, TermAllocator& allocator, WriteMode mode,
                            std::span<const EllipsisArgument> arguments);

} // namespace cvx::runtime
