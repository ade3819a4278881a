// Validation of outside words against the process's memory, units and heap.
#include "processValidator.h"

#include "cvxkern/kernel.h"
#include "moduleList.h"
#include "objectLayout.h"
#include "platform/executableMemory.h"
#include "platform/i386/memoryAccess.h"
#include "runtimeCore/typeDescriptorLayout.h"
#include "runtimeTypes.h"
#include "writtenTypeLibraries.h"

namespace cvx::runtime {
namespace {

const void* pointer(TermAddress address) {
  return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(address));
}

} // namespace

bool ProcessValidator::readable(TermAddress address, std::uint32_t bytes) const {
  return address != 0 && platform::isReadable(pointer(address), bytes);
}

bool ProcessValidator::isTypeDescriptor(TermAddress descriptor) const {
  if (descriptor == 0) return false;
  if (isRegisteredTypeDescriptor(pointer(descriptor))) return true;
  // One that a writer put out may belong to a unit unloaded since: its words must still be there.
  return isWrittenTypeDescriptor(pointer(descriptor)) &&
         readable(descriptor, 4 * (descriptor::typeParameters + 1));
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
