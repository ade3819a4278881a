// The change-stamp tests of the reduction: a variable or a one-of counts as settled when every
// meta-variable its last reduction read still carries the stamp it had then.
#include "cvxc/TypeAnalysis/reductionStamps.h"

#include "cvxc/TypeAnalysis/lentVectors.h"
#include "cvxc/eTree/Scope/smallVector.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"

#include <algorithm>

namespace cvx::compiler::reductionStamps {
namespace {

using eTree::as;
using eTree::eTypeExpression;
using eTree::is;
using TE = eTypeExpression;

// The types still to walk: most walks hold a few at a time and stay in place, without the heap.
using typeWalk = eTree::smallVector<const eTypeExpression*, 16>;

// The most type nodes and meta-variables a one-of's reads may hold; past it the one-of is simply
// filtered again each time.
constexpr std::size_t walkLimit = 256;

// A list fixed when it was made stays so; one fixed through a link can be freed again by an undo.
bool isFixedForGood(const eTree::eTypeExpressionList* list) {
  return list && list->ownState() == eTree::eTypeExpressionList::state::fixed;
}

// Puts on the stack the types a type node holds (none for a leaf); meta-variables and arrow types
// are the callers' own cases.
void pushInnerTypes(const eTypeExpression* t, typeWalk& pending) {
  switch (static_cast<TE::Kind>(t->kind)) {
  case TE::Kind::formallynamedtype:
    pending.push_back(as<TE::formallynamedtype>(t).type);
    break;
  case TE::Kind::boxtype:
    pending.push_back(as<TE::boxtype>(t).type);
    break;
  case TE::Kind::typelibtype:
    pending.push_back(as<TE::typelibtype>(t).type);
    break;
  case TE::Kind::typeapplication:
    for (const eTypeExpression* a : as<TE::typeapplication>(t).parameters) pending.push_back(a);
    break;
  case TE::Kind::objecttype:
    for (const eTypeExpression* a : as<TE::objecttype>(t).parameters) pending.push_back(a);
    break;
  default:
    break;
  }
}

constexpr unsigned kindBit(TE::Kind kind) {
  return 1u << static_cast<unsigned>(kind);
}

// The type nodes the walk below must look at: those that hold other types, and meta-variables.
// The others (names, type variables, the built-in and compound types) it passes over.
constexpr unsigned kindsThatMayRead = kindBit(TE::Kind::typemetavariable) | kindBit(TE::Kind::arrowtype) |
                                      kindBit(TE::Kind::formallynamedtype) | kindBit(TE::Kind::boxtype) |
                                      kindBit(TE::Kind::typelibtype) | kindBit(TE::Kind::typeapplication) |
                                      kindBit(TE::Kind::objecttype);

bool mayReadSomething(const eTypeExpression* t) {
  return (kindsThatMayRead & kindBit(static_cast<TE::Kind>(t->kind))) != 0;
}

// Whether the type can read anything that changes: a meta-variable, or an argument list that is
// not fixed for good. Most types asked about are arrows over names: their leaves are not put on
// the stack.
bool hasMetaVariable(const eTypeExpression* type) {
  typeWalk pending{type};
  const auto visit = [&](const eTypeExpression* t) {
    if (mayReadSomething(t)) pending.push_back(t);
  };
  while (!pending.empty()) {
    const eTypeExpression* t = pending.back();
    pending.pop_back();
    switch (static_cast<TE::Kind>(t->kind)) {
    case TE::Kind::typemetavariable:
      return true;
    case TE::Kind::arrowtype: {
      const auto& arrow = as<TE::arrowtype>(t);
      visit(arrow.returnType);
      if (!isFixedForGood(arrow.arguments)) return true;
      for (const eTypeExpression* a : arrow.arguments->list()) visit(a);
      break;
    }
    default:
      pushInnerTypes(t, pending);
      break;
    }
  }
  return false;
}

// No tests, and bounds that name no meta-variable: then the variable's own stamp covers all
// that reading it can see.
bool isSelfContained(const eTypeMetaVariableInfo* v) {
  if (v->hasTests()) return false;
  eTypeMetaVariableInfo::boundList lower, upper;
  v->getBounds(lower, upper);
  for (const auto* b : lower)
    if (hasMetaVariable(b->type)) return false;
  for (const auto* b : upper)
    if (hasMetaVariable(b->type)) return false;
  return true;
}

// Every meta-variable the types reach, bound ones followed into their types; false when one is
// not self-contained, an argument list is not fixed for good, an arrow type lies below the top
// (unifying arrows reads their own state), or the walk grows past its limit.
bool collectReads(const typeWalk& roots, std::vector<eTypeMetaVariableInfo*>& reads) {
  typeWalk pending;
  for (const eTypeExpression* root : roots) {
    if (!is<TE::arrowtype>(root)) {
      pending.push_back(root);
      continue;
    }
    const auto& arrow = as<TE::arrowtype>(root);
    if (!isFixedForGood(arrow.arguments)) return false;
    pending.push_back(arrow.returnType);
    for (const eTypeExpression* a : arrow.arguments->list()) pending.push_back(a);
  }
  std::size_t nodes = 0;
  while (!pending.empty()) {
    if (++nodes > walkLimit) return false;
    const eTypeExpression* t = pending.back();
    pending.pop_back();
    switch (static_cast<TE::Kind>(t->kind)) {
    case TE::Kind::typemetavariable: {
      eTypeMetaVariableInfo* v = as<TE::typemetavariable>(t).info;
      if (std::find(reads.begin(), reads.end(), v) != reads.end()) break;
      if (!isSelfContained(v)) return false;
      reads.push_back(v);
      if (const eTypeExpression* bound = v->_tryGetType()) pending.push_back(bound);
      break;
    }
    case TE::Kind::arrowtype:
      return false;
    default:
      pushInnerTypes(t, pending);
      break;
    }
  }
  return true;
}

// Whether every place of the one-of's expected arrow type (arguments and result) is an unbound
// meta-variable, in an argument list fixed for good: then the filter tested each place on its own.
void noteOpenPlaces(oneof& o) {
  o.placesOpenAt = 0;
  if (!is<TE::arrowtype>(o.type)) return;
  const auto& arrow = as<TE::arrowtype>(o.type);
  if (!isFixedForGood(arrow.arguments)) return;
  const auto isOpen = [](const eTypeExpression* place) {
    return is<TE::typemetavariable>(place) && !as<TE::typemetavariable>(place).info->_tryGetType();
  };
  if (!isOpen(arrow.returnType)) return;
  for (const eTypeExpression* place : arrow.arguments->list())
    if (!isOpen(place)) return;
  o.placesOpenAt = eTypeMetaVariableInfo::changeClock();
}

} // namespace

bool isFixedType(const eTypeExpression* type) {
  return !hasMetaVariable(type);
}

bool isSettledVariable(const eTypeMetaVariableInfo* variable) {
  return variable->reducedAt() != 0 && variable->changedAt() <= variable->reducedAt();
}

void noteReducedVariable(eTypeMetaVariableInfo* variable) {
  variable->setReducedAt(isSelfContained(variable) ? eTypeMetaVariableInfo::changeClock() : 0);
}

bool isSettledOneof(const oneof& o) {
  if (o.filteredAt == 0 || !o.filterReads) return false;
  for (const eTypeMetaVariableInfo* v : o.filterReads)
    if (v->changedAt() > o.filteredAt) return false;
  return true;
}

void noteFilteredOneof(oneof& o) {
  o.filteredAt = 0;
  o.filterReads = {};
  o.placesOpenAt = 0;
  // Fixed candidates read nothing: once found so, the walk passes over them.
  if (!o.candidatesFixed)
    o.candidatesFixed =
        std::all_of(o.candidates.begin(), o.candidates.end(),
                    [](const eTree::memberAndTypeInstance* c) { return isFixedType(c->type); });
  typeWalk types{o.type};
  if (!o.candidatesFixed)
    for (const eTree::memberAndTypeInstance* c : o.candidates) types.push_back(c->type);
  lentVectors::lentVector<eTypeMetaVariableInfo*> reads;
  if (!collectReads(types, *reads)) return;
  o.filteredAt = eTypeMetaVariableInfo::changeClock();
  o.filterReads = typeConstraintIsle::readList(*reads);
  // Only now: every variable read is self-contained, so an open place's test reads that variable
  // and the candidate's type alone.
  noteOpenPlaces(o);
}

} // namespace cvx::compiler::reductionStamps
