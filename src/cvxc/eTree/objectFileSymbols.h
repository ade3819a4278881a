// The symbols of the current object file that tree objects keep (a member's symbol, a domain's
// type library, a fact's data and argument places, a class's tables and descriptors). Each holder
// registers how to forget its symbol when it makes one; every registered holder forgets together
// when the object file is dropped, since one source file may write several object files and a
// symbol of a dropped file must never reach the next one.
#pragma once

#include <functional>

namespace cvx::compiler::eTree {

// Remembers `forget`, run once when the current object file's symbols are dropped.
void forgetWithObjectFile(std::function<void()> forget);
// Runs every remembered `forget` and clears the list.
void forgetObjectFileSymbols();

} // namespace cvx::compiler::eTree
