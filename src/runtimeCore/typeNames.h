// Names that messages give to type descriptors: the name of a descriptor kind (1 to 25; other
// kinds, 23 included, as "0x" and lower-case hexadecimal) and the qualified name of a type.
#pragma once

#include "runtimeCore/typeDescriptorKinds.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace cvx::runtime {

std::string typeKindName(std::uint32_t kind);

// The scope part (cut before "{", empty when the scope's name starts with "_" or "@"), "::" and
// the type's name: a type t of scope list{T} is list::t.
std::u16string qualifiedTypeName(std::u16string_view scopeName, std::u16string_view typeName);

} // namespace cvx::runtime
