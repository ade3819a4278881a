// The run-wide state of the compiler that every phase reads without being handed anything: the
// run's options object, the target machine, the name of the source file being compiled and the
// position that stands for the program as a whole, with the option queries phases ask most.
// Before initiate, a default options object and the 32-bit target answer.
#pragma once

#include "cvxc/Support/compilerOptions/compilerOptions.h"
#include "cvxc/Support/compilerState/target.h"
#include "cvxc/Support/messageMgr/messageSettings.h"

#include <memory>
#include <string>

namespace cvx::compiler::compilerState {

// Takes the run's options object and chooses the target from it.
void initiate(std::unique_ptr<compilerOptions> options);

compilerOptions& options();
// The target machine (named compiler::target inside this namespace).
const compiler::target& target();

void mainSourceName(std::u16string name);
const std::u16string& mainSourceName();

void programTreeCursor(const basicTypes::cursor& where);
const basicTypes::cursor& programTreeCursor();

// What the message manager asks, answered from the current options object and this state at
// the time of each question. Hand it to messageMgr::setSettings once at start-up.
messageMgr::messageSettings& _messageSettings();

// Pass-through queries of the current options object.
bool isDebugFull();
bool isAnyDebugOn();
bool isReadOnlyTerm();
bool isOptimizeFinal();
bool isOptimizeStack();
bool isOptimizeSize();
bool isOptimizeBackTracking();
bool isCheckCCCC();
bool isCheckFacts();
bool isCheckRange();
bool isProfile();
bool isMinProfile();
bool isDiagnosticMemory();
bool isDiagnosticNewFeature();
bool isDiagnosticType();
bool isWeakTypeCheck();
targetMachineType targetMachine();

// Back to the program-start state (default options, 32-bit target, no source, no position).
// For tests.
void reset();

} // namespace cvx::compiler::compilerState
