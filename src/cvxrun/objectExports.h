// The exported allocation of objects and their conversion between interfaces.
#pragma once

#include "runtimeTypes.h"

namespace cvx::runtime::api {

// A class's allocation information: word 0 the object size (0 and 1 while not yet computed),
// then a byte that is not 0 when the class or an embedded base has a finaliser.
struct RObjectClassDescriptorInfo {
  std::uint32_t sizeOrState;
  std::uint8_t hasFinalizer;
};
struct RInterfaceDescriptor;

// A zero-filled object of the class's size, registered with the finaliser when the class has one.
unsigned char* CVX_STDCALL AllocateObject(const RObjectClassDescriptorInfo* info,
                                          kernel::Finalizer finalizer);
// The sub-object that implements the interface; null for null; error 306 otherwise.
const void* CVX_STDCALL ConvertObject(const RInterfaceDescriptor* target, const void* object);
// As ConvertObject, but fails where ConvertObject raises 306.
const void* CVX_STDCALL TryConvertObject(const RInterfaceDescriptor* target, const void* object);
// As ConvertObject, but an invalid reference comes back unchanged.
const void* CVX_STDCALL FirstBranchConvertObject(const RInterfaceDescriptor* target, const void* object);

} // namespace cvx::runtime::api
