// The two diagnostics that the back end's object-file writing records through the compiler's
// message manager. The driver implements this interface over its messageMgr.
#pragma once

#include <cstdint>
#include <string_view>

namespace cvx::cgen {

class messageSink_interface {
public:
  virtual ~messageSink_interface() = default;
  // Error 25 "Error during the file operation. File name: '%'. Operation: '%'. System message: %",
  // recorded with severity error; compilation of other files goes on.
  virtual void fileError(std::u16string_view fileName, std::u16string_view operation,
                         std::u16string_view systemMessage) = 0;
  // Fatal error 750 "The total number of % (%) exceeds the limit %".
  virtual void numberOfEntitiesExceedsTheLimit(std::u16string_view what, uint32_t count, uint32_t limit) = 0;
};

} // namespace cvx::cgen
