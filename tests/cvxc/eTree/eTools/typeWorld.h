// A small type world for the type-tool tests, built through the entity interfaces: the built-in
// basic domains with their run-time kinds and numeric properties (installed as the built-in
// declarations the tools compare with), and program domains of every shape the tables need:
// 8/16/33/64-bit and exact 32-bit integral domains, a synonym, an object domain, a compound
// domain, an inline text domain. Type names and types are made on request.
#pragma once

#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/eTools/eBasicDeclarations.h"
#include "entityFixture.h"

#include <cstdint>
#include <limits>
#include <map>
#include <string>

namespace cvx::compiler::eTree::testing {

// Sets up built-in and program domains for the type tests and makes type nodes that refer to them.
// The constructor records the built-in declarations, enters each domain in a map by name, and
// installs itself as the source from which eTypeTools reads its basic declarations; the makers
// then resolve names through that map and allocate in the fixture's region. The source finds the
// world through one static pointer, so keep a single world alive at a time, and use its nodes only
// while the region still holds them.
class typeWorld {
public:
  using R = runtime::TypeKind;
  using U = basicTypes::unifyOperationKind;
  using props = eDomainInfo::numericProperties;

  explicit typeWorld(eRegion& region) : fx(region), builtInScope_(u"_builtin", false) {
    regionGuard guard(region);
    // Set before the source is installed, because the source and isEmbeddedScope capture nothing
    // and reach the world through this pointer. The record is handed out by reference, so
    // declarations filled in further down are seen as well.
    current() = this;
    previous_ = eTypeTools::setBasicDeclarationSource(
        []() -> const eTypeTools::basicDeclarations& { return current()->declarations_; });
    // The built-in scope is told by its address: domains made by program sit in the fixture's
    // scope and do not count as embedded.
    declarations_.isEmbeddedScope = [](const eScope* scope) { return scope == &current()->builtInScope_; };
    auto& d = declarations_;
    d.stringDeclaration = builtIn(u"string", 4, R::stringType);
    d.string8Declaration = builtIn(u"string8", 4, R::string8Type);
    d.symbolDeclaration = builtIn(u"symbol", 4, R::symbolType);
    d.symbolStringDeclaration = builtIn(u"$symbolStringLiteral", 4, R::symbolType);
    d.characterDeclaration = builtIn(u"char", 2, R::characterType);
    d.integerDeclaration = builtIn(u"integer", 4, R::signedIntegralType, integral(INT32_MIN, INT32_MAX, 32));
    d.unsignedDeclaration = builtIn(u"unsigned", 4, R::unsignedIntegralType,
                                    integral(0, UINT32_MAX, 32, false), U::unifyas_unsigned);
    d.integerUnsignedLiteralDeclaration =
        builtIn(u"$integerUnsignedLiteral", 4, R::signedIntegralType, integral(0, INT32_MAX, 32));
    d.realDeclaration = builtIn(u"real", 8, R::floatType, real(8), U::unifyas_real);
    d.real32Declaration = builtIn(u"real32", 4, R::floatType, real(4), U::unifyas_real);
    d.binaryDeclaration = builtIn(u"binary", 4, R::binaryType);
    d.binaryNonAtomicDeclaration = builtIn(u"binaryNonAtomic", 4, R::binaryType);
    d.pointerDeclaration = builtIn(u"pointer", 4, R::pointerType);
    d.handleDeclaration = builtIn(u"handle", 4, R::handleType);
    d.integer64Declaration =
        builtIn(u"integer64", 8, R::signed64IntegralType, integral(INT64_MIN, INT64_MAX, 64));
    // The maximum is passed as a signed 64-bit number, which cannot hold 2^64-1; -1 has the same
    // bits, and isSigned is false.
    d.unsigned64Declaration =
        builtIn(u"unsigned64", 8, R::unsigned64IntegralType, integral(0, -1, 64, false), U::unifyas_unsigned);
    d.integerUnsigned64LiteralDeclaration =
        builtIn(u"$integerUnsigned64Literal", 8, R::signed64IntegralType, integral(0, INT64_MAX, 64));
    d.integerNativeDeclaration =
        builtIn(u"integerNative", 4, R::signedIntegralType, integral(INT32_MIN, INT32_MAX, 32));
    d.unsignedNativeDeclaration = builtIn(u"unsignedNative", 4, R::unsignedIntegralType,
                                          integral(0, UINT32_MAX, 32, false), U::unifyas_unsigned);
    d.byteDeclaration =
        builtIn(u"$byte", 1, R::unsignedIntegralType, integral(0, 255, 8, false), U::unifyas_unsigned);

    program(u"int8", integralType(), integral(-128, 127, 8));
    program(u"word16", integralType(), integral(0, 65535, 16, false), U::unifyas_unsigned);
    program(u"int32", integralType(), integral(INT32_MIN, INT32_MAX, 32));
    // The cast comes before the shift because 33 places are too many for a 32-bit int; the maximum
    // is 8589934591.
    program(u"uns33", integralType(), integral(0, (std::int64_t(1) << 33) - 1, 33, false),
            U::unifyas_unsigned);
    program(u"int64", integralType(), integral(INT64_MIN, INT64_MAX, 64));
    // The domain integer must be in the map by now, since typeName leaves an unknown name
    // undeclared without complaint.
    eDomainInfo* synonym = program(u"myInt", type(u"integer"));
    synonym->setSynonymType(type(u"integer"));
    program(u"shape", mkTypeExpression::objecttype(&fx.scope(), {}));
    program(u"point", mkTypeExpression::compoundtype({}, mkTerm::noterm()));
    program(u"int16r", integralType(), integral(0, 100, 16));
    program(u"int32r", integralType(), integral(0, 100, 32));
    // A subtype of integer: its defining type is an integral type with the base name `integer`.
    eDomainInfo* small = program(u"small", integralType(), integral(0, 100, 32));
    // nextLine_ is not advanced here, so this type shares its line with the declaration of
    // $inline_10.
    small->setSuperType(
        mkTypeExpression::integraltype(eIntegralTypeInfo::_new(fx.at(nextLine_)), typeName(u"integer"),
                                       mk_eRange(mkTerm::noterm(), mkTerm::noterm()), mkTerm::noterm()));
    add(u"$inline_10", eDomainInfo::_new_inline(fx.at(nextLine_++), u"$inline_10", &builtInScope_,
                                                mkTypeExpression::notypeexpression(), 10));
    add(u"$inline_20", eDomainInfo::_new_inline(fx.at(nextLine_++), u"$inline_20", &builtInScope_,
                                                mkTypeExpression::notypeexpression(), 20));
  }
  ~typeWorld() {
    // The former source goes back first; clearing the pointer before that would leave an installed
    // source that dereferences null.
    eTypeTools::setBasicDeclarationSource(previous_);
    current() = nullptr;
  }
  // A copy would not be the world that current() points to, and its destructor would clear the
  // pointer under the original.
  typeWorld(const typeWorld&) = delete;
  typeWorld& operator=(const typeWorld&) = delete;

  entityFixture fx;

  const eTypeTools::basicDeclarations& declarations() const { return declarations_; }
  // Throws std::out_of_range for a name the world does not have, whereas typeName accepts one.
  const eMemberDeclaration* declaration(std::u16string_view name) {
    return domains_.at(std::u16string(name));
  }
  eDomainInfo* domain(std::u16string_view name) { return static_cast<eDomainInfo*>(declaration(name)->info); }

  // A type name bound to the named domain; an unknown name stays undeclared.
  const eTypeName* typeName(std::u16string_view name) {
    regionGuard guard(fx.region());
    eTypeNameInfo* info = eTypeNameInfo::_new(fx.at(100));
    if (auto it = domains_.find(std::u16string(name)); it != domains_.end()) info->setDeclaration(it->second);
    return mk_eTypeName(info, mkScopeExprOpt::noscope(), mkName(name));
  }
  // Makes a new node at each call: two calls with real give different pointers bound to the same
  // declaration, so do not compare such types by address.
  const eTypeExpression* type(std::u16string_view name) {
    regionGuard guard(fx.region());
    return mkTypeExpression::typename_(typeName(name));
  }
  const eTypeExpression* box(const eTypeExpression* inner) {
    regionGuard guard(fx.region());
    return mkTypeExpression::boxtype(inner);
  }
  const eTypeExpression* floatType(std::uint32_t size) {
    regionGuard guard(fx.region());
    eFloatTypeInfo* info = eFloatTypeInfo::_new(fx.at(101));
    info->sizeInBytes(size);
    return mkTypeExpression::floattype(info, nullptr, mk_eRange(mkTerm::noterm(), mkTerm::noterm()),
                                       mkTerm::noterm());
  }
  const eTypeExpression* integralType() {
    regionGuard guard(fx.region());
    return mkTypeExpression::integraltype(eIntegralTypeInfo::_new(fx.at(102)), nullptr,
                                          mk_eRange(mkTerm::noterm(), mkTerm::noterm()), mkTerm::noterm());
  }
  const eTypeExpression* application(std::u16string_view name,
                                     std::initializer_list<const eTypeExpression*> args) {
    regionGuard guard(fx.region());
    return mkTypeExpression::typeapplication(typeName(name), mkList<eTypeExpression>(args));
  }
  // A program domain with the numeric properties, named in the world.
  eDomainInfo* numericDomain(std::u16string_view name, const props& numeric, U unify = U::unifyas_signed) {
    regionGuard guard(fx.region());
    return program(name, integralType(), numeric, unify);
  }
  // A constant of the program with the given defining term.
  const eMemberDeclaration* constant(std::u16string_view name, const eTerm* value) {
    regionGuard guard(fx.region());
    // The name is copied into the region because a string_view does not own its text. The constant
    // is not put in the map, so declaration cannot find it.
    eConstantInfo* info = eConstantInfo::_new(fx.at(nextLine_++), fx.region().copyText(name), &fx.scope(),
                                              type(u"integer"), value);
    return mkMemberDeclaration::constant(info, mk_eMemberName(mkName(name)));
  }
  // A name term resolved to the member.
  const eTerm* nameOf(const eMemberDeclaration* member) {
    regionGuard guard(fx.region());
    // The selector's info carries the member, while the term itself gets a second, unbound info.
    // The written name is c whatever the member is called, so resolution must go by the
    // declaration.
    eNamedTermInfo* info = eNamedTermInfo::_new(fx.at(103));
    info->setMemberDeclaration(member);
    return mkTerm::namedterm(eNamedTermInfo::_new(fx.at(103)), mkScopeExprOpt::noscope(),
                             mk_eSelector(info, mkName(u"c")));
  }
  // The cursor line of a program domain's declaration.
  std::uint32_t lineOf(std::u16string_view name) { return domain(name)->_getCursor().start >> 12; }

  static props integral(std::int64_t min, std::int64_t max, std::uint32_t bits, bool isSigned = true) {
    props p{};
    p.kind = props::Kind::integralproperties;
    p.integralMin = {min, isSigned};
    p.integralMax = {max, isSigned};
    p.bitSize = bits;
    return p;
  }
  // A size other than 8 gets the limits of float and 7 digits. floatMin is the lowest value, the
  // negated maximum, not the smallest positive one.
  static props real(std::uint32_t size) {
    props p{};
    p.kind = props::Kind::floatproperties;
    p.floatMax = size == 8 ? std::numeric_limits<double>::max() : std::numeric_limits<float>::max();
    p.floatMin = -p.floatMax;
    p.digits = size == 8 ? 15 : 7;
    p.sizeInBytes = size;
    return p;
  }

private:
  // A static local in a member function gives the header one shared pointer without a separate
  // definition in some source file.
  static typeWorld*& current() {
    static typeWorld* world = nullptr;
    return world;
  }

  const eMemberDeclaration* add(std::u16string_view name, eDomainInfo* info) {
    const eMemberDeclaration* d = mkMemberDeclaration::domain(info, mk_eMemberName(mkName(name)), {});
    // A name that is already there is replaced; type names made earlier keep the old declaration.
    domains_[std::u16string(name)] = d;
    return d;
  }

  // Opens no region guard, so the caller must hold one, as the constructor does. Without numbers
  // the domain keeps a built-in type; with them it is defined by a numeric one, so integer becomes
  // an integral type with the constant 32 as its bit count.
  const eMemberDeclaration* builtIn(std::u16string_view name, std::uint32_t size, R kind,
                                    std::optional<props> numeric = std::nullopt,
                                    U unify = U::unifyas_signed) {
    // The second size is raised to at least 4: char gives 2 and 4, $byte 1 and 4, real 8 and 8.
    const eTypeAttributes* attributes = mk_eTypeAttributes(
        minOrMax::min, mkTypeExpression::notypeexpression(), unify, size, size < 4 ? 4 : size, kind);
    // Numbers are defined by numeric type expressions, as the built-in scope defines them.
    const eTypeExpression* type = mkTypeExpression::builtintype(attributes);
    if (numeric && numeric->kind == props::Kind::floatproperties) type = floatType(numeric->sizeInBytes);
    if (numeric && numeric->kind == props::Kind::integralproperties) {
      const eTerm* bits = mkTerm::constant(eTermInfo::_new(fx.at(104)),
                                           mkLiteral::integral({std::int64_t(numeric->bitSize), true}));
      type = mkTypeExpression::integraltype(eIntegralTypeInfo::_new(fx.at(102)), nullptr,
                                            mk_eRange(mkTerm::noterm(), mkTerm::noterm()), bits);
    }
    eDomainInfo* info = eDomainInfo::_new(fx.at(nextLine_++), 0, name, &builtInScope_, type);
    info->unifyOperationKind(unify);
    if (numeric) info->setNumericProperties(*numeric);
    return add(name, info);
  }

  // Returns the info rather than the declaration, so that the constructor can still add a synonym
  // or super type. Like builtIn, it relies on the caller's region guard.
  eDomainInfo* program(std::u16string_view name, const eTypeExpression* type,
                       std::optional<props> numeric = std::nullopt, U unify = U::unifyas_signed) {
    eDomainInfo* info = eDomainInfo::_new(fx.at(nextLine_++), 0, name, &fx.scope(), type);
    info->unifyOperationKind(unify);
    if (numeric) info->setNumericProperties(*numeric);
    add(name, info);
    return info;
  }

  fixtureScope builtInScope_;
  eTypeTools::basicDeclarations declarations_;
  eTypeTools::basicDeclarationSource previous_ = nullptr;
  std::map<std::u16string, const eMemberDeclaration*> domains_;
  // Declarations take lines from 10 on; the makers use fixed positions from 100, which the 33
  // domains of the constructor do not reach.
  std::uint32_t nextLine_ = 10;
};

} // namespace cvx::compiler::eTree::testing
