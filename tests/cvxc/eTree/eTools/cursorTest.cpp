// Source positions of tree nodes: which information object or cursor field answers for each kind
// of node, where the predefined cursor stands for no position, and flow lists spanning their
// first to their last flow.
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/eAnyflowInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/Scope/eScopeInfo.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eTermConstructors.h"
#include "eTreeTestSupport.h"
#include "runtimeCore/packedCursor.h"
#include "typeWorld.h"

namespace cvx::compiler::eTree::testing {
namespace {

// Builds small tree nodes whose information objects carry made-up positions, then compares what
// the eTools position functions answer with the position expected. The parts of a node mostly sit
// on different lines, so the line in the answer shows which part was asked. Expected positions
// come from in(), and a node that has none is expected to equal the predefined cursor. The tests
// open a regionGuard on the file region before they make nodes of their own.
class cursorTest : public entityTest {};

class namedFile : public basicTypes::sourceFile {
public:
  std::u16string _getFileName() const override { return u"t.cvx"; }
  std::u16string _getFileNameForErrorMessage() const override { return u"t.cvx"; }
};
// Cursors from in() hold the address of this object, so it has to outlive them. Because they share
// one address, two cursors made by separate calls with equal arguments refer to the same file.
const namedFile file;

// The range runs two columns on from the given one, so start and end differ and a span can be told
// from a single position: in(4, 3) starts at 4:3 and ends at 4:5.
cursor in(std::uint32_t line, std::uint32_t column) {
  return cursor{&file, runtime::packCursor(line, column), runtime::packCursor(line, column + 2)};
}
std::uint32_t lineOf(const cursor& c) {
  return runtime::unpackCursor(c.start).line;
}
const cursor predefined = basicTypes::_createPredefinedCursor();

TEST_F(cursorTest, termsAndTypesTakeTheirInformationsPosition) {
  typeWorld w(fileRegion());
  regionGuard guard(fileRegion());
  const eTerm* constant = mkTerm::constant(eTermInfo::_new(in(5, 1)), mkLiteral::integral({1, true}));
  // The reference gets no position of its own here, so the 5:1 expected below has to come from the
  // constant it refers to.
  eTermReferenceInfo* reference = currentRegion().make<eTermReferenceInfo>(constant);
  EXPECT_EQ(eTools::_getCursor_eTerm(mkTerm::noterm()), predefined);
  EXPECT_EQ(eTools::_getCursor_eTerm(mkTerm::termreference(reference)), in(5, 1));

  eVariableInfo* variable = eVariableInfo::_new(in(6, 1));
  // The five kinds share one variable information object, so the answer has to be 6:1 for each. A
  // failure prints the kind as a number.
  const eLocation* locations[] = {mkLocation::anonymous(variable), mkLocation::ellipsis(variable),
                                  mkLocation::variablename(variable, mkName(u"X")),
                                  mkLocation::argument(variable, 1), mkLocation::resultlocation(variable)};
  for (const eLocation* l : locations) EXPECT_EQ(eTools::_getCursor_eLocation(l), in(6, 1)) << int(l->kind);

  eTypeNameInfo* nameInfo = eTypeNameInfo::_new(in(7, 1));
  const eTypeExpression* name =
      mkTypeExpression::typename_(mk_eTypeName(nameInfo, mkScopeExprOpt::noscope(), mkName(u"integer")));
  // The functor's own position 8:1 differs from the 7:1 of the type it is declared with, so the
  // compound row below shows that the member's position is taken and not its type's.
  const eMemberDeclaration* functor = mkMemberDeclaration::functor(
      eFunctorInfo::_new(in(8, 1), 0, u"f", &w.fx.scope(), name), mk_eMemberName(mkName(u"f")));
  struct row {
    const char* name;
    const eTypeExpression* type;
    cursor expected;
  };
  // Wrappers differ although they hold the same name at 7:1: a formal name passes the inner
  // position on, while a box and a type library answer with no position. A compound takes its
  // position from its member and has none when the member list is empty. An object type answers
  // with the cursor of its scope.
  const row rows[] = {
      {"type name", name, in(7, 1)},
      {"formal name around it", mkTypeExpression::formallynamedtype(name, u"X"), in(7, 1)},
      {"box around it", mkTypeExpression::boxtype(name), predefined},
      {"type library around it", mkTypeExpression::typelibtype(name), predefined},
      {"application", mkTypeExpression::typeapplication(as<eTypeExpression::typename_>(name).name, {}),
       in(7, 1)},
      {"compound without members", mkTypeExpression::compoundtype({}, mkTerm::noterm()), predefined},
      {"compound", mkTypeExpression::compoundtype(mkList<eMemberDeclaration>({functor}), mkTerm::noterm()),
       in(8, 1)},
      {"type variable",
       mkTypeExpression::typevariable(
           mkTypeVariable::name(eTypeVariableInfo::_new(in(9, 1)), mkName(u"T"), false)),
       in(9, 1)},
      {"anonymous type variable",
       mkTypeExpression::typevariable(mkTypeVariable::anonymous(eAnonymousTypeVariableInfo::_new(in(10, 1)))),
       in(10, 1)},
      {"no type", mkTypeExpression::notypeexpression(), predefined},
      {"object type", mkTypeExpression::objecttype(&w.fx.scope(), {}), w.fx.scope()._getCursor()},
  };
  for (const row& r : rows) EXPECT_EQ(eTools::_getCursor_eTypeExpression(r.type), r.expected) << r.name;
  // The information lookup stops at a box just as the position does. For the bare name it returns
  // the very object the name was made with, which is compared by address.
  EXPECT_EQ(eTools::_tryGetBaseInfo_eTypeExpression(mkTypeExpression::boxtype(name)), nullptr);
  EXPECT_EQ(eTools::_tryGetBaseInfo_eTypeExpression(name), nameInfo);
  EXPECT_EQ(eTools::_getCursor_eMemberDeclaration(functor), in(8, 1));
}

TEST_F(cursorTest, conjunctionsAndDisjunctionsSpanTheirPartsThroughTermReferences) {
  regionGuard guard(fileRegion());
  eTermInfo* earlyInfo = eTermInfo::_new(in(5, 1));
  const eTerm* early = mkTerm::constant(earlyInfo, mkLiteral::integral({1, true}));
  const eTerm* late = mkTerm::constant(eTermInfo::_new(in(9, 3)), mkLiteral::integral({2, true}));
  // This constant does have an information object, but one holding the predefined cursor. That is
  // a different case from noterm, for which the lookup below returns null.
  const eTerm* nowhere = mkTerm::constant(eTermInfo::_new(predefined), mkLiteral::integral({3, true}));
  const eTerm* reference = mkTerm::termreference(currentRegion().make<eTermReferenceInfo>(early));
  EXPECT_EQ(eTools::_tryGetCursorInfo_eTerm(reference), earlyInfo);
  EXPECT_EQ(eTools::_tryGetCursorInfo_eTerm(mkTerm::noterm()), nullptr);
  // From the start of the earlier part to the end of the later one, here 5:1 to 9:5.
  const cursor both{&file, in(5, 1).start, in(9, 3).end};
  struct row {
    const char* what;
    const eTerm* made;
    cursor expected;
  };
  // The conjunction is given its later part first, so the span has to be ordered by position and
  // not by argument order. In the last row the part without a position must not take part in the
  // span, which then is exactly that of the other part.
  const row rows[] = {
      {"conjunction", eTools::_mk_andTerm(late, reference), both},
      {"disjunction", eTools::_mk_orTerm(reference, late), both},
      {"conjunction with a part of no position", eTools::_mk_andTerm(nowhere, late), in(9, 3)},
  };
  for (const row& r : rows) EXPECT_EQ(eTools::_getCursor_eTerm(r.made), r.expected) << r.what;
}

TEST_F(cursorTest, scopePartsTakeTheRightField) {
  regionGuard guard(fileRegion());
  const eScopeExpr* first = mk_eScopeExpr(eScopeInfo::_new(in(2, 1)), {}, mkName(u"i"), {});
  const eScopeExpr* second = mk_eScopeExpr(eScopeInfo::_new(in(3, 1)), {}, mkName(u"c"), {});
  const ePredicateResolution* predicate =
      mk_ePredicateResolution(eBaseInfo::_new(in(4, 1)), mkName(u"p"),
                              mkPredicateResolutionProperties::nopredicateresolutionproperties());
  // Of two scopes, the interface resolution answers with the first, 2:1 and not 3:1. The
  // resolution from a scope answers with its predicate at 4:1, although it also holds a scope at
  // 3:1.
  EXPECT_EQ(eTools::_getCursor_eResolution(mkResolution::interfaceresolution(first, second)), in(2, 1));
  EXPECT_EQ(eTools::_getCursor_eResolution(mkResolution::fromscopepredicateresolution(predicate, second)),
            in(4, 1));
  EXPECT_EQ(eTools::_getCursor_eResolution(mkResolution::externalpredicateresolution(predicate)), in(4, 1));
  // The two delegations choose differently. The interface delegation holds the cursor 5:1 but
  // answers with its scope's 2:1, while the predicate delegation answers with its own 6:1 and not
  // with the predicate's 4:1.
  EXPECT_EQ(
      eTools::_getCursor_eDelegation(mkDelegation::interfacedelegation(in(5, 1), first, mkTerm::noterm())),
      in(2, 1));
  EXPECT_EQ(eTools::_getCursor_eDelegation(
                mkDelegation::predicatedelegation(in(6, 1), predicate, mkTerm::noterm())),
            in(6, 1));
  EXPECT_EQ(eTools::_getCursor_eNamespace({}), predefined);
  // A namespace answers with its first name's position alone; there is no span up to the second
  // name at 7:5.
  EXPECT_EQ(eTools::_getCursor_eNamespace(mkList<eNamespaceName>(
                {mk_eNamespaceName(in(7, 1), mkName(u"a")), mk_eNamespaceName(in(7, 5), mkName(u"b"))})),
            in(7, 1));
  EXPECT_EQ(eTools::_getCursor_eScopeExpr(second), in(3, 1));
  EXPECT_EQ(eTools::_getCursor_eClauseFamily({}), predefined);
  eClauseInfo* clause = eClauseInfo::_new(in(8, 1));
  // The clause name sits at 9:1 and the clause itself at 8:1, so the answer for the family shows
  // that the clause's information is used and not the name's.
  const eClause* c = mk_eClause(clause, mk_eClauseName(eBaseInfo::_new(in(9, 1)), mkName(u"p")), {},
                                mkTerm::noterm(), mkTerm::noterm());
  EXPECT_EQ(eTools::_getCursor_eClauseFamily(mkList<eClause>({c, c})), in(8, 1));
}

TEST_F(cursorTest, flowListsSpanFirstToLast) {
  regionGuard guard(fileRegion());
  const eFlow* a = mkFlow::input(eBaseInfo::_new(in(4, 3)));
  const eFlow* b = mkFlow::output(eBaseInfo::_new(in(4, 6)));
  const eFlow* c = mkFlow::input(eBaseInfo::_new(in(4, 9)));
  // The first flow starts at 4:3 and the last ends at 4:11, so the middle flow, 4:6 to 4:8, must
  // not affect either end.
  const cursor span = eTools::_getCursor_eFlowPattern(mkFlowPattern::flowpattern(mkList<eFlow>({a, b, c})));
  EXPECT_EQ(span.start, in(4, 3).start);
  EXPECT_EQ(span.end, in(4, 9).end);
  EXPECT_EQ(eTools::_getCursor_eFlowList(mkList<eFlow>({b})), in(4, 6));
  // These two patterns have no flows to span: allin holds a cursor directly, anyflowpattern holds
  // an information object with one.
  EXPECT_EQ(eTools::_getCursor_eFlowPattern(mkFlowPattern::allin(in(5, 1))), in(5, 1));
  EXPECT_EQ(eTools::_getCursor_eFlowPattern(mkFlowPattern::anyflowpattern(eAnyflowInfo::_new(in(6, 1)))),
            in(6, 1));
  // A flow without a position leaves the others' span.
  const eFlow* nowhere = mkFlow::input(eBaseInfo::_new(predefined));
  EXPECT_EQ(eTools::_getCursor_eFlowList(mkList<eFlow>({a, nowhere})), in(4, 3));
  // Unlike an empty namespace or clause family, which answer with the predefined cursor, an empty
  // flow list is an internal error, and its exact text is checked.
  EXPECT_EQ(caughtInternalError([] { eTools::_getCursor_eFlowList({}); }),
            u"getCursor_eFlowList: Empty flow list");
  EXPECT_EQ(lineOf(eTools::_getCursor_eBindingState(mkBindingState::freebs(eBaseInfo::_new(in(11, 1))))),
            11u);
}

} // namespace
} // namespace cvx::compiler::eTree::testing
