// Classes with objects for the object-class data tests: interfaces whose object predicates take no
// argument but the object reference (stdcall, so thunks find it at [esp+4]), and classes making
// objects of one of them that implement the predicates made so far, or inherit some.
#pragma once

#include "Scope/scopeFixture.h"
#include "cvxc/Generation/ObjectClassStructures/objectClassData.h"
#include "cvxc/Normalize2/normalizePoly.h"
#include "cvxc/eTree/eTools/eLocalTypeVariables.h"

#include <initializer_list>
#include <vector>

namespace cvx::compiler::Generation::testing {

using namespace eTree;

class objectClassScopes : public eTree::testing::scopeTest {
protected:
  // A procedure without arguments in the stdcall convention.
  static const eTypeExpression* stdcallProcedure() {
    eArrowTypeInfo* info = eArrowTypeInfo::_new(
        eTree::testing::at(3, 3), basicTypes::predicateMode::pm_procedure, eCallingConvention::cc_stdcall);
    info->originalArity(0);
    return mkTypeExpression::arrowtype(info, eTypeExpressionList::_fixed(mkList<eTypeExpression>({})),
                                       mkEllipsisType::noellipsis(), mkTypeExpression::notypeexpression(),
                                       mkFlowPattern::flowpattern({}));
  }
  // An object predicate of the scope of that type, implemented by the classes made after it; its
  // normalized type takes the object first, as the normalization makes it.
  const eMemberDeclaration* method(eScope* scope, std::u16string_view name) {
    ePredicateInfo* p = ePredicateInfo::_new(eTree::testing::at(++line_, 5), 0,
                                             currentRegion().copyText(name), scope, stdcallProcedure());
    const eMemberDeclaration* d = mkMemberDeclaration::predicate(p, mk_eMemberName(mkName(name)),
                                                                 eMemberKind::objectmember, mkTerm::noterm());
    scope->addMember_withCheck(d);
    normalizePoly::normalizeMemberDeclaration(d);
    methods_.push_back(d);
    return d;
  }
  eInterfaceDefinitionScope* iface(std::u16string_view name,
                                   std::initializer_list<eInterfaceDefinitionScope*> supports,
                                   std::initializer_list<std::u16string_view> methods) {
    eInterfaceDefinitionScope* i = interface(name);
    for (eInterfaceDefinitionScope* s : supports) i->support().addSupportedInterface(ref(s));
    for (std::u16string_view m : methods) method(i, m);
    return i;
  }
  // A class making objects of the construction interface, implementing every method made so far
  // but those it inherits; its implementation also supports the others.
  struct inherited {
    const eMemberDeclaration* method;
    eClassDeclarationScope* from;
  };
  eClassImplementationScope* objectClass(std::u16string_view name, eInterfaceDefinitionScope* construction,
                                         std::initializer_list<eInterfaceDefinitionScope*> alsoSupports = {},
                                         std::initializer_list<inherited> inheritedMethods = {}) {
    eClassDeclarationScope* declaration = classDecl(name, construction);
    eClassImplementationScope* implementation = this->implementation(name);
    implementation->setClassDeclaration(declaration);
    implementation->support().addSupportedInterface(ref(construction));
    for (eInterfaceDefinitionScope* s : alsoSupports) implementation->support().addSupportedInterface(ref(s));
    for (const inherited& i : inheritedMethods) {
      implementation->addInheritedClass(ref(i.from));
      implementation->addSupportedPredicate_Inherited(i.method, i.from);
    }
    for (const eMemberDeclaration* m : methods_) implementation->addSupportedPredicate_Implemented(m);
    implementation->createObjectPredicateInfo(objectCreator(implementation));
    return implementation;
  }
  // The class predicate that makes an object, as the object semantics declares it (a stdcall
  // procedure returning the object) and with the normalized type the normalization gives it, so
  // that its link name is the one a compiled unit has.
  ePredicateInfo* objectCreator(eClassImplementationScope* implementation) {
    const std::u16string_view name = u"@create_object";
    eArrowTypeInfo* info = eArrowTypeInfo::_new(
        eTree::testing::at(3, 3), basicTypes::predicateMode::pm_procedure, eCallingConvention::cc_stdcall);
    info->originalArity(0);
    const eTypeExpression* type = mkTypeExpression::arrowtype(
        info, eTypeExpressionList::_fixed(mkList<eTypeExpression>({})), mkEllipsisType::noellipsis(),
        eTools::_makeTypeVariablesLocal(implementation->_scopeSupport()->_mkObjectType()).type,
        mkFlowPattern::flowpattern({}));
    ePredicateInfo* creator = ePredicateInfo::_new(eTree::testing::at(++line_, 5), 0,
                                                   currentRegion().copyText(name), implementation, type);
    const eMemberDeclaration* d = mkMemberDeclaration::predicate(creator, mk_eMemberName(mkName(name)),
                                                                 eMemberKind::classmember, mkTerm::noterm());
    implementation->addMember_withCheck(d);
    normalizePoly::normalizeMemberDeclaration(d);
    return creator;
  }
  // c makes objects of a, which supports b (p, q) and d (supporting b; r); q comes from class base:
  // the main table is [p q r], the images [0: p q~ r] [4: p-4 q~ r-4].
  struct classInheritingOnePredicate {
    const eMemberDeclaration* p;
    const eMemberDeclaration* q;
    eClassDeclarationScope* base;
    eClassImplementationScope* c;
    objectClassData& data;
  };
  classInheritingOnePredicate makeClassInheritingOnePredicate() {
    auto* b = iface(u"b", {}, {u"p"});
    const eMemberDeclaration* q = method(b, u"q");
    methods_.pop_back();
    auto* d = iface(u"d", {b}, {u"r"});
    auto* a = iface(u"a", {b, d}, {});
    eClassDeclarationScope* base = classDecl(u"base", b);
    eClassImplementationScope* c = objectClass(u"c", a, {}, {{q, base}});
    return {methods_[0], q, base, c, prepare(c)};
  }
  // The class's object-class data, stored on it, with its views and images, after the implemented
  // predicates have taken their normalized types, as data preparation makes them.
  static objectClassData& prepare(eClassImplementationScope* implementation) {
    implementation->gen_PrepareInfoForImplementedInterfacePredicates();
    objectClassData* data = objectClassData::_create(*implementation);
    implementation->objectClassDataOpt(data);
    data->fillViewDescriptorsAll();
    return *data;
  }

  std::vector<const eMemberDeclaration*> methods_;
};

} // namespace cvx::compiler::Generation::testing
