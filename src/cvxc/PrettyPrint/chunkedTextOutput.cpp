// The chunked text output: fills its last piece, then starts the next.
#include "cvxc/PrettyPrint/chunkedTextOutput.h"

#include <algorithm>

namespace cvx::compiler::PrettyPrint {

namespace {

bool isHighSurrogate(char16_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}

} // namespace

void chunkedTextOutput::write(std::u16string_view text) {
  while (!text.empty()) {
    if (pieces_.empty() || pieces_.back().size() >= pieceCharacters) {
      std::u16string next;
      next.reserve(pieceCharacters);
      // A pair's high half moves on with its low half, also when the two came in different writes.
      if (!pieces_.empty() && isHighSurrogate(pieces_.back().back())) {
        next.push_back(pieces_.back().back());
        pieces_.back().pop_back();
      }
      pieces_.push_back(std::move(next));
    }
    std::u16string& piece = pieces_.back();
    const std::size_t taken = std::min(pieceCharacters - piece.size(), text.size());
    piece.append(text.substr(0, taken));
    text.remove_prefix(taken);
  }
}

} // namespace cvx::compiler::PrettyPrint
