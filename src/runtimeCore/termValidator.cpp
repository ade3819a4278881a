// Validation of type libraries and fact-database values that come from outside input.
#include "termValidator.h"

#include "typeDescriptorLayout.h"
#include "typeIdentity.h"

#include <vector>

namespace cvx::runtime {

bool isValidTypeLibrary(const TermValidator& validator, TermMemory memory, TermAddress library) {
  // Libraries still to check with their depth; an explicit list, so that outside input never
  // deepens the machine stack.
  struct Pending {
    TermAddress library;
    std::uint32_t depth;
  };
  std::vector<Pending> pending{{library, 0}};
  while (!pending.empty()) {
    const Pending next = pending.back();
    pending.pop_back();
    if (next.depth > maximumTypeArgumentDepth) return false;
    if (next.library == 0 || next.library % 4 != 0 || !validator.readable(next.library, 4)) return false;
    const TermAddress descriptor = memory.word(next.library);
    if (!validator.isTypeDescriptor(descriptor)) return false;
    // The descriptor is known, so its words may be read: they give the number of arguments.
    const std::uint32_t arguments = typeArgumentCount(memory, next.library);
    if (arguments > 255 || !validator.readable(next.library, 4 * (arguments + 1))) return false;
    for (std::uint32_t k = 1; k <= arguments; ++k)
      pending.push_back({memory.word(next.library, k), next.depth + 1});
  }
  return true;
}

bool isValidFactDatabaseValue(const TermValidator& validator, TermMemory memory, TermWord database,
                              TermWord object) {
  if (!isValidTypeLibrary(validator, memory, database)) return false;
  const auto kind = static_cast<TypeKind>(memory.word(memory.word(database), descriptor::kind));
  if (kind != TypeKind::classFactsDatabaseType && kind != TypeKind::objectFactsDatabaseType) return false;
  return object == 0 || validator.isObject(object);
}

} // namespace cvx::runtime
