// Line-number collection from COFF function records. The walk from a function's ".bf" record
// is bounded by the symbol table, so a malformed chain ends it without lines.
#include "cvxlink/readers/coffLineNumbers.h"

#include "peFormat/coffLayout.h"

#include <algorithm>

namespace cvx::link {

namespace {

namespace symbol = peformat::symbol;
constexpr std::uint8_t classFunction = peformat::storageClass::function,
                       classFile = peformat::storageClass::file;

struct Records {
  const InputBytes& f;
  std::uint64_t table;
  std::uint32_t count;
  std::uint64_t at(std::uint32_t i) const { return table + std::uint64_t{symbol::size} * i; }
  std::string_view shortName(std::uint32_t i) const {
    std::string_view field = f.chars(at(i) + symbol::name, symbol::shortNameSize);
    return field.substr(0, std::min(field.find('\0'), field.size()));
  }
  std::uint8_t storage(std::uint32_t i) const { return f.u8(at(i) + symbol::storageClass); }
  std::uint8_t aux(std::uint32_t i) const { return f.u8(at(i) + symbol::auxiliaryCount); }
  std::int16_t section(std::uint32_t i) const {
    return static_cast<std::int16_t>(f.u16(at(i) + symbol::sectionNumber));
  }
  std::uint32_t value(std::uint32_t i) const { return f.u32(at(i) + symbol::value); }
  std::uint16_t type(std::uint32_t i) const { return f.u16(at(i) + symbol::type); }
  std::string fileName(std::uint32_t i) const {
    std::uint32_t auxCount = std::min<std::uint32_t>(aux(i), count - 1 - i);
    std::string_view text = f.chars(at(i + 1), std::uint64_t{symbol::size} * auxCount);
    return std::string(text.substr(0, std::min(text.find('\0'), text.size())));
  }
};

SourceFile* fileNamed(DebugModule& module, const std::string& name) {
  for (SourceFile& file : module.files)
    if (file.name == name) return &file;
  return &module.files.emplace_back(SourceFile{name, {}});
}

} // namespace

void collectLineNumbers(LinkContext& cx, const InputBytes& file, std::uint64_t base,
                        std::uint64_t symbolTable, std::uint32_t symbolCount,
                        const std::function<Piece*(std::int32_t)>& pieceOfSection) {
  DebugModule& module = cx.debugModules.emplace_back();
  Records r{file, symbolTable, symbolCount};
  std::size_t current = SIZE_MAX; // index of the current source file
  AddressRange* lastRange = nullptr;
  std::size_t lastRangeFile = SIZE_MAX;
  for (std::uint32_t i = 0; i < symbolCount; i += 1 + r.aux(i)) {
    std::uint8_t storage = r.storage(i);
    if (storage == classFile && r.section(i) == -2) {
      current = fileNamed(module, r.fileName(i)) - module.files.data();
      continue;
    }
    bool isFunction = (storage == 2 || storage == 3) && ((r.type(i) >> 4) & 3) == 2 && r.section(i) > 0 &&
                      r.aux(i) > 0 && i + 1 < symbolCount;
    if (!isFunction) continue;
    Piece* piece = pieceOfSection(r.section(i));
    if (!piece) continue;
    std::uint64_t aux = r.at(i + 1);
    std::uint32_t tag = file.u32(aux), size = file.u32(aux + 4), linePointer = file.u32(aux + 8);
    std::uint32_t start = r.value(i);
    if (size == 0 || start > piece->size || size > piece->size - start) continue;
    module.codePiece = piece;
    // Walk .bf, .lf, .ef; every step moves forward, so the walk ends within the table.
    std::vector<LineEntry> lines;
    std::size_t fileOfLines = current;
    bool complete = false;
    std::uint16_t baseLine = 0;
    bool haveBase = false;
    for (std::uint32_t j = tag; j > i && j < symbolCount; j += 1 + r.aux(j)) {
      std::uint8_t s = r.storage(j);
      std::string_view name = r.shortName(j);
      if (s == classFile && r.section(j) == peformat::sectionNumber::debug) {
        fileOfLines = fileNamed(module, r.fileName(j)) - module.files.data();
      } else if (s == classFunction && name == ".bf" && r.aux(j) > 0 && j + 1 < symbolCount) {
        baseLine = file.u16(r.at(j + 1) + 4);
        haveBase = true;
      } else if (s == classFunction && name == ".lf" && haveBase) {
        std::uint32_t count = r.value(j);
        std::uint64_t at = base + linePointer;
        if (!file.contains(at, std::uint64_t{peformat::lineNumber::size} * count)) break;
        for (std::uint32_t k = 0; k < count; ++k, at += peformat::lineNumber::size) {
          // Entry 0 names the function and stands for its first line; the others hold their
          // distance from the ".bf" line, as the compiler's object writer stores them (line minus
          // the function's first line). Outside assemblers count from 1 there instead, so their
          // lines come out one higher; the compiler's own objects are the ones that matter.
          std::uint16_t line = file.u16(at + 4);
          std::uint32_t offset = line == 0 ? start : file.u32(at);
          std::uint16_t absolute = static_cast<std::uint16_t>(baseLine + line);
          lines.push_back(LineEntry{offset, absolute});
        }
      } else if (s == classFunction && name == ".ef") {
        complete = haveBase;
        break;
      }
    }
    if (!complete) continue;
    if (fileOfLines == SIZE_MAX) fileOfLines = fileNamed(module, "") - module.files.data();
    SourceFile& target = module.files[fileOfLines];
    std::uint32_t end = start + size - 1;
    if (lastRange && lastRangeFile == fileOfLines && !target.ranges.empty() &&
        lastRange == &target.ranges.back() && lastRange->end + 1 == start) {
      lastRange->end = end;
      lastRange->lines.insert(lastRange->lines.end(), lines.begin(), lines.end());
    } else {
      target.ranges.push_back(AddressRange{start, end, std::move(lines)});
      lastRange = &target.ranges.back();
      lastRangeFile = fileOfLines;
    }
  }
}

} // namespace cvx::link
