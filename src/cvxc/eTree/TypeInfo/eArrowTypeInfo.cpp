// Arrow type information: modes, calling conventions, their unification with undo, and the
// argument attributes.
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"

#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/eInfoDump.h"
#include "cvxc/eTree/eSideFields.h"

namespace cvx::compiler::eTree {

using basicTypes::predicateMode;

// One per predicate type, per anonymous predicate and per call: six words.
static_assert(sizeof(void*) != 8 || sizeof(eArrowTypeInfo) == 48);

eArrowTypeInfo::eArrowTypeInfo(const cursor& position, predicateMode mode, eCallingConvention convention)
    : eBaseInfo(position) {
  mode_.set(*this, mode, "mode");
  callingConvention_.set(*this, convention, "callingconvention");
}

// An instance starts with no mode and no link; type analysis supplies them later, through
// `setMode` or `tryUnify`.
eArrowTypeInfo::eArrowTypeInfo(const cursor& position, instanceTag)
    : eBaseInfo(position), isInstance_(true) {}

eArrowTypeInfo::eArrowTypeInfo(const cursor& position, eCallingConvention convention, instanceTag)
    : eBaseInfo(position), isInstance_(true) {
  callingConvention_.set(*this, convention, "callingconvention");
}

// The copy reads mode and convention through the look-ups that follow links, so it holds the
// resolved values itself and has no link of its own. `isInstance_` is not taken over: a copied
// instance is no longer one.
eArrowTypeInfo::eArrowTypeInfo(const eArrowTypeInfo& other)
    : eBaseInfo(other, copiedCursor{}), originalArity_(other.originalArity_) {
  attributes_.set(*this, other.argumentAttributeList());
  if (auto mode = other._tryGetMode()) mode_.set(*this, *mode, "mode");
  if (auto convention = other._tryGetCallingConvention())
    callingConvention_.set(*this, *convention, "callingconvention");
  // Goes through the setter because the domain lives in a side field of the object; copying the
  // flag alone would announce a domain that the new object does not have.
  originalPredicateDomainOpt(other.originalPredicateDomainOpt());
}

eArrowTypeInfo* eArrowTypeInfo::_new(const cursor& position, predicateMode mode,
                                     eCallingConvention convention) {
  return currentRegion().make<eArrowTypeInfo>(position, mode, convention);
}

eArrowTypeInfo* eArrowTypeInfo::_new_instance(const cursor& position) {
  return currentRegion().make<eArrowTypeInfo>(position, instanceTag{});
}

eArrowTypeInfo* eArrowTypeInfo::_new_instance(const cursor& position, eCallingConvention convention) {
  return currentRegion().make<eArrowTypeInfo>(position, convention, instanceTag{});
}

eArrowTypeInfo* eArrowTypeInfo::_new_info(const eArrowTypeInfo& other) {
  return currentRegion().make<eArrowTypeInfo>(other);
}

// The nearest value wins: an info's own mode hides that of the info it links to. The walk ends
// only at a mode or at an info without a link, so links must never form a ring.
std::optional<predicateMode> eArrowTypeInfo::_tryGetMode() const {
  // A link chain is walked in a loop: instances linked one after the other stay safe.
  for (const eArrowTypeInfo* at = this;;) {
    if (const auto* mode = at->mode_.tryGet()) return *mode;
    const auto* next = at->eqInfo_.tryGet();
    if (!next) return std::nullopt;
    at = *next;
  }
}

predicateMode eArrowTypeInfo::_getMode() const {
  auto mode = _tryGetMode();
  if (!mode) messageMgr::internalErrorf(_getCursor(), u"%s: Mode is not set", u"eArrowTypeInfo::getMode");
  return *mode;
}

std::optional<eCallingConvention> eArrowTypeInfo::_tryGetCallingConvention() const {
  for (const eArrowTypeInfo* at = this;;) {
    if (const auto* convention = at->callingConvention_.tryGet()) return *convention;
    const auto* next = at->eqInfo_.tryGet();
    if (!next) return std::nullopt;
    at = *next;
  }
}

eCallingConvention eArrowTypeInfo::_getCallingConvention() const {
  auto convention = _tryGetCallingConvention();
  if (!convention)
    messageMgr::internalErrorf(_getCursor(), u"%s: Calling convention is not set",
                               u"eArrowTypeInfo::getCallingConvention");
  return *convention;
}

// Stores the mode at the end of the link chain, where the infos linked to it find it too, and does
// nothing when an info on the way already has this mode. No undo action is registered.
void eArrowTypeInfo::setMode(predicateMode mode) {
  eArrowTypeInfo* at = this;
  for (;;) {
    if (const auto* own = at->mode_.tryGet(); own && *own == mode) return;
    const auto* next = at->eqInfo_.tryGet();
    if (!next) break;
    at = *next;
  }
  at->mode_.set(*at, mode, "mode");
}

// The undo source calls back with an untyped pointer, which must be the very info whose field was
// stored. Undoing empties the field.
void eArrowTypeInfo::removeModeListener(void* object, eUndoSource&) {
  static_cast<eArrowTypeInfo*>(object)->mode_.clear();
}

void eArrowTypeInfo::removeCallingConventionListener(void* object, eUndoSource&) {
  static_cast<eArrowTypeInfo*>(object)->callingConvention_.clear();
}

void eArrowTypeInfo::resetEqInfoListener(void* object, eUndoSource&) {
  static_cast<eArrowTypeInfo*>(object)->eqInfo_.clear();
}

// Unlike `setMode`, this writes to this info itself and follows no link; `tryUnify` calls it only
// where no mode was found along the chain.
void eArrowTypeInfo::setMode_undo(eUndoSource& source, predicateMode mode) {
  mode_.set(*this, mode, "mode");
  source.addActionListener({&removeModeListener, this});
}

// Follows the links as `setMode` does. When the convention is already found on the way, nothing is
// stored and no undo action is registered.
void eArrowTypeInfo::setCallingConvention_undo(eUndoSource& source, eCallingConvention convention) {
  eArrowTypeInfo* at = this;
  for (;;) {
    if (const auto* own = at->callingConvention_.tryGet(); own && *own == convention) return;
    const auto* next = at->eqInfo_.tryGet();
    if (!next) break;
    at = *next;
  }
  at->callingConvention_.reset(*at, convention, "callingconvention");
  // The listener gets `at`, not `this`: the value was stored at the end of the chain and has to be
  // cleared there.
  source.addActionListener({&removeCallingConventionListener, at});
}

// Replaces this info's own convention only, without following links and without undo.
void eArrowTypeInfo::resetCallingConvention(eCallingConvention convention) {
  callingConvention_.reset(*this, convention, "callingconvention");
}

// From here on, a mode or convention this info lacks is looked up in `other`, including one stored
// there later. Undoing cuts the link.
void eArrowTypeInfo::setEqInfo(eUndoSource& source, eArrowTypeInfo& other) {
  eqInfo_.set(*this, &other, "eqinfo");
  source.addActionListener({&resetEqInfoListener, this});
}

// The order is partial. For example, determ is at most nondeterm, since its mask holds both bits,
// but determ and multi are unrelated in either direction. Every mode is at most itself.
bool eArrowTypeInfo::modeLessThan(predicateMode m1, predicateMode m2) {
  // Each mode's set of modes at or above it, as a bit mask over the mode numbers.
  auto bit = [](predicateMode m) { return 1u << static_cast<unsigned>(m); };
  using M = predicateMode;
  const unsigned nondeterm = bit(M::pm_nondeterm);
  const unsigned determ = bit(M::pm_determ) | nondeterm;
  const unsigned multi = bit(M::pm_multi) | nondeterm;
  const unsigned failure = bit(M::pm_failure) | determ;
  // Failure is not in this mask, nor procedure in that of failure, so neither is at most the
  // other; both are at most determ.
  const unsigned procedure = bit(M::pm_procedure) | determ | multi;
  const unsigned erroneous = bit(M::pm_erroneous) | failure | procedure;
  // A mode that the switch does not list keeps the empty mask and so is at most nothing, not even
  // itself.
  unsigned above = 0;
  switch (m1) {
  case M::pm_erroneous:
    above = erroneous;
    break;
  case M::pm_failure:
    above = failure;
    break;
  case M::pm_procedure:
    above = procedure;
    break;
  case M::pm_determ:
    above = determ;
    break;
  case M::pm_multi:
    above = multi;
    break;
  case M::pm_nondeterm:
    above = nondeterm;
    break;
  }
  return (above & bit(m2)) != 0;
}

// Stdcall and apicall are accepted for each other in both directions; any other pair must be
// equal.
bool eArrowTypeInfo::tryUnify_eCallingConvention(eCallingConvention c1, eCallingConvention c2) {
  using C = eCallingConvention;
  return c1 == c2 || (c1 == C::cc_stdcall && c2 == C::cc_apicall) ||
         (c1 == C::cc_apicall && c2 == C::cc_stdcall);
}

// With no mode on either side the two are linked; with both modes they are only compared; with
// one, its mode and convention are handed to the other side. What is stored goes through the undo
// variants, so the caller can take it back.
bool eArrowTypeInfo::tryUnify(eUndoSource& source, eArrowTypeInfo& other) {
  eArrowTypeInfo* self = this;
  while (const auto* linked = self->eqInfo_.tryGet()) self = *linked; // case 1, as a loop
  // `self` is now the end of its chain, so its own fields are all there is to find. `other` is not
  // advanced and must be asked through the look-ups that follow links.
  const auto* ownMode = self->mode_.tryGet();
  const auto otherMode = other._tryGetMode();
  if (!ownMode && !otherMode) {
    const auto* ownConvention = self->callingConvention_.tryGet();
    const auto otherConvention = other._tryGetCallingConvention();
    if (ownConvention && otherConvention) {
      if (!tryUnify_eCallingConvention(*ownConvention, *otherConvention)) return false;
      // Both keep their own conventions, which may differ as stdcall and apicall; the link serves
      // to share a mode found later.
      self->setEqInfo(source, other);
      return true;
    }
    // The link must lead towards the side with the convention, so the sides are swapped. The
    // swapped call finds no convention on its own side and links at once, so this recurses one
    // level only.
    if (ownConvention) return other.tryUnify(source, *self);
    self->setEqInfo(source, other);
    return true;
  }
  if (ownMode && otherMode) {
    // The direction counts: own determ against the other's nondeterm passes, the reverse fails.
    // The conventions are read only once the modes fit, and each side must then have one.
    return modeLessThan(*ownMode, *otherMode) &&
           tryUnify_eCallingConvention(self->_getCallingConvention(), other._getCallingConvention());
  }
  // The side that has the mode must also have a convention, otherwise reading it is an internal
  // error.
  if (ownMode) {
    other.setMode_undo(source, *ownMode);
    other.setCallingConvention_undo(source, self->_getCallingConvention());
  } else {
    // `self` ends its chain, so the infos that were linked to it see the new mode as well.
    self->setMode_undo(source, *otherMode);
    self->setCallingConvention_undo(source, other._getCallingConvention());
  }
  return true;
}

void eArrowTypeInfo::originalPredicateDomainOpt(const eMemberDeclaration* domain) {
  checkFieldStore(*this, domain, "originalpredicatedomainopt");
  // Clearing a domain that was never set leaves the side field untouched. The flag has to change
  // together with the side field, as the getter reads the side field only when the flag is set.
  if (!domain && !hasOriginalPredicateDomain_) return;
  setSideFieldValue(*this, sideField::arrowPredicateDomain, domain);
  hasOriginalPredicateDomain_ = domain != nullptr;
}

// The cast relies on the setter being the one that fills this side field, with a member
// declaration.
const eMemberDeclaration* eArrowTypeInfo::storedOriginalPredicateDomain() const {
  return static_cast<const eMemberDeclaration*>(sideFieldValue(*this, sideField::arrowPredicateDomain));
}

// An arity of 0, which is also the value before one is set, skips the attribute list altogether;
// the other attribute walks below do the same.
void eArrowTypeInfo::onGenerateUse_Arguments(const eTypeExpression* type, eList<eTerm> arguments) {
  if (originalArity_ == 0) return;
  for (const argumentAttribute* a : attributes_.get())
    const_cast<argumentAttribute*>(a)->onGenerateUse_Arguments(type, arguments);
}

void eArrowTypeInfo::calculateAttributes(const eMemberDeclaration* declaration) {
  if (originalArity_ == 0) return;
  for (const argumentAttribute* a : attributes_.get())
    const_cast<argumentAttribute*>(a)->onCalculate(declaration);
}

void eArrowTypeInfo::initialAttributesSemantic(const eMemberDeclaration* declaration) {
  if (originalArity_ == 0) return;
  for (const argumentAttribute* a : attributes_.get())
    const_cast<argumentAttribute*>(a)->initialSemantic(declaration);
}

// Yields the matching attributes in list order, leaving out those flagged as erroneous. One
// argument may have several, or none, and the walk stops as soon as `yield` returns false.
void eArrowTypeInfo::_getArgumentValidAttribute_nd(basicTypes::argumentNumber argument,
                                                   eYield<argumentAttribute*> yield) const {
  if (originalArity_ == 0) return;
  for (const argumentAttribute* a : attributes_.get())
    if (!a->errorFlag() && a->argumentNumber() == argument)
      if (!yield(const_cast<argumentAttribute*>(a))) return;
}

} // namespace cvx::compiler::eTree
