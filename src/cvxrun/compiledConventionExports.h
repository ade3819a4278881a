// Exports called in the calling convention of compiled predicates: the caller pushes the
// continuation address, its frame pointer and the arguments first to last (outputs as addresses)
// and jumps; a deterministic exit drops the arguments, pops the frame pointer and returns to the
// continuation. Their addresses are for the export table; they are not callable from C++.
#pragma once

namespace cvx::runtime::api {

// Arguments: address of an 80-bit extended real, address of the output variable, which receives
// a new 8-byte block holding the value as a double.
extern "C" void cvxr_getReal10_Ravave();
// Arguments: a UTF-16 text, the address of the result, which receives the text's hash.
extern "C" void cvxr_HashValueString_Ravave();

} // namespace cvx::runtime::api
