// Validation of outside words against the process's memory, units and heap.
#include "processValidator.h"

#include "cvxkern/kernel.h"
#include "moduleList.h"
#include "objectLayout.h"
#include "platform/executableMemory.h"
#include "platform/i386/memoryAccess.h"
#include "runtimeTypes.h"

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
  return descriptor != 0 && isRegisteredTypeDescriptor(pointer(descriptor));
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
