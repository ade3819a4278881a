// Object allocation (with a memory-profile context while profiling) and interface conversion.
#include "objectExports.h"

#include "objectLayout.h"
#include "runtimeErrors.h"

#include <cstring>

namespace cvx::runtime::api {
namespace {

// Allocates zero-filled objects from a class's allocation information and converts object
// references to the sub-object for a requested interface. Allocation goes through one helper,
// called directly or, while memory profiling is on, inside a trap between opening and closing a
// profile context. The three conversions share the validity test and look-up of the object layout
// code and pass null through. They differ in how they answer an invalid reference or a missing
// interface: an error, a failure or the reference itself.
constexpr std::uint32_t objectInstanceContext = 4;

struct Allocation {
  const RObjectClassDescriptorInfo* info;
  kernel::Finalizer finalizer;
  unsigned char* object;
};

// Takes one untyped argument because RunInTrap calls it through a function pointer; the new block
// goes back through the object field of the same Allocation.
void allocate(void* a) {
  auto* allocation = static_cast<Allocation*>(a);
  const std::uint32_t size = allocation->info->sizeOrState;
  allocation->object = allocation->info->hasFinalizer
                           ? kernel::AllocHeapWithFinalization(size, allocation->finalizer)
                           : kernel::AllocHeap(size);
}

[[noreturn]] void raiseUnsupportedInterface(const char16_t* className, const RInterfaceDescriptor* target) {
  kernel::RunTimeErrorFromModule(runtimeModule(),
                                 static_cast<std::uint32_t>(ErrorCode::invalidObjectConversion), className,
                                 descriptorName(target));
}

} // namespace

unsigned char* CVX_STDCALL AllocateObject(const RObjectClassDescriptorInfo* info,
                                          kernel::Finalizer finalizer) {
  Allocation allocation{info, finalizer, nullptr};
  if (!kernel::IsMemoryProfilingON()) {
    allocate(&allocation);
  } else {
    // The context closes on every outcome; an error of the allocation is raised again after.
    const std::uint32_t depth =
        kernel::memProf_ContextOpen(objectInstanceContext, static_cast<std::uint32_t>(addressOf(info)));
    // The trap hands an error back as a value, so the context can be closed with its own depth
    // before the error is raised again.
    kernel::trapInfo_interface* error = kernel::RunInTrap(allocate, &allocation);
    kernel::memProf_ContextClose(depth);
    if (error) kernel::CVX_ErrorExit7(error);
  }
  std::memset(allocation.object, 0, info->sizeOrState);
  return allocation.object;
}

const void* CVX_STDCALL ConvertObject(const RInterfaceDescriptor* target, const void* object) {
  if (!object) return nullptr;
  if (!isValidObject(object)) raiseUnsupportedInterface(u"<unknown>", target);
  if (void* found = findInterface(object, target)) return found;
  raiseUnsupportedInterface(descriptorName(objectLocator(object)->classDescriptor), target);
}

const void* CVX_STDCALL TryConvertObject(const RInterfaceDescriptor* target, const void* object) {
  if (!object) return nullptr;
  // The validity test must come first, since findInterface follows the object's pointers without
  // checking them.
  void* found = isValidObject(object) ? findInterface(object, target) : nullptr;
  if (!found) kernel::Run_Fail();
  return found;
}

const void* CVX_STDCALL FirstBranchConvertObject(const RInterfaceDescriptor* target, const void* object) {
  if (!object) return nullptr;
  // Only an invalid reference comes back as it is; a valid object without the interface still
  // raises the conversion error in ConvertObject.
  if (!isValidObject(object)) return object;
  return ConvertObject(target, object);
}

} // namespace cvx::runtime::api
