// The resource section ".rsrc": the three-level directory (type, name, language), the string
// identifiers (u16 length and UTF-16 units, padded to 4) and the data, each resource's data at a
// multiple of 4.
//
// Offsets: root directory at 0 (16 + 8 per type), then each type's directory (16 + 8 per
// resource), then per resource its language directory (16), its one entry (8) and its data entry
// (16); strings follow, then data.
#include "cvxlink/writers/peTables.h"

namespace cvx::link {

namespace {

void putDirectory(OutputFile& out, std::uint16_t named, std::uint16_t numbered) {
  out.put32(0);
  out.put32(0);
  out.put16(0);
  out.put16(0);
  out.put16(named);
  out.put16(numbered);
}

std::uint32_t stringSize(const ResourceId& id) {
  return (2 + 2 * static_cast<std::uint32_t>(id.text.size()) + 3) & ~3u;
}

} // namespace

std::uint32_t writeResourceSection(LinkContext& cx, OutputFile& out, std::uint32_t address) {
  std::uint32_t start = out.position();
  const auto& types = cx.resourceTypes;
  std::uint32_t typeCount = static_cast<std::uint32_t>(types.size());
  std::uint32_t resourceCount = 0;
  for (const ResourceType& t : types) resourceCount += static_cast<std::uint32_t>(t.resources.size());
  std::uint32_t directoryPart = 16 + 24 * typeCount + 48 * resourceCount;

  // Offsets of the type directories, the per-resource blocks, the strings and the data.
  std::vector<std::uint32_t> typeDirectory;
  std::uint32_t at = 16 + 8 * typeCount;
  for (const ResourceType& t : types) {
    typeDirectory.push_back(at);
    at += 16 + 8 * static_cast<std::uint32_t>(t.resources.size());
  }
  std::uint32_t blocks = at;
  std::vector<std::uint32_t> typeString, resourceString, dataAt;
  std::uint32_t strings = directoryPart;
  for (const ResourceType& t : types) {
    typeString.push_back(strings);
    if (t.id.isString) strings += stringSize(t.id);
    for (const Resource& r : t.resources) {
      resourceString.push_back(strings);
      if (r.id.isString) strings += stringSize(r.id);
    }
  }
  std::uint32_t data = strings;
  for (const ResourceType& t : types)
    for (const Resource& r : t.resources) {
      dataAt.push_back(data);
      data = (data + static_cast<std::uint32_t>(r.data.size()) + 3) & ~3u;
    }

  auto countNamed = [](const auto& items) {
    std::uint16_t named = 0;
    for (const auto& item : items) named += item.id.isString;
    return named;
  };
  std::uint16_t namedTypes = countNamed(types);
  putDirectory(out, namedTypes, static_cast<std::uint16_t>(typeCount - namedTypes));
  for (std::size_t i = 0; i < types.size(); ++i) {
    out.put32(types[i].id.isString ? 0x80000000u | typeString[i] : types[i].id.number);
    out.put32(0x80000000u | typeDirectory[i]);
  }
  std::uint32_t block = blocks;
  std::size_t k = 0;
  for (const ResourceType& t : types) {
    std::uint16_t named = countNamed(t.resources);
    putDirectory(out, named, static_cast<std::uint16_t>(t.resources.size() - named));
    for (const Resource& r : t.resources) {
      out.put32(r.id.isString ? 0x80000000u | resourceString[k] : r.id.number);
      out.put32(0x80000000u | block);
      block += 40;
      ++k;
    }
  }
  k = 0;
  for (const ResourceType& t : types)
    for (const Resource& r : t.resources) {
      std::uint32_t here = out.position() - start;
      putDirectory(out, 0, 1);
      out.put32(r.language);
      out.put32(here + 24);
      out.put32(address + dataAt[k]);
      out.put32(static_cast<std::uint32_t>(r.data.size()));
      out.put32(0);
      out.put32(0);
      ++k;
    }
  for (const ResourceType& t : types) {
    auto putString = [&](const ResourceId& id) {
      if (!id.isString) return;
      std::uint32_t begin = out.position();
      out.put16(static_cast<std::uint16_t>(id.text.size()));
      for (char16_t c : id.text) out.put16(c);
      while ((out.position() - begin) % 4) out.put8(0);
    };
    putString(t.id);
    for (const Resource& r : t.resources) putString(r.id);
  }
  for (const ResourceType& t : types)
    for (const Resource& r : t.resources) {
      out.putBytes(r.data.data(), r.data.size());
      while ((out.position() - start) % 4) out.put8(0);
    }
  return out.position() - start;
}

} // namespace cvx::link
