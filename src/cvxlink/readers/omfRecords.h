// The OMF module reader's private parts: the record table with one action per output kind, the
// bounded cursor over one record's body, and the reader of one module with its index lists,
// threads and current data record. omfObjectReader.cpp holds the record loop and the definition
// records, omfDataRecords.cpp the data, fix-up, back-patch and module-end records.
//
// Record layout: type (u8), length (u16, body and checksum byte), body, checksum (u8).
// Indexes are one byte below 0x80, else two: (first AND 0x7F) * 256 + second.
#pragma once

#include "cvxlink/readers/inputBytes.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace cvx::link::omf {

enum class Action : std::uint8_t { handled, withoutChecksum, skipped, illegal, unsupported };

enum class Handler : std::uint8_t {
  none,
  header,
  comment,
  moduleEnd,
  externals,
  localExternals,
  publics,
  localPublics,
  names,
  segment,
  group,
  fixups,
  data,
  iteratedData,
  communals,
  aliases,
  libraryRecord,
  backPatch,
};

struct RecordKind {
  std::uint8_t type;
  const char* name;
  Handler handler;
  Action actions[4]; // MZ, NE, PE, LX; LE reads every row without a checksum
};

// The row of a record type, or null for a type the linker does not know.
const RecordKind* recordKindOf(std::uint8_t type);

struct Record {
  const RecordKind* kind = nullptr;
  std::uint64_t offset = 0; // of the type byte
  std::uint64_t bodyStart = 0;
  std::uint64_t bodyEnd = 0; // the checksum byte excluded when the row has one
  bool is32() const { return kind->type & 1; }
};

// Reads a record's body field by field; a field that passes the body's end, or an index that
// names nothing, stops the link with 2526 naming the file and the record.
class Cursor {
public:
  Cursor(LinkContext& cx, const InputBytes& file, const Record& record)
      : cx_(cx), f_(file), record_(record), at_(record.bodyStart) {}

  bool atEnd() const { return at_ >= record_.bodyEnd; }
  std::uint64_t position() const { return at_; }
  std::uint64_t remaining() const { return record_.bodyEnd - at_; }
  std::uint8_t u8() {
    need(1);
    return f_.u8(at_++);
  }
  std::uint16_t u16() {
    need(2);
    std::uint16_t v = f_.u16(at_);
    at_ += 2;
    return v;
  }
  std::uint32_t u32() {
    need(4);
    std::uint32_t v = f_.u32(at_);
    at_ += 4;
    return v;
  }
  // A 2-byte field in 16-bit records and a 4-byte one in their 32-bit forms.
  std::uint32_t offsetField() { return record_.is32() ? u32() : u16(); }
  std::uint32_t index() {
    std::uint8_t first = u8();
    return first < 0x80 ? first : (first & 0x7Fu) << 8 | u8();
  }
  std::string_view name() {
    std::uint8_t length = u8();
    need(length);
    std::string_view text = f_.chars(at_, length);
    at_ += length;
    return text;
  }
  const std::uint8_t* bytes(std::uint64_t count) {
    need(count);
    const std::uint8_t* p = f_.at(at_, count);
    at_ += count;
    return p;
  }
  // The fields must fill the body exactly.
  void expectEnd() {
    if (!atEnd()) formatError();
  }
  [[noreturn]] void formatError() const;

private:
  LinkContext& cx_;
  const InputBytes& f_;
  const Record& record_;
  std::uint64_t at_;
  void need(std::uint64_t count) const {
    if (count > record_.bodyEnd - at_) formatError();
  }
};

// One entry of the module's segment list: the segment (null for a segment of a debug class,
// which keeps its index but is not linked) and this module's piece base in it.
struct SegmentEntry {
  Segment* segment = nullptr;
  std::uint32_t pieceBase = 0;
  std::uint32_t length = 0; // this module's contribution
};

struct Thread {
  bool set = false;
  std::uint8_t method = 0;
  std::uint32_t index = 0;
};

// Frame and target of a fix-up as read, before their indexes are looked up.
struct RawReference {
  std::uint8_t frameMethod = 0;
  std::uint32_t frameIndex = 0;
  std::uint8_t targetMethod = 0;
  std::uint32_t targetIndex = 0;
  std::uint32_t displacement = 0;
};

class ModuleReader {
public:
  ModuleReader(LinkContext& cx, const InputBytes& file, bool libraryMode)
      : cx_(cx), f_(file), libraryMode_(libraryMode) {}

  // Reads the module that starts at `offset`; returns the offset after its end record.
  std::uint64_t readModule(std::uint64_t offset);
  // Reads the record at `offset` (skipped rows are passed over); false at the end of the file.
  bool readRecord(std::uint64_t& offset, Record& record);

private:
  LinkContext& cx_;
  const InputBytes& f_;
  bool libraryMode_;
  std::vector<const LinkName*> names_;
  std::vector<SegmentEntry> segments_;
  std::vector<Group*> groups_;
  std::vector<Symbol*> externals_;
  Piece* current_ = nullptr;
  bool afterIteratedData_ = false;
  std::array<Thread, 4> frameThreads_{};
  std::array<Thread, 4> targetThreads_{};

  void dispatch(const Record& record);
  template <class T> static void append(std::vector<T>& list, T entry, Cursor& c) {
    if (list.size() >= 0x7FFF) c.formatError(); // no index could name more
    list.push_back(entry);
  }
  const LinkName* nameAt(std::uint32_t index, Cursor& c) const;
  SegmentEntry& segmentAt(std::uint32_t index, Cursor& c);
  Group* groupAt(std::uint32_t index, Cursor& c) const;
  Symbol* externalAt(std::uint32_t index, Cursor& c) const;
  const LinkName* localName(std::string_view name);
  void redefinition(Symbol* symbol);

  // Definition records (omfObjectReader.cpp).
  void header(Cursor& c);
  void readNames(Cursor& c);
  void segment(const Record& record, Cursor& c);
  void group(Cursor& c);
  void externals(Cursor& c, bool local);
  void publics(Cursor& c, bool local);
  void communals(Cursor& c);
  void aliases(Cursor& c);
  void comment(const Record& record, Cursor& c);
  void exportDefinition(Cursor& c);
  void importDefinition(Cursor& c);
  void weakExternals(Cursor& c, std::uint8_t mark);

  // Data records (omfDataRecords.cpp).
  void data(Cursor& c);
  void iteratedData(const Record& record, Cursor& c);
  void fixups(const Record& record, Cursor& c);
  void backPatch(Cursor& c);
  void moduleEnd(const Record& record, Cursor& c);
  RawReference readReference(Cursor& c, std::uint8_t fixData, bool externalExtension);
  // 2560 for a frame method no image here can express, naming the location and its kind.
  void setFrame(Fixup& fixup, const RawReference& raw, Cursor& c, std::uint32_t location, unsigned kindValue);
  // Returns the target segment's piece base in this module (0 for other targets).
  std::uint32_t setTarget(Fixup& fixup, const RawReference& raw, Cursor& c);
  void defineThread(Cursor& c, std::uint8_t first);
  // The segment that communal data for an external initialises (made on first use), or null
  // when the record is dropped; `end` is the record's last offset + 1.
  Segment* communalData(std::uint32_t externalIndex, std::uint32_t end, Cursor& c);
};

} // namespace cvx::link::omf
