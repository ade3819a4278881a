// Walking the CodeView (NB09) line data of a module's ".zbldeb " section: every source file and
// every line whose address lies in one of the module's units goes to a line sink.
#pragma once

#include "cvxdebug/core/moduleImage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cvx::debug {

// Receives the lines of a module (the browse information of the debugging session).
class lineSink {
public:
  virtual ~lineSink() = default;
  // Announces a source file; the result names it in the lines that follow.
  virtual std::uint32_t fileByName(const std::u16string& name) = 0;
  // One line: the file, the address's offset in its unit, the line number and the address.
  virtual void addLine(std::uint32_t file, std::uint32_t unitOffset, std::uint16_t line,
                       std::uint32_t address) = 0;
};

// Walks one debug buffer; code offsets are relative to codeStart. A buffer whose structures lie
// outside it delivers what lies inside and skips the rest; it never reads outside the buffer.
void walkLineData(const std::vector<std::uint8_t>& buffer, std::uint32_t codeStart,
                  const std::vector<unitRange>& units, lineSink& sink);

} // namespace cvx::debug
