// Type kinds and the basic-type table. The table's rows are read from the installed built-in
// declarations at each use, in the fixed row order; domains are compared by their information.
#include "cvxc/eTree/eTools/eTypeKinds.h"

#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eTools/eBasicDeclarations.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"

#include <array>
#include <utility>

namespace cvx::compiler::eTree::eTypeTools {
namespace {

using declarationField = const eMemberDeclaration* basicDeclarations::*;

// A row keeps a pointer to a field of basicDeclarations instead of a declaration. The table can so
// be a compile-time constant and still give the declarations of whichever basicDeclarations object
// it is applied to.
struct basicRow {
  declarationField declaration;
  typeKind kind;
};

// Row order counts: both searches by domain stop at the first match, so if two fields held the
// same domain, the earlier row would decide the kind. A new row must name a kind that has no row
// yet, or the search by kind would not reach it.
constexpr std::array<basicRow, 18> basicRows{{
    {&basicDeclarations::stringDeclaration, typeKind::stringkind},
    {&basicDeclarations::string8Declaration, typeKind::string8kind},
    {&basicDeclarations::symbolDeclaration, typeKind::symbolkind},
    {&basicDeclarations::characterDeclaration, typeKind::charkind},
    {&basicDeclarations::integerDeclaration, typeKind::integerkind},
    {&basicDeclarations::unsignedDeclaration, typeKind::unsignedkind},
    {&basicDeclarations::integerUnsignedLiteralDeclaration, typeKind::integerunsignedkind},
    {&basicDeclarations::realDeclaration, typeKind::realkind},
    {&basicDeclarations::real32Declaration, typeKind::real32kind},
    {&basicDeclarations::binaryDeclaration, typeKind::binarykind},
    {&basicDeclarations::binaryNonAtomicDeclaration, typeKind::binarynonatomickind},
    {&basicDeclarations::pointerDeclaration, typeKind::pointerkind},
    {&basicDeclarations::handleDeclaration, typeKind::handlekind},
    {&basicDeclarations::integer64Declaration, typeKind::integer64kind},
    {&basicDeclarations::unsigned64Declaration, typeKind::unsigned64kind},
    {&basicDeclarations::integerUnsigned64LiteralDeclaration, typeKind::integerunsigned64kind},
    {&basicDeclarations::integerNativeDeclaration, typeKind::integernativekind},
    {&basicDeclarations::unsignedNativeDeclaration, typeKind::unsignednativekind},
}};

// The information first: it tells the rows that do not hold the domain apart at once.
bool holdsDomain(const eMemberDeclaration* declaration, const eDomainInfo* domain) {
  // A field may be null when its built-in declaration is absent; such a row matches nothing.
  return declaration && declaration->info == domain && is<eMemberDeclaration::domain>(declaration);
}

// Synonym unfolding ends at an erroneous synonym or after this many steps.
constexpr std::uint32_t maxUnfoldings = 100000;

} // namespace

std::u16string_view typeKindName(typeKind kind) {
  // The names stand in the order of the enumerators, which count from 1. A kind added to the enum
  // needs its name at the same place here and a larger typeKindCount.
  static constexpr std::u16string_view names[] = {u"charkind",
                                                  u"integerunsignedkind",
                                                  u"integerkind",
                                                  u"unsignedkind",
                                                  u"integerunsigned64kind",
                                                  u"integer64kind",
                                                  u"unsigned64kind",
                                                  u"realkind",
                                                  u"real32kind",
                                                  u"stringkind",
                                                  u"string8kind",
                                                  u"symbolkind",
                                                  u"binarykind",
                                                  u"binarynonatomickind",
                                                  u"pointerkind",
                                                  u"handlekind",
                                                  u"objectkind",
                                                  u"otherkind",
                                                  u"integernativekind",
                                                  u"unsignednativekind"};
  // The subtraction is unsigned, so the value 0 wraps to 4294967295 and the single test below
  // turns away both 0 and values above 20. charkind (1) reads entry 0, unsignednativekind (20)
  // reads entry 19.
  const auto index = static_cast<std::uint32_t>(kind) - 1;
  return index < typeKindCount ? names[index] : u"?";
}

typeKind _getFloatTypeKind_bySize(std::uint32_t sizeInBytes) {
  return sizeInBytes == 8 ? typeKind::realkind : typeKind::real32kind;
}

typeKind _getTypeKind_unifyKindAndProperties(basicTypes::unifyOperationKind unifyKind,
                                             const eDomainInfo::numericProperties& properties) {
  using U = basicTypes::unifyOperationKind;
  using P = eDomainInfo::numericProperties::Kind;
  // The limit is inclusive: 8, 16 and 32 bits give unsignedkind, 64 bits give unsigned64kind. The
  // signed case below splits at the same place.
  if (properties.kind == P::integralproperties && unifyKind == U::unifyas_unsigned)
    return properties.bitSize <= 32 ? typeKind::unsignedkind : typeKind::unsigned64kind;
  if (properties.kind == P::integralproperties && unifyKind == U::unifyas_signed)
    return properties.bitSize <= 32 ? typeKind::integerkind : typeKind::integer64kind;
  if (properties.kind == P::floatproperties && unifyKind == U::unifyas_real)
    return _getFloatTypeKind_bySize(properties.sizeInBytes);
  // Reached when the two arguments disagree, such as float properties with a signed unify kind, or
  // integral ones with unifyas_real. No kind is returned after this call, so control must not come
  // back from it.
  messageMgr::internalErrorf(
      compilerState::programTreeCursor(), u"%s::%s: Unexpected kind % or properties %", u"eTree/eTypeTools",
      u"getTypeKind_unifyKindAndProperties", static_cast<std::uint32_t>(unifyKind),
      properties.kind == P::integralproperties ? u"integralproperties" : u"floatproperties");
}

namespace {
// The rows in their order, unrolled: each reads its field at a fixed place (the subtype rules ask
// this for both sides of every test).
template <std::size_t... Row>
std::optional<typeKind> firstRowHolding(const basicDeclarations& builtIn, const eDomainInfo* domain,
                                        std::index_sequence<Row...>) {
  // The fold over || stops at the first row that holds the domain. The comma expression stores
  // that row's kind and yields true, which keeps later rows from overwriting it; without a match,
  // found stays empty.
  std::optional<typeKind> found;
  (void)((holdsDomain(builtIn.*basicRows[Row].declaration, domain) && (found = basicRows[Row].kind, true)) ||
         ...);
  return found;
}
} // namespace

std::optional<typeKind> basicKindOfDomain(const basicDeclarations& builtIn, const eDomainInfo* domain) {
  if (std::optional<typeKind> row =
          firstRowHolding(builtIn, domain, std::make_index_sequence<basicRows.size()>()))
    return row;
  // The domain of string literals has no row, so it is asked for after the table. The search by
  // kind is not affected: for symbolkind it still gives symbolDeclaration.
  if (holdsDomain(builtIn.symbolStringDeclaration, domain)) return typeKind::symbolkind;
  return std::nullopt;
}

std::optional<typeKind> _tryGetBasicTypeKind_typeNameInfo(const eTypeNameInfo& name) {
  // The domain is asked for only once the name is known to be declared; an undeclared name has no
  // basic kind.
  if (!name.isDeclared()) return std::nullopt;
  return basicKindOfDomain(currentBasicDeclarations(), name.domainInfo());
}

typeKind _getTypeKind_typeNameInfo(const eTypeNameInfo& name) {
  // The table goes before the numeric properties because those can yield just the signed, unsigned
  // and real kinds of two sizes. A built-in native integer with 64-bit signed properties would
  // otherwise come out as integer64kind instead of integernativekind. The name must be declared,
  // since its domain is used below without a test; _getTypeKind checks this before it calls.
  if (std::optional<typeKind> basic = _tryGetBasicTypeKind_typeNameInfo(name)) return *basic;
  eDomainInfo* domain = name.domainInfo();
  if (const eDomainInfo::numericProperties* properties = domain->_tryGetNumericProperties())
    return _getTypeKind_unifyKindAndProperties(domain->unifyOperationKind(), *properties);
  const eTypeExpression* type = domain->_getType();
  if (is<eTypeExpression::objecttype>(type)) return typeKind::objectkind;
  const eTypeExpression* unfolded = eTools::_unfoldSynonymType(type);
  // A domain whose type names the domain itself again would otherwise never end.
  if (eTypeTools::_tryGetNamedDomainInfo(unfolded) == domain) return typeKind::otherkind;
  // The two methods call each other: a domain defined by another named type takes that type's
  // kind, so a domain whose type names the built-in string domain ends as stringkind.
  return _getTypeKind(unfolded);
}

typeKind _getTypeKind(const eTypeExpression* type) {
  using K = eTypeExpression::Kind;
  // Boxes and inline applications are peeled in this loop, while named domains leave it through
  // _getTypeKind_typeNameInfo. Meta-variables, even bound ones, and formally named types are not
  // looked through and give otherkind, so a caller that wants the kind of what lies beneath must
  // unwrap them first.
  for (std::uint32_t step = 0; step < maxUnfoldings; ++step) {
    switch (static_cast<K>(type->kind)) {
    case K::boxtype:
      type = as<eTypeExpression::boxtype>(type).type;
      continue;
    case K::floattype:
      return _getFloatTypeKind_bySize(as<eTypeExpression::floattype>(type).info->sizeInBytes());
    case K::typename_: {
      // A name without information, or not yet declared, is classified as otherkind here, which
      // keeps the precondition of the call below.
      const eTypeName* name = as<eTypeExpression::typename_>(type).name;
      return name->info && name->info->isDeclared() ? _getTypeKind_typeNameInfo(*name->info)
                                                    : typeKind::otherkind;
    }
    case K::typeapplication: {
      const auto& application = as<eTypeExpression::typeapplication>(type);
      // An inline application has the kind of its element type: an inline application to the
      // built-in character type is charkind. Applications with another number of parameters, or of
      // another name, are otherkind.
      if (application.parameters.size() == 1 && _isInlineTypeName(application.name)) {
        type = application.parameters[0];
        continue;
      }
      return typeKind::otherkind;
    }
    case K::objecttype:
      return typeKind::objectkind;
    default:
      return typeKind::otherkind;
    }
  }
  // Reached when the step bound runs out; even then the caller gets a kind and no error.
  return typeKind::otherkind;
}

std::optional<typeKind> _isBasicType(const eTypeExpression* type) {
  while (is<eTypeExpression::boxtype>(type)) type = as<eTypeExpression::boxtype>(type).type;
  // Narrower than _getTypeKind: neither synonyms nor inline applications are unfolded, and a
  // numeric domain outside the table gives none even though it has a numeric kind.
  if (!is<eTypeExpression::typename_>(type)) return std::nullopt;
  const eTypeName* name = as<eTypeExpression::typename_>(type).name;
  return name->info ? _tryGetBasicTypeKind_typeNameInfo(*name->info) : std::nullopt;
}

std::optional<typeKind> decl_basicType_table(const eMemberDeclaration* declaration) {
  // Null and declarations other than domains are accepted and give none, so callers need not test
  // first.
  if (!declaration || !is<eMemberDeclaration::domain>(declaration)) return std::nullopt;
  const basicDeclarations& builtIn = currentBasicDeclarations();
  for (const basicRow& row : basicRows)
    if (isSameDomain(builtIn.*row.declaration, declaration)) return row.kind;
  return std::nullopt;
}

const eMemberDeclaration* decl_basicType_table(typeKind kind) {
  const basicDeclarations& builtIn = currentBasicDeclarations();
  // The result can be null even for a kind that has a row, namely when the built-in field itself
  // is null. Callers must test it for every kind.
  for (const basicRow& row : basicRows)
    if (row.kind == kind) return builtIn.*row.declaration;
  return nullptr;
}

const eMemberDeclaration* _tryGetBasicType(typeKind kind) {
  return decl_basicType_table(kind);
}

} // namespace cvx::compiler::eTree::eTypeTools
