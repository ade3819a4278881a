// The call profiler's two tables (full and count-only), keyed by code address, and their report.
#include "cvxkern/callProfiler.h"

#include "platform/i386/memoryAccess.h"
#include "platform/processServices.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

namespace cvx::kernel {
namespace {

// Notifications of calls and returns update two separate tables keyed by code address: one keeps a
// count with elapsed time, the other a count alone. In the timed table each entry needs its
// matching leave, because time is added only when the outermost call of an address ends. Names are
// looked up when the report is made, so recording a call needs no memory scan.
struct FullEntry {
  std::uint32_t count = 0;
  std::uint32_t depth = 0;
  std::uint64_t start = 0;
  std::uint64_t total = 0;
};

std::unordered_map<const void*, FullEntry>& fullTable() {
  static std::unordered_map<const void*, FullEntry> table;
  return table;
}
std::unordered_map<const void*, std::uint32_t>& countTable() {
  static std::unordered_map<const void*, std::uint32_t> table;
  return table;
}

struct ReportRecord {
  std::uint32_t count;
  std::uint64_t time;
  std::u16string name;
};

// The name placed before a profiled predicate's code.
std::u16string predicateName(const void* code) {
  const auto* p = static_cast<const unsigned char*>(code);
  if (!platform::isReadable(p, 1)) return u"-- unloaded --";
  const unsigned char* at = p - 6;
  while (platform::isReadable(at, 1) && *at == 0) --at;
  // The last non-zero byte may be either half of a UTF-16 unit, so rounding up finds a unit
  // boundary: 100 stays 100, while 101 becomes 102, the terminator. The backward scan reaches the
  // start of the name from both.
  auto address = reinterpret_cast<std::uintptr_t>(at);
  address = (address + 1) & ~std::uintptr_t{1};
  const auto* unit = reinterpret_cast<const char16_t*>(address);
  while (platform::isReadable(unit - 1, 2) && unit[-1] != 0) --unit;
  std::u16string name;
  for (; platform::isReadable(unit, 2) && *unit; ++unit) name.push_back(*unit);
  return name;
}

} // namespace

void CVX_STDCALL RegisteredCall(const void* code) {
  auto [it, added] = fullTable().try_emplace(code);
  FullEntry& entry = it->second;
  if (added) {
    entry = FullEntry{1, 1, platform::performanceCounter(), 0};
    return;
  }
  ++entry.count;
  // Only the outermost call starts the clock, so recursion is not timed twice: entries at 100 and
  // 120 with leaves at 150 and 180 give a count of 2 and a total of 80.
  if (entry.depth == 0) entry.start = platform::performanceCounter();
  ++entry.depth;
}

void CVX_STDCALL RegisteredEndCall(const void* code) {
  auto it = fullTable().find(code);
  // A leave without an entry is ignored, as when Reset empties the table while a call is still
  // running.
  if (it == fullTable().end()) return;
  FullEntry& entry = it->second;
  if (entry.depth == 0) return;
  if (--entry.depth == 0) entry.total += platform::performanceCounter() - entry.start;
}

void CVX_STDCALL RegisteredCallMinProfile(const void* code) {
  ++countTable()[code];
}

void CVX_STDCALL Reset() {
  fullTable().clear();
  countTable().clear();
}

// This sum is also the number of times Transfer7 calls back; an address in both tables counts
// twice.
std::uint32_t CVX_STDCALL profileCount() {
  return static_cast<std::uint32_t>(fullTable().size() + countTable().size());
}

void CVX_STDCALL Transfer7(ProfileReport report) {
  if (!report) return;
  if (!countTable().empty()) {
    std::vector<ReportRecord> records;
    for (const auto& [code, count] : countTable()) records.push_back({count, 0, predicateName(code)});
    std::stable_sort(records.begin(), records.end(), [](const ReportRecord& a, const ReportRecord& b) {
      return a.count != b.count ? a.count > b.count : a.name < b.name;
    });
    const std::uint64_t zero = 0;
    for (const auto& r : records) report(r.name.c_str(), r.count, &zero);
  }
  if (!fullTable().empty()) {
    std::vector<ReportRecord> records;
    for (const auto& [code, entry] : fullTable())
      records.push_back({entry.count, entry.total, predicateName(code)});
    std::stable_sort(records.begin(), records.end(), [](const ReportRecord& a, const ReportRecord& b) {
      if (a.time != b.time) return a.time > b.time;
      if (a.count != b.count) return a.count > b.count;
      return a.name < b.name;
    });
    // The name and time pointers lead into local records, so the callback must copy what it wants
    // to keep.
    for (const auto& r : records) report(r.name.c_str(), r.count, &r.time);
  }
}

} // namespace cvx::kernel

extern "C" {
__attribute__((visibility("hidden"))) void cvxk_profileEnter(const void* code) {
  cvx::kernel::RegisteredCall(code);
}
__attribute__((visibility("hidden"))) void cvxk_profileLeave(const void* code) {
  cvx::kernel::RegisteredEndCall(code);
}
__attribute__((visibility("hidden"))) void cvxk_profileCount(const void* code) {
  cvx::kernel::RegisteredCallMinProfile(code);
}
}
