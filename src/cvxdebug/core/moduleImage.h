// Reading a loaded module's PE headers through the debugged process's memory: the section
// addresses, the compilation units of its "CVXDBG" section, the "CVXMAP" mark and the CodeView
// data of its ".zbldeb " section, and finding the unit that holds a code address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cvx::debug {

// Reads of the debugged process's memory as the loader sees it.
class imageMemory {
public:
  virtual ~imageMemory() = default;
  // Copies count bytes at address into out; false when any of them cannot be read.
  virtual bool read(std::uint32_t address, std::uint8_t* out, std::size_t count) = 0;
};

// One compilation unit: its source file's bare name and its code, last address inclusive.
struct unitRange {
  std::u16string name;
  std::uint32_t first = 0;
  std::uint32_t last = 0;
};

// The run-time error raised for headers that are not a module's.
inline constexpr int badImageHeaders = 12055;

struct imageScan {
  std::uint16_t sectionCount = 0;
  std::vector<std::uint32_t> sectionAddresses;
  bool hasCvxMap = false;
  // One slot per debug-directory entry; slot 0 holds the ".zbldeb " section after its first 28
  // bytes (the directory entry itself).
  std::vector<std::vector<std::uint8_t>> debugBuffers;
  std::vector<unitRange> units;
  // 0, badImageHeaders, or unreadableImage when a read failed; after an error the section
  // table and the debug buffers are empty, the units and the CVXMAP mark found before it stay.
  int error = 0;
};

inline constexpr int unreadableImage = -1;

// Scans the headers of the module loaded at imageBase. Never fails: errors end the scan.
imageScan scanImage(imageMemory& memory, std::uint32_t imageBase);

// A unit's name: the file name without directories and without its last extension.
std::u16string unitNameOf(const std::u16string& path);

// The index of the unit whose code holds address; units are in ascending address order.
std::optional<std::size_t> findUnit(const std::vector<unitRange>& units, std::uint32_t address);

} // namespace cvx::debug
