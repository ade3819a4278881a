// The field description of every node type and alternative, in the model's order (generated
// once from the model's headers and kept by hand since).
#include "cvxc/eTree/eTreeFields.h"

#include "cvxc/eTree/ClauseInfo/eAnonymousPredicateTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/eAnyflowInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eMemberInfo.h"
#include "cvxc/eTree/Scope/eScopeInfo.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"

namespace cvx::compiler::eTree {

std::u16string_view nodeTypeName(const eNode* node) {
  switch (node->ntype) {
  case nodeType::classKind:
    return u"classKind";
  case nodeType::eScopeExprOpt:
    return u"eScopeExprOpt";
  case nodeType::eScopeExpr:
    return u"eScopeExpr";
  case nodeType::eNamespaceName:
    return u"eNamespaceName";
  case nodeType::ePredicatesOrPropertiesFrom:
    return u"ePredicatesOrPropertiesFrom";
  case nodeType::ePredicateResolution:
    return u"ePredicateResolution";
  case nodeType::ePredicateResolutionProperties:
    return u"ePredicateResolutionProperties";
  case nodeType::eResolution:
    return u"eResolution";
  case nodeType::eDelegation:
    return u"eDelegation";
  case nodeType::eMemberName:
    return u"eMemberName";
  case nodeType::eMemberDeclaration:
    return u"eMemberDeclaration";
  case nodeType::eClause:
    return u"eClause";
  case nodeType::eClauseName:
    return u"eClauseName";
  case nodeType::eRange:
    return u"eRange";
  case nodeType::eTypeAttributes:
    return u"eTypeAttributes";
  case nodeType::eTypeName:
    return u"eTypeName";
  case nodeType::eTypeVariable:
    return u"eTypeVariable";
  case nodeType::eEllipsisType:
    return u"eEllipsisType";
  case nodeType::eFlow:
    return u"eFlow";
  case nodeType::eFlowPattern:
    return u"eFlowPattern";
  case nodeType::eBindingState:
    return u"eBindingState";
  case nodeType::eTypeExpression:
    return u"eTypeExpression";
  case nodeType::eSelector:
    return u"eSelector";
  case nodeType::eFunctor:
    return u"eFunctor";
  case nodeType::eLocation:
    return u"eLocation";
  case nodeType::eLiteral:
    return u"eLiteral";
  case nodeType::eMatch:
    return u"eMatch";
  case nodeType::eCaseMatch:
    return u"eCaseMatch";
  case nodeType::eFactLocation:
    return u"eFactLocation";
  case nodeType::eTerm:
    return u"eTerm";
  case nodeType::eArgumentLibraryDescriptor:
    return u"eArgumentLibraryDescriptor";
  case nodeType::declSubst:
    return u"declSubst";
  case nodeType::memberAndTypeInstance:
    return u"memberAndTypeInstance";
  }
  return u"?";
}

std::u16string_view alternativeName(const eNode* node) {
  switch (node->ntype) {
  case nodeType::classKind:
    switch (static_cast<classKind::Kind>(node->kind)) {
    case classKind::Kind::moduleclass:
      return u"moduleclass";
    case classKind::Kind::objectclass:
      return u"objectclass";
    }
    break;
  case nodeType::eScopeExprOpt:
    switch (static_cast<eScopeExprOpt::Kind>(node->kind)) {
    case eScopeExprOpt::Kind::noscope:
      return u"noscope";
    case eScopeExprOpt::Kind::scope:
      return u"scope";
    }
    break;
  case nodeType::ePredicatesOrPropertiesFrom:
    switch (static_cast<ePredicatesOrPropertiesFrom::Kind>(node->kind)) {
    case ePredicatesOrPropertiesFrom::Kind::predicatesfrom:
      return u"predicatesfrom";
    case ePredicatesOrPropertiesFrom::Kind::propertiesfrom:
      return u"propertiesfrom";
    }
    break;
  case nodeType::ePredicateResolutionProperties:
    switch (static_cast<ePredicateResolutionProperties::Kind>(node->kind)) {
    case ePredicateResolutionProperties::Kind::nopredicateresolutionproperties:
      return u"nopredicateresolutionproperties";
    case ePredicateResolutionProperties::Kind::predicateresolutionproperties:
      return u"predicateresolutionproperties";
    }
    break;
  case nodeType::eResolution:
    switch (static_cast<eResolution::Kind>(node->kind)) {
    case eResolution::Kind::interfaceresolution:
      return u"interfaceresolution";
    case eResolution::Kind::externalpredicateresolution:
      return u"externalpredicateresolution";
    case eResolution::Kind::externalfrompredicateresolution:
      return u"externalfrompredicateresolution";
    case eResolution::Kind::fromscopepredicateresolution:
      return u"fromscopepredicateresolution";
    case eResolution::Kind::renamepredicateresolution:
      return u"renamepredicateresolution";
    }
    break;
  case nodeType::eDelegation:
    switch (static_cast<eDelegation::Kind>(node->kind)) {
    case eDelegation::Kind::interfacedelegation:
      return u"interfacedelegation";
    case eDelegation::Kind::predicatedelegation:
      return u"predicatedelegation";
    }
    break;
  case nodeType::eMemberDeclaration:
    switch (static_cast<eMemberDeclaration::Kind>(node->kind)) {
    case eMemberDeclaration::Kind::constant:
      return u"constant";
    case eMemberDeclaration::Kind::predicate:
      return u"predicate";
    case eMemberDeclaration::Kind::constructor:
      return u"constructor";
    case eMemberDeclaration::Kind::fact:
      return u"fact";
    case eMemberDeclaration::Kind::factvariable:
      return u"factvariable";
    case eMemberDeclaration::Kind::functor:
      return u"functor";
    case eMemberDeclaration::Kind::domain:
      return u"domain";
    case eMemberDeclaration::Kind::reservedterm:
      return u"reservedterm";
    case eMemberDeclaration::Kind::property:
      return u"property";
    }
    break;
  case nodeType::eTypeVariable:
    switch (static_cast<eTypeVariable::Kind>(node->kind)) {
    case eTypeVariable::Kind::name:
      return u"name";
    case eTypeVariable::Kind::anonymous:
      return u"anonymous";
    }
    break;
  case nodeType::eEllipsisType:
    switch (static_cast<eEllipsisType::Kind>(node->kind)) {
    case eEllipsisType::Kind::ellipsis:
      return u"ellipsis";
    case eEllipsisType::Kind::noellipsis:
      return u"noellipsis";
    }
    break;
  case nodeType::eFlow:
    switch (static_cast<eFlow::Kind>(node->kind)) {
    case eFlow::Kind::input:
      return u"input";
    case eFlow::Kind::output:
      return u"output";
    case eFlow::Kind::compound:
      return u"compound";
    }
    break;
  case nodeType::eFlowPattern:
    switch (static_cast<eFlowPattern::Kind>(node->kind)) {
    case eFlowPattern::Kind::allin:
      return u"allin";
    case eFlowPattern::Kind::anyflowpattern:
      return u"anyflowpattern";
    case eFlowPattern::Kind::flowpattern:
      return u"flowpattern";
    case eFlowPattern::Kind::flowpatternwithellipsis:
      return u"flowpatternwithellipsis";
    }
    break;
  case nodeType::eBindingState:
    switch (static_cast<eBindingState::Kind>(node->kind)) {
    case eBindingState::Kind::boundbs:
      return u"boundbs";
    case eBindingState::Kind::freebs:
      return u"freebs";
    case eBindingState::Kind::compoundbs:
      return u"compoundbs";
    }
    break;
  case nodeType::eTypeExpression:
    switch (static_cast<eTypeExpression::Kind>(node->kind)) {
    case eTypeExpression::Kind::notypeexpression:
      return u"notypeexpression";
    case eTypeExpression::Kind::formallynamedtype:
      return u"formallynamedtype";
    case eTypeExpression::Kind::typename_:
      return u"typename";
    case eTypeExpression::Kind::typevariable:
      return u"typevariable";
    case eTypeExpression::Kind::typemetavariable:
      return u"typemetavariable";
    case eTypeExpression::Kind::typeapplication:
      return u"typeapplication";
    case eTypeExpression::Kind::arrowtype:
      return u"arrowtype";
    case eTypeExpression::Kind::integraltype:
      return u"integraltype";
    case eTypeExpression::Kind::floattype:
      return u"floattype";
    case eTypeExpression::Kind::compoundtype:
      return u"compoundtype";
    case eTypeExpression::Kind::builtintype:
      return u"builtintype";
    case eTypeExpression::Kind::boxtype:
      return u"boxtype";
    case eTypeExpression::Kind::typelibtype:
      return u"typelibtype";
    case eTypeExpression::Kind::objecttype:
      return u"objecttype";
    }
    break;
  case nodeType::eLocation:
    switch (static_cast<eLocation::Kind>(node->kind)) {
    case eLocation::Kind::anonymous:
      return u"anonymous";
    case eLocation::Kind::ellipsis:
      return u"ellipsis";
    case eLocation::Kind::variablename:
      return u"variablename";
    case eLocation::Kind::functorcomponent:
      return u"functorcomponent";
    case eLocation::Kind::argument:
      return u"argument";
    case eLocation::Kind::resultlocation:
      return u"resultlocation";
    }
    break;
  case nodeType::eLiteral:
    switch (static_cast<eLiteral::Kind>(node->kind)) {
    case eLiteral::Kind::predicate:
      return u"predicate";
    case eLiteral::Kind::integral:
      return u"integral";
    case eLiteral::Kind::float_:
      return u"float";
    case eLiteral::Kind::character:
      return u"character";
    case eLiteral::Kind::string:
      return u"string";
    case eLiteral::Kind::binary:
      return u"binary";
    case eLiteral::Kind::nativebinary:
      return u"nativebinary";
    }
    break;
  case nodeType::eMatch:
    switch (static_cast<eMatch::Kind>(node->kind)) {
    case eMatch::Kind::matchliteral:
      return u"matchliteral";
    case eMatch::Kind::matchfunctor:
      return u"matchfunctor";
    }
    break;
  case nodeType::eFactLocation:
    switch (static_cast<eFactLocation::Kind>(node->kind)) {
    case eFactLocation::Kind::nolocation:
      return u"nolocation";
    case eFactLocation::Kind::location:
      return u"location";
    }
    break;
  case nodeType::eTerm:
    switch (static_cast<eTerm::Kind>(node->kind)) {
    case eTerm::Kind::noterm:
      return u"noterm";
    case eTerm::Kind::failterm:
      return u"failterm";
    case eTerm::Kind::succeedterm:
      return u"succeedterm";
    case eTerm::Kind::cutterm:
      return u"cutterm";
    case eTerm::Kind::erroneousvalue:
      return u"erroneousvalue";
    case eTerm::Kind::typeexpressionterm:
      return u"typeexpressionterm";
    case eTerm::Kind::literalmatch:
      return u"literalmatch";
    case eTerm::Kind::commoncase:
      return u"commoncase";
    case eTerm::Kind::functormatch:
      return u"functormatch";
    case eTerm::Kind::bind:
      return u"bind";
    case eTerm::Kind::unify:
      return u"unify";
    case eTerm::Kind::cutscope:
      return u"cutscope";
    case eTerm::Kind::andterm:
      return u"andterm";
    case eTerm::Kind::orterm:
      return u"orterm";
    case eTerm::Kind::notterm:
      return u"notterm";
    case eTerm::Kind::ifthenelseterm:
      return u"ifthenelseterm";
    case eTerm::Kind::foreachterm:
      return u"foreachterm";
    case eTerm::Kind::hasdomainterm:
      return u"hasdomainterm";
    case eTerm::Kind::trapterm:
      return u"trapterm";
    case eTerm::Kind::finallyterm:
      return u"finallyterm";
    case eTerm::Kind::location:
      return u"location";
    case eTerm::Kind::namedterm:
      return u"namedterm";
    case eTerm::Kind::objectselectorapplication:
      return u"objectselectorapplication";
    case eTerm::Kind::termapplication:
      return u"termapplication";
    case eTerm::Kind::box:
      return u"box";
    case eTerm::Kind::unbox:
      return u"unbox";
    case eTerm::Kind::typelib:
      return u"typelib";
    case eTerm::Kind::factoperation:
      return u"factoperation";
    case eTerm::Kind::childthis:
      return u"childthis";
    case eTerm::Kind::findalloperation:
      return u"findalloperation";
    case eTerm::Kind::tobooleanoperation:
      return u"tobooleanoperation";
    case eTerm::Kind::constant:
      return u"constant";
    case eTerm::Kind::boundnessoperation:
      return u"boundnessoperation";
    case eTerm::Kind::conversionoperation:
      return u"conversionoperation";
    case eTerm::Kind::termreference:
      return u"termreference";
    case eTerm::Kind::anonymouspredicateterm:
      return u"anonymouspredicateterm";
    }
    break;
  case nodeType::eArgumentLibraryDescriptor:
    switch (static_cast<eArgumentLibraryDescriptor::Kind>(node->kind)) {
    case eArgumentLibraryDescriptor::Kind::self:
      return u"self";
    case eArgumentLibraryDescriptor::Kind::argn:
      return u"argn";
    case eArgumentLibraryDescriptor::Kind::typelibrary:
      return u"typelibrary";
    case eArgumentLibraryDescriptor::Kind::constructlib:
      return u"constructlib";
    }
    break;
  case nodeType::eScopeExpr:
    return u"scopeapplication";
  case nodeType::eNamespaceName:
    return u"namespacename";
  case nodeType::ePredicateResolution:
    return u"predicateresolution";
  case nodeType::eMemberName:
    return u"membername";
  case nodeType::eClause:
    return u"clause";
  case nodeType::eClauseName:
    return u"clausename";
  case nodeType::eRange:
    return u"range";
  case nodeType::eTypeAttributes:
    return u"typeattributes";
  case nodeType::eTypeName:
    return u"name";
  case nodeType::eSelector:
    return u"selector";
  case nodeType::eFunctor:
    return u"functor";
  case nodeType::eCaseMatch:
    return u"casematch";
  case nodeType::declSubst:
    return u"declsubst";
  case nodeType::memberAndTypeInstance:
    return u"memberandtypeinstance";
  }
  return u"?";
}

void visitFields(const eNode* node, eFieldVisitor& v) {
  switch (node->ntype) {
  case nodeType::classKind:
    switch (static_cast<classKind::Kind>(node->kind)) {
    case classKind::Kind::moduleclass: {
      const auto& n = as<classKind::moduleclass>(static_cast<const classKind*>(node));
      (void)n;
      break;
    }
    case classKind::Kind::objectclass: {
      const auto& n = as<classKind::objectclass>(static_cast<const classKind*>(node));
      v.scope("construction", n.construction);
      break;
    }
    }
    break;
  case nodeType::eScopeExprOpt:
    switch (static_cast<eScopeExprOpt::Kind>(node->kind)) {
    case eScopeExprOpt::Kind::noscope: {
      const auto& n = as<eScopeExprOpt::noscope>(static_cast<const eScopeExprOpt*>(node));
      (void)n;
      break;
    }
    case eScopeExprOpt::Kind::scope: {
      const auto& n = as<eScopeExprOpt::scope>(static_cast<const eScopeExprOpt*>(node));
      v.child("expr", n.expr);
      break;
    }
    }
    break;
  case nodeType::eScopeExpr: {
    const auto& n = static_cast<const eScopeExpr&>(*node);
    v.info("info", n.info);
    v.beginList("namespacePath", n.namespacePath.size());
    for (const auto* e : n.namespacePath) v.child("", e);
    v.endList();
    v.symbolText("name", n.name);
    v.beginList("parameters", n.parameters.size());
    for (const auto* e : n.parameters) v.child("", e);
    v.endList();
    break;
  }
  case nodeType::eNamespaceName: {
    const auto& n = static_cast<const eNamespaceName&>(*node);
    v.cursorField("position", n.position);
    v.symbolText("name", n.name);
    break;
  }
  case nodeType::ePredicatesOrPropertiesFrom:
    switch (static_cast<ePredicatesOrPropertiesFrom::Kind>(node->kind)) {
    case ePredicatesOrPropertiesFrom::Kind::predicatesfrom: {
      const auto& n = as<ePredicatesOrPropertiesFrom::predicatesfrom>(
          static_cast<const ePredicatesOrPropertiesFrom*>(node));
      v.child("scope", n.scope);
      v.beginList("resolutions", n.resolutions.size());
      for (const auto* e : n.resolutions) v.child("", e);
      v.endList();
      break;
    }
    case ePredicatesOrPropertiesFrom::Kind::propertiesfrom: {
      const auto& n = as<ePredicatesOrPropertiesFrom::propertiesfrom>(
          static_cast<const ePredicatesOrPropertiesFrom*>(node));
      v.child("scope", n.scope);
      v.beginList("resolutions", n.resolutions.size());
      for (const auto* e : n.resolutions) v.child("", e);
      v.endList();
      break;
    }
    }
    break;
  case nodeType::ePredicateResolution: {
    const auto& n = static_cast<const ePredicateResolution&>(*node);
    v.info("info", n.info);
    v.symbolText("name", n.name);
    v.child("properties", n.properties);
    break;
  }
  case nodeType::ePredicateResolutionProperties:
    switch (static_cast<ePredicateResolutionProperties::Kind>(node->kind)) {
    case ePredicateResolutionProperties::Kind::nopredicateresolutionproperties: {
      const auto& n = as<ePredicateResolutionProperties::nopredicateresolutionproperties>(
          static_cast<const ePredicateResolutionProperties*>(node));
      (void)n;
      break;
    }
    case ePredicateResolutionProperties::Kind::predicateresolutionproperties: {
      const auto& n = as<ePredicateResolutionProperties::predicateresolutionproperties>(
          static_cast<const ePredicateResolutionProperties*>(node));
      v.number("predicateOrFunction", static_cast<std::int64_t>(n.predicateOrFunction));
      v.number("arity", static_cast<std::int64_t>(n.arity));
      v.number("ellipsis", static_cast<std::int64_t>(n.ellipsis));
      break;
    }
    }
    break;
  case nodeType::eResolution:
    switch (static_cast<eResolution::Kind>(node->kind)) {
    case eResolution::Kind::interfaceresolution: {
      const auto& n = as<eResolution::interfaceresolution>(static_cast<const eResolution*>(node));
      v.child("interface", n.interface);
      v.child("from", n.from);
      break;
    }
    case eResolution::Kind::externalpredicateresolution: {
      const auto& n = as<eResolution::externalpredicateresolution>(static_cast<const eResolution*>(node));
      v.child("predicate", n.predicate);
      break;
    }
    case eResolution::Kind::externalfrompredicateresolution: {
      const auto& n = as<eResolution::externalfrompredicateresolution>(static_cast<const eResolution*>(node));
      v.child("predicate", n.predicate);
      v.child("library", n.library);
      break;
    }
    case eResolution::Kind::fromscopepredicateresolution: {
      const auto& n = as<eResolution::fromscopepredicateresolution>(static_cast<const eResolution*>(node));
      v.child("predicate", n.predicate);
      v.child("from", n.from);
      break;
    }
    case eResolution::Kind::renamepredicateresolution: {
      const auto& n = as<eResolution::renamepredicateresolution>(static_cast<const eResolution*>(node));
      v.child("predicate", n.predicate);
      v.child("from", n.from);
      v.text("originalName", n.originalName ? std::u16string_view(n.originalName) : std::u16string_view());
      break;
    }
    }
    break;
  case nodeType::eDelegation:
    switch (static_cast<eDelegation::Kind>(node->kind)) {
    case eDelegation::Kind::interfacedelegation: {
      const auto& n = as<eDelegation::interfacedelegation>(static_cast<const eDelegation*>(node));
      v.cursorField("position", n.position);
      v.child("interface", n.interface);
      v.child("object", n.object);
      break;
    }
    case eDelegation::Kind::predicatedelegation: {
      const auto& n = as<eDelegation::predicatedelegation>(static_cast<const eDelegation*>(node));
      v.cursorField("position", n.position);
      v.child("predicate", n.predicate);
      v.child("object", n.object);
      break;
    }
    }
    break;
  case nodeType::eMemberName: {
    const auto& n = static_cast<const eMemberName&>(*node);
    v.symbolText("name", n.name);
    break;
  }
  case nodeType::eMemberDeclaration:
    switch (static_cast<eMemberDeclaration::Kind>(node->kind)) {
    case eMemberDeclaration::Kind::constant: {
      const auto& n = as<eMemberDeclaration::constant>(static_cast<const eMemberDeclaration*>(node));
      v.info("info", n.info);
      v.child("name", n.name);
      break;
    }
    case eMemberDeclaration::Kind::predicate: {
      const auto& n = as<eMemberDeclaration::predicate>(static_cast<const eMemberDeclaration*>(node));
      v.info("info", n.info);
      v.child("name", n.name);
      v.number("memberKind", static_cast<std::int64_t>(n.memberKind));
      v.child("linkName", n.linkName);
      break;
    }
    case eMemberDeclaration::Kind::constructor: {
      const auto& n = as<eMemberDeclaration::constructor>(static_cast<const eMemberDeclaration*>(node));
      v.info("info", n.info);
      v.child("name", n.name);
      v.child("linkName", n.linkName);
      break;
    }
    case eMemberDeclaration::Kind::fact: {
      const auto& n = as<eMemberDeclaration::fact>(static_cast<const eMemberDeclaration*>(node));
      v.info("info", n.info);
      v.child("name", n.name);
      v.number("memberKind", static_cast<std::int64_t>(n.memberKind));
      break;
    }
    case eMemberDeclaration::Kind::factvariable: {
      const auto& n = as<eMemberDeclaration::factvariable>(static_cast<const eMemberDeclaration*>(node));
      v.info("info", n.info);
      v.child("name", n.name);
      v.number("memberKind", static_cast<std::int64_t>(n.memberKind));
      break;
    }
    case eMemberDeclaration::Kind::functor: {
      const auto& n = as<eMemberDeclaration::functor>(static_cast<const eMemberDeclaration*>(node));
      v.info("info", n.info);
      v.child("name", n.name);
      break;
    }
    case eMemberDeclaration::Kind::domain: {
      const auto& n = as<eMemberDeclaration::domain>(static_cast<const eMemberDeclaration*>(node));
      v.info("info", n.info);
      v.child("name", n.name);
      v.beginList("parameters", n.parameters.size());
      for (const auto* e : n.parameters) v.child("", e);
      v.endList();
      break;
    }
    case eMemberDeclaration::Kind::reservedterm: {
      const auto& n = as<eMemberDeclaration::reservedterm>(static_cast<const eMemberDeclaration*>(node));
      v.info("info", n.info);
      v.child("name", n.name);
      break;
    }
    case eMemberDeclaration::Kind::property: {
      const auto& n = as<eMemberDeclaration::property>(static_cast<const eMemberDeclaration*>(node));
      v.info("info", n.info);
      v.child("name", n.name);
      v.number("memberKind", static_cast<std::int64_t>(n.memberKind));
      break;
    }
    }
    break;
  case nodeType::eClause: {
    const auto& n = static_cast<const eClause&>(*node);
    v.info("info", n.info);
    v.child("name", n.name);
    v.beginList("arguments", n.arguments.size());
    for (const auto* e : n.arguments) v.child("", e);
    v.endList();
    v.child("result", n.result);
    v.child("body", n.body);
    break;
  }
  case nodeType::eClauseName: {
    const auto& n = static_cast<const eClauseName&>(*node);
    v.info("info", n.info);
    v.symbolText("name", n.name);
    break;
  }
  case nodeType::eRange: {
    const auto& n = static_cast<const eRange&>(*node);
    v.child("lower", n.lower);
    v.child("upper", n.upper);
    break;
  }
  case nodeType::eTypeAttributes: {
    const auto& n = static_cast<const eTypeAttributes&>(*node);
    v.number("minMax", static_cast<std::int64_t>(n.minMax));
    v.child("baseType", n.baseType);
    v.number("unifyKind", static_cast<std::int64_t>(n.unifyKind));
    v.number("sizeInMemory", static_cast<std::int64_t>(n.sizeInMemory));
    v.number("sizeOnStack", static_cast<std::int64_t>(n.sizeOnStack));
    v.number("runtimeKind", static_cast<std::int64_t>(n.runtimeKind));
    break;
  }
  case nodeType::eTypeName: {
    const auto& n = static_cast<const eTypeName&>(*node);
    v.info("info", n.info);
    v.child("scope", n.scope);
    v.symbolText("name", n.name);
    break;
  }
  case nodeType::eTypeVariable:
    switch (static_cast<eTypeVariable::Kind>(node->kind)) {
    case eTypeVariable::Kind::name: {
      const auto& n = as<eTypeVariable::name>(static_cast<const eTypeVariable*>(node));
      v.info("info", n.info);
      v.symbolText("variable", n.variable);
      v.number("isScopeParameter", static_cast<std::int64_t>(n.isScopeParameter));
      break;
    }
    case eTypeVariable::Kind::anonymous: {
      const auto& n = as<eTypeVariable::anonymous>(static_cast<const eTypeVariable*>(node));
      v.info("info", n.info);
      break;
    }
    }
    break;
  case nodeType::eEllipsisType:
    switch (static_cast<eEllipsisType::Kind>(node->kind)) {
    case eEllipsisType::Kind::ellipsis: {
      const auto& n = as<eEllipsisType::ellipsis>(static_cast<const eEllipsisType*>(node));
      v.info("info", n.info);
      break;
    }
    case eEllipsisType::Kind::noellipsis: {
      const auto& n = as<eEllipsisType::noellipsis>(static_cast<const eEllipsisType*>(node));
      (void)n;
      break;
    }
    }
    break;
  case nodeType::eFlow:
    switch (static_cast<eFlow::Kind>(node->kind)) {
    case eFlow::Kind::input: {
      const auto& n = as<eFlow::input>(static_cast<const eFlow*>(node));
      v.info("info", n.info);
      break;
    }
    case eFlow::Kind::output: {
      const auto& n = as<eFlow::output>(static_cast<const eFlow*>(node));
      v.info("info", n.info);
      break;
    }
    case eFlow::Kind::compound: {
      const auto& n = as<eFlow::compound>(static_cast<const eFlow*>(node));
      v.info("info", n.info);
      v.child("functor", n.functor);
      v.beginList("components", n.components.size());
      for (const auto* e : n.components) v.child("", e);
      v.endList();
      break;
    }
    }
    break;
  case nodeType::eFlowPattern:
    switch (static_cast<eFlowPattern::Kind>(node->kind)) {
    case eFlowPattern::Kind::allin: {
      const auto& n = as<eFlowPattern::allin>(static_cast<const eFlowPattern*>(node));
      v.cursorField("position", n.position);
      break;
    }
    case eFlowPattern::Kind::anyflowpattern: {
      const auto& n = as<eFlowPattern::anyflowpattern>(static_cast<const eFlowPattern*>(node));
      v.info("info", n.info);
      break;
    }
    case eFlowPattern::Kind::flowpattern: {
      const auto& n = as<eFlowPattern::flowpattern>(static_cast<const eFlowPattern*>(node));
      v.beginList("flows", n.flows.size());
      for (const auto* e : n.flows) v.child("", e);
      v.endList();
      break;
    }
    case eFlowPattern::Kind::flowpatternwithellipsis: {
      const auto& n = as<eFlowPattern::flowpatternwithellipsis>(static_cast<const eFlowPattern*>(node));
      v.beginList("flows", n.flows.size());
      for (const auto* e : n.flows) v.child("", e);
      v.endList();
      break;
    }
    }
    break;
  case nodeType::eBindingState:
    switch (static_cast<eBindingState::Kind>(node->kind)) {
    case eBindingState::Kind::boundbs: {
      const auto& n = as<eBindingState::boundbs>(static_cast<const eBindingState*>(node));
      v.info("info", n.info);
      break;
    }
    case eBindingState::Kind::freebs: {
      const auto& n = as<eBindingState::freebs>(static_cast<const eBindingState*>(node));
      v.info("info", n.info);
      break;
    }
    case eBindingState::Kind::compoundbs: {
      const auto& n = as<eBindingState::compoundbs>(static_cast<const eBindingState*>(node));
      v.info("info", n.info);
      v.child("functor", n.functor);
      v.beginList("components", n.components.size());
      for (const auto* e : n.components) v.child("", e);
      v.endList();
      break;
    }
    }
    break;
  case nodeType::eTypeExpression:
    switch (static_cast<eTypeExpression::Kind>(node->kind)) {
    case eTypeExpression::Kind::notypeexpression: {
      const auto& n = as<eTypeExpression::notypeexpression>(static_cast<const eTypeExpression*>(node));
      (void)n;
      break;
    }
    case eTypeExpression::Kind::formallynamedtype: {
      const auto& n = as<eTypeExpression::formallynamedtype>(static_cast<const eTypeExpression*>(node));
      v.child("type", n.type);
      v.text("formalName", n.formalName);
      break;
    }
    case eTypeExpression::Kind::typename_: {
      const auto& n = as<eTypeExpression::typename_>(static_cast<const eTypeExpression*>(node));
      v.child("name", n.name);
      break;
    }
    case eTypeExpression::Kind::typevariable: {
      const auto& n = as<eTypeExpression::typevariable>(static_cast<const eTypeExpression*>(node));
      v.child("variable", n.variable);
      break;
    }
    case eTypeExpression::Kind::typemetavariable: {
      const auto& n = as<eTypeExpression::typemetavariable>(static_cast<const eTypeExpression*>(node));
      v.info("info", n.info);
      v.text("name", n.name());
      v.number("number", static_cast<std::int64_t>(n.number));
      break;
    }
    case eTypeExpression::Kind::typeapplication: {
      const auto& n = as<eTypeExpression::typeapplication>(static_cast<const eTypeExpression*>(node));
      v.child("name", n.name);
      v.beginList("parameters", n.parameters.size());
      for (const auto* e : n.parameters) v.child("", e);
      v.endList();
      break;
    }
    case eTypeExpression::Kind::arrowtype: {
      const auto& n = as<eTypeExpression::arrowtype>(static_cast<const eTypeExpression*>(node));
      v.info("info", n.info);
      v.argumentList("arguments", n.arguments);
      v.child("ellipsis", n.ellipsis);
      v.child("returnType", n.returnType);
      v.child("flowPattern", n.flowPattern);
      break;
    }
    case eTypeExpression::Kind::integraltype: {
      const auto& n = as<eTypeExpression::integraltype>(static_cast<const eTypeExpression*>(node));
      v.info("info", n.info);
      v.child("base", n.base);
      v.child("range", n.range);
      v.child("sizeInBits", n.sizeInBits);
      break;
    }
    case eTypeExpression::Kind::floattype: {
      const auto& n = as<eTypeExpression::floattype>(static_cast<const eTypeExpression*>(node));
      v.info("info", n.info);
      v.child("base", n.base);
      v.child("range", n.range);
      v.child("digits", n.digits);
      break;
    }
    case eTypeExpression::Kind::compoundtype: {
      const auto& n = as<eTypeExpression::compoundtype>(static_cast<const eTypeExpression*>(node));
      v.beginList("functors", n.functors.size());
      for (const auto* e : n.functors) v.child("", e);
      v.endList();
      v.child("alignment", n.alignment);
      break;
    }
    case eTypeExpression::Kind::builtintype: {
      const auto& n = as<eTypeExpression::builtintype>(static_cast<const eTypeExpression*>(node));
      v.child("attributes", n.attributes);
      break;
    }
    case eTypeExpression::Kind::boxtype: {
      const auto& n = as<eTypeExpression::boxtype>(static_cast<const eTypeExpression*>(node));
      v.child("type", n.type);
      break;
    }
    case eTypeExpression::Kind::typelibtype: {
      const auto& n = as<eTypeExpression::typelibtype>(static_cast<const eTypeExpression*>(node));
      v.child("type", n.type);
      break;
    }
    case eTypeExpression::Kind::objecttype: {
      const auto& n = as<eTypeExpression::objecttype>(static_cast<const eTypeExpression*>(node));
      v.scope("scope", n.scope);
      v.beginList("parameters", n.parameters.size());
      for (const auto* e : n.parameters) v.child("", e);
      v.endList();
      break;
    }
    }
    break;
  case nodeType::eSelector: {
    const auto& n = static_cast<const eSelector&>(*node);
    v.info("info", n.info);
    v.symbolText("name", n.name);
    break;
  }
  case nodeType::eFunctor: {
    const auto& n = static_cast<const eFunctor&>(*node);
    v.info("info", n.info);
    v.symbolText("name", n.name);
    break;
  }
  case nodeType::eLocation:
    switch (static_cast<eLocation::Kind>(node->kind)) {
    case eLocation::Kind::anonymous: {
      const auto& n = as<eLocation::anonymous>(static_cast<const eLocation*>(node));
      v.info("info", n.info);
      break;
    }
    case eLocation::Kind::ellipsis: {
      const auto& n = as<eLocation::ellipsis>(static_cast<const eLocation*>(node));
      v.info("info", n.info);
      break;
    }
    case eLocation::Kind::variablename: {
      const auto& n = as<eLocation::variablename>(static_cast<const eLocation*>(node));
      v.info("info", n.info);
      v.symbolText("name", n.name);
      break;
    }
    case eLocation::Kind::functorcomponent: {
      const auto& n = as<eLocation::functorcomponent>(static_cast<const eLocation*>(node));
      v.info("info", n.info);
      v.child("parent", n.parent);
      v.child("functor", n.functor);
      v.number("index", static_cast<std::int64_t>(n.index));
      break;
    }
    case eLocation::Kind::argument: {
      const auto& n = as<eLocation::argument>(static_cast<const eLocation*>(node));
      v.info("info", n.info);
      v.number("index", static_cast<std::int64_t>(n.index));
      break;
    }
    case eLocation::Kind::resultlocation: {
      const auto& n = as<eLocation::resultlocation>(static_cast<const eLocation*>(node));
      v.info("info", n.info);
      break;
    }
    }
    break;
  case nodeType::eLiteral:
    switch (static_cast<eLiteral::Kind>(node->kind)) {
    case eLiteral::Kind::predicate: {
      const auto& n = as<eLiteral::predicate>(static_cast<const eLiteral*>(node));
      v.child("object", n.object);
      v.child("selector", n.selector);
      break;
    }
    case eLiteral::Kind::integral: {
      const auto& n = as<eLiteral::integral>(static_cast<const eLiteral*>(node));
      v.number("value", n.value.value);
      v.number("isSigned", n.value.isSigned);
      break;
    }
    case eLiteral::Kind::float_: {
      const auto& n = as<eLiteral::float_>(static_cast<const eLiteral*>(node));
      v.real("value", n.value);
      break;
    }
    case eLiteral::Kind::character: {
      const auto& n = as<eLiteral::character>(static_cast<const eLiteral*>(node));
      v.number("value", static_cast<std::int64_t>(n.value));
      break;
    }
    case eLiteral::Kind::string: {
      const auto& n = as<eLiteral::string>(static_cast<const eLiteral*>(node));
      v.text("value", n.value);
      break;
    }
    case eLiteral::Kind::binary: {
      const auto& n = as<eLiteral::binary>(static_cast<const eLiteral*>(node));
      v.beginList("bytes", n.bytes.size());
      for (const auto* e : n.bytes) v.child("", e);
      v.endList();
      break;
    }
    case eLiteral::Kind::nativebinary: {
      const auto& n = as<eLiteral::nativebinary>(static_cast<const eLiteral*>(node));
      v.number("value", n.value.size);
      break;
    }
    }
    break;
  case nodeType::eMatch:
    switch (static_cast<eMatch::Kind>(node->kind)) {
    case eMatch::Kind::matchliteral: {
      const auto& n = as<eMatch::matchliteral>(static_cast<const eMatch*>(node));
      v.child("literal", n.literal);
      break;
    }
    case eMatch::Kind::matchfunctor: {
      const auto& n = as<eMatch::matchfunctor>(static_cast<const eMatch*>(node));
      v.child("functor", n.functor);
      break;
    }
    }
    break;
  case nodeType::eCaseMatch: {
    const auto& n = static_cast<const eCaseMatch&>(*node);
    v.child("match", n.match);
    v.child("branch", n.branch);
    break;
  }
  case nodeType::eFactLocation:
    switch (static_cast<eFactLocation::Kind>(node->kind)) {
    case eFactLocation::Kind::nolocation: {
      const auto& n = as<eFactLocation::nolocation>(static_cast<const eFactLocation*>(node));
      (void)n;
      break;
    }
    case eFactLocation::Kind::location: {
      const auto& n = as<eFactLocation::location>(static_cast<const eFactLocation*>(node));
      v.child("where", n.where);
      break;
    }
    }
    break;
  case nodeType::eTerm:
    switch (static_cast<eTerm::Kind>(node->kind)) {
    case eTerm::Kind::noterm: {
      const auto& n = as<eTerm::noterm>(static_cast<const eTerm*>(node));
      (void)n;
      break;
    }
    case eTerm::Kind::failterm: {
      const auto& n = as<eTerm::failterm>(static_cast<const eTerm*>(node));
      v.info("info", n.info);
      break;
    }
    case eTerm::Kind::succeedterm: {
      const auto& n = as<eTerm::succeedterm>(static_cast<const eTerm*>(node));
      v.info("info", n.info);
      break;
    }
    case eTerm::Kind::cutterm: {
      const auto& n = as<eTerm::cutterm>(static_cast<const eTerm*>(node));
      v.info("info", n.info);
      break;
    }
    case eTerm::Kind::erroneousvalue: {
      const auto& n = as<eTerm::erroneousvalue>(static_cast<const eTerm*>(node));
      v.info("info", n.info);
      break;
    }
    case eTerm::Kind::typeexpressionterm: {
      const auto& n = as<eTerm::typeexpressionterm>(static_cast<const eTerm*>(node));
      v.info("info", n.info);
      v.child("type", n.type);
      break;
    }
    case eTerm::Kind::literalmatch: {
      const auto& n = as<eTerm::literalmatch>(static_cast<const eTerm*>(node));
      v.info("info", n.info);
      v.child("matched", n.matched);
      v.child("literal", n.literal);
      break;
    }
    case eTerm::Kind::commoncase: {
      const auto& n = as<eTerm::commoncase>(static_cast<const eTerm*>(node));
      v.info("info", n.info);
      v.child("value", n.value);
      v.beginList("cases", n.cases.size());
      for (const auto* e : n.cases) v.child("", e);
      v.endList();
      v.child("otherwise", n.otherwise);
      break;
    }
    case eTerm::Kind::functormatch: {
      const auto& n = as<eTerm::functormatch>(static_cast<const eTerm*>(node));
      v.info("info", n.info);
      v.child("matched", n.matched);
      v.child("functor", n.functor);
      break;
    }
    case eTerm::Kind::bind: {
      const auto& n = as<eTerm::bind>(static_cast<const eTerm*>(node));
      v.info("info", n.info);
      v.child("where", n.where);
      v.child("value", n.value);
      break;
    }
    case eTerm::Kind::unify: {
      const auto& n = as<eTerm::unify>(static_cast<const eTerm*>(node));
      v.info("info", n.info);
      v.child("left", n.left);
      v.child("right", n.right);
      break;
    }
    case eTerm::Kind::cutscope: {
      const auto& n = as<eTerm::cutscope>(static_cast<const eTerm*>(node));
      v.info("info", n.info);
      v.child("goal", n.goal);
      break;
    }
    case eTerm::Kind::andterm: {
      const auto& n = as<eTerm::andterm>(static_cast<const eTerm*>(node));
      v.info("info", n.info);
      v.child("left", n.left);
      v.child("right", n.right);
      break;
    }
    case eTerm::Kind::orterm: {
      const auto& n = as<eTerm::orterm>(static_cast<const eTerm*>(node));
      v.info("info", n.info);
      v.child("left", n.left);
      v.child("right", n.right);
      break;
    }
    case eTerm::Kind::notterm: {
      const auto& n = as<eTerm::notterm>(static_cast<const eTerm*>(node));
      v.info("info", n.info);
      v.child("goal", n.goal);
      break;
    }
    case eTerm::Kind::ifthenelseterm: {
      const auto& n = as<eTerm::ifthenelseterm>(static_cast<const eTerm*>(node));
      v.info("info", n.info);
      v.child("condition", n.condition);
      v.child("thenPart", n.thenPart);
      v.child("elsePart", n.elsePart);
      break;
    }
    case eTerm::Kind::foreachterm: {
      const auto& n = as<eTerm::foreachterm>(static_cast<const eTerm*>(node));
      v.info("info", n.info);
      v.child("generator", n.generator);
      v.child("body", n.body);
      break;
    }
    case eTerm::Kind::hasdomainterm: {
      const auto& n = as<eTerm::hasdomainterm>(static_cast<const eTerm*>(node));
      v.info("info", n.info);
      v.child("type", n.type);
      v.child("term", n.term);
      break;
    }
    case eTerm::Kind::trapterm: {
      const auto& n = as<eTerm::trapterm>(static_cast<const eTerm*>(node));
      v.info("info", n.info);
      v.child("goal", n.goal);
      v.child("error", n.error);
      v.child("handler", n.handler);
      break;
    }
    case eTerm::Kind::finallyterm: {
      const auto& n = as<eTerm::finallyterm>(static_cast<const eTerm*>(node));
      v.info("info", n.info);
      v.child("goal", n.goal);
      v.child("always", n.always);
      break;
    }
    case eTerm::Kind::location: {
      const auto& n = as<eTerm::location>(static_cast<const eTerm*>(node));
      v.info("info", n.info);
      v.child("where", n.where);
      break;
    }
    case eTerm::Kind::namedterm: {
      const auto& n = as<eTerm::namedterm>(static_cast<const eTerm*>(node));
      v.info("info", n.info);
      v.child("scope", n.scope);
      v.child("selector", n.selector);
      break;
    }
    case eTerm::Kind::objectselectorapplication: {
      const auto& n = as<eTerm::objectselectorapplication>(static_cast<const eTerm*>(node));
      v.info("info", n.info);
      v.child("object", n.object);
      v.child("selector", n.selector);
      break;
    }
    case eTerm::Kind::termapplication: {
      const auto& n = as<eTerm::termapplication>(static_cast<const eTerm*>(node));
      v.info("info", n.info);
      v.child("applied", n.applied);
      v.beginList("arguments", n.arguments.size());
      for (const auto* e : n.arguments) v.child("", e);
      v.endList();
      break;
    }
    case eTerm::Kind::box: {
      const auto& n = as<eTerm::box>(static_cast<const eTerm*>(node));
      v.info("info", n.info);
      v.child("value", n.value);
      break;
    }
    case eTerm::Kind::unbox: {
      const auto& n = as<eTerm::unbox>(static_cast<const eTerm*>(node));
      v.info("info", n.info);
      v.child("value", n.value);
      break;
    }
    case eTerm::Kind::typelib: {
      const auto& n = as<eTerm::typelib>(static_cast<const eTerm*>(node));
      v.info("info", n.info);
      v.child("name", n.name);
      v.beginList("parameterLibraries", n.parameterLibraries.size());
      for (const auto* e : n.parameterLibraries) v.child("", e);
      v.endList();
      break;
    }
    case eTerm::Kind::factoperation: {
      const auto& n = as<eTerm::factoperation>(static_cast<const eTerm*>(node));
      v.info("info", n.info);
      v.child("fact", n.fact);
      v.child("result", n.result);
      v.child("second", n.second);
      v.number("operation", static_cast<std::int64_t>(n.operation));
      break;
    }
    case eTerm::Kind::childthis: {
      const auto& n = as<eTerm::childthis>(static_cast<const eTerm*>(node));
      v.info("info", n.info);
      v.child("where", n.where);
      break;
    }
    case eTerm::Kind::findalloperation: {
      const auto& n = as<eTerm::findalloperation>(static_cast<const eTerm*>(node));
      v.info("info", n.info);
      v.child("collected", n.collected);
      v.child("goal", n.goal);
      break;
    }
    case eTerm::Kind::tobooleanoperation: {
      const auto& n = as<eTerm::tobooleanoperation>(static_cast<const eTerm*>(node));
      v.info("info", n.info);
      v.child("goal", n.goal);
      break;
    }
    case eTerm::Kind::constant: {
      const auto& n = as<eTerm::constant>(static_cast<const eTerm*>(node));
      v.info("info", n.info);
      v.child("literal", n.literal);
      break;
    }
    case eTerm::Kind::boundnessoperation: {
      const auto& n = as<eTerm::boundnessoperation>(static_cast<const eTerm*>(node));
      v.info("info", n.info);
      v.info("variable", n.variable);
      v.symbolText("name", n.name);
      break;
    }
    case eTerm::Kind::conversionoperation: {
      const auto& n = as<eTerm::conversionoperation>(static_cast<const eTerm*>(node));
      v.info("info", n.info);
      v.child("type", n.type);
      v.child("term", n.term);
      break;
    }
    case eTerm::Kind::termreference: {
      const auto& n = as<eTerm::termreference>(static_cast<const eTerm*>(node));
      v.info("info", n.info);
      break;
    }
    case eTerm::Kind::anonymouspredicateterm: {
      const auto& n = as<eTerm::anonymouspredicateterm>(static_cast<const eTerm*>(node));
      v.info("info", n.info);
      if (n.arguments) {
        v.beginList("arguments", n.arguments->size());
        for (const auto* e : *n.arguments) v.child("", e);
        v.endList();
      } else {
        v.child("arguments", nullptr);
      }
      v.child("result", n.result);
      v.child("body", n.body);
      break;
    }
    }
    break;
  case nodeType::eArgumentLibraryDescriptor:
    switch (static_cast<eArgumentLibraryDescriptor::Kind>(node->kind)) {
    case eArgumentLibraryDescriptor::Kind::self: {
      const auto& n =
          as<eArgumentLibraryDescriptor::self>(static_cast<const eArgumentLibraryDescriptor*>(node));
      (void)n;
      break;
    }
    case eArgumentLibraryDescriptor::Kind::argn: {
      const auto& n =
          as<eArgumentLibraryDescriptor::argn>(static_cast<const eArgumentLibraryDescriptor*>(node));
      v.number("index", static_cast<std::int64_t>(n.index));
      break;
    }
    case eArgumentLibraryDescriptor::Kind::typelibrary: {
      const auto& n =
          as<eArgumentLibraryDescriptor::typelibrary>(static_cast<const eArgumentLibraryDescriptor*>(node));
      v.info("domain", n.domain);
      break;
    }
    case eArgumentLibraryDescriptor::Kind::constructlib: {
      const auto& n =
          as<eArgumentLibraryDescriptor::constructlib>(static_cast<const eArgumentLibraryDescriptor*>(node));
      v.info("domain", n.domain);
      v.beginList("parameters", n.parameters.size());
      for (const auto* e : n.parameters) v.child("", e);
      v.endList();
      break;
    }
    }
    break;
  case nodeType::declSubst: {
    const auto& n = static_cast<const declSubst&>(*node);
    v.child("declaration", n.declaration);
    v.substitution("substitution", n.substitution);
    break;
  }
  case nodeType::memberAndTypeInstance: {
    const auto& n = static_cast<const memberAndTypeInstance&>(*node);
    v.child("declaration", n.declaration);
    v.child("type", n.type);
    v.beginList("parameters", n.parameters.size());
    for (const auto* e : n.parameters) v.child("", e);
    v.endList();
    v.substitution("substitution", n.substitution);
    break;
  }
  }
}

} // namespace cvx::compiler::eTree
