// The export table, the call profiler with its entry shims, the system wrappers and the stack
// helpers.
#include "kernelTestSupport.h"
#include "platform/textEncoding.h"
#include "platform/wideFormat.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

extern "C" {
// Profiled "predicates": a UTF-16 name, then code that starts with a 5-byte call of Call.
void profiled_first();
void profiled_second();
// Calls the predicate through the given entry shim. The minimal shim is used with a null exit
// shim, as it counts entries only.
void drv_callProfiled(void (*predicate)(), const void* entryShim, const void* exitShim);
// Fills eight words of result: how far the stack pointer moved, then EAX, EBX, ECX, EDX, ESI and
// EDI after the call, and last 1 if EBP was kept.
void drv_allocastack(const void* routine, std::uint32_t size, std::uint32_t* result);
}

namespace cvx::kernel::test {
namespace {

TEST(Exports, EveryNameIsUniqueSortedAndBound) {
  std::uint32_t count = 0;
  const KernelExport* table = kernelExports(&count);
  ASSERT_GT(count, 100u);
  for (std::uint32_t i = 0; i < count; ++i) {
    EXPECT_NE(table[i].address, nullptr) << table[i].decoratedName;
    if (i) {
      // Strictly less than the entry before, in byte order, gives sorting and uniqueness in one
      // comparison, because equal neighbours fail too.
      EXPECT_LT(std::strcmp(table[i - 1].decoratedName, table[i].decoratedName), 0) << table[i].decoratedName;
    }
    EXPECT_EQ(findKernelExport(table[i].decoratedName), table[i].address);
  }
  EXPECT_EQ(findKernelExport("?Run_Fail@Kernel@CVX@@YAXXZ"), reinterpret_cast<const void*>(&Run_Fail));
  EXPECT_EQ(findKernelExport("?AllocHeap@Kernel@CVX@@YGPAEI@Z"), reinterpret_cast<const void*>(&AllocHeap));
  EXPECT_EQ(findKernelExport("?Run_Fail@Kernel@CVX@@YGXXZ"), nullptr) << "the convention is part of the name";
}

TEST(Exports, NamesTheCompilerCallsAreAllPresent) {
  // ROUTINE pastes its library argument onto ROUTINE_, so a cvxkern line of the list becomes a
  // string and a comma while a cvxrun line expands to nothing. A routine added to the list for
  // cvxkern is therefore checked here without a change to this test.
  const char* required[] = {
#define ROUTINE_cvxkern(decoratedName) decoratedName,
#define ROUTINE_cvxrun(decoratedName)
#define ROUTINE(kind, library, function, decoratedName, ...) ROUTINE_##library(decoratedName)
#include "runtimeCore/compiledCodeRoutines.def"
#undef ROUTINE
#undef ROUTINE_cvxkern
#undef ROUTINE_cvxrun
  };
  ASSERT_GT(std::size(required), 0u);
  for (const char* name : required) EXPECT_NE(findKernelExport(name), nullptr) << name;
}

// The callback gets no argument of the caller's, so the results go through this variable. It only
// grows, so each test clears it before calling Transfer7.
std::vector<std::pair<std::string, std::uint32_t>> reported;
void CVX_STDCALL collect(const char16_t* name, std::uint32_t count, const std::uint64_t*) {
  reported.emplace_back(platform::utf16ToUtf8(name), count);
}

TEST(CallProfiler, ShimsCountCallsUnderTheNamesBeforeTheCode) {
  // The counts belong to the whole process; this drops what earlier tests left.
  Reset();
  const void* call = findKernelExport("?Call@Kernel@CVX@@YAXXZ");
  const void* call7 = findKernelExport("?Call7@Kernel@CVX@@YAXXZ");
  const void* minimal = findKernelExport("?CallMinProfile@Kernel@CVX@@YAXXZ");
  for (int i = 0; i < 3; ++i) drv_callProfiled(profiled_first, call, call7);
  drv_callProfiled(profiled_second, call, call7);
  drv_callProfiled(profiled_second, minimal, nullptr);
  drv_callProfiled(profiled_second, minimal, nullptr);
  // The full and the minimal profile count separately, so profiled_second has an entry in each:
  // first 3 and second 1 in the full one, second 2 in the minimal one.
  EXPECT_EQ(profileCount(), 3u);
  reported.clear();
  Transfer7(collect);
  ASSERT_EQ(reported.size(), 3u);
  EXPECT_EQ(reported[0], std::make_pair(std::string("second"), 2u)) << "the count profile comes first";
  // The order within the full profile is not fixed, so both orders are accepted; only the place of
  // the count profile before it is checked.
  std::vector<std::pair<std::string, std::uint32_t>> full(reported.begin() + 1, reported.end());
  EXPECT_TRUE((full[0] == std::make_pair(std::string("first"), 3u) &&
               full[1] == std::make_pair(std::string("second"), 1u)) ||
              (full[1] == std::make_pair(std::string("first"), 3u) &&
               full[0] == std::make_pair(std::string("second"), 1u)));
  Reset();
  EXPECT_EQ(profileCount(), 0u);
  reported.clear();
  Transfer7(collect);
  EXPECT_TRUE(reported.empty());
}

TEST(CallProfiler, RecursionCountsEveryCallAndExitsWithoutEntryAreIgnored) {
  Reset();
  // Only the address serves, as the key of a profiled predicate. The text found in front of it is
  // arbitrary, so the test checks the count of this entry and not its name.
  int code;
  RegisteredEndCall(&code);
  EXPECT_EQ(profileCount(), 0u);
  for (int i = 0; i < 3; ++i) RegisteredCall(&code);
  // One exit more than there were entries: the surplus is ignored and the count stays 3.
  for (int i = 0; i < 4; ++i) RegisteredEndCall(&code);
  RegisteredCallMinProfile(reinterpret_cast<void*>(0x10)); // unreadable code: "unloaded"
  reported.clear();
  Transfer7(collect);
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_EQ(reported[0], std::make_pair(std::string("-- unloaded --"), 1u));
  EXPECT_EQ(reported[1].second, 3u);
  Reset();
}

TEST(OsWrappers, MemoryComparisonAndStrings) {
  const unsigned char a[] = {0x61, 0x62, 0x63, 0x64, 0x31};
  const unsigned char b[] = {0x61, 0x62, 0x63, 0x64, 0x32};
  EXPECT_EQ(OSCompareMemory(a, b, 5), -1);
  EXPECT_EQ(OSCompareMemory(b, a, 5), 1);
  EXPECT_EQ(OSCompareMemory(a, b, 4), 0);
  EXPECT_EQ(OSCompareStringsIgnoreCase(u"ABC", u"abc"), 0);
  EXPECT_EQ(OSCompareStringsIgnoreCase(u"abc", u"abd"), -1);
  EXPECT_EQ(OSlstrlen(u"hello"), 5);
  char16_t buffer[8];
  // The limit of 4 includes the terminator, so three units are copied.
  OSlstrcpyn(buffer, u"abcdef", 4);
  EXPECT_EQ(std::u16string(buffer), u"abc");
  EXPECT_EQ(std::u16string(OSConvertStringToLowerCase(u"MiXeD \u00C4")), u"mixed \u00E4");
  char ansi[8];
  // The result counts the terminator: 'h', one byte for the accented letter, and the zero make 3.
  EXPECT_EQ(OSConvertUnicodeToANSI(u"h\u00E9", ansi, 8, 0), 3);
  EXPECT_EQ(std::string(ansi), "h\xE9");
}

TEST(OsWrappers, CodePageConversionsFollowWindows1252AndUtf8) {
  // Bytes 0x80..0x9F are where Windows-1252 and Latin-1 part: the euro sign, quotes, Y diaeresis.
  struct conversion {
    std::uint32_t codePage;
    std::u16string text;
    std::string bytes;
  };
  const conversion cases[] = {
      {0, u"\u20AC", "\x80"},
      {1252, u"\u20AC", "\x80"},
      {1252, u"\u201Cq\u201D", "\x93q\x94"},
      {1252, u"\u0178\u00FF\u00E9", "\x9F\xFF\xE9"},
      {65001, u"\u20AC", "\xE2\x82\xAC"},
      {65001, u"h\u00E9", "h\xC3\xA9"},
  };
  for (const auto& c : cases) {
    char bytes[16] = {};
    // With no output buffer and size 0 the call only returns the size needed, terminator included;
    // the next call, with a buffer, must return the same number.
    EXPECT_EQ(OSConvertUnicodeToANSI(c.text.c_str(), nullptr, 0, c.codePage), int(c.bytes.size() + 1));
    EXPECT_EQ(OSConvertUnicodeToANSI(c.text.c_str(), bytes, 16, c.codePage), int(c.bytes.size() + 1));
    EXPECT_EQ(std::string(bytes), c.bytes) << c.codePage;
    char16_t units[16] = {};
    EXPECT_EQ(OSConvertAnsiToUnicode(c.bytes.c_str(), nullptr, 0, c.codePage), int(c.text.size() + 1));
    EXPECT_EQ(OSConvertAnsiToUnicode(c.bytes.c_str(), units, 16, c.codePage), int(c.text.size() + 1));
    EXPECT_EQ(std::u16string(units), c.text) << c.codePage;
  }
  // Outside the page: '?'. An output too small gets nothing.
  char bytes[4] = {};
  EXPECT_EQ(OSConvertUnicodeToANSI(u"\u4E2D\u0100", bytes, 4, 1252), 3);
  EXPECT_EQ(std::string(bytes), "??");
  // "abcd" needs 5 bytes with its terminator, one more than the buffer has, and the result is 0,
  // not a truncated text. The two-unit case below fails the same way, needing 3.
  EXPECT_EQ(OSConvertUnicodeToANSI(u"abcd", bytes, 4, 1252), 0);
  char16_t units[2] = {};
  EXPECT_EQ(OSConvertAnsiToUnicode("ab", units, 2, 1252), 0);
  char one = 0;
  EXPECT_EQ(OSCharConvertUnicodeToANSI(u'\u20AC', &one, 1252), 1);
  EXPECT_EQ(one, '\x80');
  // In UTF-8 the euro sign takes three bytes, which do not fit the single output character, so the
  // result is 0.
  EXPECT_EQ(OSCharConvertUnicodeToANSI(u'\u20AC', &one, 65001), 0);
}

TEST(OsWrappers, CharacterClasses) {
  EXPECT_TRUE(IsValid1stFunctorName(u'@'));
  EXPECT_TRUE(IsValid1stFunctorName(u'a'));
  EXPECT_FALSE(IsValid1stFunctorName(u'A'));
  EXPECT_FALSE(IsValid1stFunctorName(u'7'));
  EXPECT_TRUE(IsCharWhiteSpace(u'\t'));
  EXPECT_TRUE(IsCharAlphaNumerical(u'7'));
  EXPECT_FALSE(IsCharAlphaNumerical(u'-'));
}

TEST(OsWrappers, BadPointersAreReportedNotFaulted) {
  static const char16_t text[] = u"ok";
  int value = 0;
  EXPECT_TRUE(OSIsBadReadPtr(nullptr, 4));
  EXPECT_TRUE(OSIsBadReadPtr(reinterpret_cast<void*>(0x10), 4));
  EXPECT_FALSE(OSIsBadReadPtr(&value, sizeof value));
  // A length of zero touches no byte, so it is not reported as bad.
  EXPECT_FALSE(OSIsBadReadPtr(&value, 0));
  EXPECT_TRUE(OSIsBadCodePtr(reinterpret_cast<void*>(0x10)));
  EXPECT_FALSE(OSIsBadStringPtr(text, 100));
  EXPECT_TRUE(OSIsBadStringPtr(reinterpret_cast<const char16_t*>(0x20), 100));
  EXPECT_TRUE(OSIsBadStringAPtr(nullptr, 10));
}

TEST(OsWrappers, CodePointersMustBeExecutable) {
  // 0xC3 is the x86 return instruction, so the bytes would run if called. The answer must
  // therefore come from the protection of the page and not from its content.
  static unsigned char data[16] = {0xC3};
  static const unsigned char constant[16] = {0xC3};
  EXPECT_FALSE(OSIsBadCodePtr(reinterpret_cast<const void*>(&AllocHeap))) << "kernel code";
  EXPECT_FALSE(OSIsBadCodePtr(reinterpret_cast<const void*>(&drv_allocastack))) << "program code";
  EXPECT_TRUE(OSIsBadCodePtr(data)) << "writable data";
  EXPECT_TRUE(OSIsBadCodePtr(constant)) << "read-only data";
  EXPECT_TRUE(OSIsBadCodePtr(AllocHeap(16))) << "heap";
  int local = 0;
  EXPECT_TRUE(OSIsBadCodePtr(&local)) << "stack";
  EXPECT_TRUE(OSIsBadCodePtr(nullptr));
  // Besides making the data writable this makes it executable until the old protection is
  // restored, so the same address changes its answer twice.
  std::uint32_t previous = OSProtectWrite(data, sizeof data);
  EXPECT_FALSE(OSIsBadCodePtr(data)) << "made executable";
  OSProtectRestore(data, sizeof data, previous);
  EXPECT_TRUE(OSIsBadCodePtr(data)) << "no longer executable";
}

TEST(OsWrappers, ProtectWriteReportsThePreviousProtection) {
  static const std::uint32_t constantWord = 5;
  auto* target = const_cast<std::uint32_t*>(&constantWord);
  std::uint32_t previous = OSProtectWrite(target, 4);
  // 0x02 is the Windows value PAGE_READONLY; the 0x20 expected for code below is
  // PAGE_EXECUTE_READ.
  EXPECT_EQ(previous, 0x02u) << "read-only data";
  *target = 6;
  OSProtectRestore(target, 4, previous);
  EXPECT_EQ(constantWord, 6u);
  auto* code = reinterpret_cast<void*>(&drv_allocastack);
  previous = OSProtectWrite(code, 4);
  OSProtectRestore(code, 4, previous);
  EXPECT_EQ(previous, 0x20u) << "code: execute-read, so that restoring it keeps it executable";
  EXPECT_FALSE(OSIsBadCodePtr(code));
  // 0xFFFFF000 + 0x2000 passes the end of the 32-bit address space, so the range cannot be valid
  // and the restore raises error 13 instead of returning.
  trapInfo_interface* error =
      RunInTrap([](void*) { OSProtectRestore(reinterpret_cast<void*>(0xFFFFF000), 0x2000, 0x02); }, nullptr);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->getErrorCode(), 13u);
}

TEST(Stack, AllocastackMovesTheStackPointerAndKeepsEveryRegister) {
  // Small frames make the routine's own saved words overlap their new place below the frame.
  std::vector<std::uint32_t> sizes;
  for (std::uint32_t size = 0; size <= 16; ++size) sizes.push_back(size);
  // Sizes just below, at and just above one page of 4096 bytes, then two pages, then 20000, which
  // spans nearly five, so the stack pointer also moves across several pages in one call.
  sizes.insert(sizes.end(), {4095, 4096, 4097, 8192, 20000});
  const void* routine = findKernelExport("?allocastack@Kernel@CVX@@YAXXZ");
  for (std::uint32_t size : sizes) {
    std::uint32_t result[8] = {};
    drv_allocastack(routine, size, result);
    EXPECT_EQ(result[0], size) << "stack pointer moved, size " << size;
    EXPECT_EQ(result[1], size) << "EAX, size " << size;
    // A distinct pattern per register shows which one was lost, or whether two were exchanged.
    EXPECT_EQ(result[2], 0x1B1B1B1Bu) << "EBX, size " << size;
    EXPECT_EQ(result[3], 0x1C1C1C1Cu) << "ECX, size " << size;
    EXPECT_EQ(result[4], 0x1D1D1D1Du) << "EDX, size " << size;
    EXPECT_EQ(result[5], 0x1E1E1E1Eu) << "ESI, size " << size;
    EXPECT_EQ(result[6], 0x1F1F1F1Fu) << "EDI, size " << size;
    EXPECT_EQ(result[7], 1u) << "EBP, size " << size;
  }
}

TEST(Stack, LineLookupFailsWithoutLineTables) {
  struct Outcome {
    bool failed = false;
  } outcome;
  // GetLineFromAddrRavave fails through Run_Fail: resume a backtrack point made around the call.
  trapInfo_interface* error = RunInTrap(
      [](void* o) {
        // The first pass gets false and goes on to the look-up; its failure returns here with
        // true. The outcome is recorded through the pointer because it must outlive this frame.
        if (StackBTrack()) {
          static_cast<Outcome*>(o)->failed = true;
          return;
        }
        std::uint32_t line;
        const char16_t* file;
        GetLineFromAddrRavave(reinterpret_cast<const void*>(&AllocHeap), &line, &file);
      },
      &outcome);
  // A null error shows that the failure was taken by the backtrack point and did not reach the
  // trap.
  EXPECT_EQ(error, nullptr);
  EXPECT_TRUE(outcome.failed);
}

} // namespace
} // namespace cvx::kernel::test
