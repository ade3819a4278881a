// The records of the link model: interned names, segments and their pieces, groups, frames,
// symbols, fix-ups, export entries, import modules and names, and the debug line model. Readers
// fill them, layout and fix-up resolution complete them, the writers read them. Records live in
// the link context until the link ends; they are found through the tables of symbolTable.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cvx::link {

// An interned name: equal texts are one record, so names compare by address. The creation
// number orders names independently of addresses.
struct LinkName {
  std::string_view text;
  std::uint32_t number = 0;
};

struct Frame;
struct Group;
struct Segment;
struct Symbol;
struct ImportModule;
struct ImportName;

// Location kinds of a fix-up.
enum LocationKind : std::uint8_t {
  LoByteSelf = 0,
  Offset16 = 1,
  Offset16Self = 2,
  LresOff16 = 3,
  LresOff16Self = 4,
  Base16 = 5,
  Ptr16 = 6,
  Offset32 = 7,
  Offset32Self = 8,
  LresOff32 = 9,
  LresOff32Self = 10,
  Off32SecRel = 11,
  Ptr32 = 12,
};

enum FrameMethod : std::uint8_t {
  FrameOfSeg = 0,
  FrameOfGrp = 1,
  FrameOfExt = 2,
  FrameOfLocation = 3,
  FrameOfTarget = 4,
};

// Target methods: readers make 1, 3 and 4; resolution rewrites them to the others.
enum TargetMethod : std::uint8_t {
  TargetSegHere = 0,
  TargetSeg = 1,
  TargetGroupHere = 2,
  TargetGroup = 3,
  TargetExternal = 4,
  TargetAbsolute = 5,
  TargetPublicHere = 6,
  TargetPublic = 7,
  TargetImport = 8,
};

// State flags of a fix-up.
enum : std::uint16_t {
  fixNeRecord = 0x01,
  fixBaseRelocation = 0x02,
  fixLoaderImport = 0x04,
  fixLoaderAddend = 0x10,
  fixTlsDirectoryEntry = 0x1F,
};

struct Fixup {
  std::uint32_t locationOffset = 0;
  std::uint16_t state = 0;
  std::uint8_t locationKind = Offset32;
  std::uint8_t frameMethod = FrameOfTarget;
  std::uint8_t targetMethod = TargetSeg;
  Group* frameGroup = nullptr;     // frame datum of FrameOfGrp
  Segment* frameSegment = nullptr; // frame datum of FrameOfSeg
  Symbol* frameSymbol = nullptr;   // frame datum of FrameOfExt
  Frame* frame = nullptr;          // the frame found by resolution
  Segment* targetSegment = nullptr;
  Group* targetGroup = nullptr;
  Symbol* targetSymbol = nullptr;
  std::int32_t displacement = 0;
};

// The start address that an object module's end record gives: a fix-up resolved outside any
// piece, plus the offset from the target that the record adds.
struct EntryFixup {
  bool set = false;
  Fixup fixup;
  std::uint32_t offset = 0;
};

// One module's contribution to a segment.
struct Piece {
  const LinkName* module = nullptr;
  std::uint32_t size = 0;
  std::uint32_t offset = 0; // inside the segment
  std::uint8_t* data = nullptr;
  std::vector<Fixup> fixups; // ascending location offsets
};

struct Segment {
  const LinkName* name = nullptr;
  const LinkName* className = nullptr;
  Group* group = nullptr;
  Frame* frame = nullptr;
  std::uint16_t alignMask = 0;
  std::uint16_t combine = 0;
  std::uint32_t offset = 0; // inside its frame after layout
  std::uint32_t size = 0;
  std::uint32_t characteristics = 0;
  std::uint32_t number = 0; // creation number
  std::vector<Piece*> pieces;
};

struct Group {
  const LinkName* name = nullptr;
  Frame* frame = nullptr;
};

enum FrameContent : std::uint8_t { contentCode = 1, contentData = 2, contentBss = 3, contentTls = 4 };

struct Frame {
  std::uint8_t kind = 0; // 1 segment, 2 group, 3 class
  std::uint8_t orderKey = 0;
  std::uint8_t content = 0;
  std::uint16_t number = 0;
  std::uint32_t characteristics = 0;
  std::uint16_t neFlags = 0;          // NE segment flags (LX object flags derive from them)
  const LinkName* identity = nullptr; // the class, group or segment name that named the frame
  Group* group = nullptr;
  Segment* segment = nullptr;
  std::uint32_t base = 0;
  std::uint32_t size = 0;
  std::uint32_t fileOffset = 0;
  std::uint32_t written = 0;
  std::uint32_t virtualSize = 0;
  char sectionName[8] = {};
  std::vector<Segment*> segments; // in segment-list order
};

enum class SymbolKind : std::uint8_t {
  undefined = 0,
  absolute = 1,
  publicSymbol = 2,
  communal = 3,
  import = 4,
  alias = 5
};

enum : std::uint8_t {
  symReferenced = 0x01,
  symMemberLoaded = 0x02,
  symExported = 0x04,
  symByOrdinal = 0x08,
  symImportSlot = 0x10,
  symWeak = 0x40,
  symAlias = 0x80,
};

struct Symbol {
  SymbolKind kind = SymbolKind::undefined;
  std::uint8_t flags = 0;
  const LinkName* module = nullptr;
  const LinkName* name = nullptr;
  Segment* segment = nullptr;    // public
  std::uint32_t value = 0;       // absolute value
  Symbol* aliasTarget = nullptr; // alias
  ImportModule* importModule = nullptr;
  ImportName* importName = nullptr;
  std::uint32_t offset = 0; // public: in segment, after layout in frame; communal: size
  std::uint32_t number = 0; // creation number
};

struct ExportEntry {
  std::int32_t ordinal = -1;
  Symbol* symbol = nullptr;
  const LinkName* exportName = nullptr;
  std::uint32_t nameAddress = 0;
};

struct ImportModule {
  std::uint16_t flags = 0; // 1 used
  std::uint16_t importCount = 0;
  std::uint32_t tableOffset = 0;
  std::uint32_t nameOffset = 0;
  const LinkName* name = nullptr;
};

struct ImportName {
  std::uint16_t flags = 0; // 1 used, 8 by ordinal
  std::uint32_t jumpOffset = 0;
  std::uint32_t slotOffset = 0;
  std::uint32_t ordinal = 0;
  std::uint32_t nameOffset = 0;
  ImportModule* module = nullptr;
  const LinkName* name = nullptr;
};

// Debug line model, one module entry per COFF object read.
struct LineEntry {
  std::uint32_t offset = 0;
  std::uint16_t line = 0;
};
struct AddressRange {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::vector<LineEntry> lines;
};
struct SourceFile {
  std::string name;
  std::vector<AddressRange> ranges;
};
struct DebugModule {
  Piece* codePiece = nullptr;
  std::vector<SourceFile> files;
  SourceFile* lastRangeFile = nullptr;
  std::size_t rangeCount() const {
    std::size_t n = 0;
    for (auto& f : files) n += f.ranges.size();
    return n;
  }
};

// Resources read from compiled resource files.
// A resource type or name: a 16-bit number, or a UTF-16 string. Strings order before numbers.
struct ResourceId {
  bool isString = false;
  std::uint16_t number = 0;
  std::u16string text;
  friend bool operator<(const ResourceId& a, const ResourceId& b) {
    if (a.isString != b.isString) return a.isString;
    return a.isString ? a.text < b.text : a.number < b.number;
  }
  friend bool operator==(const ResourceId& a, const ResourceId& b) {
    return a.isString == b.isString && (a.isString ? a.text == b.text : a.number == b.number);
  }
};
struct Resource {
  ResourceId id;
  std::uint16_t language = 0;
  std::uint16_t memoryFlags = 0;
  std::vector<std::uint8_t> data;
  std::uint32_t fileOffset = 0; // where a segmented or linear image wrote the data
};
struct ResourceType {
  ResourceId id;
  std::vector<Resource> resources; // in identifier order
};

} // namespace cvx::link
