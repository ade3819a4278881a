// Constructor declarations: as predicate declarations, but never functions, without return type
// or member kind, and every member at the cursor of the constructor's name. Several properties
// are translated one by one, each as a constructor of one property.
#include "cvxc/Support/decimalText.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/y2eTranslator/y2eDeclarations.h"
#include "cvxc/y2eTranslator/y2eLiteralValues.h"
#include "cvxc/yTree/yTools.h"

namespace cvx::compiler::y2eTranslator {

using namespace eTree;

namespace {

// What the declarations made from one property have in common. The name and arguments are still
// syntax tree, translated anew for each declaration.
struct constructorParts {
  const yName* name;
  yList<yFormalArgument> arguments;
  const eMemberName* memberName;
  attributeList attributes;
  argumentAttributeList argumentAttributes;
  eScope* scope;
};

// The return type is always the empty type expression, which is what sets a constructor's type
// apart from that of a function.
const eTypeExpression* constructorType(const cursor& arrowCursor, const formalArguments& arguments,
                                       basicTypes::predicateMode mode, const eFlowPattern* pattern,
                                       eCallingConvention convention,
                                       const argumentAttributeList& attributes) {
  return _mk_ArrowTypeExpression(arrowCursor, arguments.types, arguments.ellipsis,
                                 mkTypeExpression::notypeexpression(), mode, pattern, convention, attributes);
}

// Makes one declaration for each flow pattern written, or a single one when none is written. Needs
// the member name and both attribute lists of the parts filled in.
void translateConstructorProperty(const constructorParts& c, basicTypes::predicateMode mode,
                                  eCallingConvention convention, yList<yFlowPatternItem> items,
                                  const yTerm* linkName) {
  const cursor& nameCursor = c.name->cursor;
  const cursor arrowCursor = yTools::_getMaxCursor_formalArgumentList(nameCursor, c.arguments);
  if (items.empty()) {
    // The count starts anew for each declaration, so anonymous type variables are numbered alike
    // whichever pattern is being translated.
    eAnonymousTypeVariableInfo::resetCount();
    const formalArguments arguments = _translateFormalArguments(c.arguments);
    // Without a written pattern the flows follow from the argument attributes, so no check of one
    // against the other is needed, unlike in the loop below.
    const eList<eFlow> flows = _mk_Flows_byArgumentAttributes(
        nameCursor, static_cast<std::int32_t>(arguments.arity), c.argumentAttributes);
    const eTypeExpression* type =
        constructorType(arrowCursor, arguments, mode, _mk_FlowPattern(flows, arguments.ellipsis), convention,
                        c.argumentAttributes);
    const eTerm* link = _translateTerm(linkName);
    createConstructorDeclarationForScope(nameCursor, static_cast<std::int32_t>(arguments.arity), c.memberName,
                                         type, link, c.attributes, c.scope);
    return;
  }
  for (const yFlowPatternItem* item : items) {
    eAnonymousTypeVariableInfo::resetCount();
    // The arguments are translated again for every pattern, so each declaration has a type
    // expression built for it alone. The arity and ellipsis found here are also needed to read the
    // pattern.
    const formalArguments arguments = _translateFormalArguments(c.arguments);
    const eFlowPattern* pattern =
        _translateFlowPatternItem(item, arguments.arity, arguments.ellipsis, _allowedAnyFlow(c.scope));
    // A written pattern and the argument attributes can both speak of the flow of an argument, so
    // they are compared here.
    checkFlowAttributes(pattern, c.argumentAttributes);
    const eTypeExpression* type =
        constructorType(arrowCursor, arguments, mode, pattern, convention, c.argumentAttributes);
    const eTerm* link = _translateTerm(linkName);
    createConstructorDeclarationForScope(nameCursor, static_cast<std::int32_t>(arguments.arity), c.memberName,
                                         type, link, c.attributes, c.scope);
  }
}

// Names the constructor by scope, name and arity, as in "::new/2" after the scope's own text. The
// caller then skips the declaration, and no member is made.
void error_ConstructorAsFunction(const yName* name, std::uint32_t arity, eScope* scope) {
  const std::u16string text =
      scope->_message() + u"::" + std::u16string(name->text) + u"/" + decimalText(arity);
  messageMgr::errorAndContinue(name->cursor, message::constructorasfunction(text));
}

// A null property means that none was written: the constructor then gets procedure mode, the
// default convention below, flows from its argument attributes and no link name.
void translateConstructor(const yPredicateDeclaration::predicate& d, const yPredicateProperty* property,
                          eScope* scope) {
  // The member name is null and the attribute lists are empty until one of the two paths below
  // fills them.
  constructorParts c{d.name, d.arguments, nullptr, {}, {}, scope};
  if (!property) {
    eAnonymousTypeVariableInfo::resetCount();
    const formalArguments arguments = _translateFormalArguments(d.arguments);
    // Must come before the flows, which are derived from these attributes.
    c.argumentAttributes = y2e_argumentAttributesAll_withCheck(1, d.arguments);
    const eList<eFlow> flows = _mk_Flows_byArgumentAttributes(
        d.name->cursor, static_cast<std::int32_t>(arguments.arity), c.argumentAttributes);
    const cursor arrowCursor = yTools::_getMaxCursor_formalArgumentList(d.name->cursor, d.arguments);
    const eTypeExpression* type = constructorType(
        arrowCursor, arguments, basicTypes::predicateMode::pm_procedure,
        _mk_FlowPattern(flows, arguments.ellipsis), eCallingConvention::cc_ravave, c.argumentAttributes);
    c.memberName = _yName2MemberName(d.name);
    c.attributes = y2e_memberAttributesAll_withCheck(d.attributes);
    createConstructorDeclarationForScope(d.name->cursor, static_cast<std::int32_t>(arguments.arity),
                                         c.memberName, type, mkTerm::noterm(), c.attributes, scope);
    return;
  }
  // Runs once for each property, so the member name and the attributes are translated again each
  // time. All parts must be set before translateConstructorProperty reads them.
  c.memberName = _yName2MemberName(d.name);
  const basicTypes::predicateMode mode = _translatePredicateMode(property->mode);
  const eCallingConvention convention = _translateCallingConvention(property->callingConvention);
  c.argumentAttributes = y2e_argumentAttributesAll_withCheck(1, d.arguments);
  c.attributes = y2e_memberAttributesAll_withCheck(d.attributes);
  translateConstructorProperty(c, mode, convention, property->flowPatterns, property->linkName);
}

} // namespace

void translateConstructorList(yList<yPredicateDeclaration> declarations, eScope* scope) {
  for (const yPredicateDeclaration* declaration : declarations) {
    if (!yTree::is<yPredicateDeclaration::predicate>(declaration))
      continue; // a domain instance declares nothing
    const auto& d = yTree::as<yPredicateDeclaration::predicate>(declaration);
    // Tested before the properties, so a constructor written as a function gives one error,
    // however many properties it has.
    if (yTree::is<yReturnValue::returnvalue>(d.returnValue)) {
      error_ConstructorAsFunction(d.name, static_cast<std::uint32_t>(d.arguments.size()), scope);
      continue;
    }
    if (d.properties.empty()) {
      translateConstructor(d, nullptr, scope);
      continue;
    }
    // Two properties, one with a single flow pattern and one with three, give four declarations of
    // the same name; a property without patterns gives one.
    for (const yPredicateProperty* property : d.properties) translateConstructor(d, property, scope);
  }
}

// Shared last step of all constructor declarations: makes the info, then the declaration that
// refers to it, and enters this in the scope.
const eMemberDeclaration*
createConstructorDeclarationForScope(const cursor& at, std::int32_t arity, const eMemberName* name,
                                     const eTypeExpression* type, const eTerm* linkName,
                                     const attributeList& attributes, eScope* scope) {
  ePredicateInfo* info = ePredicateInfo::_new_constructor(at, arity, _getOriginalName_eMemberName(name),
                                                          scope, type, toAttributeList(attributes));
  const eMemberDeclaration* declaration = mkMemberDeclaration::constructor(info, name, linkName);
  // The link name is held by both the declaration and its info, so both must be given the same
  // term.
  info->setLinkName(linkName);
  scope->addMember_withCheck(declaration);
  // Comes last because it works on the finished declaration, after the link name is set and the
  // member has been handed to the scope.
  info->initialAttributesSemantic(declaration);
  return declaration;
}

} // namespace cvx::compiler::y2eTranslator
