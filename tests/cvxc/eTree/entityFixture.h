// A small builder of semantic-tree fixtures for tests: scopes, built-in-like domains, domain,
// functor and predicate declarations, clauses and terms, each in a line, through the same
// factories the translator uses. Objects go to the builder's region (run or file).
#pragma once

#include "cvxc/eTree/ClauseInfo/eAnonymousPredicateTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/Scope/eScopeInfo.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eTree.h"
#include "cvxc/eTree/typeSubstitution/typeSubstitution.h"

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace cvx::compiler::eTree::testing {

// A scope for fixtures: a class implementation with a name and nothing else; or, made as a
// declaration, a scope that answers as a class declaration or an interface and not as an
// implementation.
class fixtureScope final : public eClassImplementation {
public:
  // The name is kept as a view and not copied, so its text must outlive the scope; a string
  // literal does. The declaration flag changes only what _isClassImplementation answers.
  fixtureScope(std::u16string_view name, bool membersAreLocal, bool isInterface = false,
               bool isDeclaration = false)
      : name_(name), local_(membersAreLocal), interface_(isInterface), declaration_(isDeclaration) {}
  cursor _getCursor() const override { return {}; }
  eSymbol name() const override { return runtime::InsertSymbol(name_); }
  eText originalName() const override { return name_; }
  std::uint32_t arity() const override { return 0; }
  eList<eTypeVariable> parameterList() const override { return {}; }
  std::u16string _message() const override { return std::u16string(name_); }
  eList<eNamespaceName> eNamespace() const override { return {}; }
  bool isVisible() const override { return true; }
  void isVisible(bool) override {}
  recyclingState getRecyclingState() const override { return recyclingState::rs_noprocessed; }
  void setRecyclingState(recyclingState) override {}
  // True also for a scope made as an interface, so isClass and isInterface can both hold.
  bool isClass() const override { return true; }
  bool isInterface() const override { return interface_; }
  eInterfaceDefinition* _isInterfaceDefinition() override { return nullptr; }
  eClassDeclaration* _isClassDeclaration() override { return nullptr; }
  // Null is what makes a scope pass for a declaration; the class itself still derives from the
  // implementation.
  eClassImplementation* _isClassImplementation() override { return declaration_ ? nullptr : this; }
  void getDependencyFromScope_nd(eYield<eScope*, const cursor&>) const override {}
  void finish_compile1Source() override {}
  // Domains are recorded apart from the members in `added`, so a test can check which of the two
  // calls was made.
  void addDomain(const eMemberDeclaration* domain) override { domainsAdded.push_back(domain); }
  // Finds nothing, even a member that was added before. Names in fixtures are resolved by the
  // builder's own table and not through the scope.
  eList<eMemberDeclaration> _lookUp_inScopeOnly(const lookUpIdent&) override { return {}; }
  bool _membersAreLocal() const override { return local_; }
  // Returns the scope even when it was made as a declaration, where _isClassImplementation gives
  // null.
  eClassImplementation* _mustGetClassImplementation() override { return this; }
  // Despite the name there is no check: a duplicate is simply appended, and a test reads the list
  // afterwards.
  void addMember_withCheck(const eMemberDeclaration* member) override { added.push_back(member); }
  typeSubstitution* _getTypeSubstitution(eList<eTypeExpression>) override { return typeSubstitution::null(); }
  bool isMonitor() const override { return monitor; }
  bool isEmbeddedScopeOrPredefinedObjectInterface() const override { return false; }
  void rewriteClauseFamily(clauseFamilyRewrite, void*) override {}
  // Families are only recorded for inspection; the enumerators below do not yield them.
  void addClauseFamily(eClauseFamily family) override { families.push_back(family); }
  void _getClauseFamily_nd(eYield<eClauseFamily>) const override {}
  void _getClause_nd(eYield<const eClause*>) const override {}
  eFactInfo* _tryGetFactVariableByName(eSymbol) const override { return nullptr; }
  // Answers only for a named type variable, looked up by its text in the table the test filled.
  // Another kind of type variable, or a name that is not in the table, gives null.
  const eTerm* _tryGetTypeLibraryTerm(const eTypeVariable* variable) const override {
    if (!is<eTypeVariable::name>(variable)) return nullptr;
    auto it = typeLibraries.find(std::u16string(as<eTypeVariable::name>(variable).variable.text));
    return it == typeLibraries.end() ? nullptr : it->second;
  }

  // The members added with addMember_withCheck, in order; the type-library terms by variable name.
  std::vector<const eMemberDeclaration*> added;
  // The domains and the clause families added, in order.
  std::vector<const eMemberDeclaration*> domainsAdded;
  std::vector<eClauseFamily> families;
  std::map<std::u16string, const eTerm*> typeLibraries;
  // Set by a test to make isMonitor answer true.
  bool monitor = false;

private:
  // A view of the constructor's argument; the scope does not own the text.
  std::u16string_view name_;
  bool local_;
  bool interface_;
  bool declaration_;
};

// Each factory opens a guard on the builder's region, so a caller needs none for nodes made
// through it. Two pieces of state link the calls: the table of domains by name, which type names
// are resolved against, and the current clause with its variables. Domains therefore come before
// the type names that use them, and beginClause comes before var and clause.
class entityFixture {
public:
  // The region is held by reference and must outlive the builder. The scope is named "s" and its
  // members are not local.
  explicit entityFixture(eRegion& region) : region_(region), scope_(u"s", false) {}

  eRegion& region() { return region_; }
  fixtureScope& scope() { return scope_; }
  // Packs a position as the line shifted left by 12 bits with the column in the low 12 bits, and
  // ends it three columns later. at(2, 3) gives 2 * 4096 + 3 = 8195 as the start and 8198 as the
  // end. The column must stay at or below 4092, or the end runs into the bits of the line.
  cursor at(std::uint32_t line, std::uint32_t column = 1) {
    return cursor{nullptr, (line << 12) | column, (line << 12) | (column + 3)};
  }

  // A domain declaration of a built-in-like type: its size in memory and run-time kind.
  const eMemberDeclaration* builtinDomain(std::u16string_view name, std::uint32_t size,
                                          runtime::TypeKind kind) {
    regionGuard guard(region_);
    // The second size is raised to at least 4: size 1 gives 1 and 4, size 5 gives 5 and 5. The
    // unify operation is the signed one whatever the kind, also for a floating-point domain.
    const eTypeAttributes* attributes =
        mk_eTypeAttributes(minOrMax::min, mkTypeExpression::notypeexpression(),
                           basicTypes::unifyOperationKind::unifyas_signed, size, size < 4 ? 4 : size, kind);
    const eTypeExpression* type = mkTypeExpression::builtintype(attributes);
    // The name is copied into the region, so the information does not depend on the caller's text.
    eDomainInfo* info = eDomainInfo::_new(at(1), 0, region_.copyText(name), &scope_, type);
    const eMemberDeclaration* d = mkMemberDeclaration::domain(info, mk_eMemberName(mkName(name)), {});
    // A second domain of the same name replaces the first in the table; type names resolved
    // earlier keep the declaration they were given.
    domains_[std::u16string(name)] = d;
    return d;
  }

  // The declaration of the domain information, named in the fixture (typeName finds it).
  const eMemberDeclaration* declareDomain(eDomainInfo* info, std::u16string_view name) {
    regionGuard guard(region_);
    const eMemberDeclaration* d = mkMemberDeclaration::domain(info, mk_eMemberName(mkName(name)), {});
    // Registers the declaration for later type names only; a type name made before this call stays
    // unresolved.
    domains_[std::u16string(name)] = d;
    return d;
  }

  // An inline domain of `count` elements, and the inline type of it over an element type.
  const eMemberDeclaration* inlineDomain(std::u16string_view name, std::uint32_t count) {
    regionGuard guard(region_);
    // The domain gets no underlying type, only the element count; the element type is supplied
    // later by inlineType.
    return declareDomain(eDomainInfo::_new_inline(at(1), region_.copyText(name), &scope_,
                                                  mkTypeExpression::notypeexpression(), count),
                         name);
  }
  const eTypeExpression* inlineType(std::u16string_view inlineDomainName, const eTypeExpression* element) {
    regionGuard guard(region_);
    eTypeNameInfo* info = eTypeNameInfo::_new(at(2));
    // Throws std::out_of_range when the inline domain was not declared first, unlike typeName,
    // which leaves an unknown name unresolved.
    info->setDeclaration(domains_.at(std::u16string(inlineDomainName)));
    return mkTypeExpression::typeapplication(
        mk_eTypeName(info, mkScopeExprOpt::noscope(), mkName(inlineDomainName)),
        mkList<eTypeExpression>({element}));
  }

  // The declaration registered under the name.
  const eMemberDeclaration* typeDeclaration(std::u16string_view name) {
    // Throws std::out_of_range for a name that was not registered.
    return domains_.at(std::u16string(name));
  }

  // A type name resolved to the named domain.
  const eTypeExpression* typeName(std::u16string_view name) {
    regionGuard guard(region_);
    eTypeNameInfo* info = eTypeNameInfo::_new(at(2));
    // An unknown name is no error: the node is made without a declaration, so a misspelt domain
    // shows up only where the declaration is needed.
    if (auto it = domains_.find(std::u16string(name)); it != domains_.end()) info->setDeclaration(it->second);
    return mkTypeExpression::typename_(mk_eTypeName(info, mkScopeExprOpt::noscope(), mkName(name)));
  }

  const eTypeExpression* typeVariable(std::u16string_view name, bool scopeParameter = false) {
    regionGuard guard(region_);
    // Each call makes new variable information, so two calls with one name share the text but not
    // the information object.
    return mkTypeExpression::typevariable(
        mkTypeVariable::name(eTypeVariableInfo::_new(at(3)), mkName(name), scopeParameter));
  }

  const eTypeExpression*
  predicateType(std::initializer_list<const eTypeExpression*> arguments,
                const eTypeExpression* result = nullptr,
                basicTypes::predicateMode mode = basicTypes::predicateMode::pm_procedure) {
    regionGuard guard(region_);
    eArrowTypeInfo* info = eArrowTypeInfo::_new(at(4), mode, eCallingConvention::cc_ravave);
    // Counts the arguments and not the result: predicateType({integer}, integer) has an original
    // arity of 1.
    info->originalArity(static_cast<std::uint32_t>(arguments.size()));
    return mkTypeExpression::arrowtype(
        info, eTypeExpressionList::_fixed(mkList<eTypeExpression>(arguments)), mkEllipsisType::noellipsis(),
        result ? result : mkTypeExpression::notypeexpression(), mkFlowPattern::flowpattern({}));
  }

  const eMemberDeclaration* predicate(std::u16string_view name, const eTypeExpression* type) {
    regionGuard guard(region_);
    // The arity follows the argument list of an arrow type, again without the result. It stays 0
    // when the type is not written as an arrow, such as a type name.
    std::int32_t arity = 0;
    if (is<eTypeExpression::arrowtype>(type))
      arity = static_cast<std::int32_t>(as<eTypeExpression::arrowtype>(type).arguments->list().size());
    ePredicateInfo* info = ePredicateInfo::_new(at(5), arity, region_.copyText(name), &scope_, type);
    return mkMemberDeclaration::predicate(info, mk_eMemberName(mkName(name)), eMemberKind::classmember,
                                          mkTerm::noterm());
  }

  // --- Terms ----------------------------------------------------------------------------------
  // A named variable of the current clause; occurrences of one name share one variable.
  const eTerm* var(std::u16string_view name) {
    regionGuard guard(region_);
    eVariableInfo* occurrence = eVariableInfo::_new(at(7));
    // Indexing inserts a null entry on the first use of a name, and the reference lets the next
    // line fill it in place. Later uses find the same variable, while the occurrence is new each
    // time.
    auto& shared = variables_[std::u16string(name)];
    // The clause is dereferenced here, so beginClause must have been called.
    if (!shared) shared = variableInfo::_newUserVariable(runtime::InsertSymbol(name), *clause_);
    occurrence->setVariableInfo(shared);
    return mkTerm::location(eTermInfo::_new(at(7)), mkLocation::variablename(occurrence, mkName(name)));
  }
  const eTerm* name(std::u16string_view text) {
    regionGuard guard(region_);
    // The term and its selector each get information of their own, and neither is given a
    // declaration: the name is unresolved.
    return mkTerm::namedterm(eNamedTermInfo::_new(at(8)), mkScopeExprOpt::noscope(),
                             mk_eSelector(eNamedTermInfo::_new(at(8)), mkName(text)));
  }
  const eTerm* integer(std::int64_t value) {
    regionGuard guard(region_);
    return mkTerm::constant(eTermInfo::_new(at(9)),
                            mkLiteral::integral(basicTypes::compileTimeInt_ex{value, true}));
  }
  const eTerm* string(std::u16string_view text) {
    regionGuard guard(region_);
    // The text is copied into the region, so the literal may outlive the caller's string.
    return mkTerm::constant(eTermInfo::_new(at(9)), mkLiteral::string(region_.copyText(text)));
  }
  // The applied term may be any term, not just a name; an empty list makes an application without
  // arguments.
  const eTerm* apply(const eTerm* applied, std::initializer_list<const eTerm*> arguments) {
    regionGuard guard(region_);
    return mkTerm::termapplication(eApplicationInfo::_new(at(10)), applied, mkList<eTerm>(arguments));
  }
  const eTerm* call(std::u16string_view functor, std::initializer_list<const eTerm*> arguments) {
    // The functor is an unresolved name, as made by name().
    return apply(name(functor), arguments);
  }
  const eTerm* unify(const eTerm* left, const eTerm* right, bool mustUnify = false) {
    regionGuard guard(region_);
    return mkTerm::unify(eUnifyTermInfo::_new_user(at(11), mustUnify), left, right);
  }
  // Takes two terms; a longer conjunction is made by nesting calls.
  const eTerm* conj(const eTerm* left, const eTerm* right) {
    regionGuard guard(region_);
    return mkTerm::andterm(eFormulaInfo::_new(at(12)), left, right);
  }

  // --- Clauses --------------------------------------------------------------------------------
  // Starts a clause: variables made from now on belong to it.
  eClauseInfo* beginClause(std::uint32_t line) {
    regionGuard guard(region_);
    clause_ = eClauseInfo::_new(at(line));
    // Without this, an X in the new clause would reuse the variable that belongs to the previous
    // clause.
    variables_.clear();
    return clause_;
  }
  // Null until the first beginClause.
  eClauseInfo* clauseInfo() { return clause_; }
  // Builds the node for the clause begun last and does not begin one. Since the argument terms are
  // made before this call runs, beginClause has to be an earlier statement, or their variables
  // would belong to the clause before. A null result becomes "no term"; the body is passed on as
  // it is.
  const eClause* clause(std::u16string_view name, std::initializer_list<const eTerm*> arguments,
                        const eTerm* result, const eTerm* body) {
    regionGuard guard(region_);
    return mk_eClause(clause_, mk_eClauseName(eBaseInfo::_new(clause_->_getCursor()), mkName(name)),
                      mkList<eTerm>(arguments), result ? result : mkTerm::noterm(), body);
  }
  // The same for an argument list whose length is known only at run time.
  const eClause* clause(std::u16string_view name, const std::vector<const eTerm*>& arguments,
                        const eTerm* result, const eTerm* body) {
    regionGuard guard(region_);
    return mk_eClause(clause_, mk_eClauseName(eBaseInfo::_new(clause_->_getCursor()), mkName(name)),
                      mkList<eTerm>(std::span<const eTerm* const>(arguments)),
                      result ? result : mkTerm::noterm(), body);
  }

private:
  eRegion& region_;
  fixtureScope scope_;
  std::map<std::u16string, const eMemberDeclaration*> domains_;
  // Holds the variables of the current clause only.
  std::map<std::u16string, variableInfo*> variables_;
  eClauseInfo* clause_ = nullptr;
};

} // namespace cvx::compiler::eTree::testing
