// Interface recursion by a depth-first search on an explicit stack (a chain of any length costs no
// machine frame per link), the object-member checks of classes without objects, and the
// type-variable checks of member types and scope arguments.
#include "cvxc/Semantics/semanticChecks.h"

#include "cvxc/Semantics/domainSemantics.h"
#include "cvxc/Semantics/memberSemantics.h"
#include "cvxc/Semantics/scopeQualifiers.h"
#include "cvxc/Semantics/typeWalk.h"
#include "cvxc/Semantics/unitScopes.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/DeclInfo/ePropertyInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/calculate/termValues.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eConstantValues.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eLiteralRanges.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/eTreeMake.h"

#include <algorithm>
#include <vector>

namespace cvx::compiler::semanticChecks {

using namespace eTree;

namespace {

// Third state of an interface's recursionFlag: its supports have been followed to the end. Zero
// means not reached yet, and another value is the number of the search that still holds the
// interface on its stack.
constexpr std::uint32_t finished = 0xFFFFFFFFu;

eInterfaceDefinitionScope* interfaceScope(eInterfaceDefinition* interface) {
  return static_cast<eInterfaceDefinitionScope*>(interface);
}

// The interfaces a scope's supports entries denote, in order.
std::vector<eInterfaceDefinition*> supportedInterfaces(eScope* scope) {
  // The result is a separate vector, so a caller can change the scope's supports while stepping
  // through it. Entries that resolve to no scope, or to a scope that is not an interface, are left
  // out.
  std::vector<eInterfaceDefinition*> interfaces;
  for (const eScopeExpr* supported : scope->_scopeSupport()->_getSupportedInterfaceList())
    if (eScope* target = supported->info->_tryGetScope())
      if (eInterfaceDefinition* interface = target->_isInterfaceDefinition()) interfaces.push_back(interface);
  return interfaces;
}

// --- Type variables -----------------------------------------------------------------------------------

using variables = std::vector<const eTypeVariable*>;

// Two nodes count as one variable when they carry the same symbol and the same isScopeParameter
// flag. A scope parameter and a local variable with one symbol therefore stay apart and are both
// checked. A variable that is not a name matches only its own node.
bool sameVariable(const eTypeVariable* a, const eTypeVariable* b) {
  if (a == b) return true;
  if (!is<eTypeVariable::name>(a) || !is<eTypeVariable::name>(b)) return false;
  const auto& x = as<eTypeVariable::name>(a);
  const auto& y = as<eTypeVariable::name>(b);
  return x.variable.symbol == y.variable.symbol && x.isScopeParameter == y.isScopeParameter;
}

// The variables of types, each once, in order of first occurrence.
void collectList(eList<eTypeExpression> types, variables& found) {
  typeWalk().run(types, [&](const eTypeExpression* type, typeWalk& walk) {
    if (is<eTypeExpression::typename_>(type)) {
      // A type name may be qualified by a scope that has type arguments of its own. They are
      // handed to the walk as well, so that variables used only there are collected too.
      const eScopeExprOpt* scope = as<eTypeExpression::typename_>(type).name->scope;
      if (is<eScopeExprOpt::scope>(scope)) walk.inside(as<eScopeExprOpt::scope>(scope).expr->parameters);
    } else if (is<eTypeExpression::typevariable>(type)) {
      const eTypeVariable* variable = as<eTypeExpression::typevariable>(type).variable;
      // The first node of each variable is the one kept, so later messages point at its first
      // occurrence. Types that use A, B and A again, in that order, give the list A, B.
      if (std::none_of(found.begin(), found.end(),
                       [&](const eTypeVariable* known) { return sameVariable(known, variable); }))
        found.push_back(variable);
    }
  });
}

void collect(const eTypeExpression* type, variables& found) {
  collectList(eList<eTypeExpression>{&type, 1}, found);
}

// Finds the declared parameter of the scope with this symbol, or null. The declaring node is
// returned rather than a yes or no, because the caller marks it used and points a see-also message
// at it.
const eTypeVariable::name* scopeParameterNamed(eScope* scope, eSymbol symbol) {
  for (const eTypeVariable* parameter : scope->parameterList())
    if (is<eTypeVariable::name>(parameter) && as<eTypeVariable::name>(parameter).isScopeParameter &&
        as<eTypeVariable::name>(parameter).variable.symbol == symbol)
      return &as<eTypeVariable::name>(parameter);
  return nullptr;
}

// Picks the position for a message: the variable itself when it lies inside the type as originally
// written, otherwise that whole original type. Without an original type the variable's own
// position is kept.
basicTypes::cursor bestCursor(const basicTypes::cursor& at, const eTypeExpression* original) {
  if (!original) return at;
  const basicTypes::cursor whole = eTools::_getCursor_eTypeExpression(original);
  return basicTypes::isInsideCursor(at, whole) ? at : whole;
}

// Judges each collected variable by its own kind and by what the scope declares. A local variable
// must not share a symbol with a scope parameter. A scope parameter must be allowed for this
// member and also be declared by the scope. Variables that are not names are passed over.
void checkTypeVariables_list(eScope* scope, const variables& found, bool allowGlobal,
                             const eTypeExpression* original) {
  for (const eTypeVariable* variable : found) {
    if (!is<eTypeVariable::name>(variable)) continue;
    const auto& named = as<eTypeVariable::name>(variable);
    const basicTypes::cursor at = eTools::_getCursor_eTypeVariable(variable);
    const eTypeVariable::name* parameter = scopeParameterNamed(scope, named.variable.symbol);
    if (!named.isScopeParameter) {
      if (!parameter) continue;
      messageMgr::errorAndContinue(
          at, message::localscopeparametercollision(eTools::_typeVariable2Message(variable),
                                                    eTools::_typeVariable2Message(parameter)));
      // Where the test above it found a parameter of the same symbol, the second message leads to
      // that declaration, so both sides of the collision are shown.
      messageMgr::seeAlso(eTools::_getCursor_eTypeVariable(parameter));
    } else if (!allowGlobal) {
      messageMgr::errorAndContinue(bestCursor(at, original), message::scopeparameterinclassentity(
                                                                 eTools::_typeVariable2Message(variable)));
    } else if (parameter) {
      // Of the four outcomes this is the only one that marks the parameter used; a collision or a
      // forbidden use leaves the mark as it was.
      parameter->info->isUsed(true);
    } else {
      messageMgr::errorAndContinue(
          at, message::freeparameterintypeexpression(eTools::_typeVariable2Message(variable)));
      messageMgr::seeAlso(scope->_getCursor());
    }
  }
}

// Scope parameters are not allowed in class predicates, class properties and class-fact functors.
bool allowGlobal(const eMemberDeclaration* member) {
  if (is<eMemberDeclaration::predicate>(member))
    return as<eMemberDeclaration::predicate>(member).memberKind != eMemberKind::classmember;
  if (is<eMemberDeclaration::property>(member))
    return as<eMemberDeclaration::property>(member).memberKind != eMemberKind::classmember;
  if (is<eMemberDeclaration::functor>(member)) {
    // A functor has no member kind of its own here, so the fact it belongs to decides. A functor
    // without a fact, such as one of an ordinary domain, may use scope parameters.
    const auto* functor = member->info->asFunctorInfo();
    const eFactInfo* fact = functor ? functor->_tryGet_FactInfo() : nullptr;
    return !(fact && fact->factKind() == eMemberKind::classmember);
  }
  return true;
}

bool isObjectMember(const eMemberDeclaration* member) {
  using D = eMemberDeclaration::Kind;
  switch (static_cast<D>(member->kind)) {
  case D::predicate:
    return as<eMemberDeclaration::predicate>(member).memberKind == eMemberKind::objectmember;
  case D::fact:
    return as<eMemberDeclaration::fact>(member).memberKind == eMemberKind::objectmember;
  case D::factvariable:
    return as<eMemberDeclaration::factvariable>(member).memberKind == eMemberKind::objectmember;
  case D::property:
    return as<eMemberDeclaration::property>(member).memberKind == eMemberKind::objectmember;
  // A domain counts as an object member only when it is an object fact database whose compound
  // type has no functors. With one functor or more the answer is false for the domain itself.
  case D::domain: {
    const auto* domain = member->info->asDomainInfo();
    const eTypeExpression* type = member->info->_getType();
    return domain && domain->isObjectFactDB() && is<eTypeExpression::compoundtype>(type) &&
           as<eTypeExpression::compoundtype>(type).functors.empty();
  }
  default:
    return false;
  }
}

void reportConstructor(const eMemberDeclaration* member, eScope* scope) {
  member->info->errorAndContinue(
      member->info->_getCursor(),
      message::illegalconstructor(scope->_message(), eTools::_member2Message(member)));
}

// Gathers the members into a vector before the caller looks at them. The scope must have a scope
// support, since it is used here without a test; check_MemberDeclarations skips scopes that have
// none.
std::vector<const eMemberDeclaration*> membersOf(eScope* scope) {
  return collected<const eMemberDeclaration*>(
      [&](auto yield) { scope->_scopeSupport()->_getMemberDeclaration_nd(yield); });
}

// An unchecked conversion states that the value fits.
bool needsConstantValueCheck(const eTerm* valueTerm) {
  // Only the outermost operation of the term counts. An unchecked conversion deeper inside, for
  // instance as one operand of an addition, does not switch the range check off.
  return !is<eTerm::conversionoperation>(valueTerm) ||
         as<eTerm::conversionoperation>(valueTerm).info->getConversionKind() != conversionKind::ck_unchecked;
}

// c224 for a numeric constant whose value lies outside its type's range; a value of the other
// numeric kind is not compared.
void check_Constant(const eConstantInfo& constant) {
  // The value is only fetched, not calculated here, so a constant without a stored value, or with
  // a result of another kind, passes silently.
  const std::optional<calculate::termValue> value = constant._tryGetValue();
  if (!value || value->kind != calculate::termValue::Kind::value) return;
  const eTerm* valueTerm = constant._getValueTerm();
  if (!needsConstantValueCheck(valueTerm)) return;
  const eLiteral* literal = eTools::_tryGetConstantValue_eTerm(value->term);
  const auto numeric = eTypeTools::tryGetNumericTypeProperties(constant._getType());
  if (!literal || !numeric) return;
  // An integral type is compared with integral literals only, and other numeric types with
  // floating-point literals only.
  const bool sameKind = numeric->properties->kind == eDomainInfo::numericProperties::Kind::integralproperties
                            ? is<eLiteral::integral>(literal)
                            : is<eLiteral::float_>(literal);
  if (!sameKind || eTypeTools::isInRange_NumericProperties(numeric->unifyKind, *numeric->properties, literal))
    return;
  // The message stands at the term as written but shows the calculated value. With a type that
  // ends at 255, a constant written as 200 + 100 is reported at the sum with the value 300.
  eTypeTools::error_ValueIsOutOfRange(eTools::_getCursor_eTerm(valueTerm), constant._getType(),
                                      eTools::_term2Message(value->term));
}

// Sends one member to the check for its kind. Kinds not named here, such as facts and functors,
// get no check at this point. Where the info object is not of the expected class, the domain, fact
// variable and property branches do nothing.
void check_MemberDeclaration(const eMemberDeclaration* member) {
  memberSemantics& members = installedMemberSemantics();
  if (is<eMemberDeclaration::constant>(member)) {
    check_Constant(*static_cast<const eConstantInfo*>(member->info));
  } else if (is<eMemberDeclaration::domain>(member)) {
    if (auto* domain = member->info->asDomainInfo())
      domainSemantics::check_DomainDeclaration(*domain, as<eMemberDeclaration::domain>(member).parameters);
  } else if (is<eMemberDeclaration::factvariable>(member)) {
    if (auto* fact = dynamic_cast<eFactInfo*>(member->info))
      members.checkIfFactVariableImplementsPropertyAll(
          *fact, member->name->name.symbol, as<eMemberDeclaration::factvariable>(member).memberKind);
  } else if (is<eMemberDeclaration::property>(member)) {
    if (auto* property = dynamic_cast<ePropertyInfo*>(member->info))
      members.checkProperty(*property, member->name->name.symbol,
                            as<eMemberDeclaration::property>(member).memberKind);
  } else if (is<eMemberDeclaration::predicate>(member) || is<eMemberDeclaration::constructor>(member)) {
    members.checkPredicateDeclaration(member);
  }
}

} // namespace

// Searches from each interface of the unit and reports each supports entry that leads back to an
// interface on the current path. Each interface is expanded once, because its flag outlives the
// search that reached it.
void checkInterfaceRecursion(phase4Context& context) {
  std::vector<eInterfaceDefinition*> interfaces;
  context.unit->_getInterfaceDefinition_nd([&](eInterfaceDefinition* interface) {
    interfaces.push_back(interface);
    return true;
  });
  // One interface on the current path, with its supported interfaces and the index of the next one
  // to follow. The index lets the loop resume here after a supported interface has been dealt
  // with.
  struct frame {
    eInterfaceDefinition* interface;
    std::vector<eInterfaceDefinition*> supported;
    std::size_t next = 0;
  };
  for (eInterfaceDefinition* root : interfaces) {
    // An earlier search already went through this interface as something another one supports, so
    // starting from it again would find nothing new.
    if (interfaceScope(root)->recursionFlag() != 0) continue;
    const std::uint32_t search = ++context.recursionSearch;
    // The flag is set before the supports are followed, so an interface that supports itself
    // directly is recognised at its first entry.
    interfaceScope(root)->recursionFlag(search);
    std::vector<frame> stack;
    stack.push_back({root, supportedInterfaces(root)});
    while (!stack.empty()) {
      // This reference is valid only until the push at the end of the loop body, which may move
      // the frames. Nothing may use it after that push.
      frame& top = stack.back();
      if (top.next == top.supported.size()) {
        // Leaving the path changes the flag from the search number to finished. If A supports B
        // and C, and both support D, then D is finished when C reaches it, and no recursion is
        // reported.
        interfaceScope(top.interface)->recursionFlag(finished);
        stack.pop_back();
        continue;
      }
      eInterfaceDefinition* supported = top.supported[top.next++];
      const std::uint32_t flag = interfaceScope(supported)->recursionFlag();
      // The search number means the interface is still on the stack, so this entry closes a cycle.
      // If A supports B and B supports A, the search from A meets A again while B is on top: the
      // message names A and B, and the link from B to A is broken.
      if (flag == search) {
        messageMgr::errorAndContinue(
            supported->_getCursor(),
            message::recursivesupports(supported->_message(), top.interface->_message()));
        // The loop goes on through the frame's own copy of the list, so changing the interface's
        // supports here does not disturb the index.
        top.interface->_scopeSupport()->breakRecursion_supportedInterface(supported);
      } else if (flag == 0) {
        interfaceScope(supported)->recursionFlag(search);
        stack.push_back({supported, supportedInterfaces(supported)});
      } else {
        interfaceScope(supported)->recursionFlag(finished);
      }
    }
  }
}

// Looks at classes that are not object providers. In implementations both object members and
// constructors are reported; in class declarations only constructors are, and only in the
// declarations run.
void check_MemberDeclarations_preSemantic(phase4Context& context, bool implementationsRun) {
  const std::vector<eClassImplementation*> implementations = classImplementations(context.unit);
  for (eClassImplementation* implementation : implementations) {
    if (static_cast<eClassImplementationScope*>(implementation)->is_objectProvider()) continue;
    for (const eMemberDeclaration* member : membersOf(implementation)) {
      if (isObjectMember(member))
        member->info->errorAndContinue(member->info->_getCursor(),
                                       message::forceclassmember(eTools::_member2Message(member)));
      else if (is<eMemberDeclaration::constructor>(member))
        reportConstructor(member, implementation);
    }
  }
  if (implementationsRun) return;
  const std::vector<eClassDeclaration*> declarations = newClassDeclarations(context.unit);
  for (eClassDeclaration* declaration : declarations) {
    if (static_cast<eClassDeclarationScope*>(declaration)->is_objectProvider()) continue;
    for (const eMemberDeclaration* member : membersOf(declaration))
      if (is<eMemberDeclaration::constructor>(member)) reportConstructor(member, declaration);
  }
}

// For types that stand outside a member, such as scope arguments. Scope parameters are allowed,
// and with no original type given the messages keep the variables' own positions.
void checkTypeVariables_eTypeExpression_list(eScope* scope, eList<eTypeExpression> types) {
  variables found;
  collectList(types, found);
  checkTypeVariables_list(scope, found, true, nullptr);
}

void checkTypeVariables_memberDeclaration(eScope* scope, const eMemberDeclaration* member) {
  // Facts and fact variables are left out here; the variables in a fact's functors are judged when
  // the functor members come by, where allowGlobal looks up the fact.
  if (is<eMemberDeclaration::fact>(member) || is<eMemberDeclaration::factvariable>(member)) return;
  if (is<eMemberDeclaration::predicate>(member))
    if (const auto* predicate = member->info->asPredicateInfo(); predicate && predicate->isWrapConstructor())
      return;
  variables found;
  // The domain's parameters are collected before its type. One that shares a symbol with a scope
  // parameter is then reported where it is declared, and its repeats in the type add no second
  // message.
  if (is<eMemberDeclaration::domain>(member))
    for (const eTypeVariable* parameter : as<eMemberDeclaration::domain>(member).parameters)
      found.push_back(parameter);
  // The linker noted whether the type holds anything to look into.
  if (!member->info->typeHoldsNoVariable()) collect(member->info->_getType(), found);
  // Nothing found, nothing to check: the member's kind and original type are not read.
  if (found.empty()) return;
  checkTypeVariables_list(scope, found, allowGlobal(member), member->info->originalType());
}

// The flag chooses only which scopes have their members checked. The second loop covers the unit's
// class implementations in either run, after all member checks are done.
void check_MemberDeclarations(phase4Context& context, bool implementationsRun) {
  const std::vector<eScope*> scopes = passScopes(context.unit, implementationsRun);
  for (eScope* scope : scopes) {
    if (!scope->_scopeSupport()) continue;
    for (const eMemberDeclaration* member : membersOf(scope)) {
      checkTypeVariables_memberDeclaration(scope, member);
      check_MemberDeclaration(member);
    }
  }
  const std::vector<eClassImplementation*> implementations = classImplementations(context.unit);
  for (eClassImplementation* implementation : implementations) {
    // The qualifier sections of an implementation are checked before its clauses and property
    // implementations, so their messages come first.
    scopeQualifiers::check_SupportAndInheritsAndResolves(implementation);
    installedMemberSemantics().checkPredicateClausesAndPropertyImplementationsAll(implementation);
  }
}

} // namespace cvx::compiler::semanticChecks
