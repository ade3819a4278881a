// The term text writer: writes any term in its text form (read back by the term text reader) or,
// at the top level, in its display form (strings, 8-bit strings and characters bare). It walks
// the term by its type library; lists are written in a loop over their cells.
#pragma once

#include "outputStream.h"
#include "termMemory.h"

#include <string>

namespace cvx::runtime {

class TermTextWriter {
public:
  TermTextWriter(OutputStream& out, TermMemory memory, TermAllocator& allocator)
      : out_(out), memory_(memory), allocator_(allocator) {}

  void write(TermAddress library, TermWord term);
  void writeForDisplay(TermAddress library, TermWord term);

private:
  void writeArguments(TermAddress library, TermAddress record, TermAddress block, std::uint32_t firstWord,
                      std::uint32_t firstArgumentReference);
  void writeList(TermAddress library, TermWord list);
  void writeAligned(TermAddress library, TermAddress structureDescriptor, TermAddress block);
  void writeInlineArray(TermAddress library, TermAddress field);

  OutputStream& out_;
  TermMemory memory_;
  TermAllocator& allocator_;
};

// The text form of a term as a new string.
std::u16string termToString(TermMemory memory, TermAllocator& allocator, TermAddress library, TermWord term);

} // namespace cvx::runtime
