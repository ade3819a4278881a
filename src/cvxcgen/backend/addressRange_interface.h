// addressRange_interface: the compiler's record of code ranges (a clause's code, where a variable
// is alive) as the back end reports code positions to it. When the back end translates a
// program-counter virtual instruction it calls set with the current offset in the code section
// and the instruction's kind (1 start, 2 end, 3 preliminary end, 4 local subroutines start).
#pragma once

#include <cstdint>

namespace cvx::cgen {

class addressRange_interface {
public:
  virtual void set(std::uint32_t codeOffset, std::uint32_t kind) = 0;

protected:
  ~addressRange_interface() = default;
};

} // namespace cvx::cgen
