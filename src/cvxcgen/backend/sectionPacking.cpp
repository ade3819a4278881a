// Packing of surplus sections into shared ones: choosing the segments, moving their bytes and
// relocations, and moving the entities defined in them.
#include "cvxcgen/backend/sectionPacking.h"

#include "cvxcgen/backend/backendError.h"

#include <unordered_map>

namespace cvx::cgen {

namespace {

// Where a packed segment's bytes went.
struct packedPlace {
  TSegment* shared;
  uint32_t base;
};

// The alignment that a section's characteristics ask for (bits 20-23: 2 to the power of n - 1);
// none given counts as 16 bytes, the format's default.
uint32_t alignmentOf(uint32_t characteristics) {
  uint32_t code = (characteristics >> 20) & 0xF;
  return code == 0 ? 16 : 1u << (code - 1);
}

void appendPacked(TSegment& shared, TSegment& packed,
                  std::unordered_map<const ISegment*, packedPlace>& places) {
  uint32_t alignment = alignmentOf(shared.getCharacteristics());
  while (shared.getPosition() % alignment != 0) shared.emitByte(0);
  uint32_t base = shared.getPosition();
  packed.getRawData().forEachChunk([&](std::span<const std::byte> bytes) { shared.emitData(bytes); });
  backendAssert(shared.getPosition() - base == packed.getRawDataLength(), "packed section lost bytes");
  for (const Relocation& relocation : packed.getRelocations())
    shared.addRelocation({relocation.entity, base + relocation.offset, relocation.type});
  places.emplace(&packed, packedPlace{&shared, base});
}

// Moves an entity defined in a packed segment to its place in the shared section; an entity
// already moved (or never in a packed segment) stays.
void moveEntity(TReferedEntity& entity, const std::unordered_map<const ISegment*, packedPlace>& places) {
  auto place = places.find(entity.segment);
  if (place == places.end()) return;
  entity.segment = place->second.shared;
  entity.offset += place->second.base;
  if (entity.named) entity.local = true;
}

} // namespace

uint32_t packSurplusSections(ObjectFile& objectFile, uint32_t sectionLimit) {
  std::vector<segmentPointer>& list = objectFile.segmentList();
  if (list.size() <= sectionLimit) return 0;

  // Newest first: each packed segment saves a section, each shared section made costs one.
  std::vector<bool> chosen(list.size(), false);
  std::vector<bool> sharedUsed(objectFile.sharedSections().size(), false);
  std::size_t sections = list.size();
  uint32_t packedCount = 0;
  for (std::size_t i = list.size(); i-- > 0 && sections > sectionLimit;) {
    uint8_t target = list[i]->getPackTarget();
    if (target == 0) continue;
    if (!sharedUsed[target - 1]) {
      sharedUsed[target - 1] = true;
      ++sections;
    }
    chosen[i] = true;
    --sections;
    ++packedCount;
  }
  if (sections > sectionLimit) return 0;

  std::vector<segmentPointer> rearranged;
  rearranged.reserve(sections);
  std::vector<TSegment*> shared(objectFile.sharedSections().size(), nullptr);
  std::unordered_map<const ISegment*, packedPlace> places;
  places.reserve(packedCount);
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!chosen[i]) {
      rearranged.push_back(std::move(list[i]));
      continue;
    }
    uint8_t target = list[i]->getPackTarget();
    if (!shared[target - 1]) {
      const ObjectFile::sharedSection& kind = objectFile.sharedSections()[target - 1];
      rearranged.push_back(objectFile.newSegment(kind.name, kind.characteristics, 0));
      shared[target - 1] = rearranged.back().get();
    }
    appendPacked(*shared[target - 1], *list[i], places);
    objectFile.retire(std::move(list[i]));
  }
  list = std::move(rearranged);

  for (TReferedEntity* entity : objectFile.namedEntities()) moveEntity(*entity, places);
  for (const auto& [segment, place] : places)
    if (TReferedEntity* sectionEntity = static_cast<const TSegment*>(segment)->existingSectionEntity())
      moveEntity(*sectionEntity, places);
  for (const auto& segment : list)
    for (const Relocation& relocation : segment->getRelocations()) moveEntity(*relocation.entity, places);
  return packedCount;
}

} // namespace cvx::cgen
