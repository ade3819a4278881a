// Class implementations: the declaration link, inherited classes, resolutions and delegations,
// clause families with their family-wise rewrite, and the look-up through the declaration, the
// construction interface, supported interfaces, inherited classes and opened scopes.
#include "cvxc/compiler/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/Scope/scopeException.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eTools.h"

namespace cvx::compiler::eTree {

eClassImplementationScope::eClassImplementationScope(const eScopeExpr* scope, const cursor& endCursor)
    : eScopeBase(scope, endCursor, false), inheritedclass_(support().memory()),
      resolution_(support().memory()), delegation_(support().memory()), clausefamily_(support().memory()),
      supportedpredicate_(support().memory()), supportedpredicateclause_(support().memory()),
      genericsubclass_(support().memory()), typelibraryfact_(support().memory()),
      monitorentries_(support().memory()) {}

eClassImplementationScope* eClassImplementationScope::_new(const eScopeExpr* scope, const cursor& endCursor) {
  return currentRegion().make<eClassImplementationScope>(scope, endCursor);
}

std::u16string eClassImplementationScope::_gen_getExternalName() {
  return declaration_ ? declaration_->_gen_getExternalName() : _message();
}

bool eClassImplementationScope::is_objectProvider() const {
  return declaration_ && declaration_->is_objectProvider();
}

std::optional<eMemberKind> eClassImplementationScope::_tryGetMonitorKind() const {
  return declaration_ ? declaration_->_tryGetMonitorKind() : std::nullopt;
}

void eClassImplementationScope::setClassDeclaration(eClassDeclarationScope* declaration) {
  if (declaration_) raiseFieldAlreadySet("declaration", classNameText);
  declaration_ = declaration;
  support().addDependencyFromScope(declaration, _getCursor());
}

eClassDeclarationScope* eClassImplementationScope::_getClassDeclaration() const {
  if (!declaration_)
    raiseScopeInternalError(std::u16string(classNameText), u"getClassDeclaration",
                            u"Class Declaration not asserted: " + _message());
  return declaration_;
}

void eClassImplementationScope::_getInheritedClass_nd(eYield<const eScopeExpr*> yield) const {
  for (std::size_t i = 0; i < inheritedclass_.size(); ++i) {
    if (!yield(inheritedclass_[i])) return;
  }
}

void eClassImplementationScope::_getResolution_nd(eYield<const eResolution*> yield) const {
  for (std::size_t i = 0; i < resolution_.size(); ++i) {
    if (!yield(resolution_[i])) return;
  }
}

void eClassImplementationScope::_getDelegation_nd(eYield<const eDelegation*> yield) const {
  for (std::size_t i = 0; i < delegation_.size(); ++i) {
    if (!yield(delegation_[i])) return;
  }
}

// --- Clause families -------------------------------------------------------------------------------------

namespace {

bool sameFamily(eClauseFamily a, eClauseFamily b) {
  if (a.size() != b.size()) return false;
  for (std::uint32_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

bool isErroneousFamily(eClauseFamily family) {
  return !family.empty() && family[0]->info->errorFlag();
}

} // namespace

std::optional<eClassImplementationScope::clauseProperties>
eClassImplementationScope::clausePropertiesOf(eClauseFamily family) {
  if (family.empty()) return std::nullopt;
  const eClause* first = family[0];
  std::uint32_t arity = first->arguments.size();
  eEllipsis ellipsis = eEllipsis::noellipsis;
  if (arity > 0) {
    const eTerm* last = first->arguments[arity - 1];
    if (is<eTerm::location>(last) && is<eLocation::ellipsis>(as<eTerm::location>(last).where)) {
      --arity;
      ellipsis = eEllipsis::ellipsis;
    }
  }
  const auto kind = is<eTerm::noterm>(first->result) ? basicTypes::predicateOrFunction::predicatekind
                                                     : basicTypes::predicateOrFunction::functionkind;
  return clauseProperties{first->name->name.symbol, arity, ellipsis, kind};
}

void eClassImplementationScope::delClauseFamily(eClauseFamily family) {
  std::erase_if(clausefamily_, [&](eClauseFamily f) { return sameFamily(f, family); });
}

std::optional<eClauseFamily>
eClassImplementationScope::_lookUp_ClauseFamily(const clauseProperties& properties) const {
  for (eClauseFamily family : clausefamily_) {
    if (clausePropertiesOf(family) == properties) return family;
  }
  return std::nullopt;
}

std::optional<eClauseFamily> eClassImplementationScope::_lookUp_FinalizeClauseFamily() const {
  return _lookUp_ClauseFamily(clauseProperties{runtime::InsertSymbol(u"finalize"), 0, eEllipsis::noellipsis,
                                               basicTypes::predicateOrFunction::predicatekind});
}

void eClassImplementationScope::rewriteClauseFamily(clauseFamilyRewrite rewrite, void* context) {
  std::pmr::vector<eClauseFamily> old(std::move(clausefamily_), support().memory());
  clausefamily_ = std::pmr::vector<eClauseFamily>(support().memory());
  for (std::size_t k = 0; k < old.size(); ++k) {
    const eClauseFamily family = old[k];
    if (isErroneousFamily(family)) continue;
    const std::uint32_t errors = messageMgr::_getErrorCount();
    eClauseFamily rewritten;
    try {
      rewritten = rewrite(context, family);
    } catch (const scopeInternalError& e) {
      raiseScopeInternalError(std::u16string(classNameText), u"rewriteClauseFamily",
                              e.qualifiedText() + u" When rewriting '" +
                                  std::u16string(family[0]->name->name.text) + u"'");
    }
    if (rewritten.empty()) continue;
    clausefamily_.push_back(rewritten);
    if (messageMgr::_getErrorCount() == errors) continue;
    // Every family of the same properties, this one's clauses included, is marked erroneous.
    const auto properties = clausePropertiesOf(family);
    if (!properties) continue;
    for (eClauseFamily other : old) {
      if (other.empty() || other[0]->info->errorFlag() || clausePropertiesOf(other) != properties) continue;
      for (const eClause* clause : other) clause->info->errorFlag(true);
    }
  }
}

void eClassImplementationScope::_getClauseFamily_nd(eYield<eClauseFamily> yield) const {
  for (std::size_t i = 0; i < clausefamily_.size(); ++i) {
    if (!yield(clausefamily_[i])) return;
  }
}

void eClassImplementationScope::_getClause_nd(eYield<const eClause*> yield) const {
  for (std::size_t i = 0; i < clausefamily_.size(); ++i) {
    for (const eClause* clause : clausefamily_[i]) {
      if (!yield(clause)) return;
    }
  }
}

// Fact variables carry fact information, which the entity layer does not make yet: no fact
// variable of the implementation is found by name until it does.
// The first fact variable among the implementation's own members of the name without arguments.
eFactInfo* eClassImplementationScope::_tryGetFactVariableByName(eSymbol name) const {
  eFactInfo* found = nullptr;
  support()._getMemberDeclaration_nd(name, 0, [&](const eMemberDeclaration* d) {
    if (!is<eMemberDeclaration::factvariable>(d)) return true;
    found = static_cast<eFactInfo*>(d->info);
    return false;
  });
  return found;
}

// --- Look-up ---------------------------------------------------------------------------------------------

declSubstList eClassImplementationScope::_lookUpDS_internal(typeSubstitution* t, const lookUpIdent& i) {
  declSubstList all;
  if (declaration_) {
    if (const eScopeExpr* construction = declaration_->constructionExpr())
      scopeSupport::_lookUpDS_scopeExpr_supports_nd(construction, t, i, [&](const declSubstEntry& e) {
        all.push_back(e);
        return true;
      });
  }
  all.append(support()._lookUpDS_supports(t, i));
  for (const eScopeExpr* inherited : inheritedclass_) {
    scopeSupport::_lookUpDS_scopeExpr_supports_nd(inherited, t, i, [&](const declSubstEntry& e) {
      all.push_back(e);
      return true;
    });
  }
  all.append(support()._lookUpDS_openedScope(t, i));
  return scopeSupport::_toSetDS(all);
}

bool eClassImplementationScope::_lookUpDS_inScopeOnly_nd(typeSubstitution* t, const lookUpIdent& i,
                                                         eYield<const declSubstEntry&> yield) {
  if (declaration_ && !declaration_->_lookUpDS_inScopeOnly_nd(t, i, yield)) return false;
  return support()._lookUpDS_inScopeOnly_nd_base(t, i, yield);
}

bool eClassImplementationScope::_lookUpDS_inscope_and_supports_nd(typeSubstitution* t, const lookUpIdent& i,
                                                                  eYield<const declSubstEntry&> yield) {
  if (!support()._lookUpDS_inScopeOnly_nd_base(t, i, yield)) return false;
  if (!support()._lookUpDS_supports_nd(t, i, yield)) return false;
  return !declaration_ || declaration_->_lookUpDS_inscope_and_supports_nd(t, i, yield);
}

declSubstList eClassImplementationScope::_lookUpDS_qualified_internal(typeSubstitution* t,
                                                                      const lookUpIdent& i) {
  eClassDeclarationScope* declaration = _getClassDeclaration();
  declSubstList own = support()._lookUpDS_inScopeOnly(t, i);
  own.filter([](const declSubstEntry& e) {
    return !((is<eMemberDeclaration::fact>(e.declaration) ||
              is<eMemberDeclaration::factvariable>(e.declaration)) &&
             eTools::is_ObjectMember(e.declaration));
  });
  return scopeSupport::_unionDS(own, declaration->_lookUpDS_qualified_internal(t, i));
}

void eClassImplementationScope::_getSupportedInterfaceScope_nd(eYield<eScope*> yield) {
  eClassDeclarationScope* declaration = _getClassDeclaration();
  if (const eTypeExpression* type = declaration->_tryGetFormalConstructionType()) {
    if (!yield(as<eTypeExpression::objecttype>(type).scope)) return;
  }
  support()._getSupportedInterfaceScope_nd_base(yield);
}

void eClassImplementationScope::_getImmediateSupportedFormalType_nd(eYield<const eTypeExpression*> yield) {
  eClassDeclarationScope* declaration = _getClassDeclaration();
  if (const eTypeExpression* type = declaration->_tryGetFormalConstructionType()) {
    if (!yield(type)) return;
  }
  for (const eScopeExpr* inherited : inheritedclass_) {
    eScope* scope = inherited->info->_tryGetScope();
    if (scope && !yield(mkTypeExpression::objecttype(scope, inherited->parameters))) return;
  }
  support()._getImmediateSupportedFormalType_nd_base(yield);
}

} // namespace cvx::compiler::eTree
