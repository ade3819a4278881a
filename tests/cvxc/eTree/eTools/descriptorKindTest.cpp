// Type-descriptor kinds over the type world (attributes, numeric properties, interfaces, domains,
// the type's own functor) and the arrow type behind names, boxes and formal names.
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/eTools/eDescriptorKinds.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "eTreeTestSupport.h"
#include "typeWorld.h"

#include <functional>

namespace cvx::compiler::eTree::testing {
namespace {

using R = runtime::TypeKind;

// Checks two lookups on types: the runtime descriptor kind a type gets, and the arrow type that
// lies behind a type. Types come by name from the typeWorld or are put together by arrowOf and
// bits. An empty optional in the table stands for a type that has no descriptor kind.
class descriptorKindTest : public entityTest {};

// Given a convention, the information object takes it together with pm_procedure; without one it
// comes from _new_instance. The remaining parts are the same empty ones in both cases, so only the
// information object can make the answers differ.
const eTypeExpression* arrowOf(typeWorld& w, std::optional<eCallingConvention> convention) {
  eArrowTypeInfo* info =
      convention ? eArrowTypeInfo::_new(w.fx.at(4), basicTypes::predicateMode::pm_procedure, *convention)
                 : eArrowTypeInfo::_new_instance(w.fx.at(4));
  return mkTypeExpression::arrowtype(info, eTypeExpressionList::_fixed({}), mkEllipsisType::noellipsis(),
                                     mkTypeExpression::notypeexpression(), mkFlowPattern::flowpattern({}));
}

// Both bounds are left out, so the bit count is what separates two such types: 32 gives the signed
// integral kind and 33 the signed 64-bit one.
const eTypeExpression* bits(typeWorld& w, std::int64_t count) {
  return mkTypeExpression::integraltype(eIntegralTypeInfo::_new(w.fx.at(5)), nullptr,
                                        mk_eRange(mkTerm::noterm(), mkTerm::noterm()), w.fx.integer(count));
}

// The type is held as a function so that it is built inside the loop, from the world passed in. It
// has to be a std::function because the lambdas from named capture the name and so don't convert
// to a plain function pointer.
struct row {
  const char* name;
  std::function<const eTypeExpression*(typeWorld&)> type;
  std::optional<R> kind;
};

TEST_F(descriptorKindTest, everySortOfTypeHasItsDescriptorKind) {
  typeWorld w(fileRegion());
  regionGuard guard(fileRegion());
  w.fx.beginClause(1);
  auto named = [](const char16_t* name) { return [name](typeWorld& w) { return w.type(name); }; };
  const row rows[] = {
      {"string", named(u"string"), R::stringType},
      {"symbol", named(u"symbol"), R::symbolType},
      {"char", named(u"char"), R::characterType},
      {"handle", named(u"handle"), R::handleType},
      {"integer", named(u"integer"), R::signedIntegralType},
      {"unsigned64", named(u"unsigned64"), R::unsigned64IntegralType},
      {"16-bit unsigned", named(u"word16"), R::unsignedIntegralType},
      {"real32", named(u"real32"), R::floatType},
      {"real", named(u"real"), R::floatType},
      {"a box of real", [](typeWorld& w) { return w.box(w.type(u"real")); }, R::floatType},
      {"a predicate value", [](typeWorld& w) { return arrowOf(w, eCallingConvention::cc_ravave); },
       R::ravaveArrowType},
      {"a foreign arrow", [](typeWorld& w) { return arrowOf(w, eCallingConvention::cc_stdcall); },
       R::othersArrowType},
      {"an arrow without a convention", [](typeWorld& w) { return arrowOf(w, std::nullopt); }, std::nullopt},
      {"an object type", [](typeWorld& w) { return mkTypeExpression::objecttype(&w.fx.scope(), {}); },
       R::interfaceType},
      {"an object domain", named(u"shape"), R::interfaceType},
      {"33 bits", [](typeWorld& w) { return bits(w, 33); }, R::signed64IntegralType},
      {"32 bits", [](typeWorld& w) { return bits(w, 32); }, R::signedIntegralType},
      {"a type variable", [](typeWorld& w) { return w.fx.typeVariable(u"A"); }, std::nullopt},
      {"no type", [](typeWorld&) { return mkTypeExpression::notypeexpression(); }, std::nullopt},
  };
  for (const row& r : rows) {
    std::optional<R> kind = eTypeTools::_tryGetTypeDescriptorKind(r.type(w));
    // Presence is compared first and the values only when both sides have one, since reading an
    // empty optional is undefined. A kind missing on one side is already reported here.
    EXPECT_EQ(kind.has_value(), r.kind.has_value()) << r.name;
    if (kind && r.kind) {
      EXPECT_EQ(static_cast<int>(*kind), static_cast<int>(*r.kind)) << r.name;
    }
  }
}

TEST_F(descriptorKindTest, theArrowTypeBehindAType) {
  typeWorld w(fileRegion());
  regionGuard guard(fileRegion());
  const eTypeExpression* arrow = arrowOf(w, eCallingConvention::cc_ravave);
  eDomainInfo* info = eDomainInfo::_new(w.fx.at(50), 0, u"callback", &w.fx.scope(), arrow);
  const eMemberDeclaration* callback =
      mkMemberDeclaration::domain(info, mk_eMemberName(mkName(u"callback")), {});
  eTypeNameInfo* nameInfo = eTypeNameInfo::_new(w.fx.at(51));
  // This link leads from the name to the callback domain, whose type is the arrow. The lookup
  // below needs it to get past the name.
  nameInfo->setDeclaration(callback);
  const eTypeExpression* name =
      mkTypeExpression::typename_(mk_eTypeName(nameInfo, mkScopeExprOpt::noscope(), mkName(u"callback")));
  // Three layers are passed: the box, the formal name F and the domain name callback. The result
  // is compared by address, so it has to be the domain's own arrow node and not a rebuilt one.
  EXPECT_EQ(eTypeTools::_tryGetArrowTypeFromType(w.box(mkTypeExpression::formallynamedtype(name, u"F"))),
            arrow);
  // A domain that is no arrow and an unbound meta-variable both give null, not an error.
  EXPECT_EQ(eTypeTools::_tryGetArrowTypeFromType(w.type(u"integer")), nullptr);
  EXPECT_EQ(eTypeTools::_tryGetArrowTypeFromType(eTools::_mk_eTypeMetaVariable(u"T")), nullptr);
}

} // namespace
} // namespace cvx::compiler::eTree::testing
