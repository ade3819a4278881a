// The semantic-tree printer's member declarations: the member kind and section keyword, then one
// level deeper the name, the type (left out when it cannot be computed), the parts of each kind
// of member, the attributes and, for a predicate taken from an interface, where it comes from.
#include "cvxc/PrettyPrint/eTreePP.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/DeclInfo/ePropertyInfo.h"
#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/attribute/attribute.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eTools.h"

namespace cvx::compiler::PrettyPrint {

using namespace eTree;

namespace {

using M = eMemberDeclaration;

} // namespace

// The heading lambda raises the indentation and the single decIndent after the switch lowers it
// again. Each case must therefore call heading exactly once and leave by break; a return inside
// the switch would shift everything printed afterwards.
void eTreePP::pp_eMemberDeclaration(const eMemberDeclaration* member) {
  // A null kind is passed for members whose declaration is printed without a class variant. With a
  // class member kind the keyword gets a prefix, as in "class predicates".
  auto heading = [&](std::u16string_view keyword, const eMemberKind* kind) {
    if (kind && *kind == eMemberKind::classmember) write(u"class ");
    write(keyword);
    incIndent_nl();
    write(member->name->name.text);
  };
  switch (static_cast<M::Kind>(member->kind)) {
  case M::Kind::constant:
    heading(u"constants", nullptr);
    lpp_eTypeOptOpt(member);
    write(u" = ");
    pp_eTerm(static_cast<eConstantInfo*>(member->info)->_getValueTerm());
    pp_MemberAttributes(member);
    break;
  case M::Kind::predicate: {
    const auto& p = as<M::predicate>(member);
    heading(u"predicates", &p.memberKind);
    lpp_eTypeOptOpt(member);
    lpp_linkName(p.linkName);
    pp_MemberAttributes(member);
    pp_AdditionalPredicateOrPropertyInfo(static_cast<ePredicateInfo*>(member->info));
    break;
  }
  case M::Kind::constructor:
    heading(u"constructors", nullptr);
    lpp_eTypeOptOpt(member);
    pp_MemberAttributes(member);
    pp_AdditionalPredicateOrPropertyInfo(static_cast<ePredicateInfo*>(member->info));
    break;
  case M::Kind::fact:
    heading(u"facts", &as<M::fact>(member).memberKind);
    lpp_eTypeOptOpt(member);
    pp_MemberAttributes(member);
    break;
  case M::Kind::factvariable:
    heading(u"facts", &as<M::factvariable>(member).memberKind);
    lpp_eTypeOptOpt(member);
    // A fact variable without an initial value has noterm here, for which lpp_eTermOpt writes
    // nothing, not even the " := ".
    lpp_eTermOpt(u" := ", false, static_cast<eFactInfo*>(member->info)->initValue());
    pp_MemberAttributes(member);
    break;
  case M::Kind::functor:
    heading(u"functors", nullptr);
    lpp_eTypeOptOpt(member);
    break;
  case M::Kind::domain:
    heading(u"domains", nullptr);
    // The parameters belong directly behind the domain's name, and the definition follows " = "
    // instead of the " : " used for a member's type.
    lpp_eTypeVariableListOpt(as<M::domain>(member).parameters);
    write(u" = ");
    pp_eTypeExpression(eTools::_getMemberNormalizedType(member));
    pp_MemberAttributes(member);
    break;
  case M::Kind::reservedterm:
    heading(u"reservedTerms", nullptr);
    write(u" = ");
    pp_eTypeExpression(eTools::_getMemberNormalizedType(member));
    break;
  case M::Kind::property: {
    auto* property = static_cast<ePropertyInfo*>(member->info);
    heading(u"properties", &as<M::property>(member).memberKind);
    lpp_eTypeOptOpt(member);
    // A read-only property is marked (o), any other (i).
    write(property->isReadOnly() ? u" (o)" : u" (i)");
    pp_MemberAttributes(member);
    // The property information is itself a predicate information, so the same origin comment
    // serves predicates, constructors and properties.
    pp_AdditionalPredicateOrPropertyInfo(property);
    break;
  }
  }
  decIndent();
}

// A type that cannot be computed leaves the type out; the exception is dropped.
void eTreePP::lpp_eTypeOptOpt(const eMemberDeclaration* member) {
  // Only the computation is inside the try block. It finishes before " : " is written, so a
  // failure leaves no half-printed type, while exceptions from printing the type still reach the
  // caller.
  const eTypeExpression* type = nullptr;
  try {
    type = eTools::_getMemberNormalizedType(member);
  } catch (...) {
    return;
  }
  if (!type || is<eTypeExpression::notypeexpression>(type)) return;
  write(u" : ");
  pp_eTypeExpression(type);
}

// Written as one bracketed list, " [a, b]" for two attributes; without attributes not even the
// brackets appear.
void eTreePP::pp_MemberAttributes(const eMemberDeclaration* member) {
  eList<attribute> attributes = eTools::_getMemberInfo(member)->attributeList();
  if (attributes.empty()) return;
  write(u" [");
  for (std::uint32_t i = 0; i < attributes.size(); ++i) {
    if (i > 0) write(u", ");
    write(attributes[i]->_toMessage());
  }
  write(u"]");
}

// Names the scope that owns the original predicate, not the scope being printed. A predicate
// without an original gets no comment.
void eTreePP::pp_AdditionalPredicateOrPropertyInfo(ePredicateInfo* predicate) {
  ePredicateInfo* original = predicate->_tryGetPredicatesFromOriginalInfo();
  if (!original) return;
  write(u" /* from '", original->getOwnScope()->originalName(), u"' */");
}

void eTreePP::lpp_linkName(const eTerm* linkName) {
  if (is<eTerm::noterm>(linkName)) return;
  write(u" as ");
  // The qualified call bypasses only an override of pp_eTerm itself. The hook pp_eTerm_cb is still
  // called through the object, so a variant's annotations apply inside the link name.
  eTreePP::pp_eTerm(linkName);
}

// The domain's own type parameters print as the base printer prints type variables, whatever
// variant prints the declaration.
void eTreePP::lpp_eTypeVariableListOpt(eList<eTypeVariable> variables) {
  // A domain without parameters prints no braces; two parameters print as "{A, B}".
  if (variables.empty()) return;
  write(u"{");
  for (std::uint32_t i = 0; i < variables.size(); ++i) {
    if (i > 0) write(u", ");
    eTreePP::pp_eTypeVariable(variables[i]);
  }
  write(u"}");
}

} // namespace cvx::compiler::PrettyPrint
