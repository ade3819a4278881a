// The text form of virtual-instruction programs, in which the back end's tests and the vi2obj tool
// are written. A program is a sequence of lines; ';' starts a comment.
//
//   options checkcccc inlinebacktracking linenumbers coffextension   (any of them, before all else)
//   settings allocastack @NAME | profiler @ENTRY @EXIT | comparison @NAME
//   variable %NAME stack OFFSET [uses N] | variable %NAME register N | variable %NAME memory @ENTITY OFFSET
//   range &NAME
//   data @NAME rdata|data ITEM...    ITEM: d8 N | d16 N | d32 N | d32 @ENTITY | real64 X | text "..."
//                                         | size N (a binary's size word: N + 4) | repeat N ITEM
//   predicate @NAME [frame N] [fp yes|no] [file "NAME"]
//     OPCODE OPERAND... [#LINE]
//   end
//
// Operands by kind: labels are plain names (one name space per predicate), entities @NAME (made on
// first use; a data item or a predicate defines it), basis types by name (int32, uint8, real64, string,
// ...), variables %NAME (optional ones may be '-'), ranges &NAME, constants TYPE:VALUE where VALUE is
// an integer, a real, 'c' (a character) or @ENTITY (its address), adjustments "abs N" or "frame N",
// texts "...", literal bytes hex:9090C3, and the enumerations by their names (eqcomp, plus,
// srm_none, tls_gettraptop, startkind, ...). A line number #N is given to the writers' cursors.
#pragma once

#include "cvxcgen/backend/viRecord.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace cvx::cgen {

class ISegment;

// A text that is not a valid program: the line (from 1) and what is wrong.
class viTextError : public std::runtime_error {
public:
  viTextError(uint32_t line, const std::string& message)
      : std::runtime_error("line " + std::to_string(line) + ": " + message), line(line) {}
  uint32_t line;
};

struct viProgramOptions {
  bool checkCCCC = false;
  bool inlineBacktracking = false;
  bool debugLineNumbers = false;
  bool coffExtension = false;
};

// Builds a program into a new current object file through the real writers (VI_Code_, GEN_):
// segments .text, .rdata and .data, then each predicate translated in order. The object file stays
// current for the caller to write. Also called per predicate: `onPredicate` after its translation,
// before the buffer is cleared (for tests that look at the records).
class viProgramBuilder {
public:
  viProgramBuilder();
  ~viProgramBuilder();
  void build(std::string_view text);

  viProgramOptions options;
  std::function<void(std::string_view name)> onPredicate;
  // Called with each predicate's name before its translation (the buffer holds its records).
  std::function<void(std::string_view name)> onParsed;
  // What the program's objects recorded: per range the (offset, kind) pairs that `set` received,
  // per variable the register it was given and the end of its visibility.
  std::map<std::string, std::vector<std::pair<uint32_t, uint32_t>>> rangeCalls() const;
  ISegment* textSegment() const;
  ISegment* readOnlySegment() const;
  ISegment* dataSegment() const;

  struct state;
  const state& internalState() const { return *state_; }

private:
  std::unique_ptr<state> state_;
};

// The text of the buffered records, one line per record, with the names the builder gave to their
// labels, entities, variables and ranges (builder may be null: then names are made up by number).
std::string viDumpBuffer(const viProgramBuilder* builder);

} // namespace cvx::cgen
