// The numbering of the tree model's alternatives, which every pass and printer switches on, the
// shared constants of field-less alternatives, and the typed walk over a node's fields.
#include "cvxc/eTree/eTree.h"
#include "cvxc/eTree/eTreeFieldWalk.h"
#include "eTreeTestSupport.h"

#include <string>
#include <type_traits>

namespace cvx::compiler::eTree::testing {
namespace {

// Pins down what other code relies on by number or by position: enum values, node tags, where
// lists and names are stored, and the order of a node's fields. Two tests run over tables of rows,
// so a new case is usually one more line. Infos are mostly passed as null, because only the shape
// of the nodes is examined. The field tests rest on forEachField, which calls a visitor with each
// field's name and the field itself: once to collect the names, once to overwrite fields in a
// copy.
class treeModelTest : public entityTest {};

// Turns values of different enum types into int, so that they fit in one table column.
template <class E> int number(E value) {
  return static_cast<int>(value);
}

TEST_F(treeModelTest, alternativeNumbersAreTheFormatsNumbers) {
  struct row {
    const char* name;
    int actual;
    int expected;
  };
  using T = eTerm::Kind;
  using TE = eTypeExpression::Kind;
  // A sample of the numbers, not the full list. A change that moved bind from 10 to 11, for
  // instance, would fail its row and show that name.
  const row rows[] = {
      {"noterm", number(T::noterm), 1},
      {"bind", number(T::bind), 10},
      {"unify", number(T::unify), 11},
      {"trapterm", number(T::trapterm), 19},
      {"location", number(T::location), 21},
      {"termapplication", number(T::termapplication), 24},
      {"factoperation", number(T::factoperation), 28},
      {"constant", number(T::constant), 32},
      {"termreference", number(T::termreference), 35},
      {"anonymouspredicateterm", number(T::anonymouspredicateterm), 36},
      {"typemetavariable", number(TE::typemetavariable), 5},
      {"arrowtype", number(TE::arrowtype), 7},
      {"objecttype", number(TE::objecttype), 14},
      {"member property", number(eMemberDeclaration::Kind::property), 9},
      {"member domain", number(eMemberDeclaration::Kind::domain), 7},
      {"location resultlocation", number(eLocation::Kind::resultlocation), 6},
      {"literal nativebinary", number(eLiteral::Kind::nativebinary), 7},
      {"flowpatternwithellipsis", number(eFlowPattern::Kind::flowpatternwithellipsis), 4},
      {"checkerroneous", number(eFactOperationKind::checkerroneous), 6},
      {"cc_nocall", number(eCallingConvention::cc_nocall), 5},
      {"renamepredicateresolution", number(eResolution::Kind::renamepredicateresolution), 5},
      {"constructlib", number(eArgumentLibraryDescriptor::Kind::constructlib), 4},
      {"anytype", number(runtime::TypeKind::anyType), 25},
      {"interfacetype", number(runtime::TypeKind::interfaceType), 19},
      // The two ellipsis types number their values in opposite orders.
      {"eEllipsis noellipsis", number(eEllipsis::noellipsis), 1},
      {"eEllipsisType ellipsis", number(eEllipsisType::Kind::ellipsis), 1},
  };
  // EXPECT rather than ASSERT, so one run reports each number that has moved.
  for (const row& r : rows) EXPECT_EQ(r.actual, r.expected) << r.name;
}

TEST_F(treeModelTest, nodesCarryTheirTypeAndAlternative) {
  const eTerm* noterm = mkTerm::noterm();
  EXPECT_EQ(noterm, mkTerm::noterm()); // one shared constant
  // The shared constant lies in neither region, so it outlives their release, which SetUp and
  // TearDown perform around each test.
  EXPECT_FALSE(fileRegion().contains(noterm) || runRegion().contains(noterm));
  const eTerm* cut = mkTerm::cutterm(nullptr);
  const eTerm* both = mkTerm::andterm(nullptr, cut, noterm);
  EXPECT_EQ(both->ntype, nodeType::eTerm);
  EXPECT_TRUE(is<eTerm::andterm>(both));
  // The parent keeps the pointer to its child as given, without copying the child.
  EXPECT_EQ(as<eTerm::andterm>(both).left, cut);
  EXPECT_EQ(mkTypeExpression::notypeexpression()->kind, 1);
  // A record has no alternatives to tell apart and has kind 0, which keeps it distinct from the
  // first alternative of a type, numbered 1 above.
  EXPECT_EQ(mk_eClauseName(nullptr, mkName(u"p"))->kind, 0); // a record
}

TEST_F(treeModelTest, listsAndNamesLiveInTheCurrentRegion) {
  regionGuard guard(fileRegion());
  const eTerm* items[] = {mkTerm::noterm(), mkTerm::noterm()};
  eList<eTerm> list = mkList<eTerm>(std::span<const eTerm* const>(items));
  EXPECT_EQ(list.size(), 2u);
  // The pointers are copied from the local array into the region, so the list does not depend on
  // the array's lifetime.
  EXPECT_TRUE(fileRegion().contains(list.items));
  eName name = mkName(u"Xyz");
  EXPECT_EQ(name.text, u"Xyz");
  // The characters are copied too: the name's text points into the region, not at the literal it
  // was made from.
  EXPECT_TRUE(fileRegion().contains(name.text.data()));
  // The symbol is the one the run-time table gives for the same text, so names can be compared by
  // symbol.
  EXPECT_EQ(name.symbol, runtime::InsertSymbol(u"Xyz"));
  EXPECT_TRUE(mkList<eTerm>({}).empty());
}

// The field names of a node in the order the walk hands them over (shared fields first).
std::string fieldNames(const eNode* node) {
  std::string names;
  // Generic because the fields have different types; only the name is used, and the value is
  // ignored.
  const auto add = [&](const char* name, const auto&) {
    names += names.empty() ? name : std::string(" ") + name;
  };
  withAlternative(node, [&](const auto& n) {
    // Checked at compile time, since the call would not compile for an alternative without a field
    // walk. Such a node, noterm for example, yields an empty text.
    if constexpr (requires { forEachField(n, add); }) forEachField(n, add);
  });
  return names;
}

TEST_F(treeModelTest, theFieldWalkHandsOverEveryFieldInLayoutOrder) {
  regionGuard guard(fileRegion());
  const eTerm* noterm = mkTerm::noterm();
  // The expected texts spell out the layout order. Most begin with the shared info, but
  // propertiesfrom has none and begins with scope; eClause shows that a record is walked as well.
  const struct {
    const eNode* node;
    const char* names;
  } rows[] = {
      {noterm, ""},
      {mkTerm::ifthenelseterm(nullptr, noterm, noterm, noterm), "info condition thenPart elsePart"},
      {mkLocation::functorcomponent(nullptr, nullptr, nullptr, 2), "info parent functor index"},
      {mkMemberDeclaration::predicate(nullptr, nullptr, eMemberKind::classmember, noterm),
       "info name memberKind linkName"},
      {mkPredicatesOrPropertiesFrom::propertiesfrom(nullptr, {}), "scope resolutions"},
      {mk_eClause(nullptr, nullptr, {}, noterm, noterm), "info name arguments result body"},
  };
  for (const auto& row : rows) EXPECT_EQ(fieldNames(row.node), row.names) << row.names;
}

TEST_F(treeModelTest, theFieldWalkWritesThroughToTheNode) {
  // A generic copy that redirects every term field: what a relocating copy is built from.
  regionGuard guard(fileRegion());
  const eTerm* cut = mkTerm::cutterm(nullptr);
  // auto makes a copy by value, so the writes below change this local copy and leave the node in
  // the tree as it was.
  auto copy = as<eTerm::orterm>(mkTerm::orterm(nullptr, mkTerm::noterm(), mkTerm::noterm()));
  forEachField(copy, [&](const char*, auto& field) {
    // The type test picks out the term fields left and right; info has another type and is left
    // alone. Without it the assignment would not compile for such a field.
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(field)>, const eTerm*>) field = cut;
  });
  // Both fields were noterm before the walk, so finding cut in them proves that the visitor
  // received references to the fields and not copies.
  EXPECT_EQ(copy.left, cut);
  EXPECT_EQ(copy.right, cut);
}

} // namespace
} // namespace cvx::compiler::eTree::testing
