// Overloaded names in an isle. A one-of down to one candidate is applied at once: the named term
// gets the candidate's declaration and types, and the constraints the choice implies are
// reduced; one with several candidates waits in the isle for the search.
#include "cvxc/TypeAnalysis/typeConstraint.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/DeclInfo/eMemberInfo.h"
#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/typeSubstitution/typeSubstitution.h"

namespace cvx::compiler::typeConstraint {
namespace {

namespace tci = typeConstraintIsle;
namespace tcs = typeConstraintSupport;
using eTree::as;
using eTree::is;
using TE = eTypeExpression;

// Enriches a type mismatch that applying the candidate left in the isle: the conflict is built
// anew with the same position and types plus the cursors of the name's other declarations. With
// declarations A, B and C and candidate B, the cursors of A and C are listed.
void maybeAddSeeAlsoCursors(eTree::eNamedTermInfo* name, const eTree::memberAndTypeInstance* candidate,
                            isle& i) {
  // Other kinds of conflict stay as they are, and so does a mismatch that already has its cursors,
  // so an earlier list is not overwritten.
  if (!i.isConflict() || i.conflict->kind != conflictDescriptor::Kind::typemismatchcd ||
      !i.conflict->seeAlso.empty())
    return;
  // A candidate that is not among the name's own declarations leaves the conflict unchanged, since
  // the others would then be no alternatives to it.
  const eTree::eList<eTree::eMemberDeclaration> declarations = name->_getMemberDeclarationList();
  bool listed = false;
  for (const eTree::eMemberDeclaration* d : declarations) listed = listed || d == candidate->declaration;
  if (!listed) return;
  std::vector<cursor> others;
  // Compared by info, not by declaration pointer as above, so another declaration object sharing
  // the candidate's info is not listed as an alternative.
  for (const eTree::eMemberDeclaration* d : declarations)
    if (d->info != candidate->declaration->info) others.push_back(d->info->_getCursor());
  tci::failIsle(i, tcs::_mk_typeMismatchCD_seeAlso(i.conflict->position, i.conflict->first,
                                                   i.conflict->second, std::move(others)));
}

// The steps of applying the candidate, in their order; each constraint carries the name's
// cursor.
void applyCandidate(eUndoSource& undo, eTree::eNamedTermInfo* name, const eTree::eTerm* term,
                    const eTypeExpression* expected, const eTree::memberAndTypeInstance* candidate, isle& i) {
  const cursor position = name->_getCursor();
  // The first expected type is only recorded as the context type; a later one must be met by the
  // type recorded before. Both go through undo.
  if (const eTypeExpression* context = name->_tryGetContextType())
    _reduceIsle_subtype_inPlace(literalSubtype::literal, undo, position, context, expected, i);
  else
    name->setContextType(undo, expected);
  // A name that already has a type keeps it and the candidate's type must be a subtype of it;
  // otherwise the name takes over the candidate's type.
  if (const eTypeExpression* own = name->_tryGetType())
    _reduceIsle_subtype_inPlace(literalSubtype::literal, undo, position, candidate->type, own, i);
  else
    name->setType(undo, candidate->type);
  if (!is<eTree::eMemberDeclaration::functor>(candidate->declaration))
    name->variableTypes(candidate->parameters);
  name->resetMemberDeclaration(undo, candidate->declaration);
  addObjectScopeConstraint_inPlace(undo, term, candidate->declaration, candidate->substitution, i);
  // Needed in both cases above: storing the candidate's type in the name does not yet relate it to
  // the expected type.
  _reduceIsle_subtype_inPlace(literalSubtype::literal, undo, position, candidate->type, expected, i);
}

} // namespace

// Filters the stored candidates again, as the bounds in the expected type may have tightened since
// the one-of was stored. If one is left it is applied, otherwise the shorter list waits again,
// without the origin stored with the old one.
isle _reduceIsle_oneof(eUndoSource& undo, const tci::oneof& o, isle&& i) {
  return _reduceOneof(undo, o.namedTerm, o.term, o.name, o.type,
                      _removeImpossibleInstances_keepOne(o.type, o.candidates), std::move(i));
}

isle _reduceOneof(eUndoSource& undo, eTree::eNamedTermInfo* name, const eTree::eTerm* term,
                  eTree::eSymbol symbol, const eTypeExpression* expected, const candidateList& candidates,
                  isle&& i) {
  _reduceOneof_inPlace(undo, name, term, symbol, expected, candidates, i);
  return i;
}

// An isle in conflict is left alone, and the name with it. Only a list of exactly one candidate is
// applied; any other length, zero included, is stored at the front of the one-ofs and raises no
// conflict here.
void _reduceOneof_inPlace(eUndoSource& undo, eTree::eNamedTermInfo* name, const eTree::eTerm* term,
                          eTree::eSymbol symbol, const eTypeExpression* expected,
                          const candidateList& candidates, isle& i, candidateListOrigin origin) {
  if (i.isConflict()) return;
  if (candidates.size() == 1) {
    _reduceSingleOneof_inPlace(undo, name, term, expected, candidates.front(), i);
    // Must follow the whole reduction, because the mismatch may only show up when the isle is
    // reduced after the candidate's constraints are in.
    return maybeAddSeeAlsoCursors(name, candidates.front(), i);
  }
  i.oneofs.insert(i.oneofs.begin(), tci::oneof{name, term, symbol, expected, candidates, origin});
}

isle _reduceSingleOneof(eUndoSource& undo, eTree::eNamedTermInfo* name, const eTree::eTerm* term,
                        const eTypeExpression* expected, const eTree::memberAndTypeInstance* candidate,
                        isle&& i) {
  _reduceSingleOneof_inPlace(undo, name, term, expected, candidate, i);
  return i;
}

// Applies the candidate without testing for an earlier conflict and without adding the cursors of
// other declarations; both are done by _reduceOneof_inPlace, so a direct caller gets the bare
// conflict.
void _reduceSingleOneof_inPlace(eUndoSource& undo, eTree::eNamedTermInfo* name, const eTree::eTerm* term,
                                const eTypeExpression* expected,
                                const eTree::memberAndTypeInstance* candidate, isle& i) {
  // The candidate's type meets the name's own type and then the expected one: two unifications
  // of the isle, which is reduced once after both.
  reduceOnceAfter(undo, i, [&] { applyCandidate(undo, name, term, expected, candidate, i); });
}

isle addObjectScopeConstraint(eUndoSource& undo, const eTree::eTerm* term,
                              const eTree::eMemberDeclaration* member, typeSubstitution* substitution,
                              isle&& i) {
  addObjectScopeConstraint_inPlace(undo, term, member, substitution, i);
  return i;
}

// Ties the object a member is selected from to the scope declaring the member: the term's context
// type must be a subtype of that scope's object type, instantiated by the candidate's
// substitution.
void addObjectScopeConstraint_inPlace(eUndoSource& undo, const eTree::eTerm* term,
                                      const eTree::eMemberDeclaration* member, typeSubstitution* substitution,
                                      isle& i) {
  // Without a term there is no object to constrain. Likewise below, a member with no own scope, a
  // scope without support or a null substitution adds nothing to the isle.
  if (!term || is<eTree::eTerm::noterm>(term)) return;
  eTree::eScope* scope = member->info->getOwnScope();
  eTree::eScopeSupport* support = scope ? scope->_scopeSupport() : nullptr;
  if (!support || !substitution) return;
  std::vector<const eTypeExpression*> fresh;
  const eTypeExpression* scopeType = substitution->_instance(support->_mkObjectType(), fresh);
  // Unlike the constraints on the name's type, this one is marked normal instead of literal and
  // carries the term's cursor, so a mismatch points at the object.
  _reduceIsle_subtype_inPlace(literalSubtype::normal, undo, eTree::eTools::_getCursor_eTerm(term),
                              eTree::eTools::_getContextType(term), scopeType, i);
}

} // namespace cvx::compiler::typeConstraint
