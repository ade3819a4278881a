// Named-term, call and unification information.
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"

#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/eMemberInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/Scope/smallVector.h"
#include "cvxc/eTree/eInfoDump.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/typeSubstitution/typeSubstitution.h"

#include <vector>

namespace cvx::compiler::eTree {

// One per name and per call in the source: the term information and their own pointers, their
// flags in the byte the term information keeps for them.
static_assert(sizeof(void*) != 8 || (sizeof(eNamedTermInfo) == 72 && sizeof(eApplicationInfo) == 56));

// --- eNamedTermInfo -----------------------------------------------------------------------------

eNamedTermInfo::eNamedTermInfo(const cursor& position, const eTypeExpression* type,
                               const eTypeExpression* contextType, const eMemberDeclaration* declaration)
    : eTermInfo(position, type, contextType) {
  setMemberDeclaration(declaration);
}

// The eTermInfo part is copied by the base constructor, the rest by set_eNamedTermInfo. The
// instance list is not handed over, so a copy gets its instances from its own candidates.
eNamedTermInfo::eNamedTermInfo(const eNamedTermInfo& other)
    : eTermInfo(static_cast<const eTermInfo&>(other)) {
  other.set_eNamedTermInfo(*this);
}

eNamedTermInfo* eNamedTermInfo::_new(const cursor& position) {
  return currentRegion().make<eNamedTermInfo>(position);
}

eNamedTermInfo* eNamedTermInfo::_new(const cursor& position, const eTypeExpression* type,
                                     const eTypeExpression* contextType,
                                     const eMemberDeclaration* declaration) {
  return currentRegion().make<eNamedTermInfo>(position, type, contextType, declaration);
}

eNamedTermInfo* eNamedTermInfo::_new_info(const eNamedTermInfo& other) {
  return currentRegion().make<eNamedTermInfo>(other);
}

// A declaration is passed on only when one is chosen, so a target's own choice survives a source
// without one. Candidates, flags and variable types overwrite the target's, even when they are
// empty or false here. The target's cached instances and their flag are not touched.
void eNamedTermInfo::set_eNamedTermInfo(eNamedTermInfo& target) const {
  if (const eMemberDeclaration* declaration = _tryGetMemberDeclaration())
    target.setMemberDeclaration(declaration);
  target.declSubstList(candidates_.get());
  target.isFactVariableOrPropertyAssign(isFactVariableOrPropertyAssign());
  target.isCalledViaThunk(isCalledViaThunk());
  target.isAccessToSubTermWithoutFunctor(isAccessToSubTermWithoutFunctor());
  target.variableTypes(variableTypes());
}

// The flag hasVariableTypes tells the getter whether the side field holds a list head, so field
// and flag must change together.
void eNamedTermInfo::variableTypes(eList<eTypeExpression> types) {
  // As a list field stores it: an empty list is none, a head made before is reused.
  if (types.empty()) {
    if (flag(hasVariableTypes)) setSideFieldValue(*this, sideField::namedTermVariableTypes, nullptr);
    flag(hasVariableTypes, false);
  } else if (flag(hasVariableTypes)) {
    *static_cast<eList<eTypeExpression>*>(
        const_cast<void*>(sideFieldValue(*this, sideField::namedTermVariableTypes))) = types;
  } else {
    // The side field holds a pointer, so the list head needs an object of its own. It is made in
    // holderRegion(), not in whatever region is current for the caller.
    setSideFieldValue(*this, sideField::namedTermVariableTypes,
                      holderRegion().make<eList<eTypeExpression>>(types));
    flag(hasVariableTypes, true);
  }
}

// Without a fact variable the list is stored as given and nothing is built. With one, a filtered
// list in the same order is made: property p, fact variable f, predicate q becomes f, q. The flag
// instancesCached is left alone, so instances cached earlier are still returned;
// replaceDeclSubstList is the call that drops them.
void eNamedTermInfo::declSubstList(eList<declSubst> candidates) {
  bool hasFactVariable = false;
  for (const declSubst* c : candidates)
    hasFactVariable = hasFactVariable || is<eMemberDeclaration::factvariable>(c->declaration);
  if (!hasFactVariable) {
    candidates_.set(*this, candidates);
    return;
  }
  std::vector<const declSubst*> kept;
  for (const declSubst* c : candidates)
    if (!is<eMemberDeclaration::property>(c->declaration)) kept.push_back(c);
  regionGuard guard(holderRegion());
  candidates_.set(*this, mkList<declSubst>(std::span<const declSubst* const>(kept)));
}

// Gives one declaration per candidate, in candidate order and with repeats kept. A new list is
// made on each call, so a caller in a loop should hold on to the result.
eList<eMemberDeclaration> eNamedTermInfo::_getMemberDeclarationList() const {
  // Gathered on the stack: type analysis asks for the list of most named terms it meets.
  smallVector<const eMemberDeclaration*, 8> declarations;
  for (const declSubst* c : candidates_.get()) declarations.push_back(c->declaration);
  regionGuard guard(holderRegion());
  return mkList<eMemberDeclaration>(
      std::span<const eMemberDeclaration* const>(declarations.begin(), declarations.size()));
}

// Clearing the flag is enough: the old list stays in instances_, but it is not read until
// memberAndTypeInstanceList() has overwritten it.
void eNamedTermInfo::replaceDeclSubstList(eList<declSubst> candidates) {
  declSubstList(candidates);
  flag(instancesCached, false);
}

// Works backwards from instances to candidates. The instances are stored unfiltered while the
// candidates pass through declSubstList: a fact variable, a property and a predicate leave three
// instances but two candidates. The two lists must therefore not be paired by index.
void eNamedTermInfo::memberAndTypeInstanceList(eList<memberAndTypeInstance> instances) {
  instances_.set(*this, instances);
  flag(instancesCached, true);
  smallVector<const declSubst*, 8> candidates;
  // The guard has to stand before the loop, because the declSubst objects made there must live in
  // the same region as the list that refers to them.
  regionGuard guard(holderRegion());
  for (const memberAndTypeInstance* i : instances)
    candidates.push_back(mk_declSubst(i->declaration, i->substitution));
  declSubstList(mkList<declSubst>(std::span<const declSubst* const>(candidates.begin(), candidates.size())));
}

const memberAndTypeInstance* eNamedTermInfo::mkMemberAndTypeInstance(const declSubst* candidate) {
  const eMemberDeclaration* declaration = candidate->declaration;
  const eTypeExpression* memberType = eTools::_getMemberType_forInstance(*this, declaration);
  // Facts and fact variables keep the member type as it is: no fresh variables are made and the
  // list of variable types stays empty.
  if (is<eMemberDeclaration::fact>(declaration) || is<eMemberDeclaration::factvariable>(declaration))
    return mk_memberAndTypeInstance(declaration, memberType, {}, candidate->substitution);
  std::vector<const eTypeExpression*> variables;
  // _instance does two things: it returns the instantiated type and collects in variables the type
  // variables it made for it.
  const eTypeExpression* instance = candidate->substitution->_instance(memberType, variables);
  eList<eTypeExpression> variableTypes =
      mkList<eTypeExpression>(std::span<const eTypeExpression* const>(variables));
  // A predicate that declares no type variables of its own reports none, even if _instance
  // collected some. Only the reported list is emptied; the instance type is kept as built.
  if (const ePredicateInfo* predicate = eTools::_tryGetPredicateInfo(declaration);
      predicate && predicate->typeVariables().empty())
    variableTypes = {};
  return mk_memberAndTypeInstance(declaration, instance, variableTypes, candidate->substitution);
}

eList<memberAndTypeInstance> eNamedTermInfo::memberAndTypeInstanceList() {
  // The flag decides, not the length of the list, so an empty result counts as cached too: with no
  // candidates the first call stores an empty list and later calls return here.
  if (flag(instancesCached)) return instances_.get();
  // Covers the calls to mkMemberAndTypeInstance as well, which builds in the current region. The
  // cached instances would otherwise land in the region of whichever caller asked first.
  regionGuard guard(holderRegion());
  smallVector<const memberAndTypeInstance*, 8> built;
  for (const declSubst* c : candidates_.get()) built.push_back(mkMemberAndTypeInstance(c));
  instances_.set(*this, mkList<memberAndTypeInstance>(
                            std::span<const memberAndTypeInstance* const>(built.begin(), built.size())));
  flag(instancesCached, true);
  return instances_.get();
}

// tryGet returns a pointer to the stored value, or null for an empty field, hence the extra
// dereference.
const eMemberDeclaration* eNamedTermInfo::_tryGetMemberDeclaration() const {
  const auto* declaration = memberDeclaration_.tryGet();
  return declaration ? *declaration : nullptr;
}

const eMemberDeclaration* eNamedTermInfo::_getMemberDeclaration() const {
  const eMemberDeclaration* declaration = _tryGetMemberDeclaration();
  if (!declaration) messageMgr::internalError(_getCursor(), u"MemberDeclaration hasn't been set");
  return declaration;
}

void eNamedTermInfo::setMemberDeclaration(const eMemberDeclaration* declaration) {
  memberDeclaration_.set(*this, declaration, "memberdeclaration");
}

void eNamedTermInfo::setMemberDeclaration_withCheck(const eMemberDeclaration* declaration) {
  setMemberDeclaration(declaration);
  // Runs after the store, so onUse, which is given this object, can already read the chosen
  // declaration from it.
  eTools::_getMemberInfo(declaration)->onUse(declaration, *this, {});
}

// Goes back to no choice at all, not to an earlier one. Candidates and cached instances stay, so
// the next search step can choose among them again.
void eNamedTermInfo::unbindListener(void* object, eUndoSource&) {
  auto* self = static_cast<eNamedTermInfo*>(object);
  self->memberDeclaration_.clear();
  self->variableTypes({});
}

void eNamedTermInfo::setMemberDeclaration(eUndoSource& source, const eMemberDeclaration* declaration) {
  // The source keeps a bare pointer to this object, so the object must outlive any undo of that
  // source.
  source.addActionListener({&unbindListener, this});
  setMemberDeclaration(declaration);
}

void eNamedTermInfo::resetMemberDeclaration(const eMemberDeclaration* declaration) {
  memberDeclaration_.reset(*this, declaration, "memberdeclaration");
}

void eNamedTermInfo::resetMemberDeclaration(eUndoSource& source, const eMemberDeclaration* declaration) {
  // The declaration replaced here is not remembered: undoing the source leaves the field empty.
  resetMemberDeclaration(declaration);
  // Every named term registers on every source it is changed under (once per source): a choice
  // made by a search step is taken back with that step, whatever else the step changed first.
  source.addActionListener({&unbindListener, this});
}

void eNamedTermInfo::untypeListener(void* object, eUndoSource&) {
  static_cast<eNamedTermInfo*>(object)->clearType();
}

void eNamedTermInfo::uncontextListener(void* object, eUndoSource&) {
  static_cast<eNamedTermInfo*>(object)->clearContextType();
}

void eNamedTermInfo::setType(eUndoSource& source, const eTypeExpression* type) {
  // Must be read before the store, since afterwards the field no longer shows whether it was
  // empty. If a type was there already, an undo must not erase it, because it does not belong to
  // this source.
  const bool wasEmpty = _tryGetType() == nullptr;
  setType(type);
  if (wasEmpty) source.addActionListener({&untypeListener, this});
}

void eNamedTermInfo::setContextType(eUndoSource& source, const eTypeExpression* type) {
  // Same order as in setType: the test comes before the store, and only a context type that filled
  // an empty field is taken back.
  const bool wasEmpty = _tryGetContextType() == nullptr;
  setContextType(type);
  if (wasEmpty) source.addActionListener({&uncontextListener, this});
}

// The candidate count is tested first, so a single candidate's substitution is returned even when
// a declaration is chosen. With three candidates and a choice the result is the empty
// substitution; with three or none and no choice it is the internal error.
typeSubstitution* eNamedTermInfo::_getTypeSubstitution() const {
  if (candidates_.size() == 1) return candidates_.get()[0]->substitution;
  if (_tryGetMemberDeclaration()) return typeSubstitution::null();
  // No return follows, so this function relies on internalError not coming back.
  messageMgr::internalError(_getCursor(), u"Not a unique typeSubst");
}

// --- eApplicationInfo ---------------------------------------------------------------------------

eApplicationInfo::eApplicationInfo(const eApplicationInfo& other)
    : eTermInfo(static_cast<const eTermInfo&>(other)) {
  other.set_eApplicationInfo(*this);
}

eApplicationInfo* eApplicationInfo::_new(const cursor& position) {
  return currentRegion().make<eApplicationInfo>(position);
}

eApplicationInfo* eApplicationInfo::_new(const cursor& position, const eTypeExpression* type,
                                         const eTypeExpression* contextType) {
  return currentRegion().make<eApplicationInfo>(position, type, contextType);
}

eApplicationInfo* eApplicationInfo::_new_info(const eApplicationInfo& other) {
  return currentRegion().make<eApplicationInfo>(other);
}

void eApplicationInfo::setFlowPattern(const eFlowPattern* pattern) {
  flowPattern_.set(*this, pattern, "flowpattern");
}

// The two flags overwrite the target's, but a flow pattern, last-call mode or fixed return type is
// passed on only when present. A target marked tailcall keeps that mode if this call has none.
void eApplicationInfo::set_eApplicationInfo(eApplicationInfo& target) const {
  target.gen_IsCalculated(gen_IsCalculated());
  // peekValue is tested for null, so a call whose flow pattern is not set yet can still be copied.
  if (const auto* pattern = flowPattern_.peekValue()) target.setFlowPattern(*pattern);
  if (const auto mode = _tryGetLastCallOptimizationMode()) target.setLastCallOptimizationMode(*mode);
  if (const eTypeExpression* type = fixedReturnTypeOpt()) target.fixedReturnTypeOpt(type);
  target.deb_SkipCursorOnCall(deb_SkipCursorOnCall());
}

void eApplicationInfo::fixedReturnTypeOpt(const eTypeExpression* type) {
  checkFieldStore(*this, type, "fixedreturntypeopt");
  // Storing null where nothing is stored would change nothing, so the side field is left
  // untouched. Null with the bit set goes on: it overwrites the field and clears the bit, and the
  // getter then returns null without a lookup.
  if (!type && !classBits(fixedReturnTypeBit, 1)) return;
  setSideFieldValue(*this, sideField::applicationFixedReturnType, type);
  classBits(fixedReturnTypeBit, 1, type != nullptr);
}

// --- eUnifyTermInfo -----------------------------------------------------------------------------

eUnifyTermInfo::eUnifyTermInfo(const eUnifyTermInfo& other)
    : eValidityInfo(other, copiedCursor{}), isGeneratedMark_(other.isGeneratedMark_),
      isUserDefined_(other.isUserDefined_), isMustUnify_(other.isMustUnify_), matchTerm_(other.matchTerm_),
      typeLibrary_(other.typeLibrary_), originalUnifyTerm_(other.originalUnifyTerm_) {}

eUnifyTermInfo* eUnifyTermInfo::_new(const cursor& position, bool isMustUnify) {
  return currentRegion().make<eUnifyTermInfo>(position, false, isMustUnify);
}

eUnifyTermInfo* eUnifyTermInfo::_new_user(const cursor& position, bool isMustUnify) {
  return currentRegion().make<eUnifyTermInfo>(position, true, isMustUnify);
}

eUnifyTermInfo* eUnifyTermInfo::_new_info(const eUnifyTermInfo& other) {
  return currentRegion().make<eUnifyTermInfo>(other);
}

// Replaces an earlier term and works for every unification, unlike the two save methods below,
// which need a must-unify and keep the first term.
void eUnifyTermInfo::typeLibraryOpt(const eTerm* term) {
  checkFieldStore(*this, term, "typelibraryopt");
  typeLibrary_ = term;
}

// The first term wins: later calls, perhaps with a rewritten term, change nothing, so an error
// shows the unification as it was first saved.
void eUnifyTermInfo::saveOriginalUnifyTermIfNone_mustUnify(const eTerm* term) {
  if (!isMustUnify_ || originalUnifyTerm_) return;
  checkFieldStore(*this, term, "originalunifyterm");
  originalUnifyTerm_ = term;
}

void eUnifyTermInfo::saveMatchTermIfNone_mustUnify(const eTerm* term) {
  if (!isMustUnify_ || matchTerm_) return;
  checkFieldStore(*this, term, "matchtermopt");
  matchTerm_ = term;
}

// With flag false a must-unify answers true even if a type library term is stored; with flag true
// it does so only while none is stored. Other unifications answer false.
bool eUnifyTermInfo::needsSaveTypeLibraryTerm_mustUnify(bool flag) const {
  return isMustUnify_ && (!flag || !typeLibrary_);
}

bool eUnifyTermInfo::tryGetErrorReportInfo(cursor& position, std::u16string& left,
                                           std::u16string& right) const {
  // The outputs are written only after this test. Callers may rely on them being unchanged when
  // the result is false, as the _images variant does.
  if (!originalUnifyTerm_ || !is<eTerm::unify>(originalUnifyTerm_)) return false;
  const auto& unify = as<eTerm::unify>(originalUnifyTerm_);
  position = eTools::_getCursor_eTerm(unify.left);
  left = eTools::_term2Message(unify.left);
  right = eTools::_term2Message(unify.right);
  return true;
}

void eUnifyTermInfo::reportTermsAreNotMatched_ifMustUnify(const eTerm* left, const eTerm* right) {
  // The error flag is shared with the _images variant, so whichever reports first silences the
  // other.
  if (!isMustUnify_ || errorFlag()) return;
  cursor position;
  std::u16string leftText, rightText;
  // Without a saved unification the message falls back on the terms passed in, placed at the left
  // one.
  if (!tryGetErrorReportInfo(position, leftText, rightText)) {
    position = eTools::_getCursor_eTerm(left);
    leftText = eTools::_term2Message(left);
    rightText = eTools::_term2Message(right);
  }
  errorAndContinue(position, message::termscannotbematched(leftText, rightText));
}

void eUnifyTermInfo::reportTermsAreNotMatched_ifMustUnify_images(std::u16string_view left,
                                                                 std::u16string_view right) {
  if (!isMustUnify_ || errorFlag()) return;
  cursor position = _getCursor();
  std::u16string leftText(left), rightText(right);
  // The result is ignored on purpose: position and texts already hold this object's cursor and the
  // given images, and a saved unification simply overwrites all three.
  tryGetErrorReportInfo(position, leftText, rightText);
  errorAndContinue(position, message::termscannotbematched(leftText, rightText));
}

} // namespace cvx::compiler::eTree
