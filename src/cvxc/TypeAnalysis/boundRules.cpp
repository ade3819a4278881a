// Bounds on meta-variables and their propagation: a bound enters a variable's list by the list
// rule, travels along the variable's sub- and supertype relations, and a binding hands itself on
// to the related variables. Bindings and bound lists are registered on the undo source given;
// relations and tests are not undone. Chains of relations are followed on deep-stack segments.
#include "cvxc/TypeAnalysis/typeConstraintIsle.h"
#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/Scope/smallVector.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/eTermVisitor/deepStack.h"
#include "cvxc/eTree/eTools/eSubtypes.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeConstructors.h"

namespace cvx::compiler::typeConstraintIsle {
namespace {

namespace tcs = typeConstraintSupport;
using eTree::as;
using eTree::is;
using TE = eTypeExpression;
using record = eTypeMetaVariableInfo::variableRecord;
using descriptor = std::optional<conflictDescriptor>;

// The variable's sub- or supertype records as they stand now: what is done for each may add
// records to the variable, and those are not walked. Most variables have a few.
class recordsNow {
public:
  using reader = void (eTypeMetaVariableInfo::*)(eTree::eYield<const record&>) const;
  recordsNow(const eTypeMetaVariableInfo* v, reader read) {
    (v->*read)([this](const record& r) {
      records_.push_back(r);
      return true;
    });
  }
  const record* begin() const { return records_.begin(); }
  const record* end() const { return records_.end(); }

private:
  eTree::smallVector<record, 8> records_;
};

recordsNow subtypeRecords(const eTypeMetaVariableInfo* v) {
  return recordsNow(v, &eTypeMetaVariableInfo::getSubtypeVariable_nd);
}

recordsNow supertypeRecords(const eTypeMetaVariableInfo* v) {
  return recordsNow(v, &eTypeMetaVariableInfo::getSupertypeVariable_nd);
}

// The descriptor of a subtype requirement that cannot hold: the variable against the bound.
conflictDescriptor boundMismatch(eTypeMetaVariableInfo* v, const bound& b) {
  const eTypeExpression* self = v->_mk_type();
  return b.kind == boundKind::upper ? tcs::_mk_typeMismatchCD(b.position, self, b.type)
                                    : tcs::_mk_typeMismatchCD(b.position, b.type, self);
}

descriptor propagateBinding(eUndoSource& undo, eTypeMetaVariableInfo* v, const eTypeExpression* type);
descriptor addVariableSubtype(eUndoSource& undo, literalSubtype flag, boxedVariable m1,
                              eTypeMetaVariableInfo* v1, boxedVariable m2, eTypeMetaVariableInfo* v2,
                              const cursor& position);

descriptor addBoundDeep(eUndoSource& undo, eTypeMetaVariableInfo* v, const bound& b) {
  descriptor found;
  eTree::deepStack::call([&] { found = _tryGetConflict_addBound(undo, v, b); });
  return found;
}

descriptor addBoundToVariable(eUndoSource& undo, literalSubtype flag, boxUnbox relation,
                              eTypeMetaVariableInfo* w, const bound& b) {
  return addBoundDeep(undo, w, tcs::_orLiteral_bound(flag, tcs::_boxUnbox_bound(relation, b)));
}

// A stored list is read in place: stored lists never change, so adding the bounds (which may
// store new lists for the variable it came from) leaves it as it was read.
descriptor addBoundList(eUndoSource& undo, literalSubtype flag, eTypeMetaVariableInfo* v, boundsView bounds) {
  for (const bound& b : bounds)
    if (descriptor d = addBoundDeep(undo, v, tcs::_orLiteral_bound(flag, b))) return d;
  return std::nullopt;
}

descriptor propagateBound(eUndoSource& undo, eTypeMetaVariableInfo* v, const bound& b) {
  if (const eTypeExpression* binding = v->_tryGetType()) return propagateBinding(undo, v, binding);
  if (b.kind == boundKind::upper) {
    for (const record& r : subtypeRecords(v))
      if (descriptor d = addBoundToVariable(undo, r.literal, r.mode, r.variable, b)) return d;
  } else {
    for (const record& r : supertypeRecords(v))
      if (descriptor d = addBoundToVariable(undo, r.literal, r.mode, r.variable, b)) return d;
  }
  return std::nullopt;
}

descriptor propagateBindingToVariable(eUndoSource& undo, eTypeMetaVariableInfo* v, boxedVariable mark,
                                      eTypeMetaVariableInfo* w) {
  for (const record& r : subtypeRecords(v)) {
    const auto [own, other] = boxUnbox2boxed(r.mode);
    if (descriptor d =
            addVariableSubtype(undo, r.literal, own, r.variable, _orBoxed(other, mark), w, r.position))
      return d;
  }
  for (const record& r : supertypeRecords(v)) {
    const auto [own, other] = boxUnbox2boxed(r.mode);
    if (descriptor d =
            addVariableSubtype(undo, r.literal, _orBoxed(other, mark), w, own, r.variable, r.position))
      return d;
  }
  return std::nullopt;
}

descriptor propagateBinding(eUndoSource& undo, eTypeMetaVariableInfo* v, const eTypeExpression* type) {
  if (const auto meta = tcs::isTypeMetaVariable(type)) {
    if (meta->info == v) return std::nullopt;
    return propagateBindingToVariable(undo, v, meta->boxed, meta->info);
  }
  for (const record& r : subtypeRecords(v)) {
    const bound b{r.literal, boundKind::upper, tcs::_boxUnbox_push(r.mode, type), r.position};
    if (descriptor d = addBoundDeep(undo, r.variable, b)) return d;
  }
  for (const record& r : supertypeRecords(v)) {
    const bound b{r.literal, boundKind::lower, tcs::_boxUnbox_push(r.mode, type), r.position};
    if (descriptor d = addBoundDeep(undo, r.variable, b)) return d;
  }
  return std::nullopt;
}

descriptor addVariableSubtype(eUndoSource& undo, literalSubtype flag, boxedVariable m1,
                              eTypeMetaVariableInfo* v1, boxedVariable m2, eTypeMetaVariableInfo* v2,
                              const cursor& position) {
  if (descriptor d = addBoundList(undo, flag, v2, storedLowerBounds(v1))) return d;
  if (descriptor d = addBoundList(undo, flag, v1, storedUpperBounds(v2))) return d;
  v1->addSupertypeVariable(flag, _boxUnbox_fromTo(m1, m2), v2, position);
  v2->addSubtypeVariable(flag, _boxUnbox_fromTo(m2, m1), v1, position);
  return std::nullopt;
}

conflictDescriptor incompatibleKindMismatch(boundKind kind, const cursor& position,
                                            const eTypeExpression* added, const eTypeExpression* present) {
  return kind == boundKind::upper ? tcs::_mk_typeMismatchCD(position, present, added)
                                  : tcs::_mk_typeMismatchCD(position, added, present);
}

// Where the list rule puts a bound in a list: nowhere (a bound of the list is as good), in the place
// of the first bound it betters, at the end, or nowhere for a kind conflict with a bound of it.
struct boundPlace {
  enum class Kind : std::uint8_t { none, replace, append, conflict };
  Kind kind;
  std::size_t at = 0;
  std::optional<conflictDescriptor> conflict = std::nullopt;
};

// The meta-variables that comparing object bounds bound (their bindings stay).
using boundByComparison = std::vector<eTypeMetaVariableInfo*>;

// Two bounds of one kind that some type can meet: by their kinds, or for lower bounds a literal
// value whose literal form is a subtype of the other bound's kind (the unsigned literal
// 4294967295 next to an integer64: integer64 holds both).
bool areCompatibleBounds(const bound& b, const bound& h) {
  const eTree::eTypeTools::typeKind kb = eTree::eTypeTools::_getTypeKind(b.type);
  const eTree::eTypeTools::typeKind kh = eTree::eTypeTools::_getTypeKind(h.type);
  if (isCompatible_kind(b.kind, kb, kh)) return true;
  if (b.kind != boundKind::lower) return false;
  return (b.literal == literalSubtype::literal && tcs::isSubtype_IfLiteral(kb, kh)) ||
         (h.literal == literalSubtype::literal && tcs::isSubtype_IfLiteral(kh, kb));
}

boundPlace placeOfBound(eUndoSource& undo, const bound& b, boundsView list,
                        boundByComparison* bindings = nullptr) {
  using K = boundPlace::Kind;
  for (std::size_t k = 0; k < list.size(); ++k) {
    const bound& h = list[k];
    if (isBetterOrSameBound(undo, h, b, bindings)) return {K::none};
    if (isBetterOrSameBound(undo, b, h, bindings)) return {K::replace, k};
    if (!areCompatibleBounds(b, h))
      return {K::conflict, k, incompatibleKindMismatch(b.kind, b.position, b.type, h.type)};
  }
  return {K::append, list.size()};
}

// The stored list with the bound put at the place (a new one at the end, else in the place of the
// bound there), in `region`. Stored bounds never change, so the others are shared.
eTypeMetaVariableInfo::boundList storedWith(eTree::eRegion& region,
                                            const eTypeMetaVariableInfo::boundList& present, const bound& b,
                                            std::size_t at) {
  eTree::smallVector<const bound*, 4> stored; // bound lists are short: no heap for most
  stored.reserve(present.size() + 1);
  for (const bound* kept : present) stored.push_back(kept);
  const bound* added = region.make<bound>(b);
  if (at == stored.size())
    stored.push_back(added);
  else
    stored[at] = added;
  const eTree::regionGuard inRegion(region);
  return eTree::mkList<bound>(std::span<const bound* const>(stored.begin(), stored.size()));
}

} // namespace

std::optional<conflictDescriptor> _tryGetConflict_addBound(eUndoSource& undo, eTypeMetaVariableInfo* v,
                                                           const bound& b) {
  if (const eTypeExpression* binding = v->_tryGetType()) {
    // A variable bound meanwhile takes the bound as a requirement on its type.
    return b.kind == boundKind::upper ? _tryGetConflict_subtype(b.position, b.literal, binding, b.type)
                                      : _tryGetConflict_subtype(b.position, b.literal, b.type, binding);
  }
  if (tcs::isEqType(b.type)) {
    // A type whose only subtype is itself is the variable's type; one that contains the variable
    // can never be.
    if (!v->trySetType(undo, b.type)) return boundMismatch(v, b);
  } else {
    // Decided on the stored lists in place (the rule changes no bounds); the changed list shares
    // every bound but the one put in, and the other list stays as it is.
    eTypeMetaVariableInfo::boundList presentLower, presentUpper;
    v->getBounds(presentLower, presentUpper);
    const bool lower = b.kind == boundKind::lower;
    const eTypeMetaVariableInfo::boundList& present = lower ? presentLower : presentUpper;
    // Comparing object bounds may bind type arguments (bag{string} below container{A} gives A =
    // string); such a binding goes to the variables related to A like any other.
    boundByComparison bindings;
    boundPlace place = placeOfBound(undo, b, boundsView(present), &bindings);
    if (place.kind == boundPlace::Kind::conflict) return std::move(place.conflict);
    if (place.kind != boundPlace::Kind::none) {
      const eTypeMetaVariableInfo::boundList changed = storedWith(v->recordRegion(), present, b, place.at);
      v->setBounds(undo, lower ? changed : presentLower, lower ? presentUpper : changed);
    }
    for (eTypeMetaVariableInfo* w : bindings)
      if (const eTypeExpression* binding = w->_tryGetType())
        if (descriptor d = propagateBinding(undo, w, eTree::eTools::_getEffectiveType(binding))) return d;
    if (place.kind == boundPlace::Kind::none) return std::nullopt;
  }
  if (descriptor d = _tryGetConflict_variableConstraints_info(undo, v)) return d;
  return propagateBound(undo, v, b);
}

std::optional<boundInsertion> _mustAddBoundToBoundsList(eUndoSource& undo, const bound& b,
                                                        const boundList& list) {
  boundPlace place = placeOfBound(undo, b, boundsView(list));
  if (place.kind == boundPlace::Kind::none) return std::nullopt;
  if (place.kind == boundPlace::Kind::conflict) return boundInsertion{{}, std::move(place.conflict)};
  boundList result;
  result.reserve(list.size() + 1); // room for the bound appended
  result.assign(list.begin(), list.end());
  if (place.at == result.size())
    result.push_back(b);
  else
    result[place.at] = b;
  return boundInsertion{std::move(result), std::nullopt};
}

bool isBetterOrSameBound(eUndoSource& undo, const bound& b1, const bound& b2,
                         std::vector<eTypeMetaVariableInfo*>* bindings) {
  if (b1.kind != b2.kind || b1.literal != b2.literal) return false;
  const eTypeExpression* t1 = eTree::eTools::_getEffectiveType(eTree::eTools::_removeBoxType(b1.type));
  const eTypeExpression* t2 = eTree::eTools::_getEffectiveType(eTree::eTools::_removeBoxType(b2.type));
  if (typeUnification::isEqualWithoutBinding(t1, t2)) return true;
  return b1.kind == boundKind::upper ? isSubtype_undo(undo, t1, t2, bindings)
                                     : isSubtype_undo(undo, t2, t1, bindings);
}

bool isSubtype_undo(eUndoSource& undo, const eTypeExpression* sub, const eTypeExpression* super,
                    std::vector<eTypeMetaVariableInfo*>* bindings) {
  if (!is<TE::objecttype>(sub) || !is<TE::objecttype>(super))
    return tcs::isSubType(literalSubtype::normal, sub, super);
  const auto& object = as<TE::objecttype>(sub);
  const auto unifies = [&](const eTypeExpression* a, const eTypeExpression* b) {
    std::optional<typeUnification::boundVariables> variables = typeUnification::tryUnify(undo, a, b);
    if (variables && bindings) bindings->insert(bindings->end(), variables->begin(), variables->end());
    return variables.has_value();
  };
  eTree::eScopeSupport* support = object.scope->_scopeSupport();
  if (!support) return unifies(sub, super);
  bool found = false;
  // A candidate that does not unify leaves nothing behind; the one that does keeps its bindings
  // on the source.
  support->_getSuperType_nd(object.parameters, [&](const eTypeExpression* candidate) {
    found = unifies(candidate, super);
    return !found;
  });
  return found;
}

bool isCompatible_kind(boundKind kind, eTree::eTypeTools::typeKind k1, eTree::eTypeTools::typeKind k2) {
  using K = eTree::eTypeTools::typeKind;
  using eTree::eTypeTools::isSubtype_kind;
  if (isSubtype_kind(k1, k2) || isSubtype_kind(k2, k1)) return true;
  if (kind != boundKind::lower) return false;
  if ((k1 == K::integerkind && k2 == K::unsignedkind) || (k1 == K::unsignedkind && k2 == K::integerkind))
    return true;
  // Values of two kinds that one 64-bit kind holds (a 32-bit integer and a literal that needs 64
  // bits, bound to one variable in two branches) meet in that kind.
  for (K wide : {K::integer64kind, K::unsigned64kind})
    if (isSubtype_kind(k1, wide) && isSubtype_kind(k2, wide)) return true;
  return false;
}

boxUnbox _boxUnbox_fromTo(boxedVariable own, boxedVariable other) {
  if (own == other) return boxUnbox::nothing;
  return own == boxedVariable::boxedvariable ? boxUnbox::unbox : boxUnbox::box;
}

std::pair<boxedVariable, boxedVariable> boxUnbox2boxed(boxUnbox relation) {
  switch (relation) {
  case boxUnbox::unbox:
    return {boxedVariable::boxedvariable, boxedVariable::nobox};
  case boxUnbox::box:
    return {boxedVariable::nobox, boxedVariable::boxedvariable};
  default:
    return {boxedVariable::nobox, boxedVariable::nobox};
  }
}

boxedVariable _orBoxed(boxedVariable a, boxedVariable b) {
  return a == boxedVariable::boxedvariable ? a : b;
}

// --- Entry points --------------------------------------------------------------------------------

void _addBound_inPlace(eUndoSource& undo, eTypeMetaVariableInfo* v, const bound& b, isle& i) {
  if (i.isConflict()) return;
  if (descriptor d = _tryGetConflict_addBound(undo, v, b)) return failIsle(i, std::move(*d));
  _addVariableConstraints_inPlace(v, i);
}

isle _addBound(eUndoSource& undo, eTypeMetaVariableInfo* v, const bound& b, isle&& i) {
  _addBound_inPlace(undo, v, b, i);
  return i;
}

void _addBound_list_normal_inPlace(eUndoSource& undo, eTypeMetaVariableInfo* v, boundsView bounds, isle& i) {
  if (i.isConflict()) return;
  if (descriptor d = addBoundList(undo, literalSubtype::normal, v, bounds)) return failIsle(i, std::move(*d));
  _addVariableConstraints_inPlace(v, i);
}

isle _addBound_list_normal(eUndoSource& undo, eTypeMetaVariableInfo* v, boundsView bounds, isle&& i) {
  _addBound_list_normal_inPlace(undo, v, bounds, i);
  return i;
}

void _addVariableSubtype_inPlace(eUndoSource& undo, literalSubtype flag, boxedVariable m1,
                                 eTypeMetaVariableInfo* v1, boxedVariable m2, eTypeMetaVariableInfo* v2,
                                 const cursor& position, isle& i) {
  if (i.isConflict()) return;
  if (v1 == v2 && m1 == m2) return;
  if (descriptor d = addVariableSubtype(undo, flag, m1, v1, m2, v2, position)) failIsle(i, std::move(*d));
}

isle _addVariableSubtype(eUndoSource& undo, literalSubtype flag, boxedVariable m1, eTypeMetaVariableInfo* v1,
                         boxedVariable m2, eTypeMetaVariableInfo* v2, const cursor& position, isle&& i) {
  _addVariableSubtype_inPlace(undo, flag, m1, v1, m2, v2, position, i);
  return i;
}

void _addVariablesConstraints_inPlace(eUndoSource& undo, eTypeMetaVariableInfo* v, isle& i) {
  if (i.isConflict()) return;
  if (descriptor d = _tryGetConflict_variableConstraints_info(undo, v)) return failIsle(i, std::move(*d));
  _addVariableConstraints_inPlace(v, i);
}

isle _addVariablesConstraints_isle(eUndoSource& undo, eTypeMetaVariableInfo* v, isle&& i) {
  _addVariablesConstraints_inPlace(undo, v, i);
  return i;
}

void _addBindings_inPlace(eUndoSource& undo, const std::vector<eTypeMetaVariableInfo*>& variables, isle& i) {
  // The first variable is checked first; the others are added before it, last first.
  for (eTypeMetaVariableInfo* v : variables)
    if (const eTypeExpression* binding = v->_tryGetType())
      if (descriptor d = propagateBinding(undo, v, eTree::eTools::_getEffectiveType(binding)))
        return failIsle(i, std::move(*d));
  for (std::size_t k = variables.size(); k-- > 0;) _addVariableConstraints_inPlace(variables[k], i);
}

isle _addBindings_isle(eUndoSource& undo, const std::vector<eTypeMetaVariableInfo*>& variables, isle&& i) {
  _addBindings_inPlace(undo, variables, i);
  return i;
}

} // namespace cvx::compiler::typeConstraintIsle
