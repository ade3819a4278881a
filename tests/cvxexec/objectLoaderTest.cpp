// The object loader against objects written byte by byte here: a valid one loads, binds a kernel
// routine by its decorated name and runs; each fault of a table of damaged copies is refused with
// its own reason; and a bounded run of randomly damaged copies never crashes or hangs the loader.
#include "cvxexec/objectLoader.h"

#include "cvxexec/runnerProbes.h"
#include "cvxkern/heap.h"

#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace cvx::exec {
namespace {

// Builds a small i386 COFF object in a byte vector, passes changed copies of it to loadObjects and
// compares the outcome. handMadeObject writes headers, code, relocations, symbols and names at
// fixed offsets through the little-endian put helpers. The tests then overwrite single fields, so
// that a refusal can be traced to the field that caused it. Refusals come back as a fileLoadError
// holding the object's name and a reason, which is compared word for word, so a changed message in
// the loader needs the same change here.
void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// The name field is 8 bytes wide and is padded with zeros. A name of exactly 8 characters fills it
// without a terminator, and anything longer is cut off, which is why the long kernel name goes
// into the string table instead.
void putName(std::vector<uint8_t>& b, size_t at, const std::string& name) {
  for (size_t i = 0; i < 8; ++i) b[at + i] = i < name.size() ? static_cast<uint8_t>(name[i]) : 0;
}

// Offsets of the hand-made object.
constexpr size_t textHeader = 20, dataHeader = 60;
// The parts follow each other without gaps: a 20-byte file header, two 40-byte section headers
// (20, 60), 12 bytes of code at 100, 4 bytes of data at 112, two 10-byte relocations at 116 and
// three 18-byte symbols at 136, which end at 190. Changing the size of one part moves all offsets
// after it.
constexpr size_t textRaw = 100, dataRaw = 112, relocations = 116, symbols = 136, strings = 190;
const std::string kernelName = "?GetSP@Kernel@CVX@@YAPAEXZ";

// _get: call GetSP (REL32, by decorated name in the string table); mov eax, [_value] (DIR32); ret.
// .data holds _value = 42.
std::vector<uint8_t> handMadeObject() {
  // The buffer starts as zeros, and the fields not written below rely on that. The third symbol's
  // section number stays 0, which together with storage class 2 makes it an undefined external
  // that the loader must bind.
  std::vector<uint8_t> b(strings + 4 + kernelName.size() + 1, 0);
  put16(b, 0, 0x14C);
  put16(b, 2, 2);
  put32(b, 8, symbols);
  put32(b, 12, 3);
  putName(b, textHeader, ".text");
  put32(b, textHeader + 16, 12);
  put32(b, textHeader + 20, textRaw);
  put32(b, textHeader + 24, relocations);
  put16(b, textHeader + 32, 2);
  put32(b, textHeader + 36, 0x60500020);
  putName(b, dataHeader, ".data");
  put32(b, dataHeader + 16, 4);
  put32(b, dataHeader + 20, dataRaw);
  put32(b, dataHeader + 36, 0x40300040);
  // The call's displacement lies at offset 1 and the address operand of mov at offset 6, which are
  // the two places the relocations name. The 0x90 after ret pads the code to the 12 bytes given in
  // the section header.
  const uint8_t code[] = {0xE8, 0, 0, 0, 0, 0xA1, 0, 0, 0, 0, 0xC3, 0x90};
  std::copy(std::begin(code), std::end(code), b.begin() + textRaw);
  put32(b, dataRaw, 42);
  put32(b, relocations, 1);
  put32(b, relocations + 4, 2);
  put16(b, relocations + 8, 20);
  put32(b, relocations + 10, 6);
  put32(b, relocations + 14, 1);
  put16(b, relocations + 18, 6);
  putName(b, symbols, "_get");
  put16(b, symbols + 12, 1);
  put16(b, symbols + 14, 0x20);
  b[symbols + 16] = 2;
  putName(b, symbols + 18, "_value");
  put16(b, symbols + 18 + 12, 2);
  b[symbols + 18 + 16] = 2;
  put32(b, symbols + 36 + 4, 4); // name at offset 4 of the string table
  put16(b, symbols + 36 + 14, 0x20);
  b[symbols + 36 + 16] = 2;
  put32(b, strings, static_cast<uint32_t>(4 + kernelName.size() + 1));
  std::copy(kernelName.begin(), kernelName.end(), b.begin() + strings + 4);
  return b;
}

// The resolver answers null for every name, so a kernel routine that still binds was found by the
// loader's own lookup and not by the caller's resolver.
loadedObjects load(std::vector<uint8_t> bytes) {
  return loadObjects({objectFile{"hand.obj", std::move(bytes)}}, [](std::string_view) { return nullptr; });
}

// Getting 42 needs both relocations applied correctly: a wrong REL32 sends the call astray before
// the load of _value, and a wrong DIR32 reads another address.
TEST(objectLoader, aHandMadeObjectBindsAKernelRoutineAndRuns) {
  loadedObjects loaded = load(handMadeObject());
  auto get = reinterpret_cast<int (*)()>(const_cast<void*>(loaded.findPublic("_get")));
  ASSERT_NE(get, nullptr);
  EXPECT_EQ(get(), 42);
  EXPECT_EQ(*static_cast<const int*>(loaded.findPublic("_value")), 42);
}

struct damage {
  const char* what;
  std::function<void(std::vector<uint8_t>&)> apply;
  const char* reason;
};

TEST(objectLoader, eachDamageIsRefusedWithItsOwnReason) {
  const damage cases[] = {
      {"truncated", [](auto& b) { b.resize(10); }, "the file is truncated: no complete file header"},
      {"other machine", [](auto& b) { put16(b, 0, 0x8664); }, "not an i386 object (machine is not 0x14C)"},
      {"section table past the end", [](auto& b) { put16(b, 2, 0xFFFF); },
       "the section table lies past the end of the file"},
      {"data past the end", [](auto& b) { put32(b, textHeader + 20, 1000); },
       "the data of section .text lies past the end of the file"},
      {"relocations past the end",
       [](auto& b) { put32(b, textHeader + 24, static_cast<uint32_t>(b.size() - 5)); },
       "the relocations of .text lies past the end of the file"},
      {"symbol table past the end", [](auto& b) { put32(b, 8, 300); },
       "the symbol table lies past the end of the file"},
      {"bad symbol index", [](auto& b) { put32(b, relocations + 4, 3); },
       "a relocation of .text names a symbol index that does not exist"},
      {"unknown relocation type", [](auto& b) { put16(b, relocations + 8, 7); },
       "a relocation of .text has the unknown type 7"},
      {"relocation past its section", [](auto& b) { put32(b, relocations, 10); },
       "a relocation of .text lies past the end of its section"},
      {"name outside the string table", [](auto& b) { put32(b, symbols + 36 + 4, 200); },
       "a symbol's name lies outside the string table"},
      {"auxiliary records past the table", [](auto& b) { b[symbols + 36 + 17] = 5; },
       "a symbol's auxiliary records lie past the symbol table"},
      {"symbol in a missing section", [](auto& b) { put16(b, symbols + 12, 9); },
       "a symbol names a section that does not exist"},
      {"overflow count of nothing",
       [](auto& b) {
         // All three changes are needed together. The added characteristics bit 0x01000000 and the
         // count 0xFFFF tell the loader to take the real count from the address field of the first
         // relocation, and the 0 written there leaves that record counting nothing.
         put32(b, textHeader + 36, 0x61500020);
         put16(b, textHeader + 32, 0xFFFF);
         put32(b, relocations, 0);
       },
       "the relocation count record of .text counts nothing"},
      {"unresolved external", [](auto& b) { b[strings + 4 + 4] = 'X'; },
       "unresolved external: ?GetXP@Kernel@CVX@@YAPAEXZ"},
  };
  for (const damage& d : cases) {
    // A fresh object for each case keeps one damage from hiding the next.
    std::vector<uint8_t> bytes = handMadeObject();
    d.apply(bytes);
    try {
      load(bytes);
      ADD_FAILURE() << d.what << ": accepted";
    } catch (const fileLoadError& error) {
      EXPECT_EQ(error.file, "hand.obj");
      EXPECT_EQ(std::string(error.what()), d.reason) << d.what;
    }
  }
}

// Each check's limit: the last accepted value loads, the first refused one gets the reason (an
// empty reason: the object loads).
TEST(objectLoader, eachCheckStopsExactlyAtItsLimit) {
  // The limits follow from the 12-byte .text section: a 4-byte relocation at 8 ends at 12 and
  // fits, one at 9 ends at 13 and does not. A symbol may have the value 12, just behind the last
  // byte, but not 13. Alignment code 14 stands for 8192 bytes and is the largest accepted.
  const damage cases[] = {
      {"relocation ending with its section", [](auto& b) { put32(b, relocations, 8); }, ""},
      {"relocation one byte further", [](auto& b) { put32(b, relocations, 9); },
       "a relocation of .text lies past the end of its section"},
      {"alignment of 8192", [](auto& b) { put32(b, dataHeader + 36, 0x40E00040); }, ""},
      {"alignment code 15", [](auto& b) { put32(b, dataHeader + 36, 0x40F00040); },
       "a section's alignment is not valid"},
      {"symbol in the last section", [](auto& b) { put16(b, symbols + 12, 2); }, ""},
      {"symbol one section further", [](auto& b) { put16(b, symbols + 12, 3); },
       "a symbol names a section that does not exist"},
      {"name in the string table's size word", [](auto& b) { put32(b, symbols + 36 + 4, 3); },
       "a symbol's name lies outside the string table"},
      {"name without its terminating 0",
       [](auto& b) { put32(b, strings, static_cast<uint32_t>(4 + kernelName.size())); },
       "a symbol's name in the string table has no end"},
      {"string table smaller than its size word", [](auto& b) { put32(b, strings, 3); },
       "the string table's size is smaller than its size word"},
      {"last symbol with one auxiliary record", [](auto& b) { b[symbols + 36 + 17] = 1; },
       "a symbol's auxiliary records lie past the symbol table"},
      {"relocation naming an auxiliary record", [](auto& b) { b[symbols + 18 + 17] = 1; },
       "a relocation of .text names a symbol index that does not exist"},
      {"symbol at its section's end", [](auto& b) { put32(b, symbols + 8, 12); }, ""},
      {"symbol past its section's end", [](auto& b) { put32(b, symbols + 8, 13); },
       "the symbol _get lies past the end of its section"},
      {"relocation to a local symbol without a section", [](auto& b) { b[symbols + 36 + 16] = 3; },
       "a relocation refers to a symbol without an address"},
      {"relocations of uninitialised data", [](auto& b) { put32(b, textHeader + 36, 0x605000A0); },
       "uninitialised data .text has relocations"},
  };
  for (const damage& d : cases) {
    std::vector<uint8_t> bytes = handMadeObject();
    d.apply(bytes);
    try {
      load(bytes);
      // Reaching this line means that the object loaded, which is right just for cases with an
      // empty reason. A case with an empty reason that is refused fails in the handler below,
      // since the message there is not empty.
      EXPECT_EQ(std::string(d.reason), "") << d.what << ": accepted";
    } catch (const fileLoadError& error) {
      EXPECT_EQ(std::string(error.what()), d.reason) << d.what;
    }
  }
}

TEST(objectLoader, sectionsLieAtTheirAlignment) {
  const struct {
    uint32_t code;
    uintptr_t alignment;
  } cases[] = {{1, 1}, {3, 4}, {5, 16}, {13, 4096}, {14, 8192}};
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = handMadeObject();
    // The shift binds tighter than the or, so code 5 gives 0x40000040 | 0x00500000 = 0x40500040.
    // Code n asks for an alignment of 2 to the power n - 1, here 16.
    put32(bytes, dataHeader + 36, 0x40000040 | c.code << 20);
    loadedObjects loaded = load(bytes);
    auto address = reinterpret_cast<uintptr_t>(loaded.findPublic("_value"));
    EXPECT_EQ(address % c.alignment, 0u) << "alignment " << c.alignment;
    // .text is 12 bytes long and _get is at its start, so .data may begin at _get + 12 at the
    // earliest, even with alignment 1.
    EXPECT_GE(address, reinterpret_cast<uintptr_t>(loaded.findPublic("_get")) + 12) << "after .text";
    EXPECT_EQ(*reinterpret_cast<const int*>(address), 42);
  }
}

TEST(objectLoader, writableSectionsBecomeCollectorRoots) {
  const struct {
    uint32_t dataCharacteristics;
    uint32_t newRoots;
  } cases[] = {{0xC0300040, 1}, {0x40300040, 0}, {0xC0300080, 1}};
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = handMadeObject();
    put32(bytes, dataHeader + 36, c.dataCharacteristics);
    // Other loads in the same process may have registered ranges already, so the test compares the
    // growth and not the total. The result of load is dropped at once, and the new range is still
    // expected to be counted after that.
    uint32_t before = kernel::RootRangeCount();
    load(bytes);
    EXPECT_EQ(kernel::RootRangeCount(), before + c.newRoots) << std::hex << c.dataCharacteristics;
  }
}

TEST(objectLoader, allUnresolvedNamesAreListed) {
  std::vector<uint8_t> bytes = handMadeObject();
  put16(bytes, symbols + 18 + 12, 0); // _value becomes external too
  bytes[strings + 4 + 4] = 'X';
  try {
    load(bytes);
    ADD_FAILURE() << "accepted";
  } catch (const fileLoadError& error) {
    // The names come in the order of the symbol table, and two of them turn the message into its
    // plural form.
    EXPECT_EQ(std::string(error.what()), "unresolved externals: _value, ?GetXP@Kernel@CVX@@YAPAEXZ");
  }
}

// Two objects that both define a public symbol are refused as a linker refuses them, naming the
// symbol and both objects; a second definition in a COMDAT section gives way to the first.
TEST(objectLoader, aPublicSymbolDefinedTwiceIsRefusedUnlessInACommonSection) {
  const struct {
    const char* what;
    bool renameGet, comdatData;
    std::string refusal;
  } cases[] = {
      {"both define _get and _value", false, false,
       "public symbol '_get' is defined in both a.obj and b.obj"},
      {"both define _value", true, false, "public symbol '_value' is defined in both a.obj and b.obj"},
      {"the second _value is in a COMDAT section", true, true, ""},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> second = handMadeObject();
    // Turns _get into _gex in the second object, so that _value is the one name left in conflict.
    // Without the renaming both names clash, and the refusal names _get, the first in the symbol
    // table.
    if (c.renameGet) second[symbols + 3] = 'x';
    if (c.comdatData) put32(second, dataHeader + 36, 0x40301040);
    // The different value shows which definition was bound: 42 comes from a.obj, 43 would come
    // from b.obj.
    put32(second, dataRaw, 43);
    try {
      loadedObjects loaded = loadObjects({objectFile{"a.obj", handMadeObject()}, objectFile{"b.obj", second}},
                                         [](std::string_view) { return nullptr; });
      EXPECT_EQ(c.refusal, "") << c.what;
      EXPECT_EQ(*static_cast<const int*>(loaded.findPublic("_value")), 42) << "the first definition is taken";
    } catch (const fileLoadError& error) {
      EXPECT_EQ(error.what(), c.refusal) << c.what;
      // The error is charged to the object that brings the second definition, not to the one
      // loaded first.
      EXPECT_EQ(error.file, "b.obj") << c.what;
    }
  }
}

TEST(objectLoader, probesBindAfterTheLibraries) {
  EXPECT_NE(findRunnerProbe("?PrintInteger@Probe@CVX@@YGXH@Z"), nullptr);
  EXPECT_EQ(findRunnerProbe("?PrintInteger@Probe@CVX@@YGXI@Z"), nullptr);
}

TEST(objectLoader, randomlyDamagedObjectsNeverCrashTheLoader) {
  // The fixed seed makes each run damage the same bytes, so a failure can be repeated.
  std::mt19937 random(20);
  const std::vector<uint8_t> original = handMadeObject();
  int loadedCount = 0;
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> bytes = original;
    int flips = 1 + static_cast<int>(random() % 4);
    for (int f = 0; f < flips; ++f)
      bytes[random() % bytes.size()] ^= static_cast<uint8_t>(1 + random() % 255);
    // About one object in eight is also cut to a random length, which may be 0.
    if (random() % 8 == 0) bytes.resize(random() % bytes.size());
    try {
      // The loaded code is not called, because the damage may lie in its instructions. A loadError
      // is an accepted outcome; another exception fails the test.
      load(bytes);
      ++loadedCount;
    } catch (const loadError&) {
    }
  }
  EXPECT_GT(loadedCount, 0); // some damage is harmless (names, code bytes)
}

} // namespace
} // namespace cvx::exec
