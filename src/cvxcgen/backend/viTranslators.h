// The translators of virtual instructions, one per opcode (private to the back end). The opcode
// table (viOpcodeTable.cpp) dispatches to them; each reads its record and may consume following
// records through the driver.
#pragma once

#include "cvxcgen/backend/viOpcodeTable.h"

namespace cvx::cgen::translate {

// Declares the functions that turn buffered virtual-instruction records into machine code, all
// stamped from one macro so that they share a single signature. Each takes the driver and its
// record by non-const reference, so a translator can change both. A definition must repeat this
// signature inside the translate namespace, or it becomes a separate overload and the declared one
// stays undefined at link time. The macro is undefined after the list, so it does not reach the
// files that include this header.
#define CVX_VI_TRANSLATOR(name) void name(translationDriver& driver, virtualInstructionRecord& record);
// Expands to void predentry(translationDriver& driver, virtualInstructionRecord& record); with the
// semicolon supplied by the macro. return_ carries an underscore because return is a C++ keyword.
CVX_VI_TRANSLATOR(predentry)
CVX_VI_TRANSLATOR(startcall)
CVX_VI_TRANSLATOR(call)
CVX_VI_TRANSLATOR(return_)
CVX_VI_TRANSLATOR(jmpreturn)
CVX_VI_TRANSLATOR(pushparm)
CVX_VI_TRANSLATOR(lbldef)
CVX_VI_TRANSLATOR(stackback)
CVX_VI_TRANSLATOR(backentry)
CVX_VI_TRANSLATOR(cut)
CVX_VI_TRANSLATOR(fail)
CVX_VI_TRANSLATOR(assignvar)
CVX_VI_TRANSLATOR(indexassign)
CVX_VI_TRANSLATOR(constant)
CVX_VI_TRANSLATOR(variable)
CVX_VI_TRANSLATOR(varaddr)
CVX_VI_TRANSLATOR(effaddr)
CVX_VI_TRANSLATOR(indexcontent)
CVX_VI_TRANSLATOR(test_then)
CVX_VI_TRANSLATOR(jmp)
CVX_VI_TRANSLATOR(cleartop)
CVX_VI_TRANSLATOR(profilename)
CVX_VI_TRANSLATOR(operation)
CVX_VI_TRANSLATOR(comp)
CVX_VI_TRANSLATOR(callruntime)
CVX_VI_TRANSLATOR(varcall)
CVX_VI_TRANSLATOR(mkreturnval)
CVX_VI_TRANSLATOR(getreturnval)
CVX_VI_TRANSLATOR(stacktrap)
CVX_VI_TRANSLATOR(virtcall)
CVX_VI_TRANSLATOR(programcounter)
CVX_VI_TRANSLATOR(saveesp)
CVX_VI_TRANSLATOR(adjustesp)
CVX_VI_TRANSLATOR(localcut)
CVX_VI_TRANSLATOR(nothing)
CVX_VI_TRANSLATOR(fillmemory)
CVX_VI_TRANSLATOR(checkbacktrackingpresence)
CVX_VI_TRANSLATOR(checkesp)
CVX_VI_TRANSLATOR(framevalue)
CVX_VI_TRANSLATOR(transferparameter)
CVX_VI_TRANSLATOR(localsubroutine_call)
CVX_VI_TRANSLATOR(localsubroutine_entry)
CVX_VI_TRANSLATOR(localsubroutine_return)
CVX_VI_TRANSLATOR(jumptable)
CVX_VI_TRANSLATOR(checkbound)
CVX_VI_TRANSLATOR(definereferedentity)
CVX_VI_TRANSLATOR(setorgettls)
CVX_VI_TRANSLATOR(machineinstruction)
CVX_VI_TRANSLATOR(updateframesize)
CVX_VI_TRANSLATOR(numericconvert)
#undef CVX_VI_TRANSLATOR

} // namespace cvx::cgen::translate
