// ObjectFile: the object file being built for one compilation unit: its segments, its named
// entities and the pool from which entities, labels and line-number records are allocated.
// One object file is current at a time (generation.h); the COFF writer writes and drops it.
#pragma once

#include "cvxcgen/backend/bumpPool.h"
#include "cvxcgen/backend/lineNumberRecord.h"
#include "cvxcgen/backend/littleEndian.h"
#include "cvxcgen/backend/localLabel.h"
#include "cvxcgen/backend/poolBlockSource.h"
#include "cvxcgen/backend/tSegment.h"
#include "cvxcgen/backend/termPool.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cvx::cgen {

// A kind of section the compiler makes many times over in one object file (a text's own section):
// its name as the object file keeps it and the number of the shared section it may be packed into
// (0: none), found once. Good only for the object file it was found in (`objectFile`, its serial).
struct sectionKind {
  uint64_t objectFile = 0;
  const std::string* name = nullptr;
  uint32_t characteristics = 0;
  uint8_t packTarget = 0;
};

// Segments live in the object file's pool: a unit may make tens of thousands of small ones (one
// per text). The pointer destroys its segment and leaves the memory to the pool.
struct segmentDestroyer {
  void operator()(TSegment* segment) const { segment->~TSegment(); }
};
using segmentPointer = std::unique_ptr<TSegment, segmentDestroyer>;

// A text laid in a section of its own at a named entity (ObjectFile::layText, GEN_LayTextOfKind).
struct laidText {
  TSegment* section;
  TReferedEntity* entity;
  char16_t* name; // room for the name's units, which the caller fills
};

class ObjectFile {
public:
  explicit ObjectFile(bool coffExtension);
  ~ObjectFile();
  ObjectFile(const ObjectFile&) = delete;
  ObjectFile& operator=(const ObjectFile&) = delete;

  TSegment& createSegment(std::string_view name, uint32_t characteristics, uint32_t chunkSize);
  // The same for a name kept by this object file (keepSectionName), which is not looked up again;
  // the segment may be packed into the shared section `packTarget` (0: none).
  TSegment& createSegment(const std::string& keptName, uint32_t characteristics, uint8_t packTarget,
                          uint32_t chunkSize);
  // A segment holding the text and its NUL (UTF-16, little-endian) and nothing else, the same as
  // createSegment with a chunk size of those bytes followed by emitWideString: a unit lays tens of
  // thousands of texts, each in a section of its own, so the bytes are laid once, beside the
  // segment in the pool.
  TSegment& createWideStringSegment(std::string_view name, uint32_t characteristics,
                                    std::u16string_view text);
  // The same for a name kept by this object file (keepSectionName), which is not looked up again.
  TSegment& createWideStringSegment(const std::string& keptName, uint32_t characteristics,
                                    std::u16string_view text);
  // A text laid in a section of its own at a named entity: the section as createWideStringSegment
  // makes it, its pack target set, and a named entity defined at its offset 0 with room for a name
  // of `nameLength` units (and a NUL) that the caller fills at once. The section, the entity, the
  // name and the text are one piece of the pool: a unit lays tens of thousands of texts so.
  // A kind of another object file (its serial, the one that kept its name) is refused.
  // Inline: every text a unit lays passes here.
  [[gnu::always_inline]] inline laidText layText(const sectionKind& kind, std::u16string_view text,
                                                 std::size_t nameLength);
  // Room in the lists for `segments` segments and `namedEntities` named entities more than they
  // have room for already, made at once when the caller knows how many it makes (a unit's texts,
  // each a section and a name): reservations add up, and neither list grows on the way.
  void reserve(std::size_t segments, std::size_t namedEntities);
  // A segment of this object file that is not (yet) in its list.
  segmentPointer newSegment(std::string_view name, uint32_t characteristics, uint32_t chunkSize);
  // The name is copied into the object file's pool. Two calls with one name make two entities.
  TReferedEntity* createNamedEntity(std::u16string_view name);
  // A named entity and the room for its name of `length` units, which the caller fills at once.
  std::pair<TReferedEntity*, char16_t*> createNamedEntityToFill(std::size_t length);
  TReferedEntity* createUnnamedEntity();
  LineNumberRecord* createLineNumberRecord();
  // A recycled label when one is free (reset to its new state), else a new one.
  LocalLabel* createLocalLabel();
  // How many labels are in use; the labels made after a mark are recycled together once the code
  // that uses them is translated (all of them defined, no jump pending).
  std::size_t localLabelMark() const { return labelsInUse_.size(); }
  void recycleLocalLabels(std::size_t mark);
  std::u16string_view copyText(std::u16string_view text);
  // The object file's one copy of a section name: many sections share a few names.
  const std::string& keepSectionName(std::string_view name);

  // Segments and named entities in creation order; the file lists both newest first.
  std::span<const segmentPointer> segments() const { return segments_; }
  std::span<TReferedEntity* const> namedEntities() const { return namedEntities_; }
  bool coffExtension() const { return coffExtension_; }
  // Different for every object file made in the run (from 1): what callers that keep something of
  // an object file across calls check it against.
  uint64_t serial() const { return serial_; }

  // The sections that packable segments may move into (sectionPacking.h), each made only when
  // packing needs it. `sharedSectionNumber` registers a name once and gives its number, from 1.
  struct sharedSection {
    std::string name;
    uint32_t characteristics;
  };
  uint8_t sharedSectionNumber(std::string_view name, uint32_t characteristics);
  std::span<const sharedSection> sharedSections() const { return sharedSections_; }
  // The section packer rearranges the list; a segment it takes out stays alive (retired) until
  // the object file goes, so that no handle the compiler still holds dangles.
  std::vector<segmentPointer>& segmentList() { return segments_; }
  void retire(segmentPointer segment) { retired_.push_back(std::move(segment)); }
  bumpPool* pool() { return &pool_; }
  // The bytes of the pool in use: its blocks less the room left in the newest, so alignment gaps,
  // the unused ends of earlier blocks and the pool's records in them count as used; two readings
  // differ by what the pool gave out between them. For memory figures.
  std::size_t poolBytesUsed() const;

  // Read-only data allocators are handles of the compiler like entities: each lives, finished or
  // not, as long as its object file, in its pool (made there by the allocator, kept here to be
  // destroyed with it). `openAllocators` counts those not yet finished.
  TermPool* keepAllocator(TermPool* allocator);
  int& openAllocators() { return openAllocators_; }
  // The workspaces finished allocators handed on, for the next ones made (linked by nextFree).
  termPoolWorkspace*& freeWorkspaces() { return freeWorkspaces_; }

private:
  [[noreturn, gnu::noinline, gnu::cold]] static void refuseText(bool otherObjectFile);
  // Doubles whichever of the lists of segments and named entities is full, the new room committed
  // (platform::reserveCommitted): a unit lays tens of thousands of texts, each adding to both.
  [[gnu::noinline]] void growFullLists();
  template <class T, class... Args> T* make(Args&&... args);
  // A segment named by a view of its name (kept on the way) or by the name kept already.
  template <class Name> segmentPointer makeSegment(Name name, uint32_t characteristics, uint32_t chunkSize);

  poolBlockSource poolBlocks_; // before the pool, which takes its blocks from it
  bumpPool pool_{0x4000, poolBlocks_};
  std::set<std::string, std::less<>> sectionNames_; // before the segments, which refer to them
  const std::string* lastSectionName_ = nullptr;    // the name kept last, in sectionNames_
  std::vector<segmentPointer> segments_;
  std::vector<segmentPointer> retired_;
  std::vector<sharedSection> sharedSections_;
  uint8_t lastSharedSection_ = 0; // the number sharedSectionNumber gave last, 0 before the first
  std::vector<TReferedEntity*> namedEntities_;
  std::vector<LocalLabel*> labelsInUse_; // in creation order
  std::vector<LocalLabel*> freeLabels_;
  TermPool* newestAllocator_ = nullptr; // the kept allocators, linked newest first
  int openAllocators_ = 0;
  termPoolWorkspace* freeWorkspaces_ = nullptr;
  bool coffExtension_;
  uint64_t serial_;
};

// The section, its entity, the name's room and the text's bytes lie one after the other.
inline laidText ObjectFile::layText(const sectionKind& kind, std::u16string_view text,
                                    std::size_t nameLength) {
  static_assert(sizeof(TSegment) % alignof(TReferedEntity) == 0);
  if ((kind.objectFile != serial_) | (text.size() >= 0x7FFFFFFF) | (nameLength >= 0x7FFFFFFF)) [[unlikely]]
    refuseText(kind.objectFile != serial_);
  if ((segments_.size() == segments_.capacity()) | (namedEntities_.size() == namedEntities_.capacity()))
      [[unlikely]]
    growFullLists();
  const auto bytes = static_cast<uint32_t>(2 * (text.size() + 1));
  const std::size_t nameRoom = (2 * (nameLength + 1) + 3u) & ~std::size_t(3);
  constexpr std::size_t entityAt = sizeof(TSegment);
  constexpr std::size_t nameAt = entityAt + sizeof(TReferedEntity);
  const std::size_t dataAt = nameAt + nameRoom;
  auto* memory = static_cast<std::byte*>(
      pool_.take(dataAt + ((bytes + 3u) & ~3u), std::max(alignof(TSegment), alignof(TReferedEntity))));
  std::byte* data = memory + dataAt;
  auto* section =
      new (memory) TSegment(*this, *kind.name, kind.characteristics, TPool::filledChunk{data, bytes});
  section->setPackTarget(kind.packTarget);
  segments_.emplace_back(section);
  auto* name = reinterpret_cast<char16_t*>(memory + nameAt);
  name[nameLength] = 0;
  auto* entity = new (memory + entityAt) TReferedEntity{section, {name, nameLength}};
  entity->named = true;
  namedEntities_.push_back(entity);
  // last: the copy's call then keeps only the three results across it
  storeWideString(data, text);
  return {section, entity, name};
}

} // namespace cvx::cgen
