// Tells the one who watches (the conditional-block store, an open look-up window) which names were
// declared: every member entered into a scope's name table (a delayed member both when it is
// delayed and when it is entered at last) and every class or interface registered in the unit is
// told by its symbol; a change that can alter the look-up of any name (a scope opens another) is told as a
// whole. Every declared name is also noted in the run's record of names declared outside the
// built-in scope (declaredNames.h).
#pragma once

#include "cvxc/eTree/Scope/declaredNames.h"
#include "cvxc/eTree/eTreeCommon.h"

namespace cvx::compiler::eTree::declarationWatch {

class watcher {
public:
  virtual ~watcher() = default;
  virtual void declared(eSymbol name) = 0;
  virtual void lookUpsChanged() = 0;
};

inline watcher*& installed() {
  static watcher* current = nullptr;
  return current;
}

inline void declared(eSymbol name) {
  declaredNames::noteDeclared(name);
  if (watcher* w = installed()) w->declared(name);
}

inline void lookUpsChanged() {
  if (watcher* w = installed()) w->lookUpsChanged();
}

} // namespace cvx::compiler::eTree::declarationWatch
