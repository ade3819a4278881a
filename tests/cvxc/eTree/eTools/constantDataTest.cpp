// Constant data over small terms (functor applications, named constants as values and as
// arguments, predicate literals, types used as terms, conversions), the built-in operation a term
// calls with its class, the shared reports (c656 once per conversion, c283) and the small
// look-ups on declarations.
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/eTools/eConstantData.h"
#include "cvxc/eTree/eTools/eDeclarationLookUps.h"
#include "cvxc/eTree/eTools/eSharedReports.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "eTreeTestSupport.h"
#include "memberKinds.h"

#include <cstring>
#include <functional>

namespace cvx::compiler::eTree::testing {
namespace {

// Checks the answers of eTools functions on terms and declarations built by hand. The term tests
// set up a typeWorld in the file region, open a clause and build a parts object whose declarations
// the terms refer to; table rows then pair a way to build a term with the expected answer. The
// report tests read back what messageMgr recorded, flattened to one string by recorded(). That
// record outlives a single report, so these tests reset it before reporting and again at the end.
// Some checks depend on order, because taking a constant's value and reporting a conversion both
// leave a mark behind.
class constantDataTest : public entityTest {};

using S = basicTypes::speciallyHandledPredicates;

// Holds the declarations that the rows need beyond those of memberKinds, made once by the
// constructor. The world is kept by reference, so the typeWorld must outlive this object.
struct parts {
  typeWorld& w;
  memberKinds m;
  const eMemberDeclaration* intConstant;    // integer: held by value
  const eMemberDeclaration* stringConstant; // string: a reference
  const eMemberDeclaration* objectPredicate;
  const eMemberDeclaration* classFactDb;
  const eMemberDeclaration* objectFactDb;

  explicit parts(typeWorld& world) : w(world), m(world) {
    auto& fx = w.fx;
    // The factories below take no region argument; the guard settles which region is current while
    // they run, and it has to come before the first of them.
    regionGuard guard(fx.region());
    intConstant = w.constant(u"one", fx.integer(1));
    stringConstant = mkMemberDeclaration::constant(
        eConstantInfo::_new(fx.at(60), u"text", &fx.scope(), w.type(u"string"), fx.string(u"abc")),
        mk_eMemberName(mkName(u"text")));
    // The object member kind is given to the declaration, not to the predicate info. It makes the
    // rows using this predicate expect false where those using the class predicate m.predicate
    // expect true.
    objectPredicate = mkMemberDeclaration::predicate(
        ePredicateInfo::_new(fx.at(61), 0, u"op", &fx.scope(), fx.predicateType({})),
        mk_eMemberName(mkName(u"op")), eMemberKind::objectmember, mkTerm::noterm());
    classFactDb = factDb(u"classDb", eMemberKind::classmember);
    objectFactDb = factDb(u"objectDb", eMemberKind::objectmember);
  }
  // For a fact database the member kind goes into the domain info instead, and the declaration
  // call takes none. The class and object databases therefore differ through their info alone,
  // apart from the name.
  const eMemberDeclaration* factDb(std::u16string_view name, eMemberKind kind) {
    eDomainInfo* info = eDomainInfo::_new_FactDB(w.fx.at(62), 0, name, &w.fx.scope(),
                                                 mkTypeExpression::notypeexpression(), kind);
    return mkMemberDeclaration::domain(info, mk_eMemberName(mkName(name)), {});
  }
  const eTerm* name(const eMemberDeclaration* d) { return w.nameOf(d); }
  // The rows apply the same functor to none, one or two arguments, so the expected answers rest on
  // the arguments and not on a match with a declared arity.
  const eTerm* functor(std::initializer_list<const eTerm*> arguments) {
    return w.fx.apply(name(m.plainFunctor), arguments);
  }
  const eTerm* typeTerm(const eMemberDeclaration* domain) {
    regionGuard guard(w.fx.region());
    eTypeNameInfo* info = eTypeNameInfo::_new(w.fx.at(63));
    // The type name is written without a scope, so this link to the declaration is what lets the
    // check tell a class fact database from an object one.
    info->setDeclaration(domain);
    return mkTerm::typeexpressionterm(eBaseInfo::_new(w.fx.at(63)),
                                      mkTypeExpression::typename_(mk_eTypeName(
                                          info, mkScopeExprOpt::noscope(), mkName(domain->name->name.text))));
  }
  // Passing noterm as the object gives a literal without an object. The selector is spelled p
  // whichever predicate is given, so the declaration set on the info decides between the class and
  // object cases.
  const eTerm* predicateLiteral(const eMemberDeclaration* predicate, const eTerm* object) {
    regionGuard guard(w.fx.region());
    eNamedTermInfo* info = eNamedTermInfo::_new(w.fx.at(64));
    info->setMemberDeclaration(predicate);
    return mkTerm::constant(eTermInfo::_new(w.fx.at(64)),
                            mkLiteral::predicate(object, mk_eSelector(info, mkName(u"p"))));
  }
  // Only ck_unchecked selects the unchecked factory; another kind gives an ordinary conversion.
  // The explicit mark is set separately, so a row can vary kind and mark independently.
  const eTerm* conversion(conversionKind kind, bool isExplicit, const eTypeExpression* target,
                          const eTerm* converted) {
    regionGuard guard(w.fx.region());
    eConversionInfo* info = kind == conversionKind::ck_unchecked
                                ? eConversionInfo::_new_UncheckedConvert(w.fx.at(65))
                                : eConversionInfo::_new_Convert(w.fx.at(65));
    info->isExplicitConversion(isExplicit);
    return mkTerm::conversionoperation(info, target, converted);
  }
};

struct row {
  const char* name;
  // A function instead of a finished term, so that each term is built inside the loop, under the
  // trace that names its row.
  std::function<const eTerm*(parts&)> term;
  bool constantData;
};

TEST_F(constantDataTest, termsThatAreKnownAtCompileTime) {
  regionGuard guard(fileRegion());
  typeWorld w(fileRegion());
  // The clause is opened before parts is constructed, because that constructor already builds
  // literal terms.
  w.fx.beginClause(1);
  parts p(w);
  const auto U = conversionKind::ck_unchecked;
  // Some rows differ in one respect only, to pin down what decides the answer. The integer
  // constant is constant data as a whole term but not as a functor argument, while the string
  // constant, a reference, is accepted as an argument.
  const row rows[] = {
      {"an integral literal", [](parts& p) { return p.w.fx.integer(7); }, true},
      {"a string literal", [](parts& p) { return p.w.fx.string(u"s"); }, true},
      {"a functor without arguments", [](parts& p) { return p.functor({}); }, true},
      {"a functor of literals",
       [](parts& p) {
         return p.functor({p.w.fx.integer(1), p.w.fx.string(u"a")});
       },
       true},
      {"a functor of a functor",
       [](parts& p) {
         // The first argument is itself an application, so the check has to descend into arguments
         // and not just accept literals there.
         return p.functor({p.functor({}), p.w.fx.integer(2)});
       },
       true},
      {"a functor of a variable", [](parts& p) { return p.functor({p.w.fx.var(u"X")}); }, false},
      {"a predicate call", [](parts& p) { return p.w.fx.apply(p.name(p.m.predicate), {}); }, false},
      {"an unresolved application", [](parts& p) { return p.w.fx.call(u"g", {}); }, false},
      {"a named constant held by value", [](parts& p) { return p.name(p.intConstant); }, true},
      {"as an argument it is not", [](parts& p) { return p.functor({p.name(p.intConstant)}); }, false},
      {"a named reference constant as an argument",
       [](parts& p) { return p.functor({p.name(p.stringConstant)}); }, true},
      {"a named functor", [](parts& p) { return p.name(p.m.plainFunctor); }, true},
      {"a named class predicate", [](parts& p) { return p.name(p.m.predicate); }, true},
      {"a named object predicate", [](parts& p) { return p.name(p.objectPredicate); }, false},
      {"a named fact", [](parts& p) { return p.name(p.m.fact); }, false},
      {"a named property", [](parts& p) { return p.name(p.m.property); }, false},
      {"an unresolved name", [](parts& p) { return p.w.fx.name(u"unknown"); }, false},
      {"a class predicate literal",
       [](parts& p) { return p.predicateLiteral(p.m.predicate, mkTerm::noterm()); }, true},
      {"an object predicate literal",
       [](parts& p) { return p.predicateLiteral(p.objectPredicate, mkTerm::noterm()); }, false},
      {"a predicate literal with an object",
       [](parts& p) { return p.predicateLiteral(p.m.predicate, p.w.fx.var(u"O")); }, false},
      {"a domain as a term", [](parts& p) { return p.typeTerm(p.m.domain); }, true},
      {"a class fact database as a term", [](parts& p) { return p.typeTerm(p.classFactDb); }, true},
      {"an object fact database as a term", [](parts& p) { return p.typeTerm(p.objectFactDb); }, false},
      {"a boxed constant",
       [](parts& p) { return mkTerm::box(eTermInfo::_new(p.w.fx.at(2)), p.w.fx.integer(1)); }, true},
      {"an erroneous value", [](parts& p) { return mkTerm::erroneousvalue(eBaseInfo::_new(p.w.fx.at(2))); },
       true},
      {"a variable", [](parts& p) { return p.w.fx.var(u"X"); }, false},
      {"a term reference", [](parts& p) { return eTermReferenceInfo::_mk_termReference(p.w.fx.integer(1)); },
       false},
      {"an explicit unchecked conversion of an integer",
       [U](parts& p) { return p.conversion(U, true, p.w.type(u"int8"), p.w.fx.integer(3)); }, true},
      {"the same to a real",
       [U](parts& p) { return p.conversion(U, true, p.w.type(u"real"), p.w.fx.integer(3)); }, false},
      {"the same to a box",
       [U](parts& p) { return p.conversion(U, true, p.w.box(p.w.type(u"int8")), p.w.fx.integer(3)); }, false},
      {"an implicit one",
       [U](parts& p) { return p.conversion(U, false, p.w.type(u"int8"), p.w.fx.integer(3)); }, false},
      {"a checked one",
       [](parts& p) {
         // Same target and integer as the accepted int8 row, so the kind alone turns the answer to
         // false. The neighbouring rows likewise change the target, the explicit mark or the
         // converted term.
         return p.conversion(conversionKind::ck_checked, true, p.w.type(u"int8"), p.w.fx.integer(3));
       },
       false},
      {"an unchecked one of a string",
       [U](parts& p) { return p.conversion(U, true, p.w.type(u"int8"), p.w.fx.string(u"3")); }, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(eTools::isConstantData_eTerm(r.term(p)), r.constantData);
  }
  // An empty list counts as constant data, while in the next check one variable is enough to
  // refuse a list that starts with a literal.
  EXPECT_TRUE(eTools::isConstantData_eTerm_list({}));
  EXPECT_FALSE(eTools::isConstantData_eTerm_list(mkList<eTerm>({w.fx.integer(1), w.fx.var(u"X")})));
  // An element of a term list is held to a stricter rule than a whole term: intConstant, accepted
  // by isConstantData_eTerm in the table, is refused here because it is held by value.
  EXPECT_TRUE(eTools::isConstantData_TermListElement(p.name(p.stringConstant)));
  EXPECT_FALSE(eTools::isConstantData_TermListElement(p.name(p.intConstant)));
  // Taking a constant's value marks it as used.
  EXPECT_EQ(p.stringConstant->info->_getUsed(), eMemberInfo::isUsedState::unknownstate);
  EXPECT_TRUE(eTools::isConstantData_eTerm(p.name(p.stringConstant)));
  EXPECT_EQ(p.stringConstant->info->_getUsed(), eMemberInfo::isUsedState::usedstate);
}

TEST_F(constantDataTest, deepAndSelfReferringTermsEnd) {
  regionGuard guard(fileRegion());
  typeWorld w(fileRegion());
  w.fx.beginClause(1);
  parts p(w);
  const eTerm* deep = w.fx.integer(0);
  // Builds 100000 nested levels, far more than a check using one stack frame per level could be
  // relied on to survive. The nested functor is the first argument with an integer after it, so
  // looping over just the last argument would not keep the stack flat.
  for (int i = 0; i < 100000; ++i) deep = p.functor({deep, w.fx.integer(i)});
  EXPECT_TRUE(eTools::isConstantData_eTerm(deep));
  // A constant whose value names itself ends instead of looping.
  auto* loopInfo =
      eConstantInfo::_new(w.fx.at(70), u"loop", &w.fx.scope(), w.type(u"integer"), w.fx.integer(0));
  const eMemberDeclaration* loop = mkMemberDeclaration::constant(loopInfo, mk_eMemberName(mkName(u"loop")));
  // The cycle needs this second step: the name term needs the declaration, which needs the info,
  // so the info starts with the value 0 and is redirected to itself afterwards.
  loopInfo->setValueTerm(p.name(loop));
  // Meeting the constant again inside its own value does not count against it; the answer is true,
  // not merely an end to the walk.
  EXPECT_TRUE(eTools::isConstantData_eTerm(p.name(loop)));
}

TEST_F(constantDataTest, builtInOperationsAndTheirClasses) {
  regionGuard guard(fileRegion());
  typeWorld w(fileRegion());
  w.fx.beginClause(1);
  const eMemberDeclaration* plus = mkMemberDeclaration::predicate(
      ePredicateInfo::_new_SpecialPredicate(w.fx.at(3), 2, u"+", &w.fx.scope(), w.fx.predicateType({}),
                                            S::pluspredicate),
      mk_eMemberName(mkName(u"+")), eMemberKind::classmember, mkTerm::noterm());
  // An application whose callee is again an application of plus. With the term reference added in
  // the next check, the look-up has to pass through three layers to reach the named predicate.
  const eTerm* call = w.fx.apply(w.fx.apply(w.nameOf(plus), {}), {w.fx.integer(1)});
  EXPECT_EQ(eTools::_tryGetSpeciallyHandledPredicates_eTerm(eTermReferenceInfo::_mk_termReference(call)),
            S::pluspredicate);
  // An application of an unresolved name and a term that is no call both give an empty result, not
  // an error.
  EXPECT_EQ(eTools::_tryGetSpeciallyHandledPredicates_eTerm(w.fx.apply(w.fx.name(u"x"), {})), std::nullopt);
  EXPECT_EQ(eTools::_tryGetSpeciallyHandledPredicates_eTerm(w.fx.integer(1)), std::nullopt);
  const S relations[] = {S::eqpredicate, S::nepredicate, S::ltpredicate,       S::lepredicate,
                         S::gtpredicate, S::gepredicate, S::mustunifypredicate};
  const S arithmetic[] = {S::pluspredicate, S::minuspredicate,   S::mulpredicate,
                          S::powpredicate,  S::realdivpredicate, S::intdivpredicate,
                          S::quotpredicate, S::modpredicate,     S::rempredicate};
  // Walks the enumeration by number, so operations listed in neither array are checked too and
  // must answer false to all three questions. Values outside these two bounds are not visited; an
  // operation added beyond them needs a wider loop.
  for (int k = int(S::failpredicate); k <= int(S::mustunifypredicate); ++k) {
    const S op = S(k);
    const bool relation = std::find(std::begin(relations), std::end(relations), op) != std::end(relations);
    const bool arith = std::find(std::begin(arithmetic), std::end(arithmetic), op) != std::end(arithmetic);
    EXPECT_EQ(eTools::isRelationOperation(op), relation) << k;
    EXPECT_EQ(eTools::isArithmeticOperation(op), arith) << k;
    EXPECT_EQ(eTools::isOperation(op), relation || arith) << k;
  }
}

// Writes each message as code, text, position and see-also positions, ended by a semicolon, in
// recorded order. One comparison thus checks the number of messages as well as their content, and
// an empty string means that nothing was reported.
std::string recorded() {
  std::string out;
  for (const message::msg& m : messageMgr::recordedMessages()) {
    out += "c" + std::to_string(m.code) + " ";
    out += std::string(m.text.begin(), m.text.end());
    // The shift drops the low 12 bits of the cursor and leaves the number given to fx.at, so a
    // report made at fx.at(30) ends in @30.
    out += " @" + std::to_string(m.position.start >> 12);
    for (const cursor& also : m.seeAlso) out += " see " + std::to_string(also.start >> 12);
    out += ";";
  }
  return out;
}

TEST_F(constantDataTest, aSuperfluousConversionIsHandledOnce) {
  regionGuard guard(fileRegion());
  typeWorld w(fileRegion());
  using K = eTypeTools::typeKind;
  struct pairRow {
    const char* target;
    const char* source; // nullptr: none
    bool warned;
  };
  // Between a native kind and a sized kind of the same signedness there is no warning, in either
  // direction. Mixed signedness, as in unsignedNative from integer, does warn, and so does a
  // missing source.
  const pairRow pairs[] = {
      {"integer", "integerNative", false},
      {"integer64", "integerNative", false},
      {"integerNative", "integer", false},
      {"integerNative", "integer64", false},
      {"unsigned", "unsignedNative", false},
      {"unsigned64", "unsignedNative", false},
      {"unsignedNative", "unsigned", false},
      {"unsignedNative", "unsigned64", false},
      {"unsignedNative", "integer", true},
      {"integer", "unsigned", true},
      {"integer", nullptr, true},
      {"real", "real32", true},
      {"myInt", "integerNative", true}, // a program synonym is no basic type
  };
  for (const pairRow& r : pairs) {
    SCOPED_TRACE(std::string(r.target) + " from " + (r.source ? r.source : "none"));
    std::u16string target(r.target, r.target + std::strlen(r.target));
    const eTypeExpression* source =
        r.source ? w.type(std::u16string(r.source, r.source + std::strlen(r.source))) : nullptr;
    EXPECT_EQ(eTools::isSuperfluousWarningNeeded(w.type(target), source), r.warned);
  }
  EXPECT_FALSE(eTools::isSuperfluousWarningNeeded_basicTypes(K::integernativekind, K::integerkind));
  // Equal kinds do warn: the exemption is for the native pairs, not for types that happen to
  // agree.
  EXPECT_TRUE(eTools::isSuperfluousWarningNeeded_basicTypes(K::realkind, K::realkind));

  // Marked on the first report, warned once; a second report does nothing.
  messageMgr::reset();
  eConversionInfo* info = eConversionInfo::_new_Convert(w.fx.at(30));
  info->isExplicitConversion(true);
  // The target comes before the source, which is why the message names integer. The mark is kept
  // on the info object, so the second call has to pass the same info to show that it is ignored.
  eTools::reportSuperfluousConversion(*info, w.type(u"integer"), w.type(u"unsigned"));
  eTools::reportSuperfluousConversion(*info, w.type(u"integer"), w.type(u"unsigned"));
  EXPECT_TRUE(info->isSuperfluousConversion());
  EXPECT_EQ(recorded(), "c656 Superfluous conversion to the domain '::integer' is ignored @30;");
  // Without a warning it is still marked, and a later report stays silent.
  messageMgr::reset();
  eConversionInfo* quiet = eConversionInfo::_new_Convert(w.fx.at(31));
  quiet->isExplicitConversion(true);
  // This pair is one of those exempt from the warning, so the call sets the mark without recording
  // anything.
  eTools::reportSuperfluousConversion(*quiet, w.type(u"integerNative"), w.type(u"integer"));
  EXPECT_TRUE(quiet->isSuperfluousConversion());
  // A target of integer with no source would warn by itself, as the table shows, so the silence
  // here can only come from the mark set by the first call.
  eTools::reportSuperfluousConversion(*quiet, w.type(u"integer"), nullptr);
  EXPECT_EQ(recorded(), "");
  // An implicit conversion is left alone.
  eConversionInfo* implicit = eConversionInfo::_new_Convert(w.fx.at(32));
  // The explicit mark was not set on this info. The arguments would otherwise give a warning, so
  // the mark decides the outcome.
  eTools::reportSuperfluousConversion(*implicit, w.type(u"integer"), nullptr);
  EXPECT_FALSE(implicit->isSuperfluousConversion());
  EXPECT_EQ(recorded(), "");
  // One made by substituting a constant points at the constant's value.
  w.fx.beginClause(40);
  const eMemberDeclaration* constant = w.constant(u"k", w.fx.integer(5));
  eConversionInfo* substituted = eConversionInfo::_new_Convert(w.fx.at(33));
  substituted->isExplicitConversion(true);
  // The cast is valid only because the declaration is that of a constant. The link adds the
  // see-also position to the message, while the main position stays that of the conversion.
  substituted->constantSubstitutionOpt(static_cast<eConstantInfo*>(constant->info));
  eTools::reportSuperfluousConversion(*substituted, w.type(u"integer"), nullptr);
  EXPECT_EQ(recorded(), "c656 Superfluous conversion to the domain '::integer' is ignored @33 see 9;");
  messageMgr::reset();
}

TEST_F(constantDataTest, propertyDirectionReports) {
  regionGuard guard(fileRegion());
  typeWorld w(fileRegion());
  memberKinds m(w);
  messageMgr::reset();
  // The function is given a position, a scope and the property info but no direction of use, so
  // the wording has to follow from the info: the read-only property gets one text, the other
  // property the opposite one.
  eTools::reportUndeclaredPropertyByFlow(w.fx.at(50), mkScopeExprOpt::noscope(),
                                         *static_cast<ePropertyInfo*>(m.readOnlyProperty->info));
  eTools::reportUndeclaredPropertyByFlow(w.fx.at(51), mkScopeExprOpt::noscope(),
                                         *static_cast<ePropertyInfo*>(m.property->info));
  EXPECT_EQ(recorded(), "c283 The property 's::y' is read-only @50;"
                        "c283 The property 's::x' is write-only @51;");
  messageMgr::reset();
}

TEST_F(constantDataTest, smallLookUps) {
  regionGuard guard(fileRegion());
  typeWorld w(fileRegion());
  w.fx.beginClause(1);
  parts p(w);
  using M = basicTypes::predicateMode;
  // Of the six modes only multi and nondeterm can give more than one solution; a procedure, a
  // determ, a failure and an erroneous one must all answer false.
  for (M mode : {M::pm_erroneous, M::pm_failure, M::pm_procedure, M::pm_determ, M::pm_multi, M::pm_nondeterm})
    EXPECT_EQ(eTools::modeWithManySolutions(mode), mode == M::pm_multi || mode == M::pm_nondeterm);
  // Object facts.
  EXPECT_TRUE(eTools::isNotObjectFact(p.m.fact));
  // The question is a negative one, so a declaration that is no fact at all also answers true. A
  // caller cannot conclude from true that it holds a class fact.
  EXPECT_TRUE(eTools::isNotObjectFact(p.m.predicate));
  const eMemberDeclaration* objectFact =
      mkMemberDeclaration::fact(eFactInfo::_new(w.fx.at(80), 0, u"of", &w.fx.scope(), w.fx.predicateType({}),
                                                M::pm_nondeterm, eMemberKind::objectmember),
                                mk_eMemberName(mkName(u"of")), eMemberKind::objectmember);
  EXPECT_FALSE(eTools::isNotObjectFact(objectFact));
  // Generated initialisers.
  const eMemberDeclaration* initializer = w.fx.predicate(u"_class_facts_initializer", w.fx.predicateType({}));
  EXPECT_TRUE(eTools::isInternalFactsInitializer(initializer));
  EXPECT_FALSE(eTools::isInternalFactsInitializer(p.m.predicate));
  // Declaration names.
  EXPECT_EQ(eTools::_scope2DeclarationName(&w.fx.scope()), w.fx.scope().name());
  // Turns plain names into a namespace path. The names view string literals, so their text
  // outlives the temporary vector.
  const auto path = [&](std::initializer_list<std::u16string_view> names) {
    std::vector<const eNamespaceName*> list;
    for (std::u16string_view n : names)
      list.push_back(mk_eNamespaceName(w.fx.at(1), eName{runtime::InsertSymbol(n), n}));
    return mkList<eNamespaceName>(std::span<const eNamespaceName* const>(list));
  };
  EXPECT_EQ(eTools::_namespace2DeclarationName({}), u"");
  EXPECT_EQ(eTools::_namespace2DeclarationName(path({u"a", u"b"})), u"a\\b\\");
  EXPECT_EQ(eTools::_namespace2DeclarationName(path({u"\\", u"a"})), u"\\a\\");
  EXPECT_EQ(eTools::_namespace2DeclarationName_internal(path({u"\\", u"a"})), u"\\\\a\\");
  // Domains of declarations and terms.
  EXPECT_EQ(eTools::_tryGetDomainInfo_eMemberDeclaration(p.m.domain), p.m.domain->info);
  EXPECT_EQ(eTools::_tryGetDomainInfo_eMemberDeclaration(p.m.predicate), nullptr);
  // A constant leads to the domain of its type, here integer, while the predicate above has no
  // domain and gives null.
  EXPECT_EQ(eTools::_tryGetDomainInfo_eMemberDeclaration(p.intConstant), w.domain(u"integer"));
  // Argument numbers shift by what the arrow type gained beyond its original arity.
  const eTypeExpression* arrow = w.fx.predicateType({w.type(u"integer")});
  // The arrow type has one argument; setting its original arity to 0 makes that argument count as
  // added. Argument 1 then becomes 1 + (1 - 0) = 2, while a type that is no arrow leaves the
  // number unchanged.
  as<eTypeExpression::arrowtype>(arrow).info->originalArity(0);
  EXPECT_EQ(eTools::_getActualArgumentNumber(1, arrow), 2);
  EXPECT_EQ(eTools::_getActualArgumentNumber(1, w.type(u"integer")), 1);
}

} // namespace
} // namespace cvx::compiler::eTree::testing
