// Hand-built terms for the evaluator tests: literals as the translator makes them (written
// numbers unsigned), applications of the built-in operators through predicate declarations
// that carry their specially handled kind, functor terms of a list domain, typed variables,
// conversions and constants; type services answered from a table of named numeric domains.
#pragma once

#include "cvxc/Support/basicTypes/compileTimeIntSupport.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/calculate/calculate.h"
#include "cvxc/eTree/calculate/evaluatorContext.h"
#include "cvxc/eTree/calculate/specialPredicates.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/eTree/treeServices.h"
#include "eTreeTestSupport.h"
#include "entityFixture.h"
#include "platform/textEncoding.h"

#include <cstdio>
#include <map>
#include <string>

namespace cvx::compiler::calculate::testing {

using namespace eTree;
using B = basicTypes::speciallyHandledPredicates;
using Props = eDomainInfo::numericProperties;

// Numeric domains by name: byte (0..255 unsigned, 8 bits), integer, unsigned, int8 (-128..127),
// real, real32; anything else (string) has no numeric properties.
class tableServices : public defaultCalculateServices {
public:
  // The lookups go by the written name alone. A type without a name gives an empty one, which no
  // row has, so it is answered like an unknown name.
  std::optional<numericTypeProperties> tryGetNumericTypeProperties(const eTypeExpression* type) override {
    const auto it = table().find(nameOf(type));
    if (it == table().end()) return std::nullopt;
    return it->second.properties;
  }
  typeKind getTypeKind(const eTypeExpression* type) override {
    const auto it = table().find(nameOf(type));
    return it == table().end() ? typeKind::otherkind : it->second.kind;
  }
  std::optional<typeKind> isBasicType(const eTypeExpression* type) override {
    const auto it = table().find(nameOf(type));
    // A row can have a kind without being basic: byte shares unsignedkind with unsigned, but only
    // unsigned is answered here.
    if (it == table().end() || !it->second.basic) return std::nullopt;
    return it->second.kind;
  }
  std::uint32_t typeSizeInMemory(const eTypeExpression* type) override {
    const auto it = table().find(nameOf(type));
    return it == table().end() ? 4 : it->second.size;
  }
  bool isConversionNeeded(const eTypeExpression* from, const eTypeExpression* to) override {
    // Names decide, not representations: byte to unsigned needs a conversion and integer to
    // integer does not. Two types without a name compare equal and need none.
    return nameOf(from) != nameOf(to);
  }
  std::optional<eCallingConvention> predicateCallingConvention(const eMemberDeclaration* member) override {
    const eTypeExpression* type = member->info->_getType();
    // The declarations made by builtin() carry no arrow type and end here. Those of
    // predicateValue() go on to the convention stored in their arrow.
    if (!is<eTypeExpression::arrowtype>(type)) return std::nullopt;
    return as<eTypeExpression::arrowtype>(type).info->_tryGetCallingConvention();
  }

  static std::u16string nameOf(const eTypeExpression* type) {
    return is<eTypeExpression::typename_>(type)
               ? std::u16string(as<eTypeExpression::typename_>(type).name->name.text)
               : u"";
  }

private:
  // The rows of the table fill this by position, so a change in the order of the fields must be
  // made in each row too.
  struct entry {
    numericTypeProperties properties;
    typeKind kind;
    std::uint32_t size;
    bool basic;
  };
  // Signedness is a flag beside each bound: the minimum takes it from the caller, the maximum is
  // marked unsigned even for signed domains. The byte size follows from the bits, 8 giving 1, and
  // has to agree with the size written separately in the row.
  static Props integral(std::int64_t min, bool minSigned, std::int64_t max, std::uint32_t bits) {
    Props p{};
    p.kind = Props::Kind::integralproperties;
    p.integralMin = {min, minSigned};
    p.integralMax = {max, false};
    p.bitSize = bits;
    p.sizeInBytes = bits / 8;
    return p;
  }
  // The range is symmetric: floatMin is the most negative value, not the smallest positive one.
  static Props real(double limit, std::uint32_t digits, std::uint32_t size) {
    Props p{};
    p.kind = Props::Kind::floatproperties;
    p.floatMin = -limit;
    p.floatMax = limit;
    p.digits = digits;
    p.sizeInBytes = size;
    return p;
  }
  // The lookups compare find() from one call with end() from another, which is valid only because
  // each call returns the same map.
  static const std::map<std::u16string, entry>& table() {
    using U = basicTypes::unifyOperationKind;
    static const std::map<std::u16string, entry> t = {
        {u"byte", {{integral(0, false, 255, 8), U::unifyas_unsigned}, typeKind::unsignedkind, 1, false}},
        {u"int8", {{integral(-128, true, 127, 8), U::unifyas_signed}, typeKind::integerkind, 1, false}},
        {u"integer",
         {{integral(-2147483648LL, true, 2147483647, 32), U::unifyas_signed},
          typeKind::integerkind,
          4,
          true}},
        {u"unsigned",
         {{integral(0, false, 4294967295LL, 32), U::unifyas_unsigned}, typeKind::unsignedkind, 4, true}},
        {u"real", {{real(1.7976931348623157e308, 15, 8), U::unifyas_real}, typeKind::realkind, 8, true}},
        {u"real32", {{real(3.4e38, 7, 4), U::unifyas_real}, typeKind::real32kind, 4, false}},
    };
    return t;
  }
};

// Base of the evaluator tests: SetUp puts the table services in force, the builders make terms in
// the run region, and describe() and messages() turn results and diagnostics into text to compare.
// Builders that raise column_ give each new node its own source position.
class calculateTest : public eTree::testing::entityTest {
public:
  void SetUp() override {
    entityTest::SetUp();
    resetEvaluatorContext();
    guard_.emplace(runRegion());
    // The services are entered in tree_ before tree_ is put in force. TearDown undoes the steps in
    // reverse, with the base fixture last.
    useCalculateServices(&services_);
    inForce_.emplace(tree_);
  }
  void TearDown() override {
    inForce_.reset();
    guard_.reset();
    entityTest::TearDown();
  }

  cursor at(std::uint32_t column) { return eTree::testing::at(1, column); }
  // The evaluator asks `services` from here on.
  void useCalculateServices(calculateServices* services) { tree_.calculate = services; }

  // --- literals ---------------------------------------------------------------------------
  const eTerm* num(std::int64_t v) { return lit(mkLiteral::integral({v, false})); }
  // Same value as num() but with the signed flag set, so the two show how the evaluator treats
  // signedness.
  const eTerm* snum(std::int64_t v) { return lit(mkLiteral::integral({v, true})); }
  const eTerm* real(double v) { return lit(mkLiteral::float_(v)); }
  const eTerm* str(std::u16string_view v) { return lit(mkLiteral::string(runRegion().copyText(v))); }
  const eTerm* chr(char16_t v) { return lit(mkLiteral::character(v)); }
  // The bytes are terms of their own, made by num(), and take their columns before the literal: on
  // a fresh fixture bin({1, 2}) uses columns 2 and 3 for the bytes and 4 for the whole.
  const eTerm* bin(std::initializer_list<std::int64_t> bytes) {
    std::vector<const eTerm*> items;
    for (auto b : bytes) items.push_back(num(b));
    return lit(mkLiteral::binary(mkList<eTerm>(std::span<const eTerm* const>(items))));
  }
  // Without a type the term's info is left untyped, as for a literal whose type is not yet known.
  const eTerm* lit(const eLiteral* l, const eTypeExpression* type = nullptr) {
    eTermInfo* info = eTermInfo::_new(at(++column_));
    if (type) info->setTypeAndContextType(type);
    return mkTerm::constant(info, l);
  }

  // --- names and applications --------------------------------------------------------------
  const eMemberDeclaration* builtin(B which, std::u16string_view name) {
    // Each call makes a new declaration, so pointers do not tell whether two terms use the same
    // operator; the kind in `which` does.
    ePredicateInfo* info = ePredicateInfo::_new_SpecialPredicate(
        at(1), 2, runRegion().copyText(name), nullptr, mkTypeExpression::notypeexpression(), which);
    return mkMemberDeclaration::predicate(info, mk_eMemberName(mkName(name)), eMemberKind::classmember,
                                          mkTerm::noterm());
  }
  // A null member leaves the name without a declaration, which domainOperator() relies on. The
  // term and its selector share one column, raised once before both are made.
  const eTerm* named(const eMemberDeclaration* member, std::u16string_view name) {
    eNamedTermInfo* info = eNamedTermInfo::_new(at(++column_));
    if (member) info->setMemberDeclaration(member);
    return mkTerm::namedterm(eTermInfo::_new(at(column_)), mkScopeExprOpt::noscope(),
                             mk_eSelector(info, mkName(name)));
  }
  // The name and the arguments exist before the application, so its column is the highest. In
  // plus(num(1), num(2)) on a fresh fixture the operands take 2 and 3 in whichever order they are
  // evaluated, the operator's name 4 and the application 5.
  const eTerm* apply(const eTerm* applied, std::initializer_list<const eTerm*> arguments,
                     const eTypeExpression* type = nullptr) {
    eApplicationInfo* info = eApplicationInfo::_new(at(++column_));
    if (type) info->setTypeAndContextType(type);
    return mkTerm::termapplication(info, applied, mkList<eTerm>(arguments));
  }
  const eTerm* op(B which, std::u16string_view name, std::initializer_list<const eTerm*> arguments,
                  const eTypeExpression* type = nullptr) {
    return apply(named(builtin(which, name), name), arguments, type);
  }
  const eTerm* plus(const eTerm* a, const eTerm* b) { return op(B::pluspredicate, u"+", {a, b}); }
  const eTerm* minus(const eTerm* a) { return op(B::minuspredicate, u"-", {a}); }
  const eTerm* eq(const eTerm* a, const eTerm* b) { return op(B::eqpredicate, u"=", {a, b}); }

  // Uses a fixed column and leaves column_ alone, so adding a type to a term does not shift the
  // positions of later ones. A name outside the services' table, such as string, is allowed and
  // gets their default answers.
  const eTypeExpression* type(std::u16string_view name) {
    return mkTypeExpression::typename_(
        mk_eTypeName(eTypeNameInfo::_new(at(90)), mkScopeExprOpt::noscope(), mkName(name)));
  }
  const eTerm* typed(std::u16string_view name) {
    return mkTerm::typeexpressionterm(eBaseInfo::_new(at(++column_)), type(name));
  }
  // Each call makes a new variable. A test that needs the same variable twice has to pass the same
  // term twice.
  const eTerm* variable(std::u16string_view typeName) {
    eTermInfo* info = eTermInfo::_new(at(++column_));
    info->setTypeAndContextType(type(typeName));
    return mkTerm::location(info, mkLocation::anonymous(eVariableInfo::_new(at(column_))));
  }
  const eTerm* convert(conversionKind kind, std::u16string_view typeName, const eTerm* operand,
                       bool isExplicit = true) {
    // The info is built in place in region storage, so it must not be deleted; its memory belongs
    // to the region like that of the other nodes.
    auto* info = new (runRegion().allocate(sizeof(eConversionInfo), alignof(eConversionInfo)))
        eConversionInfo(at(++column_), kind);
    info->isExplicitConversion(isExplicit);
    return mkTerm::conversionoperation(info, type(typeName), operand);
  }

  // Builds a unify term directly, whereas eq() applies the = predicate to its operands.
  const eTerm* unify_(const eTerm* a, const eTerm* b, bool mustUnify = false) {
    return mkTerm::unify(eUnifyTermInfo::_new_user(at(++column_), mustUnify), a, b);
  }
  // The name of a predicate of the calling convention, as a value.
  const eTerm* predicateValue(eCallingConvention convention) {
    // The convention sits in the arrow type and not in the predicate's info, and that is where
    // predicateCallingConvention() of the services looks for it.
    eArrowTypeInfo* info = eArrowTypeInfo::_new(at(60), basicTypes::predicateMode::pm_procedure, convention);
    const eTypeExpression* arrow =
        mkTypeExpression::arrowtype(info, eTypeExpressionList::_fixed({}), mkEllipsisType::noellipsis(),
                                    mkTypeExpression::notypeexpression(), mkFlowPattern::flowpattern({}));
    ePredicateInfo* p = ePredicateInfo::_new(at(61), 0, u"p", nullptr, arrow);
    return named(mkMemberDeclaration::predicate(p, mk_eMemberName(mkName(u"p")), eMemberKind::classmember,
                                                mkTerm::noterm()),
                 u"p");
  }
  // The reference that scope linking records for a domain operator applied to a type.
  const eTerm* domainOperator(std::u16string_view name, std::u16string_view typeName) {
    // The operator is known by its name only, and its single argument is a type wrapped as a term
    // by typed().
    return eTermReferenceInfo::_mk_termReference(apply(named(nullptr, name), {typed(typeName)}));
  }

  // A list domain with its two functors; list() builds [a, b, ...] from them.
  const eTerm* list(std::initializer_list<const eTerm*> items) {
    // The domain and its functors are made by the first call and kept, so all lists of one test
    // share them and can be compared by declaration.
    if (!cons_) {
      eDomainInfo* domainInfo =
          eDomainInfo::_new(at(80), 0, u"list", nullptr, mkTypeExpression::notypeexpression());
      // Made before the functors because each of them is linked to it. The link runs only that
      // way: the domain's own functor list stays empty.
      const eMemberDeclaration* domain =
          mkMemberDeclaration::domain(domainInfo, mk_eMemberName(mkName(u"list")), {});
      auto functor = [&](std::u16string_view name) {
        eFunctorInfo* info = eFunctorInfo::_new(at(81), name == u"|" ? 2 : 0, runRegion().copyText(name),
                                                nullptr, mkTypeExpression::notypeexpression());
        info->setDomain(domain);
        return mkMemberDeclaration::functor(info, mk_eMemberName(mkName(name)));
      };
      cons_ = functor(u"|");
      nil_ = functor(u"[]");
    }
    const eTerm* result = named(nil_, u"[]");
    std::vector<const eTerm*> v(items);
    // Built from the end: list({a, b}) starts with [], wraps it to |(b, []) and then to |(a, |(b,
    // [])). An empty list is the bare [].
    for (auto it = v.rbegin(); it != v.rend(); ++it) result = apply(named(cons_, u"|"), {*it, result});
    return result;
  }

  // Null until list() has been called in the same test.
  const eMemberDeclaration* consDeclaration() const { return cons_; }
  const eMemberDeclaration* nilDeclaration() const { return nil_; }

  // Returns the declaration only; named() makes a term that refers to it. Without an explicit type
  // the constant gets the empty type expression, not a null pointer.
  const eMemberDeclaration* constant(std::u16string_view name, const eTerm* valueTerm,
                                     const eTypeExpression* explicitType = nullptr) {
    eConstantInfo* info =
        eConstantInfo::_new(at(70), runRegion().copyText(name), nullptr,
                            explicitType ? explicitType : mkTypeExpression::notypeexpression(), valueTerm);
    return mkMemberDeclaration::constant(info, mk_eMemberName(mkName(name)));
  }

  // --- results -------------------------------------------------------------------------------
  static std::string utf8(const std::u16string& s) { return platform::utf16ToUtf8(s); }
  // The kinds without a term return from the switch, so v.term is read only for a value.
  static std::string describe(const termValue& v) {
    switch (v.kind) {
    case termValue::Kind::nocalculate:
      return "nocalculate";
    case termValue::Kind::fatalerror:
      return "fatalerror";
    case termValue::Kind::succeedvalue:
      return "succeed";
    case termValue::Kind::failurevalue:
      return "fail";
    case termValue::Kind::value:
      break;
    }
    if (!is<eTerm::constant>(v.term)) return "value " + utf8(eTools::_term2Message(v.term));
    const eLiteral* l = as<eTerm::constant>(v.term).literal;
    if (is<eLiteral::integral>(l)) {
      const auto& x = as<eLiteral::integral>(l).value;
      // The suffix makes signedness part of the comparison: equal numbers from num() and snum()
      // end in u and s.
      return "value " + utf8(compileTimeIntSupport::_compilerInt2String_ex(x)) + (x.isSigned ? "s" : "u");
    }
    if (is<eLiteral::float_>(l)) {
      char text[40];
      // 17 significant digits tell any two different doubles apart, so 0.1 appears as
      // 0.10000000000000001. The longest such text has 24 characters and fits the buffer.
      std::snprintf(text, sizeof text, "%.17g", as<eLiteral::float_>(l).value);
      return std::string("value real ") + text;
    }
    return "value " + utf8(eTools::_literal2Message(l));
  }
  // The recorded diagnostics, "c225 Division by zero" each, joined by " | "; then forgotten.
  static std::string messages() {
    std::string out;
    for (const auto& m : messageMgr::recordedMessages()) {
      if (!out.empty()) out += " | ";
      char code[8];
      // Codes are padded to three digits, 7 giving c007. Only warnings get a word in front; the
      // other severities look alike.
      std::snprintf(code, sizeof code, "c%03u", m.code);
      out += std::string(m.level == message::severity::warning ? "warning " : "") + code + " " + utf8(m.text);
    }
    // The texts are already copied into the result, so forgetting the records is possible here.
    // The next call then reports only what came after this one.
    messageMgr::reset();
    return out;
  }

  tableServices services_;

private:
  std::optional<regionGuard> guard_;
  eTree::treeServices tree_;
  // Declared after tree_, which it was made from, so that it is destroyed first.
  std::optional<eTree::treeServicesInForce> inForce_;
  const eMemberDeclaration* cons_ = nullptr;
  const eMemberDeclaration* nil_ = nullptr;
  // Raised before each use, so the first node stands at column 2; column 1 is left to the
  // declarations of builtin(). The fixed columns from 60 to 90 can coincide with counted ones in a
  // test that builds many terms.
  std::uint32_t column_ = 1;
};

} // namespace cvx::compiler::calculate::testing
