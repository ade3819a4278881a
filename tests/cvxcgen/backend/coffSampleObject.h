// A small but complete object file for the COFF writer's tests: code with three functions from
// two source files (line numbers), calls to an external routine and between functions, read-only
// data with absolute references, and a section with a long name.
#pragma once

#include "cvxcgen/backend/generation.h"

#include <cstdint>

namespace cvx::cgen::testing {

struct coffSample {
  ISegment* text;
  ISegment* rdata;
  ISegment* dictionary;     // long name
  TReferedEntity* start;    // "_start": function, a.cvx
  TReferedEntity* helper;   // "_helper": function, a.cvx
  TReferedEntity* other;    // "_other": function, b.cvx
  TReferedEntity* table;    // "_table": data in .rdata
  TReferedEntity* external; // "_external_routine": undefined
};

// Builds the sample as the current object file. With `withExternal` false nothing stays
// undefined, so the object links on its own.
coffSample buildCoffSample(bool withExternal);

// Makes a new current object file with one function "_huge" in ".text" from "huge.cvx" whose
// `lines` instructions each have a line number of their own (1, 2, ...): more than 65535 line
// numbers in one section exceed the format's limit.
void buildFunctionWithLineNumbers(uint32_t lines);

} // namespace cvx::cgen::testing
