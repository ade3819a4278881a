// The announcements of source files to the development environment: when the development
// environment's listing is on and its window is known, each source file is announced before its
// phases (code 42) and after them (code 41) with a copy-data message carrying the file's name.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace cvx::compiler {

constexpr std::uint32_t wmCopyData = 0x004A;

// The copy-data record of one announcement, as bytes (all numbers 32-bit little-endian):
//   offset 0  dwData  40 + IsStart as the language's boolean (true 2, false 1): 42 or 41
//   offset 4  cbData  bytes of the name: (UTF-16 code units + 1) * 2, the terminating zero included
//   offset 8  lpData  where the name lies: the record is sent as one block, so this is 12, the
//                     name's offset from the record's start
//   offset 12 the name in UTF-16LE, zero-terminated
std::vector<std::uint8_t> announcementRecord(bool isStart, std::u16string_view fileName);

// One announcement (compiler::ide_compilingFile): nothing unless the development environment's
// listing is on. The first call of a run only looks the window up (class "IDECommunicationTube",
// titled with the communication name); without such a window the communication name is cleared,
// so that every later call does nothing.
void ide_compilingFile(bool isStart, std::u16string_view fileName);

// Forgets the window (program-start state). For tests.
void resetIdeWindowForTesting();

} // namespace cvx::compiler
