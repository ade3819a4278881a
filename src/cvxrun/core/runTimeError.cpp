// The run-time error exception: keeps the number and the UTF-16 text, and a UTF-8 copy for what().
#include "cvxrun/core/runTimeError.h"

#include "platform/textEncoding.h"

namespace cvx::runtime {

runTimeError::runTimeError(std::uint32_t code, std::u16string text)
    : code_(code), text_(std::move(text)), what_(cvx::platform::utf16ToUtf8(text_)) {}

} // namespace cvx::runtime
