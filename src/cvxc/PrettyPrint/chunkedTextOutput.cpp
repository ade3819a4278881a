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
      pieces_.emplace_back();
      pieces_.back().reserve(pieceCharacters + 1);
    }
    std::u16string& piece = pieces_.back();
    std::size_t taken = std::min(pieceCharacters - piece.size(), text.size());
    // The low half of a pair stays with its high half (a piece may hold one character more).
    if (taken < text.size() && isHighSurrogate(text[taken - 1])) ++taken;
    piece.append(text.substr(0, taken));
    text.remove_prefix(taken);
  }
}

} // namespace cvx::compiler::PrettyPrint
