// The GEN_ functions of the object-file model over the module's current object file and segment.
#include "cvxcgen/backend/generation.h"

#include "cvxcgen/backend/backendError.h"
#include "cvxcgen/backend/compilerOptions_interface.h"
#include "cvxcgen/backend/unitSettings.h"

#include <memory>

namespace cvx::cgen {

namespace {
// The back end is single-threaded and keeps one object file in generation at a time.
// Constant-initialized, so that the many calls per laid text and descriptor read it without a
// guard for first use.
struct generationState {
  // Owns the model; segments and entities are reached through plain pointers, so those must not be
  // used once this is reset or replaced.
  std::unique_ptr<ObjectFile> objectFile;
  // Not owned, and null until GEN_SetCurrentSegment is called; creating a segment does not set it.
  ISegment* segment = nullptr;
};

constinit generationState theState;

generationState& state() {
  return theState;
}
} // namespace

// Unlike the object file, the settings live until the program ends; dropping an object file clears
// only their read-only data segment.
unitSettings& currentUnitSettings() {
  static unitSettings settings;
  return settings;
}

ObjectFile& currentObjectFile() {
  backendAssert(state().objectFile != nullptr, "no current object file");
  return *state().objectFile;
}

bool hasCurrentObjectFile() {
  return state().objectFile != nullptr;
}

ISegment& currentSegment() {
  backendAssert(state().segment != nullptr, "no current segment");
  return *state().segment;
}

// Clears both remembered segment pointers along with the model, since they would otherwise point
// into freed memory. Calling it with no object file does no harm.
void dropCurrentObjectFile() {
  state().objectFile.reset();
  state().segment = nullptr;
  currentUnitSettings().readOnlyDataSegment = nullptr;
}

// Null options mean no COFF extension. The current segment is forgotten because assigning the new
// object file destroys the earlier one.
void GEN_CreateObjectFile(const compilerOptions_interface* options) {
  bool coffExtension = options != nullptr && options->get_CoffExtension();
  state().segment = nullptr;
  state().objectFile = std::make_unique<ObjectFile>(coffExtension);
}

ISegment* GEN_CreateSegment(std::string_view name, uint32_t characteristics, uint32_t chunkSize) {
  return &currentObjectFile().createSegment(name, characteristics, chunkSize);
}

ISegment* GEN_CreateSegmentOfKind(const sectionKind& kind, uint32_t chunkSize) {
  ObjectFile& file = currentObjectFile();
  // A kind carries a pointer to a name and a shared section number that mean something only in the
  // object file that made it, so the serial is compared before either is used.
  backendAssert(kind.objectFile == file.serial(), "a section kind of another object file");
  return &file.createSegment(*kind.name, kind.characteristics, kind.packTarget, chunkSize);
}

ISegment* GEN_CreateWideStringSegment(std::string_view name, uint32_t characteristics,
                                      std::u16string_view text) {
  return &currentObjectFile().createWideStringSegment(name, characteristics, text);
}

sectionKind GEN_SectionKind(std::string_view name, uint32_t characteristics, std::string_view sharedName,
                            uint32_t sharedCharacteristics) {
  ObjectFile& file = currentObjectFile();
  // Pack target 0 stands for no shared section.
  return sectionKind{file.serial(), &file.keepSectionName(name), characteristics,
                     sharedName.empty() ? uint8_t(0)
                                        : file.sharedSectionNumber(sharedName, sharedCharacteristics)};
}

void GEN_ReserveRoom(std::size_t sections, std::size_t namedEntities) {
  currentObjectFile().reserve(sections, namedEntities);
}

// Null is accepted and leaves no current segment; emitting or defining at the current position
// then fails the check in currentSegment.
ISegment* GEN_SetCurrentSegment(ISegment* segment) {
  ISegment* previous = state().segment;
  state().segment = segment;
  return previous;
}

void GEN_AllowPackingIntoSharedSection(ISegment* segment, std::string_view sharedName,
                                       uint32_t sharedCharacteristics) {
  // The number comes from the current object file, so the segment must belong to that file too.
  segment->setPackTarget(currentObjectFile().sharedSectionNumber(sharedName, sharedCharacteristics));
}

ISegment* GEN_GetCurrentSegment() {
  return state().segment;
}

uint32_t GEN_GetSegmentRawDataLength(ISegment* segment) {
  return segment->getPosition();
}

void GEN_EmitByte(uint8_t value) {
  currentSegment().emitByte(value);
}

TReferedEntity* GEN_CreateNamedReferedEntity(std::u16string_view name) {
  return currentObjectFile().createNamedEntity(name);
}

std::pair<TReferedEntity*, char16_t*> GEN_CreateNamedReferedEntityToFill(std::size_t length) {
  return currentObjectFile().createNamedEntityToFill(length);
}

TReferedEntity* GEN_CreateUmNamedReferedEntity() {
  return currentObjectFile().createUnnamedEntity();
}

// Copies the base's place instead of linking to it, so define the base first. With a base at 0x20
// and an offset of 8 the new entity stays at 0x28 even if the base is defined elsewhere later.
TReferedEntity* GEN_CreateReferedEntityBasedFromRE(TReferedEntity* base, uint32_t offset) {
  TReferedEntity* entity = currentObjectFile().createUnnamedEntity();
  entity->segment = base->segment;
  entity->offset = base->offset + offset;
  return entity;
}

void GEN_DefineReferedEntity(TReferedEntity* entity) {
  GEN_DefineReferedEntityWithOffset(entity, 0);
}

void GEN_DefineReferedEntityWithOffset(TReferedEntity* entity, int32_t offset) {
  ISegment& segment = currentSegment();
  entity->segment = &segment;
  // A negative offset works through unsigned wrap-around: at position 16, an offset of -4 gives
  // 12.
  entity->offset = segment.getPosition() + static_cast<uint32_t>(offset);
}

void GEN_DefineReferedEntityInSegment(TReferedEntity* entity, ISegment* segment, uint32_t offset) {
  entity->segment = segment;
  entity->offset = offset;
}

int GEN_IsDefinedReferedEntity(TReferedEntity* entity) {
  return entity->isDefined() ? 1 : 0;
}

void emitFixUp(TReferedEntity* entity, int32_t addend, relocationType type) {
  backendAssert(entity != nullptr, "fix-up without an entity");
  ISegment& segment = currentSegment();
  // The relocation must be added before the field is emitted, because emitting moves the position.
  // At position 0x10 the relocation records 0x10 and the next byte goes to 0x14. Only the entity's
  // pointer is recorded, so the entity may be defined later.
  segment.addRelocation(Relocation{entity, segment.getPosition(), type});
  segment.emitDword(static_cast<uint32_t>(addend));
  entity->referenced = true;
}

void GEN_FixUpDirect(TReferedEntity* entity) {
  emitFixUp(entity, 0, relocationType::dir32);
}

void GEN_FixUpDirectOffset(TReferedEntity* entity, int32_t addend) {
  emitFixUp(entity, addend, relocationType::dir32);
}

TReferedEntity* GEN_GetSymbolReferedEntityInSegment(ISegment* segment, std::u16string_view text) {
  return segment->getSymbolEntity(text);
}

// Puts the previous current segment back, even a null one, so a caller can flush one segment while
// filling another.
void GEN_FlushSymbolsToSegment(ISegment* segment) {
  ISegment* previous = GEN_SetCurrentSegment(segment);
  segment->flushSymbols();
  GEN_SetCurrentSegment(previous);
}

LocalLabel* GEN_CreateLocalLabel() {
  return currentObjectFile().createLocalLabel();
}
std::size_t GEN_LocalLabelMark() {
  return currentObjectFile().localLabelMark();
}
// The mark must come from the same current object file, as each file keeps its own labels.
void GEN_RecycleLocalLabels(std::size_t mark) {
  currentObjectFile().recycleLocalLabels(mark);
}

void GEN_Terminate() {}

} // namespace cvx::cgen
