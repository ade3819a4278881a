// What a class implementation carries for the later phases: the type library each type argument
// of an inherited generic class gets (a constant, one of the implementation's own parameters, or
// a generated function with one clause), the fact variables holding its own parameters' type
// libraries, its monitor entries and its unnamed object-file symbols.
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTermVisitor/eTermVisitorSupport.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxcgen/backend/generation.h"

namespace cvx::compiler::eTree {

namespace {

// Decides how a class implementation obtains type libraries at run time and builds the members
// this takes. addGenericSubclassArgumentsAll walks the inherited generic classes and lets
// typeLibraryOf choose for each argument, which may add a generated function to the
// implementation; it must have run before _getGenericSubclassArguments is asked, since a class
// without an entry there is an internal error. Type-library facts and monitor entries are kept in
// lists of the implementation and found by linear search. Members are made under a region guard
// for this scope, so that they belong to it whatever region is current.
bool isScopeParameter(const eTypeVariable* variable) {
  return is<eTypeVariable::name>(variable) && as<eTypeVariable::name>(variable).isScopeParameter;
}

// Whether a type parameter of a generic scope occurs in the type.
class scopeParameterFinder final : public eTermVisitorSupport {
public:
  bool found = false;
  void visit_eTypeExpression(const eTypeExpression* type) override {
    // The answer can't change back once it is true, so the remaining visits return at once. For
    // the same reason a finder serves one question, and dependsOnScopeParameter makes a new one
    // per call.
    if (found) return;
    if (is<eTypeExpression::typevariable>(type) &&
        isScopeParameter(as<eTypeExpression::typevariable>(type).variable)) {
      found = true;
      return;
    }
    // Other types, including variables that are not scope parameters, go to the base visitor so
    // that their parts are searched too.
    eTermVisitorSupport::visit_eTypeExpression(type);
  }
};

bool dependsOnScopeParameter(const eTypeExpression* type) {
  scopeParameterFinder finder;
  finder.visit_eTypeExpression(type);
  return finder.found;
}

} // namespace

// --- Generic subclasses ----------------------------------------------------------------------------------

void eClassImplementationScope::addGenericSubclassArgumentsAll() {
  for (const eScopeExpr* inherited : inheritedclass_) {
    if (inherited->parameters.empty()) continue;
    eScope* scope = inherited->info->_tryGetScope();
    eClassDeclaration* declaration = scope ? scope->_isClassDeclaration() : nullptr;
    // Inherited classes that are unresolved, not generic or in error get no entry, so later phases
    // must not ask for their arguments.
    if (!declaration || declaration->arity() == 0) continue;
    if (eScopeSite* site = declaration->_scopeSite(); site && site->_scopeErrorFlag()) continue;
    auto* arguments = currentRegion().make<genericSubclassArguments>(support().memory());
    std::uint32_t index = 0;
    // The arguments are taken from last to first while index counts up: of three, k = 2, 1, 0 get
    // index 0, 1, 2. Testing k before decrementing it lets the unsigned counter reach 0 and still
    // end the loop.
    for (std::uint32_t k = inherited->parameters.size(); k-- > 0; ++index) {
      const eTypeExpression* type = inherited->parameters[k];
      // typeLibraryOf runs before the new entry is appended, so the list it receives holds just
      // the arguments already settled.
      arguments->push_back({index, type, typeLibraryOf(index, type, declaration, *arguments)});
    }
    genericsubclass_.emplace_back(declaration, arguments);
  }
}

const eClassImplementationScope::genericSubclassArguments&
eClassImplementationScope::_getGenericSubclassArguments(eClassDeclaration* declaration) const {
  for (const auto& [inherited, arguments] : genericsubclass_) {
    // Declarations are matched by address. The caller must pass the declaration the inherited name
    // resolved to.
    if (inherited == declaration) return *arguments;
  }
  messageMgr::internalErrorf(
      _getCursor(), u"%s: Cannot find arguments info for inherited generic class '%s' in class '%s'",
      u"eClassImplementation::getGenericSubclassArguments", declaration->_message(), _message());
}

eClassImplementationScope::argumentTypeLibrary
eClassImplementationScope::typeLibraryOf(std::uint32_t index, const eTypeExpression* type,
                                         eClassDeclaration* declaration,
                                         const genericSubclassArguments& earlier) {
  // An earlier argument of the same inherited class with an equal type lends its type library.
  for (const genericSubclassArgument& e : earlier) {
    // This comes before the other choices so that equal types share one generated function: if the
    // arguments at index 0 and 1 are both A*, the second reuses the function named with 0.
    if (eTools::isEqual_eTypeExpression(e.type, type)) return e.typeLibrary;
  }
  // An argument that is itself a parameter of this class needs no function; its position is
  // enough. For c{A, B} inheriting d{B}, the position is 1.
  if (is<eTypeExpression::typevariable>(type) &&
      isScopeParameter(as<eTypeExpression::typevariable>(type).variable)) {
    const eTypeVariable* variable = as<eTypeExpression::typevariable>(type).variable;
    return {argumentTypeLibrary::Kind::atl_self, nullptr, variable, parameterPosition(variable)};
  }
  // A type such as integer, free of scope parameters, gets the default value and no function. A
  // type such as A* depends on the class's own arguments and needs one. While isReadOnlyTerm
  // holds, the first sort gets a function as well.
  if (!dependsOnScopeParameter(type) && !compilerState::isReadOnlyTerm()) return {};
  // The index and the inherited class's name keep the functions for different arguments of one
  // class apart.
  const std::u16string name =
      runtime::formatValues(u"_mk_tl_%d_%s$imp$", static_cast<long long>(index), declaration->_message());
  return {argumentTypeLibrary::Kind::atl_function, makeTypeLibraryFunction(type, runtime::InsertSymbol(name)),
          nullptr, 0};
}

std::uint32_t eClassImplementationScope::parameterPosition(const eTypeVariable* variable) const {
  const eList<eTypeVariable> parameters = parameterList();
  const auto& wanted = as<eTypeVariable::name>(variable);
  for (std::uint32_t k = 0; k < parameters.size(); ++k) {
    if (!is<eTypeVariable::name>(parameters[k])) continue;
    const auto& p = as<eTypeVariable::name>(parameters[k]);
    // Variables are compared by symbol and by the scope-parameter flag, since different variable
    // objects can denote one parameter. Entries skipped above still count towards the position.
    if (p.variable.symbol == wanted.variable.symbol && p.isScopeParameter == wanted.isScopeParameter)
      return k;
  }
  // Without a match the result is noArity with its top bit cleared, and typeLibraryOf stores it
  // like a real position.
  return noArity & 0x7FFFFFFFu;
}

// A function of the implementation without arguments whose one clause returns the type library
// of the type.
ePredicateInfo* eClassImplementationScope::makeTypeLibraryFunction(const eTypeExpression* type,
                                                                   eSymbol name) {
  // Made while an implementation's own region may be current: the member is the scope's.
  const holderRegionGuard withScope(this);
  // The function has no source text of its own, so its parts take the position of the class
  // implementation.
  const cursor at = _getCursor();
  eArrowTypeInfo* arrow =
      eArrowTypeInfo::_new(at, basicTypes::predicateMode::pm_procedure, eCallingConvention::cc_stdcall);
  arrow->originalArity(0);
  const eTypeExpression* library = mkTypeExpression::typelibtype(type);
  const eTypeExpression* functionType =
      mkTypeExpression::arrowtype(arrow, eTypeExpressionList::_fixed({}), mkEllipsisType::noellipsis(),
                                  library, mkFlowPattern::flowpattern({}));
  // The type has to be complete first: arity 0, no arguments, and the type library as its result.
  ePredicateInfo* p = ePredicateInfo::_new(at, 0, name, this, functionType);
  p->isStackCheckOnCallRequired(false);
  p->isInternal(true);
  const eName written{name, name};
  const eMemberDeclaration* member =
      mkMemberDeclaration::predicate(p, mk_eMemberName(written), eMemberKind::objectmember, mkTerm::noterm());
  p->setUsed(eMemberInfo::isUsedState::usedstate);
  support().addMember(member);
  // The order follows the links: the member needs the predicate information, the clause
  // information needs the member, and the clause needs both. The clause has no arguments and no
  // body, just a result term.
  eClauseInfo* clauseInfo = eClauseInfo::_new(at);
  clauseInfo->setMemberDeclaration(member);
  const eClause* clause =
      mk_eClause(clauseInfo, mk_eClauseName(eBaseInfo::_new(at), written), {},
                 mkTerm::typeexpressionterm(eBaseInfo::_new(at), library), mkTerm::noterm());
  addClauseFamily(mkList<eClause>({clause}));
  // Recording the first clause on the information lets _tryGetImplementedMemberFirstClause find it
  // as it does for a written member.
  p->localMemberFirstClauseOpt(clauseInfo);
  return p;
}

// --- Type-library facts ----------------------------------------------------------------------------------

void eClassImplementationScope::addTypeLibraryFact(const eTypeVariable* variable, eFactInfo* fact,
                                                   eName name) {
  const holderRegionGuard withScope(this);
  const eMemberDeclaration* member =
      mkMemberDeclaration::factvariable(fact, mk_eMemberName(name), eMemberKind::objectmember);
  const eTypeExpression* library = mkTypeExpression::typelibtype(fact->_getType());
  eNamedTermInfo* info = eNamedTermInfo::_new(_getCursor(), library, library, member);
  // The term is built once here, and _tryGetTypeLibraryTerm hands out this same object on each
  // request.
  const eTerm* term = mkTerm::namedterm(info, mkScopeExprOpt::noscope(), mk_eSelector(info, name));
  typelibraryfact_.push_back({variable, member, term});
}

void eClassImplementationScope::getTypeLibraryFact_nd(
    eYield<const eTypeVariable*, const eMemberDeclaration*> yield) const {
  for (const typeLibraryFact& f : typelibraryfact_) {
    if (!yield(f.variable, f.declaration)) return;
  }
}

const eTerm* eClassImplementationScope::_tryGetTypeLibraryTerm(const eTypeVariable* variable) const {
  // This guard also makes the name access below valid, as a scope parameter is a named variable by
  // definition of the test.
  if (!isScopeParameter(variable)) return nullptr;
  const eSymbol wanted = as<eTypeVariable::name>(variable).variable.symbol;
  for (const typeLibraryFact& f : typelibraryfact_) {
    // Matching by symbol finds the fact even when the caller holds another variable object for the
    // same parameter.
    if (isScopeParameter(f.variable) && as<eTypeVariable::name>(f.variable).variable.symbol == wanted)
      return f.term;
  }
  return nullptr;
}

// --- Monitor entries and object-file symbols -------------------------------------------------------------

eMonitorEntry* eClassImplementationScope::_registerMonitorEntry(ePredicateInfo* predicate,
                                                                const eMemberDeclaration* member) {
  // Registering a predicate again returns its first entry and ignores the member passed the second
  // time.
  if (eMonitorEntry* known = _tryGetMonitorEntry(predicate)) return known;
  eMonitorEntry* entry = eMonitorEntry::_new(member);
  monitorentries_.emplace_back(predicate, entry);
  return entry;
}

eMonitorEntry* eClassImplementationScope::_tryGetMonitorEntry(ePredicateInfo* predicate) const {
  for (const auto& [p, entry] : monitorentries_) {
    // The key is the address of the information, so a copy of a predicate's information would not
    // find the entry of its original.
    if (p == predicate) return entry;
  }
  return nullptr;
}

void eClassImplementationScope::_getMonitorEntry_nd(eYield<eMonitorEntry*> yield) const {
  for (const auto& [p, entry] : monitorentries_) {
    if (!yield(entry)) return;
  }
}

cgen::TReferedEntity* eClassImplementationScope::_gen_GetObjectClassDescriptorInfoReferedEntity() {
  // An unnamed entity can't be asked for again by name. Keeping the first one is what makes the
  // definition and its references meet in one symbol; the same holds for the two below.
  return objectClassDescriptorInfo_.get([] { return cgen::GEN_CreateUmNamedReferedEntity(); });
}

cgen::TReferedEntity* eClassImplementationScope::_gen_GetFunctionGetObjectClassDescriptorInfoReferedEntity() {
  return functionGetObjectClassDescriptorInfo_.get([] { return cgen::GEN_CreateUmNamedReferedEntity(); });
}

cgen::TReferedEntity* eClassImplementationScope::_gen_ThunkInitializationInfoReferedEntity() {
  return thunkInitializationInfo_.get([] { return cgen::GEN_CreateUmNamedReferedEntity(); });
}

} // namespace cvx::compiler::eTree
