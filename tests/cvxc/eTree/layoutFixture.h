// The fixture of the layout and domain tests: built-in-like domains of sizes 1 to 8, functors
// with predicate types over them, and compound domains whose functors are laid out in turn.
#pragma once

#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/attribute/declarationAttributes.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "eTreeTestSupport.h"
#include "entityFixture.h"

#include <vector>

namespace cvx::compiler::eTree::testing {

using R = runtime::TypeKind;

// A test makes functors with functor or functorOf, hands them to domain, which declares the
// compound and lays each functor out, and reads the result with offsets. declareDomain stops
// before the layout, for tests that run it themselves. The helpers guard the run region on their
// own; a test that calls a node factory directly needs its own guard.
class functorLayoutTest : public entityTest {
protected:
  entityFixture fx{runRegion()};
  void SetUp() override {
    entityTest::SetUp();
    fx.builtinDomain(u"byte1", 1, R::unsignedIntegralType);
    fx.builtinDomain(u"word2", 2, R::unsignedIntegralType);
    fx.builtinDomain(u"integer", 4, R::signedIntegralType);
    // Sizes 5, 6 and 7 leave the end of an argument off a four-byte boundary, so the next offset
    // shows how the gap is treated.
    fx.builtinDomain(u"odd5", 5, R::unsignedIntegralType);
    fx.builtinDomain(u"even6", 6, R::unsignedIntegralType);
    fx.builtinDomain(u"odd7", 7, R::unsignedIntegralType);
    fx.builtinDomain(u"real", 8, R::floatType);
    fx.builtinDomain(u"string", 4, R::stringType);
  }

  eFunctorInfo* functor(std::u16string_view name, std::vector<std::u16string_view> argumentTypes,
                        eCallingConvention convention = eCallingConvention::cc_c) {
    std::vector<const eTypeExpression*> types;
    // The types must be registered before the functor is made; an unknown name gives a type
    // without a declaration.
    for (auto t : argumentTypes) types.push_back(fx.typeName(t));
    return functorOf(name, types, convention);
  }

  eFunctorInfo* functorOf(std::u16string_view name, const std::vector<const eTypeExpression*>& types,
                          eCallingConvention convention = eCallingConvention::cc_c) {
    regionGuard guard(runRegion());
    eArrowTypeInfo* arrow =
        eArrowTypeInfo::_new(fx.at(1), basicTypes::predicateMode::pm_procedure, convention);
    const eTypeExpression* type = mkTypeExpression::arrowtype(
        arrow,
        eTypeExpressionList::_fixed(mkList<eTypeExpression>(std::span<const eTypeExpression* const>(types))),
        mkEllipsisType::noellipsis(), mkTypeExpression::notypeexpression(), mkFlowPattern::flowpattern({}));
    // The arity is the number of argument types. The functor has no domain yet; declareDomain sets
    // it.
    return eFunctorInfo::_new(fx.at(1), static_cast<std::int32_t>(types.size()), name, &fx.scope(), type);
  }

  // A compound domain of the functors, each laid out in turn with its number.
  eDomainInfo* domain(std::u16string_view name, std::vector<eFunctorInfo*> functors,
                      bool userAlignment = false, std::int32_t arity = 0) {
    // Declaring comes first, so the functors already belong to the domain when the first of them
    // is laid out.
    eDomainInfo* d = declareDomain(name, functors, userAlignment, {}, arity);
    // Numbers start at 1 in list order: for leaf and node, leaf is laid out with 1 and node with
    // 2.
    for (std::size_t i = 0; i < functors.size(); ++i)
      functors[i]->calculateFunctor(*d, static_cast<basicTypes::functorValue>(i + 1));
    return d;
  }

  // The compound domain and its declaration (named in the fixture), its functors owned by it but
  // not laid out.
  eDomainInfo* declareDomain(std::u16string_view name, std::vector<eFunctorInfo*> functors,
                             bool userAlignment = false, std::vector<attribute*> attributes = {},
                             std::int32_t arity = 0) {
    regionGuard guard(runRegion());
    std::vector<const eMemberDeclaration*> declarations;
    // Keeps the order of the list, so a test can find a functor's declaration by its index.
    for (eFunctorInfo* f : functors)
      declarations.push_back(mkMemberDeclaration::functor(f, mk_eMemberName(mkName(f->originalName()))));
    const eTypeExpression* type = mkTypeExpression::compoundtype(
        mkList<eMemberDeclaration>(std::span<const eMemberDeclaration* const>(declarations)),
        mkTerm::noterm());
    eDomainInfo* d = eDomainInfo::_new_compound(fx.at(2), arity, name, &fx.scope(), type,
                                                static_cast<std::int32_t>(functors.size()),
                                                mkList<attribute>(std::span<attribute* const>(attributes)));
    // Set before the domain is returned, so a layout run afterwards sees it.
    d->isUserDefinedAlignment(userAlignment);
    // The name can be resolved only from here on. The functors were made earlier, so an argument
    // type that names this same domain was left unresolved.
    const eMemberDeclaration* declaration = fx.declareDomain(d, name);
    // Comes last because a functor refers to the declaration, which exists only after the line
    // above.
    for (eFunctorInfo* f : functors) f->setDomain(declaration);
    return d;
  }

  // Copies the values out of the list of pointers, so a test can compare them with a plain vector.
  static std::vector<std::int32_t> offsets(const eFunctorInfo& f) {
    std::vector<std::int32_t> out;
    for (const std::int32_t* o : f.argumentOffsets()) out.push_back(*o);
    return out;
  }
};

} // namespace cvx::compiler::eTree::testing
