// Validation of outside words against the process's memory, units and heap.
#include "processValidator.h"

#include "cvxkern/imageSections.h"
#include "cvxkern/kernel.h"
#include "moduleList.h"
#include "objectLayout.h"
#include "platform/executableMemory.h"
#include "platform/i386/memoryAccess.h"
#include "platform/moduleResources.h"
#include "runtimeCore/typeDescriptorLayout.h"
#include "runtimeTypes.h"
#include "writtenTypeLibraries.h"

namespace cvx::runtime {
namespace {

const void* pointer(TermAddress address) {
  return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(address));
}

// Whether the word addresses a text in the read-only data of the image mapped at `unit`.
bool isUnitText(const void* unit, TermAddress text) {
  return text % 2 == 0 && kernel::isInReadOnlyData(const_cast<void*>(unit), pointer(text), 2);
}

// A descriptor that lies in the read-only data of a mapped image whose units list no descriptors
// (compiled without full debug information), such as the type of a value that an earlier run of
// the program saved: its words must be those of a descriptor of that image, a kind the run time
// knows, a name in the image and a scope of 0 or a record in the image whose word 1 is a name in it.
bool isLoadedUnitDescriptor(TermAddress descriptor) {
  constexpr std::uint32_t commonBytes = 4 * (descriptor::scope + 1);
  if (descriptor % 4 != 0) return false;
  const void* unit = platform::recordedModuleHolding(pointer(descriptor));
  if (!unit || !kernel::isInReadOnlyData(const_cast<void*>(unit), pointer(descriptor), commonBytes))
    return false;
  const TermMemory memory = processMemory();
  const std::uint32_t kind = memory.word(descriptor, descriptor::kind);
  if (kind < TypeKind::stringType || kind > TypeKind::anyType) return false;
  if (!isUnitText(unit, memory.word(descriptor, descriptor::name))) return false;
  const TermAddress scope = memory.word(descriptor, descriptor::scope);
  if (scope == 0) return true;
  return scope % 4 == 0 && kernel::isInReadOnlyData(const_cast<void*>(unit), pointer(scope), 8) &&
         isUnitText(unit, memory.word(scope, descriptor::name));
}

} // namespace

bool ProcessValidator::readable(TermAddress address, std::uint32_t bytes) const {
  return address != 0 && platform::isReadable(pointer(address), bytes);
}

bool ProcessValidator::isTypeDescriptor(TermAddress descriptor) const {
  if (descriptor == 0) return false;
  if (isRegisteredTypeDescriptor(pointer(descriptor))) return true;
  // One that a writer put out may belong to a unit unloaded since: its words must still be there.
  if (isWrittenTypeDescriptor(pointer(descriptor)) &&
      readable(descriptor, 4 * (descriptor::typeParameters + 1)))
    return true;
  return isLoadedUnitDescriptor(descriptor);
}

bool ProcessValidator::isObject(TermAddress reference) const {
  return reference != 0 && kernel::GetAllocatedMemoryBaseAddress(pointer(reference)) != nullptr &&
         isValidObject(pointer(reference));
}

bool ProcessValidator::isCode(TermAddress address) const {
  return address != 0 && platform::isExecutable(pointer(address));
}

TermAddress ProcessValidator::interfaceOf(TermAddress object, TermAddress interfaceDescriptor) const {
  return addressOf(findInterface(pointer(object), pointer(interfaceDescriptor)));
}

} // namespace cvx::runtime
