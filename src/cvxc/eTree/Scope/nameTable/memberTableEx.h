// The member table of a scope's non-domain members, which answers two kinds of member by their own
// arity rules: a member whose type ends in an ellipsis is found for every arity from its fixed
// arguments up, and a fact variable whose type turned out to be a predicate type of n arguments is
// found under the arity it was entered with (as a variable) and under n (as something callable).
// The caller, which knows the declarations, tells the table which kind a member is.
#pragma once

#include "cvxc/eTree/Scope/nameTable/memberTable.h"

#include <optional>

namespace cvx::compiler::eTree {

template <typename Decl> class memberTable_ex {
public:
  using member = typename memberTable<Decl>::member;

  explicit memberTable_ex(std::pmr::memory_resource* memory = std::pmr::get_default_resource())
      : table_(memory), ellipsisPredicates_(memory), predicateDomainFactVariables_(memory) {}

  // Stores a member under (name, arity). A member whose type ends in an ellipsis is kept apart;
  // a fact variable (factVariableArity = the arity its information holds) whose own arity differs
  // from `arity` is also recorded under its own arity.
  void insert(symbol name, arityOptional arity, Decl declaration, bool isEllipsisPredicate,
              std::optional<arityOptional> factVariableArity = std::nullopt) {
    if (isEllipsisPredicate) {
      ++sideMembers_;
      ellipsisPredicates_.insert(name, arity, std::move(declaration));
      return;
    }
    if (factVariableArity && *factVariableArity != arity) {
      ++sideMembers_;
      predicateDomainFactVariables_.insert(name, *factVariableArity, declaration);
    }
    table_.insert(name, arity, std::move(declaration));
  }

  // Makes room for `members` members of the table itself (see memberTable::reserve); the side
  // lists, seldom used, grow as they are filled.
  void reserve(std::uint32_t members) { table_.reserve(members); }

  // Whether a member went to a side list: when none did, `find_nd` and `findInTable_nd` agree.
  bool hasSideMembers() const { return sideMembers_ != 0; }
  // Asks for where `findInTable_nd` of the name starts (see memberTable::readHomeSlotAhead).
  void readHomeSlotAhead(symbol name) const { table_.readHomeSlotAhead(name); }
  // The hash-table members of the name whose arity matches, in insertion order.
  template <typename Visit> bool findInTable_nd(symbol name, arityOptional arity, Visit&& visit) const {
    return table_.find_nd(name, arity, visit);
  }
  // The hash-table members of the name whose arity matches; then the ellipsis members of the
  // name with at most `arity` fixed arguments (all of them for no arity); then, for a given arity,
  // the fact variables whose own arity is exactly `arity`. Each group in insertion order.
  template <typename Visit> bool find_nd(symbol name, arityOptional arity, Visit&& visit) const {
    if (!table_.find_nd(name, arity, visit)) return false;
    if (sideMembers_ == 0) return true; // accelerate the common case: no side list to search
    // Compared as signed numbers: an ellipsis member without fixed arity fits every arity.
    const auto ellipsisFits = [&](arityOptional fixed) {
      return arity == noArity || static_cast<std::int32_t>(fixed) <= static_cast<std::int32_t>(arity);
    };
    bool going = true;
    ellipsisPredicates_.get_nd_ofName(name, [&](const member& m) {
      if (ellipsisFits(m.arity)) going = visit(m.declaration);
      return going;
    });
    if (!going || arity == noArity) return going;
    predicateDomainFactVariables_.get_nd_ofName(name, [&](const member& m) {
      if (m.arity == arity) going = visit(m.declaration);
      return going;
    });
    return going;
  }

  // The ellipsis members of the name, in insertion order: what `find_nd` visits after the hash-table
  // members when asked for no arity.
  template <typename Visit> bool findEllipsisPredicates_nd(symbol name, Visit&& visit) const {
    if (sideMembers_ == 0) return true;
    return ellipsisPredicates_.get_nd_ofName(name, [&](const member& m) { return visit(m.declaration); });
  }

  // Every hash-table member in insertion order, then every ellipsis member.
  template <typename Visit> bool get_nd(Visit&& visit) const {
    return table_.get_nd(visit) && ellipsisPredicates_.get_nd(visit);
  }

  // The hash-table members whose name has another member there, in insertion order.
  template <typename Visit> bool getHomonymsInTable_nd(Visit&& visit) const {
    return table_.get_nd_homonyms(visit);
  }

  std::size_t count() const { return table_.count() + ellipsisPredicates_.count(); }

private:
  // A side list searched by name: the members of one name in insertion order, with their arity.
  class sideList {
  public:
    explicit sideList(std::pmr::memory_resource* memory) : byName_(memory) {}
    void insert(symbol name, arityOptional arity, Decl declaration) {
      byName_.insert(name, noArity, member{name, arity, std::move(declaration)});
    }
    template <typename Visit> bool get_nd_ofName(symbol name, Visit&& visit) const {
      return byName_.find_nd(name, noArity, visit);
    }
    template <typename Visit> bool get_nd(Visit&& visit) const {
      return byName_.get_nd(
          [&](const typename memberTable<member>::member& m) { return visit(m.declaration); });
    }
    std::size_t count() const { return byName_.count(); }

  private:
    memberTable<member> byName_;
  };

  memberTable<Decl> table_;
  std::uint32_t sideMembers_ = 0; // members of both side lists
  sideList ellipsisPredicates_;
  sideList predicateDomainFactVariables_;
};

} // namespace cvx::compiler::eTree
