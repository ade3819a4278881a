// Small run-wide numbers for the source files that cursors name, so that syntax nodes and
// information objects keep a cursor in a few bytes (the number and the packed positions) instead
// of a file pointer and the positions. Numbers are given in the order files are first seen and never
// reused; 0 stands for no file. Main thread only, like the regions the objects live in.
#pragma once

#include "compilerCommon/sourceTypes.h"

#include <cstdint>

namespace cvx::compiler {

// The largest number a file can get.
constexpr std::uint32_t maxSourceFileNumber = (1u << 24) - 1;

// The last file asked and its number (no file, 0, until one is asked): information objects and
// nodes are made file by file, so that nearly every request is answered here without a call.
namespace sourceFileNumberCache {
inline const basicTypes::sourceFile* lastFile = nullptr;
inline std::uint32_t lastNumber = 0;
} // namespace sourceFileNumberCache

// The number of a file other than the last one asked (and makes it the last one).
std::uint32_t sourceFileNumberOfOtherFile(const basicTypes::sourceFile* file);

// The file's number, given on first request; internal error when the numbers are used up.
inline std::uint32_t sourceFileNumber(const basicTypes::sourceFile* file) {
  if (file == sourceFileNumberCache::lastFile) return sourceFileNumberCache::lastNumber;
  return sourceFileNumberOfOtherFile(file);
}

// Makes room for `count` more files (a run's sources) in the table of numbers.
void reserveSourceFileNumbers(std::size_t count);

// The file of a number other than the last one asked.
const basicTypes::sourceFile* sourceFileOfOtherNumber(std::uint32_t number);

// The file that has the number (nullptr for 0): cursors are unpacked for nearly every goal coded,
// and nearly always name the last file numbered.
inline const basicTypes::sourceFile* sourceFileOfNumber(std::uint32_t number) {
  if (number == sourceFileNumberCache::lastNumber) return sourceFileNumberCache::lastFile;
  return sourceFileOfOtherNumber(number);
}

} // namespace cvx::compiler
