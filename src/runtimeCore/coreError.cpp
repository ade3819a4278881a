// CoreError: a run-time error of the portable core with its filled message text.
#include "coreError.h"

namespace cvx::runtime {

// Copies the pattern and puts the next argument in place of each "%" followed by s, S, c, u or d;
// other "%" stay. A placeholder without an argument vanishes: "%s of %d" with only "a" gives "a of
// ".
std::string fillErrorTemplate(std::string_view pattern, const std::vector<std::string>& arguments) {
  std::string text;
  std::size_t next = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size() &&
        std::string_view("sScud").find(pattern[i + 1]) != std::string_view::npos) {
      if (next < arguments.size()) text += arguments[next];
      ++next;
      ++i;
    } else {
      text += pattern[i];
    }
  }
  return text;
}

// The base class is initialised first, so the text is built before the arguments are moved.
CoreError::CoreError(ErrorCode code, std::vector<std::string> arguments)
    : std::runtime_error(fillErrorTemplate(errorTemplate(code), arguments)), code_(code),
      arguments_(std::move(arguments)) {}

void raiseCoreError(ErrorCode code, std::vector<std::string> arguments) {
  throw CoreError(code, std::move(arguments));
}

} // namespace cvx::runtime
