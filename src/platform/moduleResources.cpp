// The recorded mapped modules and the resource calls over them (see moduleResources.h). The
// record is shared by every thread: the loader writes it while others may read.
#include "platform/moduleResources.h"

#include "resFormat/imageResources.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace cvx::platform {

namespace {

// The base address doubles as the module's handle. The record does not own the image.
struct mappedModule {
  const std::uint8_t* base;
  std::uint32_t size;
};

std::mutex modulesLock;
// Call only with modulesLock held, and keep it while using the reference. The list is built on
// first use, so it is ready even for a caller that runs during static initialisation.
std::vector<mappedModule>& modules() {
  static std::vector<mappedModule> recorded;
  return recorded;
}

// The handle is only compared, never read through. The lock covers the look-up alone, so the image
// must stay mapped for as long as the returned span is used.
std::optional<std::span<const std::uint8_t>> moduleBytes(const void* module) {
  std::lock_guard<std::mutex> hold(modulesLock);
  for (const mappedModule& m : modules())
    if (m.base == module) return std::span<const std::uint8_t>(m.base, m.size);
  return std::nullopt;
}

} // namespace

void recordMappedModule(const void* base, std::uint32_t sizeOfImage) {
  std::lock_guard<std::mutex> hold(modulesLock);
  auto& recorded = modules();
  auto* bytes = static_cast<const std::uint8_t*>(base);
  auto same =
      std::find_if(recorded.begin(), recorded.end(), [&](const mappedModule& m) { return m.base == bytes; });
  // Recording a base again replaces its size, which keeps one entry per base.
  if (same != recorded.end())
    same->size = sizeOfImage;
  else
    recorded.push_back({bytes, sizeOfImage});
}

void forgetMappedModule(const void* base) {
  std::lock_guard<std::mutex> hold(modulesLock);
  auto& recorded = modules();
  std::erase_if(recorded, [&](const mappedModule& m) { return m.base == base; });
}

const void* recordedModuleHolding(const void* address) {
  auto at = reinterpret_cast<std::uintptr_t>(address);
  std::lock_guard<std::mutex> hold(modulesLock);
  for (const mappedModule& m : modules()) {
    auto base = reinterpret_cast<std::uintptr_t>(m.base);
    // Subtracting after the first test avoids an overflow of base + size. With base 0x400000 and
    // size 0x1000, 0x400FFF is inside and 0x401000 is not.
    if (at >= base && at - base < m.size) return m.base;
  }
  return nullptr;
}

std::optional<std::span<const std::uint8_t>> findResource(const void* module,
                                                          const resformat::ResourceIdentifier& type,
                                                          const resformat::ResourceIdentifier& name) {
  auto image = moduleBytes(module);
  if (!image) return std::nullopt;
  return resformat::findImageResource(*image, type, name);
}

std::optional<std::span<const std::uint8_t>> findResource(const void* module, std::uint16_t type,
                                                          std::uint16_t name) {
  return findResource(module, resformat::ResourceIdentifier::ordinal(type),
                      resformat::ResourceIdentifier::ordinal(name));
}

// Strings are stored in blocks: one part of the id names the block's resource, the other the
// string's place within it.
std::optional<std::u16string> loadString(const void* module, std::uint32_t id) {
  auto block = findResource(module, resourceType::string, resformat::stringBlockName(id));
  if (!block) return std::nullopt;
  return resformat::stringOfBlock(*block, resformat::stringIndexInBlock(id));
}

} // namespace cvx::platform
