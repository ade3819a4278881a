// The cost-centre timer behind the compiler's time statistics. Each cost centre is a name;
// starting and stopping it around some work adds one call, the elapsed time, and the time
// of the cost centres started and stopped inside it (so that its net time excludes them).
#pragma once

#include "platform/textOutput.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cvx::compiler {

class costCentreTimer {
public:
  struct centre {
    std::u16string name;
    std::uint32_t calls = 0;
    double total = 0;  // seconds between start and stop, summed over the calls
    double nested = 0; // seconds spent in cost centres started and stopped inside
    double netto() const { return total - nested; }
    double average() const { return calls ? total / calls : 0; }
    double averageNet() const { return calls ? netto() / calls : 0; }
  };

  void start(std::u16string_view name);
  void stop(std::u16string_view name);
  // Clears every statistic and starts afresh.
  void clear();

  // Cost centres in the order of their first start.
  const std::vector<centre>& centres() const { return centres_; }
  // Pairs (name of a start or stop, name of the cost centre open at that time) where they differ.
  const std::vector<std::pair<std::u16string, std::u16string>>& mismatches() const { return mismatches_; }

  // The statistics table of the listing; clears the statistics.
  void printTable(platform::textOutput& out);

  using clock = std::chrono::steady_clock;

private:
  struct open {
    std::size_t centre;
    clock::time_point started;
    double nested = 0;
  };
  std::size_t find(std::u16string_view name);
  std::vector<centre> centres_;
  std::vector<open> stack_;
  std::vector<std::pair<std::u16string, std::u16string>> mismatches_;
};

} // namespace cvx::compiler
