// The common implementation of every scope: its names, namespace context and parameters, its
// visibility and recycling state across source files, its name table, the relations to other
// scopes (opened scopes and namespaces, supported interfaces, super types, dependencies), member
// registration with its checks, the name look-up with its result checks and error reports, and
// the scope's texts and object-file identity. A scope class owns one eScopeSupport and reaches
// it through eScopeBase; the support reaches the scope class back through the eScopeSite hooks.
#pragma once

#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/Scope/eScope/memberTableAccess.h"
#include "cvxc/eTree/Scope/eScopeInfo.h"
#include "cvxc/eTree/Scope/smallVector.h"
#include "cvxc/eTree/attribute/attribute.h"
#include "cvxc/eTree/objectFileSymbols.h"

#include <functional>
#include <memory_resource>
#include <string>
#include <unordered_set>

namespace cvx::cgen {
struct TReferedEntity;
}

namespace cvx::compiler::eTree {

namespace lookUpMemo {
struct answer;
}

// A look-up result: a member declaration with the substitution under which the asking scope
// sees it. Lists keep four entries inline.
struct declSubstEntry {
  const eMemberDeclaration* declaration;
  typeSubstitution* substitution;
  friend bool operator==(const declSubstEntry&, const declSubstEntry&) = default;
};
using declSubstList = smallVector<declSubstEntry, 4>;
using declarationList = smallVector<const eMemberDeclaration*, 4>;

// Memory of a region as a memory resource, for the containers of region objects: what a growing
// container leaves behind is taken again for later growths (while the region holds what it held
// when this resource was made: a container outliving a release gives nothing back).
class regionMemory final : public std::pmr::memory_resource {
public:
  explicit regionMemory(eRegion& region) : region_(region), releases_(region.releaseCount()) {}
  eRegion& region() const { return region_; }

private:
  void* do_allocate(std::size_t bytes, std::size_t alignment) override {
    return region_.allocateReusing(bytes, alignment > 16 ? 16 : alignment);
  }
  void do_deallocate(void* block, std::size_t bytes, std::size_t) override {
    if (region_.releaseCount() == releases_) region_.giveBack(block, bytes);
  }
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
  eRegion& region_;
  std::uint64_t releases_;
};

// The hooks through which the common implementation reaches the scope class that owns it.
class eScopeSite {
public:
  // What a plain name used inside the scope reaches beyond its own table.
  virtual declSubstList _lookUpDS_internal(typeSubstitution* t, const eScope::lookUpIdent& i) = 0;
  // Called after a member was added.
  virtual void registerPredicateOrPropertryFromInterface(const eMemberDeclaration* member) = 0;
  virtual bool _lookUpDS_inScopeOnly_nd(typeSubstitution* t, const eScope::lookUpIdent& i,
                                        eYield<const declSubstEntry&> yield) = 0;
  virtual bool _lookUpDS_inscope_and_supports_nd(typeSubstitution* t, const eScope::lookUpIdent& i,
                                                 eYield<const declSubstEntry&> yield) = 0;
  virtual declSubstList _lookUpDS_qualified_internal(typeSubstitution* t, const eScope::lookUpIdent& i) = 0;
  virtual void _getSupportedInterfaceScope_nd(eYield<eScope*> yield) = 0;
  virtual void _getImmediateSupportedFormalType_nd(eYield<const eTypeExpression*> yield) = 0;
  virtual std::u16string _gen_getExternalName() = 0;
  virtual std::u16string kindString() const = 0;
  virtual bool _scopeErrorFlag() const = 0;

protected:
  ~eScopeSite() = default;
};

// The site a scope's support calls back, held before the name table: a look-up reads it together
// with the name table's first fields. `ownSearchIsCommon_` tells that the site's own-member search
// is the common one of the support (its scope class adds nothing to it), so that a look-up can
// search the table without calling the site.
struct eScopeSiteLink {
  explicit eScopeSiteLink(eScopeSite* site) : site_(site) {}
  eScopeSite* site_;
  bool ownSearchIsCommon_ = true;
};

class eScopeSupport : private eScopeSiteLink, public namesTable {
public:
  // The support of `child` (which owns it, as `site`), named by the scope expression; the
  // expression's type arguments must be type variables (the parameters). Containers live in the
  // current region, which is the scope's.
  eScopeSupport(eScope* child, eScopeSite* site, const eScopeExpr* scope, const cursor& endCursor,
                bool monitor);

  eScope* child() const { return child_; }
  // The memory of the scope's region, for the containers of the scope classes.
  std::pmr::memory_resource* memory() { return &memory_; }
  // The region the scope lives in.
  eRegion& region() const { return memory_.region(); }
  eScopeSite* site() const { return site_; }
  // A scope class whose `_lookUpDS_inScopeOnly_nd` yields more than the common own-member search
  // says so here (whenever that starts to hold).
  void ownSearchIsCommon(bool common) { ownSearchIsCommon_ = common; }

  // --- Names and state ------------------------------------------------------------------------------
  eList<eNamespaceName> eNamespace() const { return eNamespace_; }
  eSymbol name() const { return name_.symbol; }
  eText originalName() const { return name_.text; }
  eList<eTypeVariable> parameterList() const { return parameterList_; }
  // The parameters seen as types: each boxed.
  eList<eTypeExpression> parameterList_typeExpression() const;
  std::uint32_t arity() const { return parameterList_.size(); }
  bool isVisible() const { return isVisible_; }
  void isVisible(bool visible) { isVisible_ = visible; }
  eScope::recyclingState getRecyclingState() const { return recyclingState_; }
  void setRecyclingState(eScope::recyclingState state) { recyclingState_ = state; }
  eList<attribute> attributelist() const { return attributelist_; }
  void attributelist(eList<attribute> attributes) { attributelist_ = attributes; }
  bool isMonitor() const { return isMonitor_; }
  cursor endScopeCursor() const { return endScopeCursor_; }
  bool isGlobal() const;
  // Embedded scopes (the global and built-in class declarations and their implementations, the
  // predefined object interface) are marked by the built-in scope when it makes them.
  void markEmbedded() { embedded_ = true; }
  bool isEmbedded() const { return embedded_; }
  // The common end-of-file steps: hidden, no object-file symbol, each member closes its file.
  void finish_compile1Source();

  // --- Texts and identity ---------------------------------------------------------------------------
  std::u16string nameWithNamespace() const { return std::u16string(nameWithNamespaceText()); }
  // The same in the scope's memory, made on first request: the name and the namespace path are
  // fixed when the scope is made, and link names ask for it once per member.
  eText nameWithNamespaceText() const;
  std::u16string _message() const;
  // Appends _message() to the text.
  void appendMessage(std::u16string& text) const;
  // before + _message() + after, made in one string (the scopes' symbols are named so).
  std::u16string framedMessage(std::u16string_view before, std::u16string_view after) const;
  std::u16string _message(typeSubstitution* substitution) const;
  const eScopeExpr* _getScopeExpr() const;
  const eTypeExpression* _mkObjectType() const;
  const eTypeExpression* _mkObjectType(eList<eTypeExpression> arguments) const;
  cgen::TReferedEntity* gen_getReferedEntity();
  void addDependencyFromScope(eScope* scope, const cursor& at);
  void getDependencyFromScope_nd(eYield<eScope*, const cursor&> yield) const;
  bool isParameterFromDeclaration(const eTypeVariable* variable) const;

  // --- Relations --------------------------------------------------------------------------------------
  void addOpenedScope(const eScopeExpr* scope);
  void removeOpenedScope(const eScopeExpr* scope);
  void _getOpenedScope_nd(eYield<const eScopeExpr*> yield) const;
  void addOpenedNamespace(eList<eNamespaceName> path);
  const std::pmr::vector<eList<eNamespaceName>>& _getNamespaceContext() const { return openednamespaces_; }
  // Replaces every opened scope (supported interface) by its image, keeping the order.
  using scopeExprUpdate = std::function<const eScopeExpr*(const eScopeExpr*)>;
  void updateOpenedScopeList(const scopeExprUpdate& update);
  std::vector<const eScopeExpr*> _getOpenedScopeList() const;
  void addSupportedInterface(const eScopeExpr* scope);
  void updateSupportedInterfaceList(const scopeExprUpdate& update);
  std::vector<const eScopeExpr*> _getSupportedInterfaceList() const;
  std::vector<eScope*> _getSupportedInterfaceScopeList() const;
  // Whether the interface lies on the chain of first supported interfaces (each interface's first
  // entry, which must be resolved); a chain that comes back to a scope ends there.
  bool isFirstBranchSupportedInterface(eScope* interface) const;
  // Whether the other scope is this very scope.
  bool isSameObjectType(eScope* other) const { return other == child_; }
  void _getSupportedInterface_nd(eYield<const eScopeExpr*> yield) const;
  void _getSupportedInterfaceScope_nd_base(eYield<eScope*> yield) const;
  void _getImmediateSupportedFormalType_nd_base(eYield<const eTypeExpression*> yield) const;
  // Whether the interface is supported directly or further up. A scope met twice on the way (a
  // supports cycle not yet broken by scope linking) is not followed again.
  bool isSupportedInterface(eScope* interface);
  void breakRecursion_supportedInterface(eScope* scope);
  // The object type over the arguments, then all its super types, depth first; a scope met again
  // on the current path is not entered again.
  void _getSuperType_nd(eList<eTypeExpression> arguments, eYield<const eTypeExpression*> yield);
  void _getImmediateSuperType_nd(eList<eTypeExpression> arguments, eYield<const eTypeExpression*> yield);
  // Whether the type is a super type of the scope's object type over its own parameters: among
  // the object types `_getSuperType_nd` yields (the object type itself first), one equals it,
  // synonyms seen through. `isSuperScope` asks it of the other scope's object type. A class
  // declaration is no object type: both are internal errors there, at the type or the scope.
  bool isSuperType(const eTypeExpression* type);
  bool isSuperScope(eScope* scope);

  // --- Member registration ------------------------------------------------------------------------------
  // Adds the member after the reserved-name test (c290, c274) and the conflict checker.
  void addMember_withCheck(const eMemberDeclaration* member);
  // Adds the domain after the conflict checker's domain test.
  void addDomain(const eMemberDeclaration* domain);

  // --- Look-up ------------------------------------------------------------------------------------------
  declarationList _lookUp(const eScope::lookUpIdent& i);
  declarationList _lookUp_inScopeOnly(const eScope::lookUpIdent& i);
  declarationList _lookUp_qualified(const eScope::lookUpIdent& i);
  declSubstList _lookUpDS(typeSubstitution* t, const eScope::lookUpIdent& i);
  // The look-up without a substitution as an open look-up window keeps it (searched and kept
  // when it is new), with every report that _lookUpDS makes; null when no window keeps it. The
  // answer stays valid until the next declaration or change of the look-ups.
  const lookUpMemo::answer* _lookUpDS_kept(const eScope::lookUpIdent& i);
  declSubstList _lookUpDS_qualified(typeSubstitution* t, const eScope::lookUpIdent& i);
  // The same for the look-up of a name qualified by this scope, with every report that
  // _lookUpDS_qualified makes (domains are not kept: their search reports under another name).
  const lookUpMemo::answer* _lookUpDS_qualified_kept(const eScope::lookUpIdent& i);
  declSubstList _lookUpDS_inScopeOnly(typeSubstitution* t, const eScope::lookUpIdent& i);
  declSubstList _lookUpDS_inscope_and_supports(typeSubstitution* t, const eScope::lookUpIdent& i);
  declSubstList _lookUpDS_supports(typeSubstitution* t, const eScope::lookUpIdent& i);
  bool _lookUpDS_supports_nd(typeSubstitution* t, const eScope::lookUpIdent& i,
                             eYield<const declSubstEntry&> yield);
  declSubstList _lookUpDS_openedScope(typeSubstitution* t, const eScope::lookUpIdent& i);
  bool _lookUpDS_openedScope_nd(typeSubstitution* t, const eScope::lookUpIdent& i,
                                eYield<const declSubstEntry&> yield);
  // The scope's own members of the request's kind.
  bool _lookUpDS_inScopeOnly_nd_base(typeSubstitution* t, const eScope::lookUpIdent& i,
                                     eYield<const declSubstEntry&> yield);
  // The report for a qualified name that is not found in this scope.
  void lookUpErrorReport_qualified(const eScope::lookUpIdent& i);

  // --- Implicit predicate domains ------------------------------------------------------------------
  // The scope's domain for an arrow type, made and registered on first use; an internal error for
  // another type.
  const eMemberDeclaration* _addImplicitPredicateDomain(const eTypeExpression* arrow);
  eSymbol _mk_implicitPredicateDomainName(const eTypeExpression* arrow) const;

  // --- Substitutions ----------------------------------------------------------------------------------
  typeSubstitution* _getTypeSubstitution(eList<eTypeExpression> arguments);
  typeSubstitution* _composeTypeSubstitution(eList<eTypeExpression> arguments, typeSubstitution* outer);

  static constexpr std::u16string_view classNameText = u"eTree/eScope/eScopeSupport";

private:
  regionMemory memory_;
  eList<eNamespaceName> eNamespace_;
  eName name_;
  eList<eTypeVariable> parameterList_;
  mutable eText nameWithNamespace_;
  mutable bool nameWithNamespaceMade_ = false;
  objectFileSymbol referedentity_;
  std::pmr::vector<const eScopeExpr*> openedscope_;
  std::pmr::vector<eList<eNamespaceName>> openednamespaces_; // most recent first
  std::pmr::vector<const eScopeExpr*> supportedinterface_;
  std::pmr::vector<std::pair<eScope*, cursor>> dependencies_; // in order of recording, unique scopes
  eScope* lastDependency_ = nullptr; // the scope recorded or found last (most uses repeat it)
  // The scopes of dependencies_, made in the scope's region once the list is too long to search
  // (a scope that many others refer to, such as the global class, gathers one entry per scope).
  std::pmr::unordered_set<eScope*>* dependencySet_ = nullptr;
  bool knowsDependency(eScope* scope);
  bool isVisible_ = true;
  eScope::recyclingState recyclingState_ = eScope::recyclingState::rs_noprocessed;
  eList<attribute> attributelist_;
  bool isMonitor_ = false;
  cursor endScopeCursor_;
  bool embedded_ = false;
  eScope* child_;
};

// Class-wide operations of the common implementation.
namespace scopeSupport {
// The scope that the expression denotes with the composed substitution; nothing when it is not
// resolved or the scope carries its error flag.
struct scopeAndSubst {
  eScope* scope = nullptr;
  typeSubstitution* substitution = nullptr;
};
scopeAndSubst _tryGetScopeAndComposeSubst(const eScopeExpr* scope, typeSubstitution* outer);
// The same information object, namespace path, name (symbol and text) and equal type arguments.
bool isSameScopeExpr(const eScopeExpr* a, const eScopeExpr* b);
bool _lookUpDS_scopeExpr_supports_nd(const eScopeExpr* scope, typeSubstitution* t,
                                     const eScope::lookUpIdent& i, eYield<const declSubstEntry&> yield);
// Union and set of look-up results by declaration (copies of one predicate count as equal).
declSubstList _unionDS(const declSubstList& first, const declSubstList& second);
declSubstList _toSetDS(const declSubstList& list);
bool isValidUsageMember(const eMemberDeclaration* member, const eScope::lookUpKind& kind);
bool isInternalPropertyPredicate(const eMemberDeclaration* member);
// The result check: false for an empty list; otherwise c217 with "See also" positions when the
// declarations come from different scopes and the request reports, and true.
bool lookUpDS_checkResult(const eScope::lookUpIdent& i, const declSubstList& list);
// Whether the result check reports the list when the request reports.
bool hasAmbiguousCandidates(const declSubstList& list);
// The report of a plain name that is not found; `extra` is the scope searched again for a better
// diagnostic (null: none).
void lookUpErrorReport(const eScope::lookUpIdent& i, eScope* extra);
// Texts of a looked-up identifier.
std::u16string _lookUpIdent2Name(const eScope::lookUpKind& kind, std::u16string_view name,
                                 std::uint32_t arity);
std::u16string _getNameFromIdent(const eScope::lookUpIdent& i);
message::message _lookUpIdent2Message(const eScope::lookUpKind& kind, std::u16string_view name,
                                      std::uint32_t arity);
} // namespace scopeSupport

} // namespace cvx::compiler::eTree
