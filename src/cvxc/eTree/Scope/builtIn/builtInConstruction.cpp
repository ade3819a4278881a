// The shared constructions of the built-in scope (see builtInConstruction.h).
#include "cvxc/eTree/Scope/builtIn/builtInConstruction.h"

#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/eAnyflowInfo.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eTreeMake.h"

#include <vector>

namespace cvx::compiler::eTree::builtIn::construction {

// Constructed on the first call and kept until the process ends, so what one build writes stays
// readable until a later write replaces it.
builderState& state() {
  static builderState s;
  return s;
}

namespace {
// Grows by one per reported change. A reader that stored 5 with its copy of the facts must copy
// again once the counter reads 6.
std::uint64_t generation = 0;
} // namespace

std::uint64_t factsGeneration() {
  return generation;
}

// Has to come after the write it reports. If it came first, a reader copying in between would
// store the new count with the old facts and keep them as current.
void factsChanged() {
  ++generation;
}

eName keyName(std::u16string_view key, std::u16string_view display) {
  return eName{runtime::InsertSymbol(key), display};
}

const eMemberName* memberName(std::u16string_view key, std::u16string_view display) {
  return mk_eMemberName(keyName(key, display));
}

// The information record is new on each call, so setting a declaration on one use of a built-in
// name leaves other uses of the same name unresolved.
const eTypeName* typeNameRecord(std::u16string_view key, std::u16string_view display) {
  return mk_eTypeName(eTypeNameInfo::_new(embeddedScopesBuilder::thecursor()), mkScopeExprOpt::noscope(),
                      keyName(key, display));
}

const eTypeExpression* builtInTypeName(std::u16string_view key, std::u16string_view display) {
  return mkTypeExpression::typename_(typeNameRecord(key, display));
}

// Only A to Z are folded: `Elem` gives the symbol `elem` and keeps `Elem` as display text. Two
// calls with one text make two records with the same symbol, so a declaration that means one
// variable must reuse one record.
const eTypeVariable* localTypeVariable(std::u16string_view written) {
  std::u16string lower(written);
  for (char16_t& c : lower)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  const eSymbol symbol = runtime::InsertSymbol(lower);
  return mkTypeVariable::name(eTypeVariableInfo::_new(embeddedScopesBuilder::thecursor()),
                              eName{symbol, written}, false);
}

const eTypeExpression* typeVariableExpr(const eTypeVariable* variable) {
  return mkTypeExpression::typevariable(variable);
}

const eTypeExpression* localTypeVariable_expr(std::u16string_view written) {
  return typeVariableExpr(localTypeVariable(written));
}

// A list is the type name `*` applied to a single argument, the same shape as any other type
// application.
const eTypeExpression* listOf(const eTypeExpression* element) {
  return mkTypeExpression::typeapplication(typeNameRecord(u"*", u"*"), mkList<eTypeExpression>({element}));
}

const eTypeExpression* arrowType(std::span<const eTypeExpression* const> arguments,
                                 const eTypeExpression* result, predicateMode mode,
                                 eCallingConvention convention) {
  const cursor& at = embeddedScopesBuilder::thecursor();
  eArrowTypeInfo* info = eArrowTypeInfo::_new(at, mode, convention);
  // The arity, the list of argument types and the flow pattern must agree. All three are derived
  // from `arguments`: three arguments give arity 3 and three input flows, none gives arity 0 and
  // an empty pattern.
  info->originalArity(static_cast<std::uint32_t>(arguments.size()));
  std::vector<const eFlow*> flows;
  flows.reserve(arguments.size());
  for (std::size_t i = 0; i < arguments.size(); ++i) flows.push_back(mkFlow::input(eBaseInfo::_new(at)));
  return mkTypeExpression::arrowtype(
      info, eTypeExpressionList::_fixed(mkList<eTypeExpression>(arguments)), mkEllipsisType::noellipsis(),
      result,
      mkFlowPattern::flowpattern(mkList<eFlow>(std::span<const eFlow* const>(flows.data(), flows.size()))));
}

// The sign flag travels with the value and is not derived from it: `$negative_one` passes -1 with
// true, while the value of `invalidHandle` passes 0xFFFFFFFF with false and so stays 4294967295.
const eTerm* integralConstant(std::int64_t value, bool isSigned) {
  return mkTerm::constant(eTermInfo::_new(embeddedScopesBuilder::thecursor()),
                          mkLiteral::integral(basicTypes::compileTimeInt_ex{value, isSigned}));
}

const eTerm* floatConstant(double value) {
  return mkTerm::constant(eTermInfo::_new(embeddedScopesBuilder::thecursor()), mkLiteral::float_(value));
}

// The text is copied into the current region, so callers may pass a temporary, as the compilation
// date and the widened link names do.
const eTerm* stringConstant(std::u16string_view text) {
  return mkTerm::constant(eTermInfo::_new(embeddedScopesBuilder::thecursor()),
                          mkLiteral::string(currentRegion().copyText(text)));
}

void addMember(eScope* scope, const eMemberDeclaration* member) {
  eScopeSupport* support = scope->_scopeSupport();
  // The call below dereferences the support, so a scope without one has to end in the internal
  // error here.
  if (!support)
    messageMgr::internalError(scope->_getCursor(), u"Built-in members need a scope of the scope layer");
  support->addMember(member);
}

// Differs from arrowType in its flow pattern: anyflow instead of one input per argument, since a
// functor term can both build a value and take one apart. The name serves as key and display text
// alike, without folding to lower case. The declaration is returned as well as added, because a
// domain's compound type has to list it.
const eMemberDeclaration* functor(eScope* scope, std::u16string_view name,
                                  std::span<const eTypeExpression* const> arguments,
                                  const eTypeExpression* result) {
  const cursor& at = embeddedScopesBuilder::thecursor();
  eArrowTypeInfo* arrowInfo =
      eArrowTypeInfo::_new(at, predicateMode::pm_procedure, eCallingConvention::cc_ravave);
  arrowInfo->originalArity(static_cast<std::uint32_t>(arguments.size()));
  const eTypeExpression* type = mkTypeExpression::arrowtype(
      arrowInfo, eTypeExpressionList::_fixed(mkList<eTypeExpression>(arguments)),
      mkEllipsisType::noellipsis(), result, mkFlowPattern::anyflowpattern(eAnyflowInfo::_new(at)));
  eFunctorInfo* info = eFunctorInfo::_new(at, static_cast<std::int32_t>(arguments.size()), name, scope, type);
  const eMemberDeclaration* declaration = mkMemberDeclaration::functor(info, memberName(name, name));
  addMember(scope, declaration);
  return declaration;
}

const eMemberDeclaration* reservedTerm(eClassDeclarationScope* scope, std::u16string_view name,
                                       predicateMode mode, const eTypeExpression* argument) {
  const eTypeExpression* type =
      arrowType({argument}, mkTypeExpression::notypeexpression(), mode, eCallingConvention::cc_nocall);
  // The literal arity 1 matches the single argument in the type above; change both together.
  eReservedTermInfo* info = eReservedTermInfo::_new(embeddedScopesBuilder::thecursor(), 1, name, scope, type);
  const eMemberDeclaration* declaration = mkMemberDeclaration::reservedterm(info, memberName(name, name));
  addMember(scope, declaration);
  return declaration;
}

// The term set on the predicate is also returned, so that the caller can put the same one into the
// declaration and the two agree on the link name.
const eTerm* linkNameIfAny_andSet(ePredicateInfo& predicate, std::string_view linkName) {
  if (linkName.empty()) return mkTerm::noterm();
  const std::u16string text(linkName.begin(), linkName.end()); // link names are ASCII
  const eTerm* term = stringConstant(text);
  predicate.setLinkName(term);
  return term;
}

// The arity comes from the caller and is not checked against the number of arguments in `type`.
const eMemberDeclaration* speciallyHandledPredicate(eClassDeclarationScope* scope, std::u16string_view key,
                                                    std::u16string_view display, std::uint32_t arity,
                                                    const eTypeExpression* type, std::string_view linkName,
                                                    speciallyHandledPredicates special) {
  ePredicateInfo* info = ePredicateInfo::_new_SpecialPredicate(
      basicTypes::_createPredefinedCursor(), static_cast<std::int32_t>(arity), display, scope, type, special);
  // Runs before the declaration is made, which takes the link term as a part.
  const eTerm* link = linkNameIfAny_andSet(*info, linkName);
  // The member name uses the key for its display text too; the display spelling is held by the
  // predicate information alone.
  const eMemberDeclaration* declaration =
      mkMemberDeclaration::predicate(info, memberName(key, key), eMemberKind::classmember, link);
  addMember(scope, declaration);
  return declaration;
}

} // namespace cvx::compiler::eTree::builtIn::construction
