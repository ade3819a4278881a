// How the exports reach an open database: the UTF-16 engine's callers hold a slot (a word that
// holds the open database, 0 once closed), the 8-bit engine's callers a number of their own. Both
// sides offer the same look-up, so that one template serves each export of the two engines.
#pragma once

#include "cvxchain/core/frontEnd.h"

#include <cstdint>
#include <string>

namespace cvx::chain::exports {

// A text argument (null reads as the empty text).
std::u16string textArgument(const char16_t* text);

// Makes the engine draw the reader bytes of shared transactions from the run time's generator
// (random_1), as every part of a program draws its random numbers. Called by the openings that share
// a file; the first call sets it.
void useRunTimeRandom();

// The check every call that takes a database makes first: 1304 for no open database, then 1327
// outside a transaction when `needTransaction`.
database& requireOpen(database* db, bool needTransaction);

struct wideSide {
  using handle = void**;
  static frontEnd& engine() { return wideEngine(); }
  static database& at(handle slot, bool needTransaction = true);
  static handle fromWord(std::uint32_t word) { return reinterpret_cast<handle>(word); }
  // A free slot (the first empty one not taken, or a new one): Create and the Open variants store
  // the new database in it, or give it back empty when making the database fails.
  static handle takeSlot();
  static void fill(handle slot, std::unique_ptr<database> db);
  static void giveBack(handle slot);
  // Takes the open database out of its slot, which is then empty (null when it was empty).
  static std::unique_ptr<database> empty(handle slot);
};

struct narrowSide {
  using handle = std::uint32_t;
  static frontEnd& engine() { return narrowEngine(); }
  static database& at(handle number, bool needTransaction = true);
  static handle fromWord(std::uint32_t word) { return word; }
};

} // namespace cvx::chain::exports
