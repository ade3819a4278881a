// The conflict record of one isle resolution and the one report for an isle that could not be
// solved: the first conflict the search met wins, except that an underdetermined type gives way
// to any later conflict; a name without any declaration was reported by its look-up already.
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/TypeAnalysis/typeConstraint.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/DeclInfo/eMemberInfo.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/entityException.h"

namespace cvx::compiler::typeConstraint {
namespace {

namespace tcs = typeConstraintSupport;
using eTree::as;
using eTree::is;
using TE = eTypeExpression;
using K = conflictDescriptor::Kind;

// The conflict is a copy of the descriptor, while validity is a borrowed pointer that its setter
// must keep alive until it is replaced or cleared.
struct classState {
  std::optional<conflictDescriptor> conflict;
  eTree::eValidityInfo* validity = nullptr;
};

classState& state() {
  static classState s;
  return s;
}

// Tests namedTerm before asking it for declarations, so a namecd descriptor without a term counts
// as an ordinary conflict.
bool isNameWithoutDeclarations(const conflictDescriptor& d) {
  return d.kind == K::namecd && d.namedTerm && d.namedTerm->_getMemberDeclarationList().empty();
}

bool isNone(const eTypeExpression* type) {
  return is<TE::notypeexpression>(eTree::eTools::_getEffectiveType(type));
}

// Both types are reduced to their effective form first, so synonyms do not hide an arrow. The
// argument count message is chosen only when both argument lists can be obtained and their lengths
// cannot match; otherwise both types are printed.
message::message typeMismatch(const eTypeExpression* a, const eTypeExpression* b) {
  const eTypeExpression* x = eTree::eTools::_getEffectiveType(a);
  const eTypeExpression* y = eTree::eTools::_getEffectiveType(b);
  if (is<TE::arrowtype>(x) && is<TE::arrowtype>(y)) {
    const auto& ax = as<TE::arrowtype>(x);
    const auto& ay = as<TE::arrowtype>(y);
    eTree::eList<eTypeExpression> lx, ly;
    if (ax.arguments->_tryGetList(lx) && ay.arguments->_tryGetList(ly) &&
        tcs::isArgumentMismatch(lx, ax.ellipsis, ly, ay.ellipsis))
      return message::wrongnumberofarguments();
  }
  return message::typemismatch(eTree::eTypeTools::_format(x), eTree::eTypeTools::_format(y));
}

// Errors go to the current validity info when one is set, and straight to messageMgr otherwise.
void reportError(const cursor& position, const message::message& m) {
  if (eTree::eValidityInfo* v = state().validity)
    v->errorAndContinue(position, m);
  else
    messageMgr::errorAndContinue(position, m);
}

} // namespace

// Forgets the conflict alone; the current validity stays, whereas clear() drops that and the
// anyflow calls too.
void clearConflictDB() {
  state().conflict.reset();
}

void maybeSetConflict_cd(const conflictDescriptor& d) {
  if (isNameWithoutDeclarations(d)) return;
  std::optional<conflictDescriptor>& recorded = state().conflict;
  // The underdetermined record goes before the emptiness test, so the new conflict takes its
  // place. For the sequence underdetermined, type mismatch, fact, the type mismatch is what
  // remains.
  if (recorded && recorded->kind == K::underdeterminedtypecd) recorded.reset();
  if (!recorded) recorded = d;
}

std::optional<conflictDescriptor> recordedConflict() {
  return state().conflict;
}

conflictMessage getConflictMessage(const conflictDescriptor& d) {
  switch (d.kind) {
  case K::typemismatchcd:
    // When exactly one side has no type, a formula met an expression and the side tells which
    // message fits. If both or neither lack a type, the general mismatch follows, and only that
    // one passes on seeAlso.
    if (isNone(d.first) && !isNone(d.second)) return {d.position, message::formulainsteadofexpr(), {}};
    if (!isNone(d.first) && isNone(d.second)) return {d.position, message::exprinsteadofformula(), {}};
    return {d.position, typeMismatch(d.first, d.second), d.seeAlso};
  case K::factcd:
    return {d.position, message::factexpected(), {}};
  // Needs a non-null namedTerm, whose cursor is used in place of d.position. Basic built-ins are
  // left out of the further positions.
  case K::namecd: {
    std::vector<cursor> declarations;
    for (const eTree::eMemberDeclaration* m : d.namedTerm->_getMemberDeclarationList())
      if (!eTree::builtIn::embeddedScopesBuilder::isBasicBuiltin(*m->info))
        declarations.push_back(m->info->_getCursor());
    return {d.namedTerm->_getCursor(),
            message::typedoesnotexist(
                std::u16string(d.name ? std::u16string_view(d.name) : std::u16string_view()),
                eTree::eTypeTools::_format(d.first)),
            std::move(declarations)};
  }
  case K::underdeterminedtypecd:
    return {d.position, message::underdeterminedtype(), {}};
  case K::incompatibletypecd:
    return {d.position, message::incompatibletype(eTree::eTypeTools::_format(d.first)), {}};
  }
  return {d.position, message::underdeterminedtype(), {}};
}

// Prefers the first oneof, then the first variable with a stored bound, lower before upper. A
// conflict isle yields no position.
std::optional<cursor> _tryGetCursor_isle(const isle& i) {
  if (i.isConflict()) return std::nullopt;
  if (!i.oneofs.empty()) return i.oneofs.front().namedTerm->_getCursor();
  for (eTypeMetaVariableInfo* v : i.variables) {
    const typeConstraintIsle::boundsView lower = typeConstraintIsle::storedLowerBounds(v);
    if (!lower.empty()) return lower.front().position;
    const typeConstraintIsle::boundsView upper = typeConstraintIsle::storedUpperBounds(v);
    if (!upper.empty()) return upper.front().position;
  }
  return std::nullopt;
}

void maybeReportConflict(const isle& i) {
  if (i.isConflict() && isNameWithoutDeclarations(*i.conflict)) return;
  // A recorded conflict is reported whatever the isle still holds; the isle itself is looked at
  // only when nothing was recorded.
  if (std::optional<conflictDescriptor> recorded = recordedConflict()) {
    const conflictMessage m = getConflictMessage(*recorded);
    reportError(m.position, m.text);
    for (const cursor& also : m.seeAlso) messageMgr::seeAlso(also);
    return;
  }
  if (typeConstraintIsle::isEmpty_isle(i)) return;
  if (std::optional<cursor> position = _tryGetCursor_isle(i)) {
    reportError(*position, message::underdeterminedtypeanalysis());
    return;
  }
  // Reached by a non-empty isle that has neither a oneof nor a stored bound to take a position
  // from.
  eTree::raiseEntityException(u"typeConstraint", u"maybeReportConflict", u"Failed to get cursor from Isle");
}

void setCurrentValidity(eTree::eValidityInfo* validity) {
  state().validity = validity;
}

eTree::eValidityInfo* currentValidity() {
  return state().validity;
}

// For callers that cannot go on without a validity info: it raises when none is set, where
// currentValidity() returns null.
eTree::eValidityInfo& validityInfo() {
  if (!state().validity)
    eTree::raiseEntityException(u"typeConstraint", u"validityInfo", u"No validity info is current");
  return *state().validity;
}

void clear() {
  state().conflict.reset();
  clearAnyflowCalls();
  state().validity = nullptr;
}

} // namespace cvx::compiler::typeConstraint
