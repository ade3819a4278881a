// The runner's probes (see runnerProbes.h), all stdcall:
//   ?PrintInteger@Probe@CVX@@YGXH@Z                     prints the integer on a line
//   ?PrintReal@Probe@CVX@@YGXN@Z                        prints the 64-bit real on a line ("%g")
//   ?PrintErrorCode@Probe@CVX@@YGXPBVtrapInfo_interface@@@Z  prints "code N" of an error object
//   ?PrintException@Probe@CVX@@YGXPBVtrapInfo_interface@@@Z  prints the description of an error
//                                                       object ("Exception XXXXXXXX" when it has none)
//   ?PrintProfile@Probe@CVX@@YGXXZ                      prints "name count" per predicate of the kernel's
//                                                       call profile
//   ?PrintWords@Probe@CVX@@YGXPBXI@Z                    prints `count` words from the address, in hex
//                                                       ("00000001 00000007"), so runs show heap layouts
//   ?PrintText@Probe@CVX@@YGXPBG@Z                      prints a string (characters outside ASCII as '?')
//   ?PrintList@Probe@CVX@@YGXPBI@Z                      walks a list of one-word elements: a line with
//                                                       the functor and head words of each cell, then
//                                                       the word that ends it ("00000002", the empty list)
//   ?IsTypeDescriptor@Probe@CVX@@YGIPBX@Z               1 when the run time knows the word as a type
//                                                       descriptor of a registered unit, else 0
#include "cvxexec/runnerProbes.h"

#include "cvxkern/callProfiler.h"
#include "cvxkern/kernelTypes.h"
#include "cvxrun/moduleList.h"

#include <cstdio>
#include <string>

namespace cvx::exec {

namespace {
void CVX_STDCALL printInteger(int32_t value) {
  std::printf("%d\n", value);
  std::fflush(stdout);
}

void CVX_STDCALL printReal(double value) {
  std::printf("%g\n", value);
  std::fflush(stdout);
}

void CVX_STDCALL printErrorCode(const kernel::trapInfo_interface* error) {
  std::printf("code %u\n", error->getErrorCode());
  std::fflush(stdout);
}

void CVX_STDCALL printException(const kernel::trapInfo_interface* error) {
  std::string description;
  if (const char16_t* text = error->getDescription())
    for (; *text != 0; ++text) description += *text < 0x80 ? static_cast<char>(*text) : '?';
  if (description.empty())
    std::printf("Exception %08X\n", error->getExceptionCode());
  else
    std::printf("%s\n", description.c_str());
  std::fflush(stdout);
}

void CVX_STDCALL printProfileLine(const char16_t* name, std::uint32_t count, const std::uint64_t*) {
  std::string text;
  for (; name != nullptr && *name != 0; ++name) text += *name < 0x80 ? static_cast<char>(*name) : '?';
  std::printf("%s %u\n", text.c_str(), count);
}

void CVX_STDCALL printProfile() {
  kernel::Transfer7(&printProfileLine);
  std::fflush(stdout);
}

void CVX_STDCALL printWords(const std::uint32_t* words, std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i) std::printf("%s%08x", i > 0 ? " " : "", words[i]);
  std::printf("\n");
  std::fflush(stdout);
}

void CVX_STDCALL printText(const char16_t* text) {
  std::string line;
  for (; text != nullptr && *text != 0; ++text) line += *text < 0x80 ? static_cast<char>(*text) : '?';
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

void CVX_STDCALL printList(const std::uint32_t* list) {
  // A cell is {1, head, tail}; the empty list is a word holding 2. Anything else ends the walk.
  while (list != nullptr && list[0] == 1) {
    std::printf("%08x %08x\n", list[0], list[1]);
    list = reinterpret_cast<const std::uint32_t*>(static_cast<std::uintptr_t>(list[2]));
  }
  if (list == nullptr)
    std::printf("null\n");
  else
    std::printf("%08x\n", list[0]);
  std::fflush(stdout);
}

std::uint32_t CVX_STDCALL isTypeDescriptor(const void* word) {
  return runtime::isRegisteredTypeDescriptor(word) ? 1 : 0;
}

// Constant data: a name held as a pointer needs no code at start-up to measure it.
struct probe {
  const char* name;
  const void* address;
};

const probe probes[] = {
    {"?PrintInteger@Probe@CVX@@YGXH@Z", reinterpret_cast<const void*>(&printInteger)},
    {"?PrintReal@Probe@CVX@@YGXN@Z", reinterpret_cast<const void*>(&printReal)},
    {"?PrintErrorCode@Probe@CVX@@YGXPBVtrapInfo_interface@@@Z",
     reinterpret_cast<const void*>(&printErrorCode)},
    {"?PrintException@Probe@CVX@@YGXPBVtrapInfo_interface@@@Z",
     reinterpret_cast<const void*>(&printException)},
    {"?PrintProfile@Probe@CVX@@YGXXZ", reinterpret_cast<const void*>(&printProfile)},
    {"?PrintWords@Probe@CVX@@YGXPBXI@Z", reinterpret_cast<const void*>(&printWords)},
    {"?PrintText@Probe@CVX@@YGXPBG@Z", reinterpret_cast<const void*>(&printText)},
    {"?PrintList@Probe@CVX@@YGXPBI@Z", reinterpret_cast<const void*>(&printList)},
    {"?IsTypeDescriptor@Probe@CVX@@YGIPBX@Z", reinterpret_cast<const void*>(&isTypeDescriptor)},
};
} // namespace

const void* findRunnerProbe(std::string_view decoratedName) {
  for (const probe& p : probes)
    if (decoratedName == p.name) return p.address;
  return nullptr;
}

} // namespace cvx::exec
