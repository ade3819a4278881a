// Compiled resource files in the 32-bit format (after an empty first entry of 32 bytes) or the
// 16-bit format, read into the run's resource tree: types in identifier order, each with its
// resources in identifier order. Numeric identifiers keep their 16 bits; string identifiers
// keep their UTF-16 units. The entry headers are read by the format library shared with the
// resource tools (layouts in resFormat/resEntryReader.h); this reader builds the tree and
// reports what is wrong with the file.
#include "cvxlink/driver/linkDriver.h"
#include "cvxlink/driver/linkMessages.h"
#include "cvxlink/driver/linkSteps.h"
#include "cvxlink/readers/inputBytes.h"
#include "resFormat/resEntryReader.h"

#include <algorithm>

namespace cvx::link {

namespace {

constexpr std::size_t longestIdentifier = 99;

class ResourceReader {
public:
  ResourceReader(LinkContext& cx, const InputBytes& f, std::span<const std::uint8_t> bytes)
      : cx_(cx), f_(f), bytes_(bytes) {}
  void read();

private:
  LinkContext& cx_;
  const InputBytes& f_;
  std::span<const std::uint8_t> bytes_;

  [[noreturn]] void resourceError(std::string_view text) { fatal(cx_, 2538, {cx_.currentInput, text}); }
  void check(resformat::ResHeaderRead outcome);
  void add(const resformat::ResEntryHeader& entry);
};

ResourceId resourceId(const resformat::ResourceIdentifier& id) {
  ResourceId converted;
  converted.isString = id.isString;
  converted.number = id.number;
  converted.text = id.text;
  return converted;
}

std::string describe(const ResourceId& id) {
  if (!id.isString) return std::to_string(id.number);
  std::string text;
  for (char16_t c : id.text) text += c < 0x80 ? static_cast<char>(c) : '?';
  return text;
}

// A header cut by the end of the file stops the link with 2507, as any read past the end does.
void ResourceReader::check(resformat::ResHeaderRead outcome) {
  if (outcome == resformat::ResHeaderRead::truncated) f_.require(f_.size(), 1);
  if (outcome == resformat::ResHeaderRead::identifierTooLong)
    resourceError(" Too long resource identifier or type name.");
}

void ResourceReader::add(const resformat::ResEntryHeader& entry) {
  std::uint32_t size = entry.dataSize;
  if (size == 0 || size > 0x7FFFFFFF) resourceError("Dummy resource?");
  const std::uint8_t* data = f_.at(entry.dataOffset, size);
  ResourceId type = resourceId(entry.type);
  ResourceId name = resourceId(entry.name);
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
  resource.language = entry.language;
  resource.memoryFlags = entry.memoryFlags;
  resource.data.assign(data, data + size);
  resources.insert(nameAt, std::move(resource));
  ++cx_.resourceCount;
}

void ResourceReader::read() {
  f_.require(0, resformat::leadEntryBytes);
  bool wide = resformat::startsWithLeadEntry(bytes_);
  std::uint64_t at = wide ? resformat::leadEntryBytes : 0;
  while (at < f_.size()) {
    resformat::ResEntryHeader entry;
    check(wide ? resformat::readWideEntryHeader(bytes_, at, entry, longestIdentifier)
               : resformat::readNarrowEntryHeader(bytes_, at, entry, longestIdentifier));
    add(entry);
    at = wide ? entry.nextWideEntry() : entry.dataOffset + entry.dataSize;
  }
}

} // namespace

void readResourceFile(LinkContext& cx, const std::string& fileName) {
  cx.currentInput = fileName;
  std::vector<std::uint8_t> content = readWholeFile(cx, fileName);
  InputBytes file(cx, content.data(), content.size());
  ResourceReader reader(cx, file, content);
  reader.read();
}

} // namespace cvx::link
