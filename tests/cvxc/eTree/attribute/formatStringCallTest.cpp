// The format-string check at a call: which argument is the format, which terms trail the fixed
// arguments, when nothing is checked (no literal, a passed-on "...", no "..." in the type), the
// bare pairing of c and nocall predicates, and the run-time kinds the tree gives typed terms
// (built-in types, numbers, reals, predicate values, lists).
#include "cvxc/eTree/attribute/formatStringCall.h"

#include "../eTreeTestSupport.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eTreeMake.h"
#include "recordedDiagnostics.h"

#include <map>

namespace cvx::compiler::eTree::formatString {
namespace {

using builtIn::embeddedScopesBuilder;
using compiler::testing::recordedDiagnostics;
using CC = eCallingConvention;

// Kinds by term, positions by term: the test double of the type tools.
class fakeQueries final : public callQueries {
public:
  // A term that was never recorded and one recorded with no kind give the same answer, so a type
  // library and a format literal both count as having no kind.
  std::optional<TypeKind> runtimeKindOf(const eTerm* term) const override {
    const auto found = kinds.find(term);
    return found == kinds.end() ? std::nullopt : found->second;
  }
  // Throws for a term without a recorded position, so every helper that makes a term must also
  // enter it in positions.
  basicTypes::cursor cursorOf(const eTerm* term) const override { return positions.at(term); }
  // The key is the address of the term; two terms with equal contents stay distinct.
  std::map<const eTerm*, std::optional<TypeKind>> kinds;
  std::map<const eTerm*, basicTypes::cursor> positions;
};

// Builds calls by hand and feeds them to checkCall together with the test double, so a test
// decides the kind of each argument without any type analysis.
class FormatCall : public eTree::testing::entityTest {
protected:
  // The base class is set up first and torn down last; the guard on the file region lives strictly
  // inside that span.
  void SetUp() override {
    entityTest::SetUp();
    guard_.emplace(fileRegion());
  }
  void TearDown() override {
    guard_.reset();
    messageMgr::reset();
    entityTest::TearDown();
  }
  // A term at position `id` whose kind the double reports.
  const eTerm* term(std::uint32_t id, std::optional<TypeKind> kind) {
    // Each term is the same literal 1. What tells a string from an integer here is solely the kind
    // recorded in the double.
    const eTerm* t =
        mkTerm::constant(eTermInfo::_new(compiler::testing::at(id)), mkLiteral::integral({1, true}));
    fake.kinds[t] = kind;
    fake.positions[t] = compiler::testing::at(id);
    return t;
  }
  // The format always stands at position 1, the position named in countWarning. No kind is
  // recorded for it, because the check reads its literal.
  const eTerm* format(std::u16string_view text) {
    const eTerm* t = mkTerm::constant(eTermInfo::_new(compiler::testing::at(1)),
                                      mkLiteral::string(currentRegion().copyText(text)));
    fake.positions[t] = compiler::testing::at(1);
    return t;
  }
  // The term for a "..." that the caller hands on from its own arguments; it has a position but no
  // kind.
  const eTerm* passedOnEllipsis(std::uint32_t id) {
    const eTerm* t =
        mkTerm::location(eTermInfo::_new(compiler::testing::at(id)), sharedNode<eLocation::ellipsis>());
    fake.positions[t] = compiler::testing::at(id);
    return t;
  }
  // The type of a predicate (format, ...) or, without ellipsis, of (format).
  static const eTypeExpression* calledType(CC convention, bool ellipsis = true) {
    // The calling convention stored here decides how the trailing terms are read: as pairs of type
    // library and value, or as bare values for c and nocall.
    eArrowTypeInfo* info =
        eArrowTypeInfo::_new(compiler::testing::at(2), basicTypes::predicateMode::pm_procedure, convention);
    // There is exactly one fixed argument, so everything after the format in a call is a trailing
    // term.
    return mkTypeExpression::arrowtype(
        info, eTypeExpressionList::_fixed(mkList<eTypeExpression>({mkTypeExpression::notypeexpression()})),
        ellipsis ? mkEllipsisType::ellipsis(eBaseInfo::_new(compiler::testing::at(2)))
                 : mkEllipsisType::noellipsis(),
        mkTypeExpression::notypeexpression(), mkFlowPattern::flowpattern({}));
  }
  fakeQueries fake;
  // Optional so that the guard opens in SetUp, after the base class has prepared the regions, and
  // not when the test object is constructed.
  std::optional<regionGuard> guard_;
};

const std::string countWarning = "W c801 @1 Invalid format string: illegal number of arguments";
std::string typeAt(std::uint32_t position) {
  return "W c801 @" + std::to_string(position) + " Invalid format string: illegal argument type";
}

TEST_F(FormatCall, CallsOfAFormatPredicate) {
  const auto integer = TypeKind::signedIntegralType;
  const auto text = TypeKind::stringType;
  // Stands for the type library that precedes each value unless the convention is c or nocall.
  const auto library = std::nullopt;
  struct row {
    const char* name;
    // Called in the loop below, so each row makes its terms just before its own check.
    std::function<std::vector<const eTerm*>()> arguments;
    CC convention;
    bool ellipsis;
    std::vector<std::string> expected;
  };
  // Trailing terms pair with conversions in order. "%d %d" with one library and one value leaves
  // the second conversion empty and gives the count warning. A passed-on "..." alone stops the
  // check, but after a value it does not: "%s" then finds no pair. In the c and nocall rows 21 and
  // 22 are the values themselves. The row without "..." in its type still expects the count
  // warning for "%d".
  const std::vector<row> rows = {
      {"matching pair",
       [&] {
         return std::vector{format(u"%d items"), term(20, library), term(21, integer)};
       },
       CC::cc_ravave,
       true,
       {}},
      {"wrong letter",
       [&] {
         return std::vector{format(u"%s"), term(20, library), term(21, integer)};
       },
       CC::cc_ravave,
       true,
       {typeAt(21)}},
      {"too few values",
       [&] {
         return std::vector{format(u"%d %d"), term(20, library), term(21, integer)};
       },
       CC::cc_ravave,
       true,
       {countWarning}},
      {"a variable as format",
       [&] {
         return std::vector{term(5, text), term(20, library), term(21, integer)};
       },
       CC::cc_ravave,
       true,
       {}},
      {"only a passed-on ellipsis",
       [&] {
         return std::vector{format(u"%d"), passedOnEllipsis(30)};
       },
       CC::cc_ravave,
       true,
       {}},
      {"a value and a passed-on ellipsis",
       [&] {
         return std::vector{format(u"%d %s"), term(20, library), term(21, integer), passedOnEllipsis(30)};
       },
       CC::cc_ravave,
       true,
       {countWarning}},
      {"bare values of a c predicate",
       [&] {
         return std::vector{format(u"%d %s"), term(21, integer), term(22, text)};
       },
       CC::cc_c,
       true,
       {}},
      {"bare values of a nocall predicate",
       [&] {
         return std::vector{format(u"%s"), term(21, integer)};
       },
       CC::cc_nocall,
       true,
       {typeAt(21)}},
      {"no ellipsis in the type",
       [&] { return std::vector{format(u"%d")}; },
       CC::cc_ravave,
       false,
       {countWarning}},
  };
  for (const row& r : rows) {
    // Each row must see its own reports only.
    messageMgr::reset();
    const std::vector<const eTerm*> arguments = r.arguments();
    checkCall(1, calledType(r.convention, r.ellipsis),
              mkList<eTerm>(std::span<const eTerm* const>(arguments.data(), arguments.size())), fake);
    // The row's name is printed on failure, since all rows share this one line.
    EXPECT_EQ(recordedDiagnostics(), r.expected) << r.name;
  }
}

// Argument positions count from 1, so in a call with one argument 0, 2 and -1 all miss it. The
// check must then stay silent, although the same "%d" without a value would give the count warning
// at position 1.
TEST_F(FormatCall, TheFormatArgumentMustExist) {
  const std::vector<const eTerm*> arguments = {format(u"%d")};
  for (const std::int32_t position : {0, 2, -1}) {
    checkCall(position, calledType(CC::cc_ravave), mkList<eTerm>(std::span<const eTerm* const>(arguments)),
              fake);
    EXPECT_TRUE(recordedDiagnostics().empty()) << position;
  }
}

// Kinds from typed terms: the built-in scope's domains, and types written in place.
class FormatCallTypes : public FormatCall {
protected:
  // Adds the built-in scope to the set-up. The run region's guard is opened on top of the file
  // region's and the facts are initialised before the built-in class is declared, since that step
  // fills them.
  void SetUp() override {
    FormatCall::SetUp();
    compilerState::reset();
    runGuard_.emplace(runRegion());
    embeddedScopesBuilder::_class_facts_initializer();
    embeddedScopesBuilder::_mk_BuiltinClassDeclaration(basicTypes::_createPredefinedCursor());
  }
  // The facts are static and would outlive the test, so they are initialised again before the run
  // region's guard goes. That guard was opened last and is dropped before the file region's.
  void TearDown() override {
    embeddedScopesBuilder::_class_facts_initializer();
    runGuard_.reset();
    FormatCall::TearDown();
  }
  // Makes a type name that is already resolved: the declaration is set directly, so no name lookup
  // takes part.
  static const eTypeExpression* named(const eMemberDeclaration* domain) {
    const eTypeName* name = mk_eTypeName(eTypeNameInfo::_new(compiler::testing::at(3)),
                                         mkScopeExprOpt::noscope(), domain->name->name);
    name->info->setDeclaration(domain);
    return mkTypeExpression::typename_(name);
  }
  // The literal is 1 whatever the type, so a correct kind can come only from the type: a term
  // typed as real holds an integer literal and must still give floatType.
  static const eTerm* typed(const eTypeExpression* type) {
    return mkTerm::constant(eTermInfo::_new(compiler::testing::at(9), type, type),
                            mkLiteral::integral({1, true}));
  }
  std::optional<regionGuard> runGuard_;
};

TEST_F(FormatCallTypes, KindsOfTypedTerms) {
  const builtIn::builtInDeclarations& facts = embeddedScopesBuilder::declarations();
  eArrowTypeInfo* ravave =
      eArrowTypeInfo::_new(compiler::testing::at(4), basicTypes::predicateMode::pm_procedure, CC::cc_ravave);
  const eTypeExpression* predicateType =
      mkTypeExpression::arrowtype(ravave, eTypeExpressionList::_fixed({}), mkEllipsisType::noellipsis(),
                                  mkTypeExpression::notypeexpression(), mkFlowPattern::flowpattern({}));
  // A list type is an application of the list domain to its element type; as in named, the link to
  // the declaration is set by hand.
  const eTypeExpression* listOfIntegers =
      mkTypeExpression::typeapplication(mk_eTypeName(
                                            [&] {
                                              eTypeNameInfo* info =
                                                  eTypeNameInfo::_new(compiler::testing::at(3));
                                              info->setDeclaration(facts.listDeclaration);
                                              return info;
                                            }(),
                                            mkScopeExprOpt::noscope(), mkName(u"*")),
                                        mkList<eTypeExpression>({named(facts.integerDeclaration)}));
  struct row {
    const eTypeExpression* type;
    std::optional<TypeKind> kind;
  };
  // The boolean domain and a list both count as compoundType, while a predicate type takes its
  // kind from its calling convention.
  const row rows[] = {
      {named(facts.integerDeclaration), TypeKind::signedIntegralType},
      {named(facts.unsignedDeclaration), TypeKind::unsignedIntegralType},
      {named(facts.integer64Declaration), TypeKind::signed64IntegralType},
      {named(facts.unsigned64Declaration), TypeKind::unsigned64IntegralType},
      {named(facts.realDeclaration), TypeKind::floatType},
      {named(facts.stringDeclaration), TypeKind::stringType},
      {named(facts.characterDeclaration), TypeKind::characterType},
      {named(facts.handleDeclaration), TypeKind::handleType},
      {named(facts.booleanDeclaration), TypeKind::compoundType},
      {listOfIntegers, TypeKind::compoundType},
      {predicateType, TypeKind::ravaveArrowType},
  };
  for (const row& r : rows) EXPECT_EQ(treeQueries().runtimeKindOf(typed(r.type)), r.kind);
  // Without a type there is no kind, even though the literal itself is integral.
  EXPECT_EQ(treeQueries().runtimeKindOf(
                mkTerm::constant(eTermInfo::_new(compiler::testing::at(9)), mkLiteral::integral({1, true}))),
            std::nullopt);
  // "%P" fits a predicate value, "%x" does not; "%d" fits no list.
  const eTerm* fmt =
      mkTerm::constant(eTermInfo::_new(compiler::testing::at(1)), mkLiteral::string(u"%P %x %d"));
  const eTerm* library = mkTerm::noterm();
  const eTerm* p = typed(predicateType);
  const eTerm* list = typed(listOfIntegers);
  // The format, then three pairs of library and value, one for each conversion.
  const std::vector<const eTerm*> arguments = {fmt, library, p, library, p, library, list};
  // No queries are passed, so the kinds come from the tree and not from the double.
  checkCall(1, calledType(CC::cc_ravave), mkList<eTerm>(std::span<const eTerm* const>(arguments)));
  // "%P" accepts the first value; "%x" and "%d" each refuse theirs. The two texts are equal
  // because typed puts every term at position 9.
  EXPECT_EQ(recordedDiagnostics(), (std::vector<std::string>{typeAt(9), typeAt(9)}));
}

} // namespace
} // namespace cvx::compiler::eTree::formatString
