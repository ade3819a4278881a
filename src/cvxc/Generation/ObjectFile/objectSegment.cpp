// The sections of one compilation unit and the framing of the run-time dictionaries.
#include "cvxc/Generation/ObjectFile/objectSegment.h"

#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxcgen/backend/generation.h"
#include "cvxcgen/backend/termPool.h"
#include "cvxcgen/backend/x86Encoder.h"

#include <algorithm>
#include <array>
#include <string>

namespace cvx::compiler::Generation::objectSegment {

namespace {

using cgen::ISegment;
using cgen::TReferedEntity;

constexpr std::uint32_t directiveChunkSize = 0x1000;
constexpr std::uint32_t constantChunkSize = 0x40;
// A class's descriptor and domains take a hundred bytes or a few hundred: the first chunk lies
// beside the section in the object file's pool, and a unit makes one per class, so a larger chunk
// would leave most of it unused there; a larger class goes on in further chunks.
constexpr std::uint32_t classChunkSize = 0x200;
constexpr std::uint32_t dictionaryEnd = 0xFFFFFFFE;

// A section of the unit that is made once and remembered until clear.
struct rememberedSection {
  std::u16string_view name;
  std::uint32_t characteristics;
  std::uint32_t chunkSize;
  ISegment* segment = nullptr;
};

struct unitSections {
  rememberedSection readOnlyData{u".rdata", characteristics::readOnlyData, 0};
  rememberedSection readWriteData{u".data", characteristics::readWriteData, 0};
  rememberedSection gcRoots{u".gcroot", characteristics::readWriteData, 0};
  rememberedSection commonCode{u".text", characteristics::code, 0};
  rememberedSection scopeDictionary{u"CVXini$C", characteristics::dictionary, 0};
  rememberedSection symbolDictionary{u"CVXsym$C", characteristics::dictionary, 0};
  rememberedSection typeDictionary{u"CVXtpl$C", characteristics::dictionary, 0};
  rememberedSection linkerDirectives{u".drectve", characteristics::linkerDirectives, directiveChunkSize};
  TReferedEntity* codeSegmentStart = nullptr;
};

unitSections& sections() {
  static unitSections unit;
  return unit;
}

ISegment* remembered(rememberedSection& section) {
  if (!section.segment)
    section.segment = _mk_SegmentWithSize(section.name, section.characteristics, section.chunkSize);
  return section.segment;
}

// Section names are ASCII; the back end takes them as 8-bit text.
std::string narrowName(std::u16string_view name) {
  std::string result(name.size(), '\0');
  std::transform(name.begin(), name.end(), result.begin(),
                 [](char16_t unit) { return static_cast<char>(unit); });
  return result;
}

// The dictionary of dictionaries: {i, start of dictionary i} for each, then the end word.
void generateDictionaryOfDictionaries(std::span<TReferedEntity* const> starts) {
  ISegment* rdata = _getReadOnlyDataSegment();
  ISegment* previous = cgen::GEN_SetCurrentSegment(rdata);
  cgen::TermPool* block = cgen::TermPool::GEN_CreateROAllocatorRE(
      rdata, cgen::GEN_CreateNamedReferedEntity(u"_CVXStartOfDictionary"));
  std::uint32_t kind = 1;
  for (TReferedEntity* start : starts) {
    block->putDword(kind++);
    block->putReference(start);
  }
  block->putDword(dictionaryEnd);
  block->finish();
  cgen::GEN_SetCurrentSegment(previous);
}

} // namespace

ISegment* _mk_Segment(std::u16string_view name, std::uint32_t characteristics) {
  return _mk_SegmentWithSize(name, characteristics, 0);
}

ISegment* _mk_SegmentWithSize(std::u16string_view name, std::uint32_t characteristics,
                              std::uint32_t chunkSize) {
  return cgen::GEN_CreateSegment(narrowName(name), characteristics, chunkSize);
}

ISegment* _getReadOnlyDataSegment() {
  return remembered(sections().readOnlyData);
}
ISegment* _getReadWriteDataSegment() {
  return remembered(sections().readWriteData);
}
ISegment* _getReadWriteDataGcRootSegment() {
  return remembered(sections().gcRoots);
}
ISegment* _getScopeDictionarySegment() {
  return remembered(sections().scopeDictionary);
}
ISegment* _getSymbolDictionarySegment() {
  return remembered(sections().symbolDictionary);
}
ISegment* _getTypeDescriptorsDictionarySegment() {
  return remembered(sections().typeDictionary);
}
ISegment* _getLinkerDirectiveSegment() {
  return remembered(sections().linkerDirectives);
}

ISegment* _getCommonCodeSegment() {
  rememberedSection& code = sections().commonCode;
  if (code.segment) return code.segment;
  remembered(code);
  mk_CommonCodeSegmentAddress_IfNeed(code.segment);
  return code.segment;
}
ISegment* _getPredicateCodeSegment() {
  return _getCommonCodeSegment();
}
ISegment* _tryGetCommonCodeSegment() {
  return sections().commonCode.segment;
}

void mk_CommonCodeSegmentAddress_IfNeed(ISegment* segment) {
  if (!compilerState::isDebugFull()) return;
  ISegment* previous = cgen::GEN_SetCurrentSegment(segment);
  TReferedEntity* start = cgen::GEN_CreateUmNamedReferedEntity();
  cgen::GEN_DefineReferedEntity(start);
  cgen::GEN_SetCurrentSegment(previous);
  sections().codeSegmentStart = start;
}

TReferedEntity* _getStartOfCodeSegment() {
  if (!sections().codeSegmentStart)
    messageMgr::internalErrorf(compilerState::programTreeCursor(),
                               u"%s: the start of the code section is not set",
                               u"objectSegment::getStartOfCodeSegment");
  return sections().codeSegmentStart;
}

// A unit may lay tens of thousands of texts and thousands of type descriptors, each in a section of
// its own, of a kind found once per object file (its name kept and its shared section numbered).
namespace {
struct manySectionKinds {
  cgen::sectionKind symbols;
  cgen::sectionKind strings;
  cgen::sectionKind descriptors;
};
constinit manySectionKinds theKinds;
} // namespace

const cgen::sectionKind& _symbolSectionKind() {
  cgen::sectionKind& kind = theKinds.symbols;
  if (kind.objectFile != cgen::currentObjectFile().serial())
    kind = cgen::GEN_SectionKind("CVXSymb", characteristics::comdatData | _charSize2AlignFlag(2));
  return kind;
}
// A unit with more sections than an object file can number may have its strings packed into one
// shared "CVXStrs" section that is not COMDAT: strings are compared by their texts, so a second
// copy in the program costs room only. Each still starts on a 4-byte boundary.
const cgen::sectionKind& _stringSectionKind() {
  cgen::sectionKind& kind = theKinds.strings;
  if (kind.objectFile != cgen::currentObjectFile().serial())
    kind = cgen::GEN_SectionKind("CVXStrs", characteristics::stringComdat, "CVXStrs",
                                 characteristics::sharedStrings);
  return kind;
}
// The unit makes thousands of these, so their names are given narrow.
ISegment* _mk_ConstantSegment() {
  return cgen::GEN_CreateSegment("CVXConst", characteristics::comdatData, constantChunkSize);
}
ISegment* _mk_InterfaceDescriptorSegment() {
  return cgen::GEN_CreateSegment("CVXInter", characteristics::comdatData, constantChunkSize);
}
// A unit makes two of these for every domain it describes.
ISegment* _mk_TypeDescriptorSeparateSegment(std::uint32_t chunkSize) {
  cgen::sectionKind& kind = theKinds.descriptors;
  if (kind.objectFile != cgen::currentObjectFile().serial())
    kind = cgen::GEN_SectionKind("CVXInter", characteristics::comdatData);
  return cgen::GEN_CreateSegmentOfKind(kind, chunkSize);
}
ISegment* _mk_ClassDescriptorAndDomainsSegment() {
  return cgen::GEN_CreateSegment("CVXClass", characteristics::readOnlyData, classChunkSize);
}
ISegment* _mk_ExtraCvxDebuggerInfoSegment(std::u16string_view name, std::uint32_t chunkSize) {
  return _mk_SegmentWithSize(name, characteristics::dictionary, chunkSize);
}

std::uint32_t _charSize2AlignFlag(std::uint32_t charSize) {
  return peformat::sectionFlags::alignedTo(charSize == 1 || charSize == 2 ? charSize : 4);
}

void emit_Pad0() {
  cgen::P6_EMIT_Pad(0);
}

TReferedEntity* _generateStartDictionarySegment(std::u16string_view sectionName,
                                                std::u16string_view symbolName, std::uint32_t firstWord) {
  ISegment* section = _mk_Segment(sectionName, characteristics::dictionary);
  ISegment* previous = cgen::GEN_SetCurrentSegment(section);
  cgen::TermPool* block =
      cgen::TermPool::GEN_CreateROAllocatorRE(section, cgen::GEN_CreateNamedReferedEntity(symbolName));
  block->putDword(firstWord);
  TReferedEntity* start = block->finish();
  cgen::GEN_SetCurrentSegment(previous);
  return start;
}

void generateEndDictionarySegment(std::u16string_view sectionName) {
  ISegment* section = _mk_Segment(sectionName, characteristics::dictionary);
  ISegment* previous = cgen::GEN_SetCurrentSegment(section);
  cgen::TermPool* block = cgen::TermPool::GEN_CreateROAllocator(section);
  block->putDword(0);
  block->putDword(dictionaryEnd);
  block->finish();
  cgen::GEN_SetCurrentSegment(previous);
}

void generateSpecialSegments() {
  std::array<TReferedEntity*, 3> starts{};
  std::size_t count = 0;
  starts[count++] =
      _generateStartDictionarySegment(u"CVXini$A", u"_CVXStartOfClassDescriptors", runTimeDataVersion);
  generateEndDictionarySegment(u"CVXini$E");
  starts[count++] = _generateStartDictionarySegment(u"CVXsym$A", u"_CVXStartOfSymbols", 0);
  generateEndDictionarySegment(u"CVXsym$E");
  // The type-descriptor dictionary serves debuggers and memory profiles: only with full debug
  // information.
  if (compilerState::isDebugFull()) {
    starts[count++] = _generateStartDictionarySegment(u"CVXtpl$A", u"_CVXStartOfTypeLibraries", 0);
    generateEndDictionarySegment(u"CVXtpl$E");
  }
  generateDictionaryOfDictionaries(std::span<TReferedEntity* const>(starts.data(), count));
}

void clear() {
  sections() = unitSections{};
}

} // namespace cvx::compiler::Generation::objectSegment
