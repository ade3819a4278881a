// What the three scope classes share: the scope interface of their kind answered by the common
// implementation they own, the error flag and position of a validity information, and the hooks
// with their common defaults. Each scope class derives from eScopeBase<its interface> and
// replaces what its kind answers differently.
#pragma once

#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/eValidityInfo.h"

namespace cvx::compiler::eTree {

// Lets each scope kind answer its interface through one embedded eScopeSupport, with calls running
// in both directions. Calls from outside arrive at the interface methods, which mostly forward to
// the support object. The support object calls back through eScopeSite when a search may depend on
// the scope's kind, and the defaults here send those calls to its `_base` routines. A scope class
// changes its behaviour by overriding the hook, not by touching the support object.
template <class Interface> class eScopeBase : public Interface, public eValidityInfo, public eScopeSite {
public:
  using lookUpIdent = eScope::lookUpIdent;
  using recyclingState = eScope::recyclingState;

  eScopeSupport& support() { return support_; }
  const eScopeSupport& support() const { return support_; }

  // The qualified call is needed: an unqualified one would call this override again without end.
  cursor _getCursor() const override { return eValidityInfo::_getCursor(); }
  eSymbol name() const override { return support_.name(); }
  eText originalName() const override { return support_.originalName(); }
  std::uint32_t arity() const override { return support_.arity(); }
  eList<eTypeVariable> parameterList() const override { return support_.parameterList(); }
  std::u16string _message() const override { return support_._message(); }
  void appendMessage(std::u16string& text) const override { support_.appendMessage(text); }
  eList<eNamespaceName> eNamespace() const override { return support_.eNamespace(); }
  bool isVisible() const override { return support_.isVisible(); }
  void isVisible(bool visible) override { support_.isVisible(visible); }
  recyclingState getRecyclingState() const override { return support_.getRecyclingState(); }
  void setRecyclingState(recyclingState state) override { support_.setRecyclingState(state); }
  bool isClass() const override { return false; }
  // A scope that answers true is expanded by the supports search itself, which reads its table
  // through the common search and does not ask its look-up hooks.
  bool isInterface() const override { return false; }
  eInterfaceDefinition* _isInterfaceDefinition() override { return nullptr; }
  eClassDeclaration* _isClassDeclaration() override { return nullptr; }
  eClassImplementation* _isClassImplementation() override { return nullptr; }
  void getDependencyFromScope_nd(eYield<eScope*, const cursor&> yield) const override {
    support_.getDependencyFromScope_nd(yield);
  }
  void finish_compile1Source() override { support_.finish_compile1Source(); }
  void addDomain(const eMemberDeclaration* domain) override { support_.addDomain(domain); }
  eList<eMemberDeclaration> _lookUp_inScopeOnly(const lookUpIdent& ident) override {
    // Kept in a local because the span takes its start and its size from the same list, which must
    // live until mkList returns. A name that is not found gives an empty list, without a report.
    const declarationList found = support_._lookUp_inScopeOnly(ident);
    return mkList<eMemberDeclaration>(
        std::span<const eMemberDeclaration* const>(found.begin(), found.size()));
  }
  bool _membersAreLocal() const override { return false; }
  eClassImplementation* _mustGetClassImplementation() override {
    if (eClassImplementation* implementation = _isClassImplementation()) return implementation;
    // No value is returned after the report, so this relies on internalError not coming back.
    messageMgr::internalError(_getCursor(), u"Is not an implementation");
  }
  void addMember_withCheck(const eMemberDeclaration* member) override {
    support_.addMember_withCheck(member);
  }
  typeSubstitution* _getTypeSubstitution(eList<eTypeExpression> arguments) override {
    return support_._getTypeSubstitution(arguments);
  }
  bool isMonitor() const override { return support_.isMonitor(); }
  bool isEmbeddedScopeOrPredefinedObjectInterface() const override { return support_.isEmbedded(); }
  bool outlivesSourceFile() const override { return support_.region().kind() == regionKind::run; }
  eScopeSupport* _scopeSupport() override { return &support_; }
  eScopeSite* _scopeSite() override { return this; }

  // eScopeSite defaults: the scope's own table, its supported interfaces as written.
  bool _lookUpDS_inScopeOnly_nd(typeSubstitution* t, const lookUpIdent& i,
                                eYield<const declSubstEntry&> yield) override {
    // Must go to the `_base` search: `_lookUpDS_inScopeOnly` may call this hook again. A false
    // result means that `yield` asked to stop, and callers then end their own search too.
    return support_._lookUpDS_inScopeOnly_nd_base(t, i, yield);
  }
  void _getSupportedInterfaceScope_nd(eYield<eScope*> yield) override {
    support_._getSupportedInterfaceScope_nd_base(yield);
  }
  void _getImmediateSupportedFormalType_nd(eYield<const eTypeExpression*> yield) override {
    support_._getImmediateSupportedFormalType_nd_base(yield);
  }
  // While this is true, look-ups through supported or opened scopes skip this scope as if it could
  // not be resolved.
  bool _scopeErrorFlag() const override { return eValidityInfo::errorFlag(); }

  eInterfaceDefinition* _mustGetInterfaceDefinition() {
    if (eInterfaceDefinition* interface = _isInterfaceDefinition()) return interface;
    messageMgr::internalError(_getCursor(), u"Is not an interface");
  }
  eClassDeclaration* _mustGetClassDeclaration() {
    if (eClassDeclaration* declaration = _isClassDeclaration()) return declaration;
    messageMgr::internalError(_getCursor(), u"Is not a class");
  }

protected:
  // Both `scope` and its `info` must be non-null, as they are dereferenced at once. The derived
  // class is not constructed yet when `support_` receives `this`, so a virtual call made from
  // there would not reach its overrides.
  eScopeBase(const eScopeExpr* scope, const cursor& endCursor, bool monitor)
      : eValidityInfo(*scope->info), support_(this, this, scope, endCursor, monitor) {}

private:
  // Held by value, so pointers from `_scopeSupport()` are valid as long as the scope is. It keeps
  // a pointer back to this object as its site, so the scope must stay at its address.
  eScopeSupport support_;
};

} // namespace cvx::compiler::eTree
