// The resources of a mapped module, found as the system's resource calls find them: by integer
// (or text) type and name, and strings by id through their string-table blocks. The loader
// records each image it maps; a module handle that names no recorded image has no resources, so
// a program's stray handle is never read. Images are 32-bit PE images mapped section by section.
#pragma once

#include "resFormat/resourceIdentifier.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace cvx::platform {

// The standard resource types by their numbers.
namespace resourceType {
inline constexpr std::uint16_t cursor = 1, bitmap = 2, icon = 3, menu = 4, dialog = 5, string = 6,
                               accelerator = 9, groupCursor = 12, groupIcon = 14;
}

// Records the image mapped at `base` (its whole size of image readable) as a module with
// resources; forgetting it makes its handle name no module again.
void recordMappedModule(const void* base, std::uint32_t sizeOfImage);
void forgetMappedModule(const void* base);
// The base of the recorded module whose image holds `address`; nullptr when none does.
const void* recordedModuleHolding(const void* address);

// The bytes of the resource, in place in the module (they live as long as the module is mapped);
// nullopt when the module is not recorded or holds no such resource.
std::optional<std::span<const std::uint8_t>> findResource(const void* module, std::uint16_t type,
                                                          std::uint16_t name);
std::optional<std::span<const std::uint8_t>> findResource(const void* module,
                                                          const resformat::ResourceIdentifier& type,
                                                          const resformat::ResourceIdentifier& name);

// String `id` (low 16 bits) of the module; nullopt when its block is missing or damaged. An empty
// string is given as one (the system's string loader answers 0 characters for both).
std::optional<std::u16string> loadString(const void* module, std::uint32_t id);

} // namespace cvx::platform
