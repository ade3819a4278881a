// The members a monitor class implementation gets generated: the fact database "_monitor_db"
// with its constant; the control fact "_monitor_fact" (the critical region) and one "_<g>_fact"
// per distinct guard predicate g, each a handle with its functor in "_monitor_db";
// "_monitor_initializer", which creates the handles; "_set_guard_events" and
// "_leave_guarded_monitor" when some entry has a guard; for object monitors "_close_monitor",
// which closes the handles (guards newest first, "_monitor_fact" last), and a "finalize" clause
// calling it unless one is written. The declarations later phases need are recorded on the
// implementation and on each guarded entry.
#pragma once

#include "cvxc/Semantics/phase4Context.h"
#include "cvxc/eTree/Scope/eScope.h"

namespace cvx::compiler::monitorSupport {

// Every class implementation of the unit that is a monitor.
void init_MonitorSupportAll(phase4Context& context);
// The whole set-up of one implementation of the monitor kind.
void init_MonitorSupport(phase4Context& context, eTree::eClassImplementation* implementation,
                         eTree::eMemberKind kind);

} // namespace cvx::compiler::monitorSupport
