// The name table of a scope (and of the compilation unit): the non-domain members, the domains,
// the nested scopes, and the members that wait for phase 4 because their type is still the name of
// a predicate domain. It is written over a description of the members (Members) so that the table
// itself knows nothing of declarations beyond what it asks through it:
//   decl, scope                      the handles it stores
//   nameOf(d), arityOf(d)            the member's name and the arity its information holds now
//   isPredicate(d), isFactVariable(d), isDomain(d)
//   isOverloadable(d)                a name may have any number of such members (predicates,
//                                    constructors), which never clash with each other
//   isFunctor(d)                     a functor of a domain: functors never clash with each other
//   hasArrowType(d)                  its declared type is a predicate type (not a domain name)
//   isEllipsisPredicate(d)           its type is a predicate type ending in an ellipsis
//   setDelayed(d)                    marks it delayed
//   updateTypeAndArity(d)            resolves its type (synonyms unfolded, the named domain marked
//                                    used) and returns its arity: that of the predicate type, else
//                                    the arity it holds
//   resolvedTypeIsArrow(d), typeCursor(d)
//   checkConflicts(table, d)         the conflict checker: false after reporting a conflict
//   memberText(d)                    the declaration as text, for internal errors
//   scopeName(s)
#pragma once

#include "cvxc/Support/message/message.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/Scope/declarationWatch.h"
#include "cvxc/eTree/Scope/nameTable/memberTableEx.h"
#include "cvxc/eTree/Scope/nameTable/scopeTable.h"
#include "cvxc/eTree/Scope/scopeException.h"
#include "cvxc/eTree/eRegion.h"

#include <cstdint>
#include <memory_resource>
#include <optional>
#include <vector>

namespace cvx::compiler::eTree {

// How many members a scope is expected to enter into each of its tables (an estimate made before
// they are entered): the non-domain members, those of them that are not overloadable and those
// that are not functors, and the domains.
struct memberCounts {
  std::uint32_t nonDomains = 0;
  std::uint32_t notOverloadable = 0;
  std::uint32_t notFunctors = 0;
  std::uint32_t domains = 0;
};

template <class Members> class namesTableT {
public:
  using decl = typename Members::decl;
  using scope = typename Members::scope;

  explicit namesTableT(std::pmr::memory_resource* memory = std::pmr::get_default_resource())
      : declarationstree_(memory), notOverloadable_(memory), notFunctor_(memory), domainstree_(memory),
        scopestree_(memory), delayedmember_(memory) {}

  // Makes room in each table for the members expected (see memberTable::reserve): what the tables
  // answer stays the same whatever the counts.
  void reserve(const memberCounts& expected) {
    declarationstree_.reserve(expected.nonDomains);
    notOverloadable_.reserve(expected.notOverloadable);
    notFunctor_.reserve(expected.notFunctors);
    domainstree_.reserve(expected.domains);
  }

  // Delays the member (a predicate or fact variable whose type is not yet a predicate type) or
  // enters it into the domain or the declaration table. No conflict check.
  void addMember(decl d) {
    ++changes_;
    declarationWatch::declared(Members::nameOf(d));
    noteOutlivesImplementation(d);
    if ((Members::isPredicate(d) || Members::isFactVariable(d)) && !Members::hasArrowType(d)) {
      Members::setDelayed(d);
      delayedmember_.push_back(delayed{d, true});
      ++liveCount_;
      return;
    }
    if (Members::isDomain(d)) {
      domainstree_.insert(Members::nameOf(d), Members::arityOf(d), d);
      return;
    }
    insertDeclaration(d, Members::arityOf(d));
  }

  // Enters a domain declaration without the delay test.
  void addDomain(decl d) {
    if (!Members::isDomain(d))
      raiseScopeInternalError(u"namesTable", u"addDomain",
                              u"Domain declaration is expected: '" + Members::memberText(d) + u"'");
    ++changes_;
    declarationWatch::declared(Members::nameOf(d));
    noteOutlivesImplementation(d);
    domainstree_.insert(Members::nameOf(d), Members::arityOf(d), d);
  }

  // Enters every delayed predicate, in delay order, after resolving its type: c200 when it is no
  // predicate type (entered all the same); a member that conflicts is dropped.
  void addDelayedPredicates() {
    ++changes_;
    for (std::size_t i = 0; i < delayedmember_.size(); ++i) {
      delayed& entry = delayedmember_[i];
      if (!entry.live || !Members::isPredicate(entry.member)) continue;
      const decl d = entry.member;
      entry.live = false;
      --liveCount_;
      if (!Members::resolvedTypeIsArrow(d))
        messageMgr::errorAndContinue(Members::typeCursor(d), message::predicatedomainexpected());
      const arityOptional arity = Members::updateTypeAndArity(d);
      if (!Members::checkConflicts(*this, d)) continue;
      // Look-ups find it from now on: whoever keeps their answers hears of it.
      declarationWatch::declared(Members::nameOf(d));
      insertDeclaration(d, arity);
    }
    compactDelayed();
  }

  // Enters every delayed fact variable under the arity it was created with (and, through the
  // declaration table, under the arity of its predicate type); afterwards nothing may be delayed.
  void addDelayedFacts() {
    ++changes_;
    for (std::size_t i = 0; i < delayedmember_.size(); ++i) {
      delayed& entry = delayedmember_[i];
      if (!entry.live || !Members::isFactVariable(entry.member)) continue;
      const decl d = entry.member;
      entry.live = false;
      --liveCount_;
      const arityOptional keyArity = Members::arityOf(d);
      Members::updateTypeAndArity(d);
      declarationWatch::declared(Members::nameOf(d));
      insertDeclaration(d, keyArity);
    }
    compactDelayed();
    if (liveCount_ != 0)
      raiseScopeInternalError(u"namesTable", u"addDelayedFacts", u"All delayed should be added by now");
  }

  void addScope(scope s) {
    ++changes_;
    declarationWatch::declared(Members::scopeName(s));
    scopestree_.insert(Members::scopeName(s), s);
  }
  void deleteScope(scope s) {
    ++changes_;
    scopestree_.remove(Members::scopeName(s), s);
  }
  // A number that changes whenever a member or scope enters or leaves the table: what a search of
  // its own names found stays the answer while the number is the same.
  std::uint32_t changeCount() const { return changes_; }
  // Visits the nested scopes of the name in registration order; visit returns false to stop.
  template <class Visit> bool _findScope_nd(symbol name, Visit&& visit) const {
    return scopestree_.find_nd(name, visit);
  }

  // Every member: the declaration table, the domain table, then the delayed members.
  template <class Visit> bool _getMemberDeclaration_nd(Visit&& visit) const {
    return eachOf(declarationstree_, visit) && eachOf(domainstree_, visit) && _getDelayed_nd(visit);
  }
  // The members of the name whose arity matches, in the same three groups; a delayed member by
  // the arity its information holds now.
  template <class Visit>
  bool _getMemberDeclaration_nd(symbol name, arityOptional arity, Visit&& visit) const {
    return declarationstree_.find_nd(name, arity, visit) && domainstree_.find_nd(name, arity, visit) &&
           delayedOf(name, arity, visit);
  }
  template <class Visit> bool _getDomain_nd(Visit&& visit) const { return eachOf(domainstree_, visit); }
  template <class Visit> bool _getDomain_nd(symbol name, arityOptional arity, Visit&& visit) const {
    return domainstree_.find_nd(name, arity, visit);
  }
  template <class Visit> bool _getNonDomain_nd(Visit&& visit) const {
    return eachOf(declarationstree_, visit) && _getDelayed_nd(visit);
  }
  // The non-domain members that may share their name with another non-domain member, in the
  // order of _getNonDomain_nd: exactly those that do while every one lies in the declaration
  // table's hash table (none delayed, none on a side list), else all of them. A check of homonyms
  // passes over a scope whose names all differ without reading its members.
  template <class Visit> bool _getNonDomainHomonyms_nd(Visit&& visit) const {
    if (sideMembers_ || liveCount_) return _getNonDomain_nd(visit);
    return declarationstree_.getHomonymsInTable_nd([&](const auto& m) { return visit(m.declaration); });
  }
  template <class Visit> bool _getNonDomain_nd(symbol name, arityOptional arity, Visit&& visit) const {
    // Accelerate the common case: no side list and nothing delayed, only the hash table to search
    // (these counts lie beside the table's own fields).
    if (!sideMembers_ && !liveCount_) return declarationstree_.findInTable_nd(name, arity, visit);
    return declarationstree_.find_nd(name, arity, visit) && delayedOf(name, arity, visit);
  }
  // Asks for the memory where a search of the name's non-domain members starts, for a search of
  // it soon after (a walk of many look-ups calls it some look-ups ahead).
  void readNonDomainAhead(symbol name) const { declarationstree_.readHomeSlotAhead(name); }
  // The members of the name that are not overloadable, then the delayed members of the name: what
  // an overloadable member being added may clash with, found without passing its overloads.
  template <class Visit> bool _getNotOverloadable_nd(symbol name, Visit&& visit) const {
    return notOverloadable_.find_nd(name, noArity, visit) && delayedOf(name, noArity, visit);
  }
  // The members of the name that are not functors (the entered ones, then the ellipsis members, then the
  // delayed ones, each group in insertion order): what a functor being added may clash with, found
  // without passing the name's other functors. The same members in the same order as the name's
  // non-domain members with the functors left out.
  template <class Visit> bool _getNotFunctor_nd(symbol name, Visit&& visit) const {
    return notFunctor_.find_nd(name, noArity, visit) &&
           declarationstree_.findEllipsisPredicates_nd(name, visit) && delayedOf(name, noArity, visit);
  }
  // Whether a non-domain member (a delayed one among them), or a domain, has the name.
  bool hasNonDomainNamed(symbol name) const {
    const auto stop = [](const decl&) { return false; };
    return !declarationstree_.find_nd(name, noArity, stop) || !delayedOf(name, noArity, stop);
  }
  bool hasDomainNamed(symbol name) const {
    return !domainstree_.find_nd(name, noArity, [](const decl&) { return false; });
  }
  // The members of _getNonDomain_nd, _getDomain_nd and _getDelayed_nd, in their order, whose name
  // `wanted(name)` accepts; the names come from the tables, so that a member passed over is not
  // read.
  template <class Wanted, class Visit> bool _getNonDomainNamed_nd(Wanted&& wanted, Visit&& visit) const {
    return declarationstree_.get_nd([&](const auto& m) { return !wanted(m.name) || visit(m.declaration); }) &&
           _getDelayedNamed_nd(wanted, visit);
  }
  template <class Wanted, class Visit> bool _getDomainNamed_nd(Wanted&& wanted, Visit&& visit) const {
    return domainstree_.get_nd([&](const auto& m) { return !wanted(m.name) || visit(m.declaration); });
  }
  template <class Wanted, class Visit> bool _getDelayedNamed_nd(Wanted&& wanted, Visit&& visit) const {
    return _getDelayed_nd([&](const decl& d) { return !wanted(Members::nameOf(d)) || visit(d); });
  }
  template <class Visit> bool _getDelayed_nd(Visit&& visit) const {
    for (std::size_t i = 0; i < delayedmember_.size(); ++i) {
      if (delayedmember_[i].live && !visit(delayedmember_[i].member)) return false;
    }
    return true;
  }

private:
  struct delayed {
    decl member;
    bool live; // false once entered or dropped by the delayed-member pass running now
  };

  void insertDeclaration(decl d, arityOptional arity) {
    std::optional<arityOptional> factVariableArity;
    if (Members::isFactVariable(d)) factVariableArity = Members::arityOf(d);
    declarationstree_.insert(Members::nameOf(d), arity, d, Members::isEllipsisPredicate(d),
                             factVariableArity);
    sideMembers_ = declarationstree_.hasSideMembers();
    if (!Members::isOverloadable(d)) notOverloadable_.insert(Members::nameOf(d), arity, d);
    // Ellipsis members are found in the declaration table's own side list.
    if (!Members::isFunctor(d) && !Members::isEllipsisPredicate(d))
      notFunctor_.insert(Members::nameOf(d), arity, d);
    if constexpr (requires { Members::entered(d); }) Members::entered(d);
  }

  template <class Table, class Visit> static bool eachOf(const Table& table, Visit& visit) {
    return table.get_nd([&](const auto& m) { return visit(m.declaration); });
  }

  template <class Visit> bool delayedOf(symbol name, arityOptional arity, Visit& visit) const {
    if (liveCount_ == 0) return true; // accelerate the common case: nothing waits
    for (std::size_t i = 0; i < delayedmember_.size(); ++i) {
      const delayed& entry = delayedmember_[i];
      if (!entry.live || Members::nameOf(entry.member) != name) continue;
      if (matchArity(Members::arityOf(entry.member), arity) && !visit(entry.member)) return false;
    }
    return true;
  }

  void compactDelayed() {
    std::erase_if(delayedmember_, [](const delayed& entry) { return !entry.live; });
  }

  // The fields a look-up reads come first, so that they share the object's first cache lines.
  std::uint32_t liveCount_ = 0;
  bool sideMembers_ = false; // declarationstree_.hasSideMembers(), kept here beside liveCount_
  std::uint32_t changes_ = 0;
  memberTable_ex<decl> declarationstree_;
  memberTable<decl> notOverloadable_; // the members of declarationstree_ that are not overloadable
  memberTable<decl> notFunctor_;      // those of its hash table that are not functors
  memberTable<decl> domainstree_;
  scopeTable<scope> scopestree_;
  std::pmr::vector<delayed> delayedmember_;
};

} // namespace cvx::compiler::eTree
