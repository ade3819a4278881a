// The label a walker object leaves on the references of the shared terms it entered. Each object
// takes a number of its own, never given again in the run: walker objects come and go at the
// same addresses, so an address left on a reference by a walker that is gone could pass for a
// newer walker's own, and that walker would skip the shared term.
#pragma once

#include <atomic>
#include <cstdint>

namespace cvx::compiler::eTree {

class walkLabel {
public:
  walkLabel() : value_(next()) {}
  // A copy is another walker: it takes a label of its own.
  walkLabel(const walkLabel&) : walkLabel() {}
  walkLabel& operator=(const walkLabel&) { return *this; }
  // A walker used again for an unrelated walk takes a new number: what it entered before is not
  // taken as entered in the new walk.
  void renew() { value_ = next(); }

  // As a reference stores it: an odd number, so never the address of an object either.
  const void* value() const { return reinterpret_cast<const void*>(value_); }

private:
  static std::uintptr_t next() {
    static std::atomic<std::uintptr_t> last{1};
    return last.fetch_add(2) + 2;
  }
  std::uintptr_t value_;
};

} // namespace cvx::compiler::eTree
