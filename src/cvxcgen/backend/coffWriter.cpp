// COFF object writer. Layout of the file, all little-endian, offsets from the start:
//
//   file header      20 bytes   machine 0x014C, section count, time stamp 0, symbol-table pointer,
//                               symbol count, optional-header size 0, flags (0x0100 with line
//                               numbers, else 0x0104)
//   section headers  40 bytes each, in section order (the newest segment is section 1):
//                    name[8] ("/n" = offset n in the string table for longer names), virtual size
//                    0, virtual address 0, raw size, raw pointer, relocation pointer, line-number
//                    pointer, relocation count (0xFFFF + overflow flag 0x1000000 when >= 0xFFFF),
//                    line-number count, characteristics
//   raw data         each non-empty section
//   relocations      10 bytes {offset, symbol index, type}, newest first; with the overflow flag
//                    a first record {count including itself, 0, 0}
//   line numbers     6 bytes {symbol index or code offset, line}; per function: {symbol, 0}, then
//                    {offset, line relative to the function's first line}
//   symbol table     18-byte records {name[8], value, section, type, class, aux count}:
//                    .file (+ auxiliary records holding the name), one symbol + 1 auxiliary record
//                    per section, then the live named entities; a function takes 7 records
//                    (symbol, aux, .bf, aux, .lf, .ef, aux), preceded by a new .file group when its
//                    source file differs from the previous one
//   string table     4-byte size counting itself, then NUL-terminated long names
#include "cvxcgen/backend/coffWriter.h"

#include "cvxcgen/backend/ansiCodePage.h"
#include "cvxcgen/backend/backendError.h"
#include "cvxcgen/backend/generation.h"
#include "cvxcgen/backend/littleEndian.h"
#include "cvxcgen/backend/sectionPacking.h"
#include "peFormat/coffRecords.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace cvx::cgen {

namespace {

using namespace peformat;
constexpr uint16_t flagsWithLineNumbers = fileFlags::machine32Bit;
constexpr uint16_t flagsLineNumbersStripped = fileFlags::machine32Bit | fileFlags::lineNumbersStripped;
constexpr uint32_t relocationOverflowThreshold = relocation::overflowCount;
constexpr uint32_t lineNumberLimit = 65535;
constexpr int16_t debugSection = sectionNumber::debug;
constexpr uint8_t classExternal = storageClass::external;
constexpr uint8_t classStatic = storageClass::staticSymbol;
constexpr uint8_t classFunction = storageClass::function;
constexpr uint8_t classFile = storageClass::file;
constexpr uint16_t typeFunction = symbolTypeFunction;
constexpr size_t symbolRecordSize = symbol::size;
constexpr uint32_t headersBefore(size_t sectionCount) {
  return static_cast<uint32_t>(fileHeader::size + sectionHeader::size * sectionCount);
}

// Buffers what the writer produces and hands it to the stream in large blocks. A rewrite of a
// field that is still buffered happens in memory; an older one goes back through the stream.
// The writer pins the oldest field it will still rewrite: from there on the bytes stay in the
// buffer (which grows if need be), so that those rewrites never go back through the stream.
class coffOutput {
public:
  explicit coffOutput(ravaveOutputStream_interface& stream)
      : stream_(stream), buffer_(new std::byte[initialCapacity]), capacity_(initialCapacity),
        bufferStart_(stream.getPosition()) {}

  int64_t position() const { return bufferStart_ + static_cast<int64_t>(used_); }

  // Keeps the bytes from `at` on in memory; `noPin` releases them.
  void pin(int64_t at) { pinned_ = at; }
  static constexpr int64_t noPin = -1;

  // Large blocks (the sections' raw data, the string table) go to the stream without a copy here
  // unless they have to stay in memory.
  void put(std::span<const std::byte> bytes) {
    if (bytes.size() >= largeBlock) {
      handOn();
      if (used_ == 0) {
        stream_.writeBytes(bytes);
        bufferStart_ += static_cast<int64_t>(bytes.size());
        return;
      }
    }
    if (bytes.size() > capacity_ - used_) {
      handOn();
      if (bytes.size() > capacity_ - used_) grow(bytes.size());
    }
    std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
  }
  void put(std::string_view text) { put(std::as_bytes(std::span(text.data(), text.size()))); }
  template <size_t N> void put(const std::array<uint8_t, N>& record) {
    put(std::as_bytes(std::span(record)));
  }
  void put16(uint32_t value) { storeLittle16(reserve(2), value); }
  void put32(uint32_t value) { storeLittle32(reserve(4), value); }

  // Room for the next `n` bytes, which the caller fills completely.
  std::byte* reserve(size_t n) {
    if (n > capacity_ - used_) {
      handOn();
      if (n > capacity_ - used_) grow(n);
    }
    std::byte* at = buffer_.get() + used_;
    used_ += n;
    return at;
  }

  void patch32(int64_t at, uint32_t value) {
    if (at >= bufferStart_) {
      storeLittle32(buffer_.get() + (at - bufferStart_), value);
      return;
    }
    flush();
    std::byte bytes[4];
    storeLittle32(bytes, value);
    int64_t end = stream_.getPosition();
    stream_.setPosition(at);
    stream_.writeBytes(bytes);
    stream_.setPosition(end);
  }

  // Hands on everything, pinned or not.
  void flush() { handOn(used_); }

private:
  static constexpr size_t initialCapacity = 1 << 16;
  static constexpr size_t largeBlock = 1 << 12;

  // Hands on the bytes before the pin; a pin on bytes already handed on holds nothing back.
  void handOn() {
    if (pinned_ == noPin || pinned_ < bufferStart_) return handOn(used_);
    handOn(static_cast<size_t>(std::min(pinned_, position()) - bufferStart_));
  }

  void handOn(size_t count) {
    if (count == 0) return;
    stream_.writeBytes(std::span<const std::byte>(buffer_.get(), count));
    std::memmove(buffer_.get(), buffer_.get() + count, used_ - count);
    bufferStart_ += static_cast<int64_t>(count);
    used_ -= count;
  }

  void grow(size_t needed) {
    size_t capacity = std::max(2 * capacity_, used_ + needed);
    std::unique_ptr<std::byte[]> larger(new std::byte[capacity]);
    std::memcpy(larger.get(), buffer_.get(), used_);
    buffer_ = std::move(larger);
    capacity_ = capacity;
  }

  ravaveOutputStream_interface& stream_;
  std::unique_ptr<std::byte[]> buffer_;
  size_t capacity_;
  size_t used_ = 0;
  int64_t bufferStart_;
  int64_t pinned_ = noPin;
};

// Source names of consecutive functions are usually the same text, often the same storage.
bool sameText(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() &&
         (a.data() == b.data() || std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0);
}

struct sectionLayout {
  TSegment* segment;
  uint32_t rawSize;
  uint32_t relocationCount;
  uint32_t headerRelocationCount;
  uint32_t lineNumberCount;
};

class coffWriter {
public:
  coffWriter(ObjectFile& objectFile, std::u16string_view fileName, std::u16string_view secondName,
             ravaveOutputStream_interface& stream, const outOfLimitReport_t& outOfLimitReport)
      : objectFile_(objectFile), fileName_(fileName), secondName_(secondName), out_(stream),
        outOfLimitReport_(outOfLimitReport) {}

  writeOutcome write();

private:
  bool isFunction(const TReferedEntity& entity) const { return entity.isDefined() && entity.lineNumbers; }
  uint32_t sectionSymbolIndex(uint32_t sectionNumber) const { return 1 + fileAuxCount_ + 2 * sectionNumber; }
  uint32_t relocationSymbolIndex(const TReferedEntity& entity) const;

  void resolveUnnamedFixUps();
  void collectLayout();
  void assignSymbolIndexes();
  void writeFileHeader();
  void writeSectionHeaders();
  void writeRawData();
  void writeRelocations();
  void writeLineNumbers();
  bool writeSymbolTable();
  void writeEntitySymbol(const TReferedEntity& entity);
  void writeFunctionSymbols(const TReferedEntity& entity);
  void writeFileSymbol(std::u16string_view name, uint32_t auxCount);
  void pinFieldsStillToBeRewritten();
  // A symbol record; the name is stored in the ANSI code page.
  void writeSymbol(std::string_view name, uint32_t value, int16_t section, uint16_t type,
                   uint8_t storageClass, uint8_t auxCount);
  void writeSymbol(std::u16string_view name, uint32_t value, int16_t section, uint16_t type,
                   uint8_t storageClass, uint8_t auxCount);
  // Reserves a symbol record and stores its fields after the name field, which the caller stores.
  std::byte* symbolRecord(uint32_t value, int16_t section, uint16_t type, uint8_t storageClass,
                          uint8_t auxCount);
  void writeLineAux(uint32_t line);
  // The 8-byte name field: inline when it fits, else {0, offset in the string table}.
  void storeNameField(std::byte* field, std::string_view name);
  void storeNameField(std::byte* field, std::u16string_view name);
  uint32_t addToStringTable(std::string_view name);

  ObjectFile& objectFile_;
  std::u16string_view fileName_;
  std::u16string_view secondName_;
  coffOutput out_;
  const outOfLimitReport_t& outOfLimitReport_;

  uint32_t fileAuxCount_ = 0;
  std::vector<sectionLayout> sections_;    // section order: newest segment first
  std::vector<TReferedEntity*> liveNamed_; // newest first
  uint32_t symbolCount_ = 0;
  uint32_t totalLineNumbers_ = 0;
  uint32_t symbolTablePointer_ = 0;
  std::string stringTable_;

  std::u16string_view currentSource_;
  int64_t previousFileValueAt_ = -1;
  int64_t previousFunctionAuxAt_ = -1;
  int64_t previousBfAuxAt_ = -1;
  uint32_t fileGroupsToCome_ = 0; // .file groups after the last one written
  uint32_t functionsToCome_ = 0;  // functions after the last one written
};

// Fix-ups against unnamed entities refer to the section symbol of the entity's segment; the
// entity's offset joins the addend in the field.
void coffWriter::resolveUnnamedFixUps() {
  for (const auto& segment : objectFile_.segments()) {
    TPool::dwordAdder fields = segment->dwordAdder();
    for (const Relocation& relocation : segment->getRelocations()) {
      const TReferedEntity& entity = *relocation.entity;
      if (entity.named) continue;
      backendAssert(entity.isDefined(), "relocation against an unnamed entity that was never defined");
      fields.add(relocation.offset, entity.offset);
    }
  }
}

void coffWriter::collectLayout() {
  auto segments = objectFile_.segments();
  for (auto it = segments.rbegin(); it != segments.rend(); ++it) {
    TSegment& segment = **it;
    segment.setSectionNumber(static_cast<uint32_t>(sections_.size()));
    sections_.push_back({&segment, segment.getRawDataLength(), segment.getRelocationCount(),
                         segment.getHeaderRelocationCount(), 0});
  }
  auto named = objectFile_.namedEntities();
  liveNamed_.reserve(named.size());
  for (auto it = named.rbegin(); it != named.rend(); ++it)
    if ((*it)->isLive()) liveNamed_.push_back(*it);
  // Room for the long names (section names go in twice), so that the table grows only once.
  size_t longNames = 0;
  for (const sectionLayout& section : sections_)
    if (section.segment->getName().size() > 8) longNames += 2 * (section.segment->getName().size() + 1);
  for (TReferedEntity* entity : liveNamed_)
    if (entity->name.size() > 8) longNames += entity->name.size() + 1;
  stringTable_.reserve(longNames);
  for (TReferedEntity* entity : liveNamed_)
    if (isFunction(*entity)) {
      auto count = static_cast<uint32_t>(entity->lineNumbers->entries.size());
      sections_[entity->segment->getSectionNumber()].lineNumberCount += count;
      totalLineNumbers_ += count;
    }
}

void coffWriter::assignSymbolIndexes() {
  uint32_t next = 1 + fileAuxCount_ + 2 * static_cast<uint32_t>(sections_.size());
  std::u16string_view current = fileName_;
  for (TReferedEntity* entity : liveNamed_) {
    if (!isFunction(*entity)) {
      entity->symbolIndex = next++;
      continue;
    }
    const LineNumberRecord& record = *entity->lineNumbers;
    if (!sameText(record.sourceFileName, current)) {
      next += 1 + record.auxiliaryCount;
      current = record.sourceFileName;
      ++fileGroupsToCome_;
    }
    entity->symbolIndex = next;
    next += 7;
    ++functionsToCome_;
  }
  symbolCount_ = next;
}

uint32_t coffWriter::relocationSymbolIndex(const TReferedEntity& entity) const {
  if (entity.named) return entity.symbolIndex;
  return sectionSymbolIndex(entity.segment->getSectionNumber());
}

void coffWriter::writeFileHeader() {
  uint64_t pointer = headersBefore(sections_.size());
  for (const sectionLayout& section : sections_)
    pointer += section.rawSize + uint64_t{relocation::size} * section.headerRelocationCount +
               uint64_t{lineNumber::size} * section.lineNumberCount;
  backendAssert(pointer <= UINT32_MAX, "object file larger than 4 GB");
  symbolTablePointer_ = static_cast<uint32_t>(pointer);
  CoffFileHeader header;
  header.sectionCount = static_cast<uint16_t>(sections_.size());
  header.symbolTable = symbolTablePointer_;
  header.symbolCount = symbolCount_;
  header.flags = totalLineNumbers_ > 0 ? flagsWithLineNumbers : flagsLineNumbersStripped;
  out_.put(header.encode());
}

void coffWriter::writeSectionHeaders() {
  uint32_t rawPointer = headersBefore(sections_.size());
  uint32_t relocationPointer = rawPointer;
  for (const sectionLayout& section : sections_) relocationPointer += section.rawSize;
  uint32_t lineNumberPointer = relocationPointer;
  for (const sectionLayout& section : sections_)
    lineNumberPointer += relocation::size * section.headerRelocationCount;

  for (const sectionLayout& section : sections_) {
    std::string_view name = section.segment->getName();
    SectionHeader header;
    if (name.size() <= sectionHeader::nameSize) {
      storeNameField(reinterpret_cast<std::byte*>(header.name.data()), name);
    } else {
      header.setName("/" + std::to_string(addToStringTable(name)));
    }
    bool overflow = section.relocationCount >= relocationOverflowThreshold;
    header.rawSize = section.rawSize;
    header.rawData = section.rawSize == 0 ? 0 : rawPointer;
    header.relocations = section.headerRelocationCount == 0 ? 0 : relocationPointer;
    header.lineNumbers = section.lineNumberCount == 0 ? 0 : lineNumberPointer;
    header.relocationCount =
        static_cast<uint16_t>(overflow ? relocation::overflowCount : section.headerRelocationCount);
    header.lineNumberCount = static_cast<uint16_t>(section.lineNumberCount & 0xFFFF);
    header.characteristics =
        section.segment->getCharacteristics() | (overflow ? sectionCharacteristics::relocationOverflow : 0);
    out_.put(header.encode());
    rawPointer += section.rawSize;
    relocationPointer += relocation::size * section.headerRelocationCount;
    lineNumberPointer += lineNumber::size * section.lineNumberCount;
  }
}

void coffWriter::writeRawData() {
  for (const sectionLayout& section : sections_)
    section.segment->getRawData().forEachChunk([&](std::span<const std::byte> bytes) { out_.put(bytes); });
}

void coffWriter::writeRelocations() {
  for (const sectionLayout& section : sections_) {
    // The real count, which the 16-bit header field cannot hold, counts this record too.
    if (section.relocationCount >= relocationOverflowThreshold) {
      out_.put32(section.headerRelocationCount);
      out_.put32(0);
      out_.put16(0);
    }
    auto relocations = section.segment->getRelocations();
    for (auto it = relocations.rbegin(); it != relocations.rend(); ++it) {
      std::byte* record = out_.reserve(relocation::size);
      storeLittle32(record + relocation::offset, it->offset);
      storeLittle32(record + relocation::symbolIndex, relocationSymbolIndex(*it->entity));
      storeLittle16(record + relocation::type, static_cast<uint16_t>(it->type));
    }
  }
}

// Section by section, and within a section in symbol-table order. A unit may have tens of
// thousands of sections, so the functions are grouped by section once (a stable counting sort)
// rather than looked for among all named entities for each section.
void coffWriter::writeLineNumbers() {
  if (totalLineNumbers_ == 0) return;
  std::vector<uint32_t> groupStart(sections_.size() + 1, 0);
  for (TReferedEntity* entity : liveNamed_)
    if (isFunction(*entity)) ++groupStart[entity->segment->getSectionNumber() + 1];
  for (size_t i = 1; i < groupStart.size(); ++i) groupStart[i] += groupStart[i - 1];
  std::vector<TReferedEntity*> bySection(groupStart.back());
  for (TReferedEntity* entity : liveNamed_)
    if (isFunction(*entity)) bySection[groupStart[entity->segment->getSectionNumber()]++] = entity;
  for (TReferedEntity* entity : bySection) {
    LineNumberRecord& record = *entity->lineNumbers;
    record.entries.front().addressOrSymbolIndex = entity->symbolIndex;
    record.lineNumberFilePosition = static_cast<uint64_t>(out_.position());
    std::byte* at = out_.reserve(6 * record.entries.size());
    for (const LineNumberEntry& entry : record.entries) {
      storeLittle32(at, entry.addressOrSymbolIndex);
      storeLittle16(at + 4, entry.line);
      at += 6;
    }
  }
}

uint32_t coffWriter::addToStringTable(std::string_view name) {
  auto offset = static_cast<uint32_t>(4 + stringTable_.size());
  stringTable_.append(name);
  stringTable_.push_back('\0');
  return offset;
}

void coffWriter::storeNameField(std::byte* field, std::string_view name) {
  if (name.size() <= 8) {
    std::memcpy(field, name.data(), name.size());
    std::memset(field + name.size(), 0, 8 - name.size());
  } else {
    storeLittle32(field, 0);
    storeLittle32(field + 4, addToStringTable(name));
  }
}

// Plain ASCII names are narrowed straight into the field or the string table; others are
// converted first.
void coffWriter::storeNameField(std::byte* field, std::u16string_view name) {
  if (name.size() <= 8) {
    char inlineName[8] = {};
    if (narrowPlainAscii(name, inlineName)) {
      std::memcpy(field, inlineName, 8);
      return;
    }
  } else {
    size_t at = stringTable_.size();
    stringTable_.resize(at + name.size() + 1); // the terminator is already there
    if (narrowPlainAscii(name, stringTable_.data() + at)) {
      storeLittle32(field, 0);
      storeLittle32(field + 4, static_cast<uint32_t>(4 + at));
      return;
    }
    stringTable_.resize(at);
  }
  storeNameField(field, std::string_view(toAnsiNameOrStandIn(name)));
}

std::byte* coffWriter::symbolRecord(uint32_t value, int16_t section, uint16_t type, uint8_t storageClass,
                                    uint8_t auxCount) {
  std::byte* record = out_.reserve(symbolRecordSize);
  storeLittle32(record + symbol::value, value);
  storeLittle16(record + symbol::sectionNumber, static_cast<uint16_t>(section));
  storeLittle16(record + symbol::type, type);
  record[symbol::storageClass] = std::byte(storageClass);
  record[symbol::auxiliaryCount] = std::byte(auxCount);
  return record;
}

void coffWriter::writeSymbol(std::string_view name, uint32_t value, int16_t section, uint16_t type,
                             uint8_t storageClass, uint8_t auxCount) {
  storeNameField(symbolRecord(value, section, type, storageClass, auxCount), name);
}

void coffWriter::writeSymbol(std::u16string_view name, uint32_t value, int16_t section, uint16_t type,
                             uint8_t storageClass, uint8_t auxCount) {
  storeNameField(symbolRecord(value, section, type, storageClass, auxCount), name);
}

// A .file symbol and its auxiliary records holding the name, zero-padded to whole records.
void coffWriter::writeFileSymbol(std::u16string_view name, uint32_t auxCount) {
  previousFileValueAt_ = out_.position() + 8;
  writeSymbol(".file", 0, debugSection, 0, classFile, static_cast<uint8_t>(auxCount));
  std::string text = toAnsiNameOrStandIn(name);
  text.resize(symbolRecordSize * auxCount, '\0');
  out_.put(text);
}

void coffWriter::writeLineAux(uint32_t line) {
  std::byte* record = out_.reserve(symbolRecordSize);
  std::memset(record, 0, symbolRecordSize);
  // At 12 the next .bf (in the .bf record), rewritten when the next function is written.
  storeLittle16(record + 4, line & 0xFFFF);
}

void coffWriter::writeFunctionSymbols(const TReferedEntity& entity) {
  const LineNumberRecord& record = *entity.lineNumbers;
  auto section = static_cast<int16_t>(entity.segment->getSectionNumber() + 1);
  if (!sameText(record.sourceFileName, currentSource_)) {
    uint32_t fileIndex = entity.symbolIndex - 1 - record.auxiliaryCount;
    out_.patch32(previousFileValueAt_, fileIndex);
    writeFileSymbol(record.sourceFileName, record.auxiliaryCount);
    currentSource_ = record.sourceFileName;
    --fileGroupsToCome_;
  }
  if (previousFunctionAuxAt_ >= 0) {
    out_.patch32(previousFunctionAuxAt_ + 12, entity.symbolIndex);
    out_.patch32(previousBfAuxAt_ + 12, entity.symbolIndex + 2);
  }
  writeSymbol(entity.name, entity.offset, section, typeFunction, classExternal, 1);
  previousFunctionAuxAt_ = out_.position();
  std::byte* aux = out_.reserve(symbolRecordSize);
  storeLittle32(aux, entity.symbolIndex + 2); // the .bf symbol
  storeLittle32(aux + 4, record.codeSize);
  storeLittle32(aux + 8, static_cast<uint32_t>(record.lineNumberFilePosition));
  storeLittle32(aux + 12, 0); // next function, rewritten when the next function is written
  storeLittle16(aux + 16, 0);
  writeSymbol(".bf", 0, section, 0, classFunction, 1);
  previousBfAuxAt_ = out_.position();
  writeLineAux(record.firstLine);
  writeSymbol(".lf", static_cast<uint32_t>(record.entries.size()), section, 0, classFunction, 0);
  writeSymbol(".ef", record.codeSize, section, 0, classFunction, 1);
  writeLineAux(record.lastLine);
  --functionsToCome_;
  pinFieldsStillToBeRewritten();
}

// The oldest field that a later record rewrites: the value of the last .file when another .file
// follows, else the next-function fields of the last function when another function follows.
void coffWriter::pinFieldsStillToBeRewritten() {
  if (fileGroupsToCome_ > 0)
    out_.pin(previousFileValueAt_);
  else if (functionsToCome_ > 0 && previousFunctionAuxAt_ >= 0)
    out_.pin(previousFunctionAuxAt_);
  else
    out_.pin(coffOutput::noPin);
}

void coffWriter::writeEntitySymbol(const TReferedEntity& entity) {
  if (isFunction(entity)) return writeFunctionSymbols(entity);
  if (!entity.isDefined()) return writeSymbol(entity.name, 0, 0, 0, classExternal, 0);
  writeSymbol(entity.name, entity.offset, static_cast<int16_t>(entity.segment->getSectionNumber() + 1), 0,
              entity.local ? classStatic : classExternal, 0);
}

bool coffWriter::writeSymbolTable() {
  backendAssert(out_.position() == symbolTablePointer_, "object file layout does not add up");
  writeFileSymbol(fileName_, fileAuxCount_);
  pinFieldsStillToBeRewritten();
  for (const sectionLayout& section : sections_) {
    if (section.lineNumberCount > lineNumberLimit) {
      if (outOfLimitReport_) outOfLimitReport_(u"line numbers", section.lineNumberCount, lineNumberLimit);
      return false;
    }
    uint32_t number = section.segment->getSectionNumber();
    writeSymbol(section.segment->getName(), 0, static_cast<int16_t>(number + 1), 0, classStatic, 1);
    uint32_t characteristics = section.segment->getCharacteristics();
    SectionAuxiliaryRecord aux;
    aux.length = section.rawSize;
    aux.relocationCount =
        static_cast<uint16_t>(section.relocationCount >= relocation::overflowCount ? relocation::overflowCount
                                                                                   : section.relocationCount);
    aux.lineNumberCount = static_cast<uint16_t>(section.lineNumberCount & 0xFFFF);
    aux.selection = static_cast<uint8_t>(
        characteristics & sectionCharacteristics::linkComdat ? section.segment->getComdatSelection() : 0);
    out_.put(aux.encode());
  }
  currentSource_ = fileName_;
  for (TReferedEntity* entity : liveNamed_) writeEntitySymbol(*entity);
  return true;
}

writeOutcome coffWriter::write() {
  packSurplusSections(objectFile_, coffSectionLimit);
  resolveUnnamedFixUps();
  fileAuxCount_ = auxiliaryRecordsForName(secondName_.size());
  collectLayout();
  if (sections_.size() > coffSectionLimit) {
    auto count = static_cast<uint32_t>(sections_.size());
    if (outOfLimitReport_) outOfLimitReport_(u"sections", count, coffSectionLimit);
    return writeOutcome::stoppedAtLimit;
  }
  assignSymbolIndexes();
  writeFileHeader();
  writeSectionHeaders();
  writeRawData();
  writeRelocations();
  writeLineNumbers();
  bool complete = writeSymbolTable();
  if (complete) {
    out_.put32(static_cast<uint32_t>(4 + stringTable_.size()));
    out_.put(stringTable_);
  }
  out_.flush();
  return complete ? writeOutcome::written : writeOutcome::stoppedAtLimit;
}

} // namespace

writeOutcome writeCoffObject(ObjectFile& objectFile, std::u16string_view fileName,
                             std::u16string_view secondName, ravaveOutputStream_interface& stream,
                             const outOfLimitReport_t& outOfLimitReport) {
  return coffWriter(objectFile, fileName, secondName, stream, outOfLimitReport).write();
}

writeOutcome GEN_WriteAndClose(std::u16string_view fileName, std::u16string_view secondName,
                               ravaveOutputStream_interface* stream) {
  struct dropOnExit {
    ~dropOnExit() { dropCurrentObjectFile(); }
  } dropper;
  if (!hasCurrentObjectFile()) return writeOutcome::noObjectFile;
  backendAssert(stream != nullptr, "object file written without an output stream");
  return writeCoffObject(currentObjectFile(), fileName, secondName, *stream,
                         currentUnitSettings().outOfLimitReport);
}

} // namespace cvx::cgen
