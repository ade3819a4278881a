// Declaration sections: the dispatch over the items of a scope body, and predicate declarations.
// A predicate with several properties, or a property with several flow patterns, gives one
// member per flow pattern, each with its own information object and arrow type.
#include "cvxc/y2eTranslator/y2eDeclarations.h"

#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/y2eTranslator/conditionalBlocksStorage.h"
#include "cvxc/yTree/yTools.h"

namespace cvx::compiler::y2eTranslator {

using namespace eTree;

namespace {

// Turns the items of a scope body into members of the scope in source order; predicates are built
// here and the other sections go to their own translators. Room for the declared members is
// reserved first, then each item passes through one dispatch. A predicate's name, kind and
// attributes are translated once and carried along, while its formal arguments are translated
// again for each member. The predicate paths all end in createPredicateDeclarationForScope, which
// enters the member into the scope. The numbering of anonymous type variables is shared state,
// reset before the formal arguments of a predicate are translated.
struct predicateParts {
  const yName* name;
  yList<yFormalArgument> arguments;
  const yReturnValue* returnValue;
  const eMemberName* memberName;
  eMemberKind kind;
  attributeList attributes;
  argumentAttributeList argumentAttributes;
  eScope* scope;
};

// Makes one member per flow pattern of the property, or exactly one when no pattern is written. A
// property with the two patterns (i,o) and (o,i) thus gives two members with the same name, arity,
// mode and link name, which differ in their flow pattern and so in their arrow type.
void translatePredicateProperty(const predicateParts& p, const yPredicateProperty* property,
                                isSinglePredicate single) {
  const cursor& nameCursor = p.name->cursor;
  const basicTypes::predicateMode mode = _translatePredicateMode(property->mode);
  const eCallingConvention convention = _translateCallingConvention(property->callingConvention);
  if (!property->flowPatterns.empty()) {
    const eTerm* linkName = _translateTerm(property->linkName);
    const cursor arrowCursor =
        yTools::_getMaxCursor_arrowTE(nameCursor, p.arguments, p.returnValue, property);
    for (const yFlowPatternItem* item : property->flowPatterns) {
      const cursor at =
          _getPredicateCursor2(nameCursor, single, property->mode, item, property->flowPatterns);
      // The reset belongs inside the loop: the arguments are translated afresh for each pattern,
      // and without it the anonymous type variables of the second member would continue the
      // numbering of the first.
      eAnonymousTypeVariableInfo::resetCount();
      const formalArguments arguments = _translateFormalArguments(p.arguments);
      // The pattern is read against the arity and the ellipsis of the arguments, so these must be
      // translated first.
      const eFlowPattern* pattern =
          _translateFlowPatternItem(item, arguments.arity, arguments.ellipsis, _allowedAnyFlow(p.scope));
      // A written pattern and the argument attributes are two independent sources for the flow, so
      // they are compared here. The path without patterns needs no such call, because it derives
      // its flows from the attributes.
      checkFlowAttributes(pattern, p.argumentAttributes);
      const eTypeExpression* type = _mk_ArrowTypeExpression(arrowCursor, arguments.types, arguments.ellipsis,
                                                            _translateReturnValue(p.returnValue), mode,
                                                            pattern, convention, p.argumentAttributes);
      createPredicateDeclarationForScope(at, static_cast<std::int32_t>(arguments.arity), p.memberName, p.kind,
                                         type, linkName, p.attributes, p.scope);
    }
    return;
  }
  const cursor at = _getPredicateCursor1(nameCursor, single, property->mode);
  eAnonymousTypeVariableInfo::resetCount();
  const formalArguments arguments = _translateFormalArguments(p.arguments);
  // With no pattern to read, the flows are built from the argument attributes for the given arity.
  // The ellipsis is not part of the arity and joins only when the flow pattern is made.
  const eList<eFlow> flows =
      _mk_Flows_byArgumentAttributes(at, static_cast<std::int32_t>(arguments.arity), p.argumentAttributes);
  const eFlowPattern* pattern = _mk_FlowPattern(flows, arguments.ellipsis);
  const cursor arrowCursor = yTools::_getMaxCursor_arrowTE(nameCursor, p.arguments, p.returnValue, property);
  const eTypeExpression* type = _mk_ArrowTypeExpression(arrowCursor, arguments.types, arguments.ellipsis,
                                                        _translateReturnValue(p.returnValue), mode, pattern,
                                                        convention, p.argumentAttributes);
  const eTerm* linkName = _translateTerm(property->linkName);
  createPredicateDeclarationForScope(at, static_cast<std::int32_t>(arguments.arity), p.memberName, p.kind,
                                     type, linkName, p.attributes, p.scope);
}

// Makes the single member of a predicate that has no properties, placed at the cursor of its name.
// What a property would have supplied is fixed here: procedure mode, the cc_ravave convention and
// no link name. The flows come from the argument attributes, as for a property without patterns.
void translateWithoutProperties(const yPredicateDeclaration::predicate& d, const ySectionQualifier* qualifier,
                                eScope* scope) {
  const cursor& nameCursor = d.name->cursor;
  eAnonymousTypeVariableInfo::resetCount();
  const formalArguments arguments = _translateFormalArguments(d.arguments);
  const argumentAttributeList argumentAttributes = y2e_argumentAttributesAll_withCheck(1, d.arguments);
  const eList<eFlow> flows = _mk_Flows_byArgumentAttributes(
      nameCursor, static_cast<std::int32_t>(arguments.arity), argumentAttributes);
  const eFlowPattern* pattern = _mk_FlowPattern(flows, arguments.ellipsis);
  const cursor arrowCursor =
      yTools::_getMaxCursor_formalArgumentListAndReturnValue(nameCursor, d.arguments, d.returnValue);
  const eTypeExpression* type = _mk_ArrowTypeExpression(
      arrowCursor, arguments.types, arguments.ellipsis, _translateReturnValue(d.returnValue),
      basicTypes::predicateMode::pm_procedure, pattern, eCallingConvention::cc_ravave, argumentAttributes);
  const eMemberName* memberName = _yName2MemberName(d.name);
  const eMemberKind kind = _translateSectionQualifier(qualifier, scope);
  const attributeList attributes = y2e_memberAttributesAll_withCheck(d.attributes);
  createPredicateDeclarationForScope(nameCursor, static_cast<std::int32_t>(arguments.arity), memberName, kind,
                                     type, mkTerm::noterm(), attributes, scope);
}

} // namespace

eText _getOriginalName_eMemberName(const eMemberName* name) {
  return name->name.text;
}

// Sends an explicit "no qualifier" node through the same translation as a written qualifier, so
// the default kind for a scope is decided in one place and cannot drift from that of an
// unqualified section.
eMemberKind defaultMemberKind(eScope* scope) {
  // Built on the first call and kept, since the translation takes a pointer to a node. The kind is
  // set explicitly, so the node does not depend on which kind value-initialisation happens to
  // give.
  static const yTree::ySectionQualifier::nosectionqualifier none = [] {
    yTree::ySectionQualifier::nosectionqualifier q{};
    q.kind = yTree::ySectionQualifier::Kind::nosectionqualifier;
    return q;
  }();
  return _translateSectionQualifier(&none, scope);
}

void translateScopeDeclarations(yList<yScopeBodyItem> body, eScope* scope) {
  // The count covers the whole body and must be taken before the loop, as the reservation is meant
  // to precede the first entry.
  supportOf(scope).reserve(countDeclaredMembers(body));
  for (const yScopeBodyItem* item : body) translateDeclarationSection(item, scope);
}

void translateDeclarationSection(const yScopeBodyItem* item, eScope* scope) {
  if (yTree::is<yScopeBodyItem::directiveinscope>(item)) {
    const auto& directive = yTree::as<yScopeBodyItem::directiveinscope>(item);
    translateDirectiveInScope(directive.cursor, directive.directive);
    return;
  }
  if (yTree::is<yScopeBodyItem::conditionalblock>(item)) {
    const auto& block = yTree::as<yScopeBodyItem::conditionalblock>(item);
    // The condition is translated at once, but the then and else items are handed over as parse
    // tree items together with their scope. Their sections do not pass through this dispatch now.
    conditionalBlocksStorage::addConditionalBlock(block.cursor, _translateTerm(block.condition),
                                                  block.thenItems, block.elseItems, scope);
    return;
  }
  if (!yTree::is<yScopeBodyItem::usualsection>(item)) return; // qualifier sections come first, elsewhere
  const yUsualSection* section = yTree::as<yScopeBodyItem::usualsection>(item).section;
  using K = yUsualSection::Kind;
  // Domains, constants and constructors are passed on without a qualifier; facts, predicates and
  // properties take the one written on their section.
  switch (section->kind) {
  case K::domainssection:
    translateDomainDeclarationList(yTree::as<yUsualSection::domainssection>(section).declarations, scope);
    break;
  case K::constantssection:
    translateConstantDeclarationList(yTree::as<yUsualSection::constantssection>(section).declarations, scope);
    break;
  case K::factssection: {
    const auto& s = yTree::as<yUsualSection::factssection>(section);
    translateFactDeclarationList(s.cursor, s.declarations, s.qualifier, s.name, scope);
    break;
  }
  case K::predicatessection: {
    const auto& s = yTree::as<yUsualSection::predicatessection>(section);
    translatePredicateDeclarationList(s.declarations, s.qualifier, scope);
    break;
  }
  case K::constructorssection:
    translateConstructorList(yTree::as<yUsualSection::constructorssection>(section).declarations, scope);
    break;
  case K::clausessection:
    break; // after all declarations
  case K::propertiessection: {
    const auto& s = yTree::as<yUsualSection::propertiessection>(section);
    translatePropertyDeclarationList(s.declarations, s.qualifier, scope);
    break;
  }
  }
}

void translatePredicateDeclarationList(yList<yPredicateDeclaration> declarations,
                                       const ySectionQualifier* qualifier, eScope* scope) {
  for (const yPredicateDeclaration* declaration : declarations)
    translatePredicateDeclaration(declaration, qualifier, scope);
}

void translatePredicateDeclaration(const yPredicateDeclaration* declaration,
                                   const ySectionQualifier* qualifier, eScope* scope) {
  if (yTree::is<yPredicateDeclaration::predicatedomaininstance>(declaration)) {
    const auto& d = yTree::as<yPredicateDeclaration::predicatedomaininstance>(declaration);
    const eMemberName* memberName = _yName2MemberName(d.name);
    const eMemberKind kind = _translateSectionQualifier(qualifier, scope);
    const eTypeExpression* type = _translateTypeExpression(d.domain);
    const eTerm* linkName = _translateTerm(d.linkName);
    const attributeList attributes = y2e_memberAttributesAll_withCheck(d.attributes);
    // A predicate declared by a domain lists no arguments of its own, so the arity is given as -1
    // and the type is the domain's type expression instead of an arrow type built here.
    createPredicateDeclarationForScope(d.name->cursor, -1, memberName, kind, type, linkName, attributes,
                                       scope);
    return;
  }
  const auto& d = yTree::as<yPredicateDeclaration::predicate>(declaration);
  if (d.properties.empty()) {
    translateWithoutProperties(d, qualifier, scope);
    return;
  }
  // The name and the two attribute lists start empty and are filled below. They must be complete
  // before the loop, because every property reads the same parts; translating them once also runs
  // their checks once per declaration.
  predicateParts p{d.name, d.arguments, d.returnValue, nullptr, _translateSectionQualifier(qualifier, scope),
                   {},     {},          scope};
  p.memberName = _yName2MemberName(d.name);
  p.argumentAttributes = y2e_argumentAttributesAll_withCheck(1, d.arguments);
  p.attributes = y2e_memberAttributesAll_withCheck(d.attributes);
  // Looks for a second list cell instead of counting. The empty list has already returned above,
  // so there is a first cell to look at: one property gives singlemode, three give multiplemode.
  const isSinglePredicate single =
      d.properties.cells()->next ? isSinglePredicate::multiplemode : isSinglePredicate::singlemode;
  // Two properties, one with two flow patterns and one with none, give 2 + 1 = 3 members.
  for (const yPredicateProperty* property : d.properties) translatePredicateProperty(p, property, single);
}

// The information object comes first because the declaration is built around it, and the
// declaration must exist before it can enter the scope or be given to the attribute semantics. An
// arity of -1 is accepted for predicates declared by a domain.
const eMemberDeclaration* createPredicateDeclarationForScope(const cursor& at, std::int32_t arity,
                                                             const eMemberName* name, eMemberKind kind,
                                                             const eTypeExpression* type,
                                                             const eTerm* linkName,
                                                             const attributeList& attributes, eScope* scope) {
  ePredicateInfo* info = ePredicateInfo::_new(at, arity, _getOriginalName_eMemberName(name), scope, type,
                                              toAttributeList(attributes));
  const eMemberDeclaration* declaration = mkMemberDeclaration::predicate(info, name, kind, linkName);
  // The link name is held by the declaration and by the information object; both have it before
  // the member enters the scope.
  info->setLinkName(linkName);
  scope->addMember_withCheck(declaration);
  info->initialAttributesSemantic(declaration);
  return declaration;
}

} // namespace cvx::compiler::y2eTranslator
