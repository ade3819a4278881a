// A text output that collects what is written in pieces of a bounded size, for a long text that is
// written on elsewhere later (the typed printer's block after each clause): the text is never
// copied into a larger string as it grows, and its pieces are handed on as they are.
#pragma once

#include "platform/textOutput.h"

#include <string>
#include <string_view>
#include <vector>

namespace cvx::compiler::PrettyPrint {

class chunkedTextOutput final : public platform::textOutput {
public:
  // Appends the text; a surrogate pair is never split between two pieces.
  void write(std::u16string_view text) override;
  // The collected text in order, one piece at a time.
  template <class Consumer> void forEachPiece(Consumer&& consume) const {
    for (const std::u16string& piece : pieces_) consume(std::u16string_view(piece));
  }

  // A piece holds at most this many characters.
  static constexpr std::size_t pieceCharacters = 16 * 1024;

private:
  std::vector<std::u16string> pieces_;
};

} // namespace cvx::compiler::PrettyPrint
