// The symbols of the current object file that tree objects keep (a member's symbol, a domain's
// type library, a fact's data, a class's tables and descriptors). One source file may write
// several object files, and a symbol of a dropped file must never reach the next one: each kept
// symbol remembers the number of the object file it was made for and counts as absent in any
// other. Nothing is registered, so a tree object freed before its file is dropped leaves nothing
// behind.
#pragma once

#include <cstdint>

namespace cvx::cgen {
struct TReferedEntity;
}

namespace cvx::compiler::eTree {

// The number of the current object file (from 1).
std::uint32_t currentObjectFileNumber();
// The current object file is dropped: every kept symbol is forgotten.
void forgetObjectFileSymbols();

class objectFileSymbol {
public:
  // The symbol when it was made for the current object file; null otherwise.
  cgen::TReferedEntity* peek() const { return file_ == currentObjectFileNumber() ? entity_ : nullptr; }
  // The symbol, made by `make` unless the current object file has one.
  template <class Make> cgen::TReferedEntity* get(Make&& make) {
    if (!peek()) set(make());
    return entity_;
  }
  void set(cgen::TReferedEntity* entity) {
    entity_ = entity;
    file_ = currentObjectFileNumber();
  }
  void forget() { entity_ = nullptr; }

private:
  cgen::TReferedEntity* entity_ = nullptr;
  std::uint32_t file_ = 0;
};

} // namespace cvx::compiler::eTree
