// Equivalent constructors: each constructor `c` of a class that constructs objects can also be
// called as a class function returning the new object, generated as
//   c(#ParamN, ..., #Param1) = #ThisObject :- #ThisObject = @create_object(), #ThisObject:c(#ParamN, ...,
//   #Param1).
// The declaration goes where the constructor is declared, the clause to each implementation.
#include "cvxc/MemberSemantics/generatedNames.h"
#include "cvxc/MemberSemantics/objectSemantics.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eCopy.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eMemberKinds.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"
#include "cvxc/eTree/eTools/eTermConstructors.h"
#include "cvxc/eTree/eTreeMake.h"

#include <vector>

namespace cvx::compiler::objectSemantics {

using namespace eTree;

namespace {

// Makes a new node on each call but with the same variable name. That shared name is what joins
// the returned value, the binding and the constructor call of the generated clause.
const eLocation* _mk_Objectlocation(const cursor& at) {
  return mkLocation::variablename(eVariableInfo::_new(at), generatedNames::thisObjectVariable());
}

const eTerm* objectTerm(const cursor& at) {
  return mkTerm::location(eTermInfo::_new(at), _mk_Objectlocation(at));
}

// Numbers the parameters downwards: arity 3 gives #Param3, #Param2, #Param1, followed by the
// ellipsis if there is one. Arity 0 skips the loop. The clause head and the inner call each build
// their own list, and the equal names pass the arguments through unchanged.
eList<eTerm> _createArgumentList(std::int32_t arity, const eEllipsisType* ellipsis, const cursor& at) {
  std::vector<const eTerm*> arguments;
  for (std::int32_t n = arity; n >= 1; --n)
    arguments.push_back(mkTerm::location(
        eTermInfo::_new(at),
        mkLocation::variablename(eVariableInfo::_new(at),
                                 generatedNames::parameterVariable(static_cast<std::uint32_t>(n)))));
  if (is<eEllipsisType::ellipsis>(ellipsis))
    arguments.push_back(mkTerm::location(eTermInfo::_new(at), mkLocation::ellipsis(eVariableInfo::_new(at))));
  return mkList<eTerm>(std::span<const eTerm* const>(arguments));
}

// Builds the function declaration from a constructor: the same name, arguments and ellipsis, with
// the class's construction type as return type. The return type is taken from the declaration and
// the owner is the scope argument; the two differ for a constructor declared inside the
// implementation.
const eMemberDeclaration* _createEquitantConstructor(eClassDeclarationScope* declaration, eScope* scope,
                                                     const eMemberDeclaration* member) {
  const eTypeExpression* type =
      is<eMemberDeclaration::constructor>(member) ? member->info->_getType() : nullptr;
  if (!type || !is<eTypeExpression::arrowtype>(type))
    messageMgr::internalError(eTools::_getCursor_eMemberDeclaration(member),
                              u"Not a constructor: " + eTools::_member2Message(member));
  const auto& arrow = as<eTypeExpression::arrowtype>(type);
  // The argument list and ellipsis are shared with the constructor's type, while the flow pattern
  // is copied for the new type.
  const eTypeExpression* functionType = mkTypeExpression::arrowtype(
      arrow.info, arrow.arguments, arrow.ellipsis, declaration->_getFormalConstructionType(),
      eTools::_copyFlowPattern(arrow.flowPattern));
  ePredicateInfo* wrap =
      ePredicateInfo::_new(member->info->_getCursor(), member->info->getArity(), member->info->originalName(),
                           scope, functionType, member->info->attributeList());
  // This mark is what the implementation pass selects by and what the clause builder demands, so a
  // declaration without it would get no generated clause.
  wrap->isWrapConstructor(true);
  wrap->browse_isOverloadedOrInternalName(true);
  wrap->isStackCheckOnCallRequired(false);
  // The result is a class member although the constructor works on an object, because the caller
  // has no object yet when calling it.
  return mkMemberDeclaration::predicate(wrap, member->name, eMemberKind::classmember, mkTerm::noterm());
}

// Places the generated clause at the first clause of the constructor itself, so that positions
// lead to the user's code. If the implementation has no such clause, its own position is used.
cursor _getCursor_ForEquitantConstructorClause(eSymbol name, std::int32_t arity,
                                               const eEllipsisType* ellipsis,
                                               eClassImplementationScope* implementation) {
  // The search asks for the predicate kind because the constructor's own clauses return no value.
  // The generated function has the same name and arity but is of the function kind.
  const eClassImplementationScope::clauseProperties properties{
      name, static_cast<std::uint32_t>(arity),
      is<eEllipsisType::ellipsis>(ellipsis) ? eEllipsis::ellipsis : eEllipsis::noellipsis,
      basicTypes::predicateOrFunction::predicatekind};
  if (const auto family = implementation->_lookUp_ClauseFamily(properties))
    if (const eClause* first = eTools::_tryGetFirstClauseFromFamily(*family))
      return first->info->_getCursor();
  return implementation->_getCursor();
}

// Expects a declaration marked as a generated constructor function with an arrow type, and reports
// an internal error otherwise. The clause it adds creates the object, runs the constructor on it
// and returns it.
void addEquitantConstructorClause(const eMemberDeclaration* wrap, eClassImplementationScope* implementation) {
  const eTypeExpression* type = wrap->info->_getType();
  if (!eTools::is_WrapConstructor(wrap) || !is<eTypeExpression::arrowtype>(type))
    messageMgr::internalErrorf(eTools::_getCursor_eMemberDeclaration(wrap), u"Not a constructor: '%s'",
                               eTools::_member2Message(wrap));
  const eEllipsisType* ellipsis = as<eTypeExpression::arrowtype>(type).ellipsis;
  const eName name = wrap->name->name;
  const std::int32_t arity = wrap->info->getArity();
  const cursor at = _getCursor_ForEquitantConstructorClause(name.symbol, arity, ellipsis, implementation);
  const eName createObject = mkName(u"@create_object");
  const eTerm* create =
      mkTerm::termapplication(eApplicationInfo::_new(at),
                              mkTerm::namedterm(eTermInfo::_new(at), mkScopeExprOpt::noscope(),
                                                mk_eSelector(eNamedTermInfo::_new(at), createObject)),
                              {});
  // The binding must be the left side of the conjunction: the constructor call to its right uses
  // the variable that is bound here.
  const eTerm* bindObject = mkTerm::bind(eBaseInfo::_new(at), _mk_Objectlocation(at), create);
  const eTerm* construct =
      mkTerm::termapplication(eApplicationInfo::_new(at),
                              mkTerm::objectselectorapplication(eTermInfo::_new(at), objectTerm(at),
                                                                mk_eSelector(eNamedTermInfo::_new(at), name)),
                              _createArgumentList(arity, ellipsis, at));
  eClauseInfo* info = eClauseInfo::_new(at);
  const eClause* clause =
      mk_eClause(info, mk_eClauseName(eBaseInfo::_new(at), name), _createArgumentList(arity, ellipsis, at),
                 objectTerm(at), eTools::_mk_andTerm(bindObject, construct));
  // Declaration and clause are linked in both directions: the clause info names the declaration,
  // and the declaration records this info as that of its first clause.
  info->setMemberDeclaration(wrap);
  wrap->info->localMemberFirstClauseOpt(info);
  // The generated clause forms a family of its own and is not merged with the constructor's
  // clauses.
  implementation->addClauseFamily(mkList<eClause>({clause}));
}

// Takes a snapshot of the members. The callers add members to the same support while they loop,
// which must not disturb the enumeration or feed new members back into it.
std::vector<const eMemberDeclaration*> membersOf(eScopeSupport& support) {
  std::vector<const eMemberDeclaration*> members;
  support._getMemberDeclaration_nd([&](const eMemberDeclaration* member) {
    members.push_back(member);
    return true;
  });
  return members;
}

} // namespace

// Adds declarations without clauses. Generated functions are predicates, not constructors, and the
// loop runs over a snapshot, so they are not wrapped in their turn.
void addEquitantConstructors_eClassDeclaration_DeclOnly(eClassDeclaration* scope) {
  auto* declaration = static_cast<eClassDeclarationScope*>(scope);
  for (const eMemberDeclaration* member : membersOf(declaration->support()))
    if (is<eMemberDeclaration::constructor>(member))
      declaration->support().addMember(_createEquitantConstructor(declaration, declaration, member));
}

// Handles two sources. Functions already declared in the class declaration get just a clause here,
// so the declaration pass must have run before. Constructors declared in the implementation itself
// get both the declaration and the clause.
void addEquitantConstructors_eClassImplementation(eClassDeclaration* scope,
                                                  eClassImplementation* implementationScope) {
  auto* declaration = static_cast<eClassDeclarationScope*>(scope);
  auto* implementation = static_cast<eClassImplementationScope*>(implementationScope);
  // A retired member keeps its declaration but gets no clause.
  for (const eMemberDeclaration* member : membersOf(declaration->support()))
    if (eTools::is_WrapConstructor(member) && !member->info->isRetired())
      addEquitantConstructorClause(member, implementation);
  for (const eMemberDeclaration* member : membersOf(implementation->support())) {
    if (!is<eMemberDeclaration::constructor>(member)) continue;
    // The class declaration supplies the return type, while the new member belongs to the
    // implementation, where its constructor is declared.
    const eMemberDeclaration* wrap = _createEquitantConstructor(declaration, implementation, member);
    implementation->support().addMember(wrap);
    if (!member->info->isRetired()) addEquitantConstructorClause(wrap, implementation);
  }
}

} // namespace cvx::compiler::objectSemantics
