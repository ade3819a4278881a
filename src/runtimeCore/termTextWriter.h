// The term text writer: writes any term in its text form (read back by the term text reader) or,
// at the top level, in its display form (strings, 8-bit strings and characters bare). It walks
// the term by its type library on an explicit stack, so any depth of nesting can be written.
#pragma once

#include "outputStream.h"
#include "termMemory.h"

#include <string>
#include <vector>

namespace cvx::runtime {

class TermTextWriter {
public:
  TermTextWriter(OutputStream& out, TermMemory memory, TermAllocator& allocator)
      : out_(out), memory_(memory), allocator_(allocator) {}

  void write(TermAddress library, TermWord term);
  void writeForDisplay(TermAddress library, TermWord term);

private:
  struct Step;
  void writeOne(std::vector<Step>& steps, TermAddress library, TermWord term);
  void startArguments(std::vector<Step>& steps, TermAddress library, TermAddress record, TermAddress block,
                      std::uint32_t firstWord, std::uint32_t firstArgumentReference);
  void continueArguments(std::vector<Step>& steps, const Step& step);
  void startList(std::vector<Step>& steps, TermAddress library, TermWord list);
  void continueList(std::vector<Step>& steps, const Step& step);
  void startAligned(std::vector<Step>& steps, TermAddress library, TermAddress structureDescriptor,
                    TermAddress block);
  void continueAlignedFields(std::vector<Step>& steps, const Step& step);
  // The element type of an inline array, after checking that a text ends inside the field.
  TermAddress inlineArrayElement(TermAddress library, TermAddress field);

  OutputStream& out_;
  TermMemory memory_;
  TermAllocator& allocator_;
};

// The text form of a term as a new string.
std::u16string termToString(TermMemory memory, TermAllocator& allocator, TermAddress library, TermWord term);

} // namespace cvx::runtime
