// Compiled resource files in the 32-bit format (after an empty first entry of 32 bytes) or the
// 16-bit format, read into the run's resource tree: types in identifier order, each with its
// resources in identifier order. Numeric identifiers keep their 16 bits; string identifiers
// keep their UTF-16 units.
//
// 32-bit entry: {u32 data size, u32 header size, type, name, pad to 4, u32 data version,
// u16 memory flags, u16 language, u32 version, u32 characteristics, data, pad to 4}; a type or
// name is 0xFFFF and a u16 number, or a NUL-terminated UTF-16 string.
// 16-bit entry: type and name (0xFF and a u16 number, or a NUL-terminated 8-bit string),
// u16 memory flags, u32 data size, data.
#include "cvxlink/driver/linkDriver.h"
#include "cvxlink/driver/linkMessages.h"
#include "cvxlink/driver/linkSteps.h"
#include "cvxlink/readers/inputBytes.h"

#include <algorithm>
#include <cstring>

namespace cvx::link {

namespace {

constexpr std::size_t longestIdentifier = 99;

class ResourceReader {
public:
  ResourceReader(LinkContext& cx, const InputBytes& f) : cx_(cx), f_(f) {}
  void read();

private:
  LinkContext& cx_;
  const InputBytes& f_;
  std::uint64_t at_ = 0;

  [[noreturn]] void resourceError(std::string_view text) { fatal(cx_, 2538, {cx_.currentInput, text}); }
  ResourceId wideIdentifier();
  ResourceId narrowIdentifier();
  void add(ResourceId type, ResourceId name, std::uint16_t flags, std::uint16_t language, std::uint32_t size);
};

ResourceId ResourceReader::wideIdentifier() {
  ResourceId id;
  if (f_.u16(at_) == 0xFFFF) {
    id.number = f_.u16(at_ + 2);
    at_ += 4;
    return id;
  }
  id.isString = true;
  for (;;) {
    char16_t unit = f_.u16(at_);
    at_ += 2;
    if (unit == 0) break;
    if (id.text.size() >= longestIdentifier) resourceError(" Too long resource identifier or type name.");
    id.text += unit;
  }
  return id;
}

ResourceId ResourceReader::narrowIdentifier() {
  ResourceId id;
  if (f_.u8(at_) == 0xFF) {
    id.number = f_.u16(at_ + 1);
    at_ += 3;
    return id;
  }
  id.isString = true;
  for (;;) {
    char16_t unit = f_.u8(at_++);
    if (unit == 0) break;
    if (id.text.size() >= longestIdentifier) resourceError(" Too long resource identifier or type name.");
    id.text += unit;
  }
  return id;
}

std::string describe(const ResourceId& id) {
  if (!id.isString) return std::to_string(id.number);
  std::string text;
  for (char16_t c : id.text) text += c < 0x80 ? static_cast<char>(c) : '?';
  return text;
}

void ResourceReader::add(ResourceId type, ResourceId name, std::uint16_t flags, std::uint16_t language,
                         std::uint32_t size) {
  if (size == 0 || size > 0x7FFFFFFF) resourceError("Dummy resource?");
  const std::uint8_t* data = f_.at(at_, size);
  auto& types = cx_.resourceTypes;
  auto typeAt = std::lower_bound(types.begin(), types.end(), type,
                                 [](const ResourceType& t, const ResourceId& id) { return t.id < id; });
  if (typeAt == types.end() || !(typeAt->id == type)) typeAt = types.insert(typeAt, ResourceType{type, {}});
  auto& resources = typeAt->resources;
  auto nameAt = std::lower_bound(resources.begin(), resources.end(), name,
                                 [](const Resource& r, const ResourceId& id) { return r.id < id; });
  if (nameAt != resources.end() && nameAt->id == name) warning(cx_, 2533, {cx_.currentInput, describe(name)});
  Resource resource;
  resource.id = std::move(name);
  resource.language = language;
  resource.memoryFlags = flags;
  resource.data.assign(data, data + size);
  resources.insert(nameAt, std::move(resource));
  ++cx_.resourceCount;
  at_ += size;
}

void ResourceReader::read() {
  static constexpr std::uint8_t emptyEntry[32] = {0,    0,    0, 0, 0x20, 0,    0, 0,
                                                  0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0};
  f_.require(0, 32);
  bool wide = std::memcmp(f_.at(0, 32), emptyEntry, 32) == 0;
  if (wide) {
    at_ = 32;
    while (at_ < f_.size()) {
      std::uint32_t size = f_.u32(at_);
      at_ += 8;
      ResourceId type = wideIdentifier();
      ResourceId name = wideIdentifier();
      at_ = (at_ + 3) & ~3ull;
      std::uint16_t flags = f_.u16(at_ + 4);
      std::uint16_t language = f_.u16(at_ + 6);
      at_ += 16;
      add(std::move(type), std::move(name), flags, language, size);
      at_ = (at_ + 3) & ~3ull;
    }
    return;
  }
  while (at_ < f_.size()) {
    ResourceId type = narrowIdentifier();
    ResourceId name = narrowIdentifier();
    std::uint16_t flags = f_.u16(at_);
    std::uint32_t size = f_.u32(at_ + 2);
    at_ += 6;
    add(std::move(type), std::move(name), flags, 0, size);
  }
}

} // namespace

void readResourceFile(LinkContext& cx, const std::string& fileName) {
  cx.currentInput = fileName;
  std::vector<std::uint8_t> content = readWholeFile(cx, fileName);
  InputBytes file(cx, content.data(), content.size());
  ResourceReader reader(cx, file);
  reader.read();
}

} // namespace cvx::link
