// Copies of locations, functors, scope expressions, types and flows: variable occurrences keep
// their variable, functor components their occurrence information, argument and result locations
// come back as they are; types of every kind (range, real, compound and built-in types shared,
// meta-variables naming the same variable, arrow types with a list of their own); flows and flow
// patterns; chains as deep as the parser accepts.
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/eAnyflowInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eTools/eCopy.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTreeDump.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/eTree/entityException.h"
#include "eTreeTestSupport.h"
#include "entityFixture.h"
#include "smallStack.h"

#include <algorithm>
#include <functional>
#include <regex>
#include <utility>
#include <vector>

namespace cvx::compiler::eTree::testing {
namespace {

// Checks what copying a tree part makes anew and what it shares with its source. Sources are built
// through the fixture, copied, and compared by pointer for ownership and by dump text for content.
// For the text, creation numbers are cut down to a bare mark, so #12 in a source and #40 in its
// copy read alike; madeAfter does the reverse and keeps the numbers, to show the order in which a
// copy made its objects. The last test runs the copies on a small stack to show that depth costs
// no recursion.
std::string shapeOf(const eNode* node) {
  std::u16string text = dumpNode(node);
  std::string narrow(text.begin(), text.end());
  return std::regex_replace(narrow, std::regex("#[0-9]+"), "#");
}

// The creation numbers above `before` in the order in which the dump of `copy` first lists their
// objects: a node's fields in layout order, depth first, an object's fields where it is first met.
// A fixed argument list is made from its finished types, so it is left out.
std::vector<std::uint32_t> madeAfter(std::uint32_t before, const eNode* copy) {
  std::u16string text = dumpNode(copy);
  // The regular expression works on char, so the dump is narrowed unit by unit; the names used in
  // these trees are plain ASCII.
  std::string narrow(text.begin(), text.end());
  // A number followed by a space and a letter is taken as a first mention; a number followed by
  // anything else is a repeat and does not match. The lookahead passes over argument lists, whose
  // number is higher than those of the types they hold and would spoil the order.
  static const std::regex firstMention("#([0-9]+) (?!eTree/eTypeExpressionList)[A-Za-z]");
  std::vector<std::uint32_t> numbers;
  for (auto it = std::sregex_iterator(narrow.begin(), narrow.end(), firstMention);
       it != std::sregex_iterator(); ++it) {
    // The pattern captures one or more digits, so the conversion always has a number to read.
    const auto number = static_cast<std::uint32_t>(std::stoul((*it)[1].str()));
    // Numbers up to the mark belong to objects the copy shares with its source. With a mark of
    // 100, 90 is dropped and 101 is kept.
    if (number > before) numbers.push_back(number);
  }
  return numbers;
}

class partsCopyTest : public entityTest {
public:
  entityFixture fx{fileRegion()};
  regionGuard guard{fileRegion()};

  // The clause must be open before variable() is called, and the base class has to be set up
  // before that.
  void SetUp() override {
    entityTest::SetUp();
    fx.beginClause(1);
  }
  const eLocation* variable(std::u16string_view name) { return as<eTerm::location>(fx.var(name)).where; }
  // The functor has a name and new information but is not tied to a declaration; copying does not
  // need one.
  const eFunctor* functor(std::u16string_view name) {
    return mk_eFunctor(eNamedTermInfo::_new(fx.at(21)), mkName(name));
  }
  // Makes one link of a chain with its own information and functor, so a test can tell for each
  // level which of them the copy shares.
  const eLocation* component(const eLocation* parent, std::uint32_t index) {
    return mkLocation::functorcomponent(eVariableInfo::_new(fx.at(22)), parent, functor(u"f"), index);
  }
  // The argument list comes from the caller, who decides whether it is fixed, bound to another
  // list or open. The ellipsis is placed at 6, which a later test looks for in the copy.
  const eTypeExpression* arrow(eTypeExpressionList* arguments, const eFlowPattern* pattern) {
    return mkTypeExpression::arrowtype(
        eArrowTypeInfo::_new(fx.at(4), basicTypes::predicateMode::pm_determ, eCallingConvention::cc_stdcall),
        arguments, mkEllipsisType::ellipsis(eBaseInfo::_new(fx.at(6))), fx.typeName(u"integer"), pattern);
  }
};

TEST_F(partsCopyTest, variableOccurrencesKeepTheirVariable) {
  const eLocation* locations[] = {
      variable(u"X"),
      mkLocation::anonymous(eVariableInfo::_new(fx.at(3))),
      mkLocation::ellipsis(eVariableInfo::_new(fx.at(3))),
  };
  // For these three kinds the copy is a new node with new information, while the kind, the
  // position and the dumped content stay the same.
  for (const eLocation* source : locations) {
    const eLocation* copy = eTools::_copyLocation(source);
    SCOPED_TRACE(int(source->kind));
    EXPECT_NE(copy, source);
    EXPECT_EQ(copy->kind, source->kind);
    EXPECT_NE(copy->info, source->info);
    EXPECT_EQ(copy->info->_getCursor(), source->info->_getCursor());
    EXPECT_EQ(shapeOf(copy), shapeOf(source));
  }
  const eLocation* x = locations[0];
  const eLocation* copy = eTools::_copyLocation(x);
  // Two levels are told apart here: the information of the occurrence is new, but the variable it
  // leads to is the same object, so source and copy still mean one X.
  EXPECT_EQ(copy->info->_getVariableInfo(), x->info->_getVariableInfo());
  EXPECT_EQ(as<eLocation::variablename>(copy).name.symbol, as<eLocation::variablename>(x).name.symbol);
  // A binding transition belongs to a single occurrence. Setting it on the copy must leave the
  // source without one, which would fail if the two shared their information.
  copy->info->setBindingTransition(eVariableInfo::bindingTransition::beingbound);
  EXPECT_FALSE(x->info->_tryGetBindingTransition());
  // An anonymous occurrence is only itself: its copy is another occurrence.
  EXPECT_FALSE(eTools::isEqual_eLocation(eTools::_copyLocation(locations[1]), locations[1]));
}

TEST_F(partsCopyTest, argumentAndResultLocationsComeBackAsTheyAre) {
  const eLocation* argument = mkLocation::argument(eVariableInfo::_new(fx.at(3)), 2);
  const eLocation* result = mkLocation::resultlocation(eVariableInfo::_new(fx.at(3)));
  // These locations are returned by pointer, not rebuilt, so code that holds the result must not
  // treat it as a private copy.
  EXPECT_EQ(eTools::_copyLocation(argument), argument);
  EXPECT_EQ(eTools::_copyLocation(result), result);
  const eFactLocation* none = mkFactLocation::nolocation();
  EXPECT_EQ(eTools::_copyFactLocation(none), none);
  const eFactLocation* some = mkFactLocation::location(variable(u"R"));
  const eFactLocation* copied = eTools::_copyFactLocation(some);
  // A fact location that holds a variable is copied at both levels: the wrapper is new and so is
  // the location inside it.
  EXPECT_NE(copied, some);
  EXPECT_NE(as<eFactLocation::location>(copied).where, as<eFactLocation::location>(some).where);
}

TEST_F(partsCopyTest, functorComponentsKeepTheirInformationAndCopyTheirParents) {
  // The chain is X, component 1, component 2. The outermost node therefore has index 2 and its
  // parent index 1.
  const eLocation* source = component(component(variable(u"X"), 1), 2);
  const eLocation* copy = eTools::_copyLocation(source);
  const auto& outer = as<eLocation::functorcomponent>(copy);
  const auto& outerSource = as<eLocation::functorcomponent>(source);
  // Components differ from variable occurrences here: the node is new but keeps the information
  // object of its source, so a change made through one is seen through the other.
  EXPECT_EQ(outer.info, outerSource.info);
  EXPECT_EQ(outer.index, 2u);
  // The functor inside the component is copied together with its information, although the
  // component's own information is shared. The name keeps its symbol.
  EXPECT_NE(outer.functor, outerSource.functor);
  EXPECT_NE(outer.functor->info, outerSource.functor->info);
  EXPECT_EQ(outer.functor->name.symbol, outerSource.functor->name.symbol);
  const auto& inner = as<eLocation::functorcomponent>(outer.parent);
  EXPECT_NE(outer.parent, outerSource.parent);
  EXPECT_EQ(inner.info, as<eLocation::functorcomponent>(outerSource.parent).info);
  // The innermost parent is the variable X, which gets a new node like any other variable
  // occurrence.
  EXPECT_NE(inner.parent, as<eLocation::functorcomponent>(outerSource.parent).parent);
  EXPECT_EQ(shapeOf(copy), shapeOf(source));
  // A component of an argument location keeps that location.
  const eLocation* argument = mkLocation::argument(eVariableInfo::_new(fx.at(3)), 0);
  EXPECT_EQ(as<eLocation::functorcomponent>(eTools::_copyLocation(component(argument, 1))).parent, argument);
}

TEST_F(partsCopyTest, scopeExpressionsAndTypeNamesGetNewInformation) {
  const eScopeExpr* scope = mk_eScopeExpr(eScopeInfo::_new(fx.at(5)),
                                          mkList<eNamespaceName>({mk_eNamespaceName(fx.at(5), mkName(u"a"))}),
                                          mkName(u"map"), mkList<eTypeExpression>({fx.typeName(u"integer")}));
  // The type name carries a scope with a namespace path and a type parameter, so one copy has to
  // pass through all these levels.
  const eTypeName* name =
      mk_eTypeName(eTypeNameInfo::_new(fx.at(6)), mkScopeExprOpt::scope(scope), mkName(u"t"));
  const eTypeName* copy = eTools::_copyTypeName(name);
  EXPECT_NE(copy, name);
  EXPECT_NE(copy->info, name->info);
  EXPECT_EQ(copy->name.symbol, name->name.symbol);
  const eScopeExpr* copiedScope = as<eScopeExprOpt::scope>(copy->scope).expr;
  EXPECT_NE(copiedScope, scope);
  EXPECT_NE(copiedScope->info, scope->info);
  EXPECT_EQ(copiedScope->namespacePath.items, scope->namespacePath.items); // shared
  // The parameter is a type name, which is not among the shared types, so it is copied even though
  // the namespace path beside it is not.
  EXPECT_NE(copiedScope->parameters[0], scope->parameters[0]);
  EXPECT_EQ(shapeOf(copy), shapeOf(name));
  const eScopeExprOpt* none = mkScopeExprOpt::noscope();
  // The empty scope has nothing to renew and comes back as the same node.
  EXPECT_EQ(eTools::_copyScopeExprOpt(none), none);
}

TEST_F(partsCopyTest, typesOfEveryKind) {
  const eTypeExpression* range = mkTypeExpression::integraltype(
      eIntegralTypeInfo::_new(fx.at(7)), nullptr, mk_eRange(fx.integer(0), fx.integer(9)), mkTerm::noterm());
  const eTypeExpression* real = mkTypeExpression::floattype(
      eFloatTypeInfo::_new(fx.at(7)), nullptr, mk_eRange(fx.integer(0), fx.integer(1)), fx.integer(15));
  const eTypeExpression* compound = mkTypeExpression::compoundtype({}, mkTerm::noterm());
  // The type is taken from the information of a built-in domain declaration, so the test covers a
  // type that was not assembled here.
  const eTypeExpression* builtin =
      as<eMemberDeclaration::domain>(fx.builtinDomain(u"b", 4, runtime::TypeKind::pointerType))
          .info->_getType();
  // Immutable types are shared, and copying them reports nothing.
  for (const eTypeExpression* shared : {range, real, compound, builtin, mkTypeExpression::notypeexpression()})
    EXPECT_EQ(eTools::_copyTypeExpression(shared), shared);
  // Pending messages are flushed first, so that a message raised by the copies above would be in
  // the record when it is examined.
  messageMgr::flush();
  EXPECT_TRUE(messageMgr::recordedMessages().empty());

  eTypeMetaVariableInfo* meta = eTypeMetaVariableInfo::_new(u"T", 3);
  const eTypeExpression* metaType = mkTypeExpression::typemetavariable(meta, u"T", 3);
  const auto& metaCopy = as<eTypeExpression::typemetavariable>(eTools::_copyTypeExpression(metaType));
  // The copy keeps the source's information object, so both still name the same meta-variable. New
  // information would turn it into a different one.
  EXPECT_EQ(metaCopy.info, meta);
  EXPECT_EQ(metaCopy.number, 3u);
  EXPECT_EQ(metaCopy.name(), u"T");

  // The order matters: the checks after the loop pick the type application by index 4 and the
  // object type by index 7. New rows belong at the end.
  const eTypeExpression* sources[] = {
      fx.typeName(u"integer"),
      fx.typeVariable(u"Elem", true),
      mkTypeExpression::typevariable(mkTypeVariable::anonymous(eAnonymousTypeVariableInfo::_new(fx.at(8)))),
      mkTypeExpression::formallynamedtype(fx.typeName(u"integer"), u"Count"),
      mkTypeExpression::typeapplication(
          mk_eTypeName(eTypeNameInfo::_new(fx.at(8)), mkScopeExprOpt::noscope(), mkName(u"list")),
          mkList<eTypeExpression>({fx.typeName(u"integer"), range})),
      mkTypeExpression::boxtype(fx.typeVariable(u"B")),
      mkTypeExpression::typelibtype(fx.typeVariable(u"L")),
      mkTypeExpression::objecttype(&fx.scope(), mkList<eTypeExpression>({fx.typeName(u"integer")})),
      arrow(
          eTypeExpressionList::_fixed(mkList<eTypeExpression>({fx.typeName(u"integer")})),
          mkFlowPattern::flowpatternwithellipsis(mkList<eFlow>({mkFlow::input(eBaseInfo::_new(fx.at(9)))}))),
  };
  for (const eTypeExpression* source : sources) {
    const eTypeExpression* copy = eTools::_copyTypeExpression(source);
    SCOPED_TRACE(int(source->kind));
    EXPECT_NE(copy, source);
    // Dumps are compared without creation numbers, since the new objects in the copy have numbers
    // of their own.
    EXPECT_EQ(shapeOf(copy), shapeOf(source));
  }
  const auto& application = as<eTypeExpression::typeapplication>(eTools::_copyTypeExpression(sources[4]));
  // The application is new, but the range type among its parameters is still shared: the sharing
  // rule holds inside a copied type as well as at the top.
  EXPECT_EQ(application.parameters[1], range);
  // An object type refers to its scope without owning it, so the copy must point to the same
  // scope.
  EXPECT_EQ(as<eTypeExpression::objecttype>(eTools::_copyTypeExpression(sources[7])).scope, &fx.scope());
}

TEST_F(partsCopyTest, anArrowTypeGetsAFixedListOfItsOwn) {
  // Boxed types, so that the binding below needs no type world.
  eTypeExpressionList* fixed = eTypeExpressionList::_fixed(mkList<eTypeExpression>(
      {mkTypeExpression::boxtype(fx.typeName(u"integer")), mkTypeExpression::boxtype(fx.typeName(u"string")),
       mkTypeExpression::boxtype(fx.typeVariable(u"T"))}));
  // This list starts open and is then bound to the fixed one, so the arrow type below reaches its
  // arguments through a link. The undo source records the binding, to be taken back later.
  eTypeExpressionList* linked = eTypeExpressionList::_free();
  eUndoSource undo;
  ASSERT_TRUE(linked->tryBind(undo, fixed));
  const eTypeExpression* source = arrow(linked, mkFlowPattern::flowpattern({}));
  const auto& copy = as<eTypeExpression::arrowtype>(eTools::_copyTypeExpression(source));
  const auto& from = as<eTypeExpression::arrowtype>(source);
  EXPECT_NE(copy.arguments, from.arguments);
  // The copy's own state is fixed, not a link to the source's list. That is what lets it outlast
  // the binding.
  EXPECT_EQ(copy.arguments->ownState(), eTypeExpressionList::state::fixed);
  ASSERT_EQ(copy.arguments->list().size(), 3u);
  // The elements are boxed types, which are not shared, so all three must be new nodes.
  for (std::uint32_t i = 0; i < 3; ++i) EXPECT_NE(copy.arguments->list()[i], fixed->list()[i]);
  EXPECT_NE(copy.info, from.info);
  // The information object is new, but the predicate mode set on the source has to be carried
  // over.
  EXPECT_EQ(copy.info->_tryGetMode(), from.info->_tryGetMode());
  EXPECT_NE(copy.ellipsis, from.ellipsis);
  EXPECT_EQ(as<eEllipsisType::ellipsis>(copy.ellipsis).info->_getCursor(), fx.at(6));
  // Taking the source's binding back leaves the copy's list as it was.
  undo.sendAction();
  // The source's list is open again, while the copy still has its three types, which a copy that
  // merely linked to the list would have lost.
  EXPECT_TRUE(from.arguments->isOpen());
  EXPECT_EQ(copy.arguments->list().size(), 3u);
  // A list still open cannot be copied.
  try {
    // The call is made for its exception. Reaching the next line means that no exception came,
    // which is reported as a failure.
    eTools::_copyTypeExpression(source);
    ADD_FAILURE() << "an open list was copied";
  } catch (const entityException& e) {
    EXPECT_EQ(e.description(), u"eTypeExpressionList contains a free element");
  }
}

TEST_F(partsCopyTest, flowsAndFlowPatterns) {
  const eFlow* compound = mkFlow::compound(
      eBaseInfo::_new(fx.at(10)), functor(u"pair"),
      mkList<eFlow>({mkFlow::input(eBaseInfo::_new(fx.at(11))), mkFlow::output(eBaseInfo::_new(fx.at(12)))}));
  const eFlow* copy = eTools::_copyFlow(compound);
  EXPECT_NE(copy, compound);
  EXPECT_NE(copy->info, compound->info);
  EXPECT_EQ(copy->info->_getCursor(), fx.at(10));
  // The second component stands for the nested flows: their information is renewed too, not just
  // that of the compound.
  EXPECT_NE(as<eFlow::compound>(copy).components[1]->info, as<eFlow::compound>(compound).components[1]->info);
  EXPECT_EQ(shapeOf(copy), shapeOf(compound));

  const eFlowPattern* allin = mkFlowPattern::allin(fx.at(13));
  const eFlowPattern* copiedAllin = eTools::_copyFlowPattern(allin);
  EXPECT_NE(copiedAllin, allin);
  // This pattern holds a bare position and no information object, so the position is what is left
  // to compare. The equality function is no help, as it answers false for this kind.
  EXPECT_EQ(as<eFlowPattern::allin>(copiedAllin).position, fx.at(13));
  eAnyflowInfo* any = eAnyflowInfo::_new(fx.at(14));
  const auto& copiedAny =
      as<eFlowPattern::anyflowpattern>(eTools::_copyFlowPattern(mkFlowPattern::anyflowpattern(any)));
  EXPECT_NE(copiedAny.info, any);
  EXPECT_EQ(copiedAny.info->_getCursor(), fx.at(14));
  const eFlowPattern* plain = mkFlowPattern::flowpattern(mkList<eFlow>({compound}));
  // Each call makes another copy, so the shape and the nested flow are checked on two different
  // ones.
  EXPECT_EQ(shapeOf(eTools::_copyFlowPattern(plain)), shapeOf(plain));
  EXPECT_NE(as<eFlowPattern::flowpattern>(eTools::_copyFlowPattern(plain)).flows[0], compound);
  const eEllipsisType* none = mkEllipsisType::noellipsis();
  EXPECT_EQ(eTools::_copyEllipsisType(none), none);
}

TEST_F(partsCopyTest, copiesMakeTheirInformationInFieldOrder) {
  // Types inside parts inside terms, with information at every level: a named term whose scope
  // takes a type whose name has a scope of its own; an arrow type with nested flows; a chain of
  // functor components.
  const eScopeExpr* inner = mk_eScopeExpr(eScopeInfo::_new(fx.at(5)), {}, mkName(u"inner"),
                                          mkList<eTypeExpression>({fx.typeVariable(u"A")}));
  // The type has a scope that takes a type parameter and also a parameter of its own, so
  // information lies on several levels within a single type.
  const eTypeExpression* scopedType = mkTypeExpression::typeapplication(
      mk_eTypeName(eTypeNameInfo::_new(fx.at(6)), mkScopeExprOpt::scope(inner), mkName(u"t")),
      mkList<eTypeExpression>({fx.typeVariable(u"B")}));
  const eScopeExpr* outer =
      mk_eScopeExpr(eScopeInfo::_new(fx.at(5)), {}, mkName(u"outer"), mkList<eTypeExpression>({scopedType}));
  const eTerm* scopedName = mkTerm::namedterm(eNamedTermInfo::_new(fx.at(8)), mkScopeExprOpt::scope(outer),
                                              mk_eSelector(eNamedTermInfo::_new(fx.at(8)), mkName(u"c")));
  // The same named term appears in the head and in the call. A single source node is thus reached
  // by two paths in one copy.
  const eClause* clause =
      fx.clause(u"p", {fx.var(u"X"), scopedName}, fx.var(u"Y"),
                fx.conj(fx.unify(fx.var(u"Y"), fx.var(u"X")), fx.call(u"q", {scopedName})));
  const eFlow* flows = mkFlow::compound(
      eBaseInfo::_new(fx.at(10)), functor(u"pair"),
      mkList<eFlow>({mkFlow::input(eBaseInfo::_new(fx.at(11))), mkFlow::output(eBaseInfo::_new(fx.at(12)))}));
  const eTypeExpression* type = arrow(eTypeExpressionList::_fixed(mkList<eTypeExpression>({scopedType})),
                                      mkFlowPattern::flowpattern(mkList<eFlow>({flows})));
  const eLocation* chain = component(component(variable(u"Z"), 1), 2);

  // The copies are wrapped in functions so that none of them runs before its mark has been taken;
  // made in advance, their numbers would all lie below it.
  const std::pair<const char*, std::function<const eNode*()>> copies[] = {
      {"clause", [&] { return eTools::_copyClause(clause); }},
      {"type", [&] { return eTools::_copyTypeExpression(type); }},
      {"location", [&] { return eTools::_copyLocation(chain); }},
  };
  for (const auto& [what, copy] : copies) {
    SCOPED_TRACE(what);
    // An object is made just to read the creation counter. Whatever the copy makes afterwards has
    // a higher number, so this line has to come before the copy.
    const std::uint32_t before = eBaseInfo::_new(fx.at(1))->creationNumber();
    const std::vector<std::uint32_t> made = madeAfter(before, copy());
    // An empty or single-element list is always sorted. Asking for three numbers keeps the next
    // check from passing without proving anything.
    EXPECT_GE(made.size(), 3u);
    // The dump lists objects in field order, so rising numbers mean they were made in that order.
    // With 101, 103, 102 the second field's object would have been made too late, and the check
    // fails.
    EXPECT_TRUE(std::is_sorted(made.begin(), made.end())) << ::testing::PrintToString(made);
  }
}

TEST_F(partsCopyTest, deepTypesComponentsAndFlowsAreCopiedOnASmallStack) {
  constexpr std::uint32_t depth = 100000; // the parser's own nesting bound
  // One type name serves all levels, which is allowed because the sources are not changed while
  // they are copied.
  const eTypeName* list =
      mk_eTypeName(eTypeNameInfo::_new(fx.at(1)), mkScopeExprOpt::noscope(), mkName(u"list"));
  const eTypeExpression* nested = fx.typeName(u"integer");
  // The nesting goes into the first parameter, with a plain type beside it, so the copy must come
  // back to a second parameter at every level.
  for (std::uint32_t i = 0; i < depth; ++i)
    nested =
        mkTypeExpression::typeapplication(list, mkList<eTypeExpression>({nested, fx.typeName(u"integer")}));
  const eTypeExpression* boxes = fx.typeName(u"integer");
  for (std::uint32_t i = 0; i < depth; ++i) boxes = mkTypeExpression::boxtype(boxes);
  const eLocation* location = variable(u"X");
  // The component indexes run from 0 up, so the links of the chain differ from one another.
  for (std::uint32_t i = 0; i < depth; ++i) location = component(location, i);
  const eFlow* flow = mkFlow::input(eBaseInfo::_new(fx.at(1)));
  for (std::uint32_t i = 0; i < depth; ++i)
    flow = mkFlow::compound(eBaseInfo::_new(fx.at(1)), functor(u"f"), mkList<eFlow>({flow}));

  // The results are declared out here because the copies are made inside the lambda but measured
  // after it has returned.
  const eTypeExpression *nestedCopy = nullptr, *boxesCopy = nullptr;
  const eLocation* locationCopy = nullptr;
  const eFlow* flowCopy = nullptr;
  onSmallStack([&] {
    // The copies are read after the lambda ends, so they are made in the file's region, which the
    // guard selects for the code running there.
    regionGuard inThread(fileRegion());
    nestedCopy = eTools::_copyTypeExpression(nested);
    boxesCopy = eTools::_copyTypeExpression(boxes);
    locationCopy = eTools::_copyLocation(location);
    flowCopy = eTools::_copyFlow(flow);
  });
  // The depth is counted with a loop, since a recursive count would itself need deep frames.
  // Walking down the first parameter must pass exactly 100000 applications before it reaches the
  // plain type.
  std::uint32_t levels = 0;
  for (const eTypeExpression* t = nestedCopy; is<eTypeExpression::typeapplication>(t);
       t = as<eTypeExpression::typeapplication>(t).parameters[0])
    ++levels;
  EXPECT_EQ(levels, depth);
  levels = 0;
  for (const eTypeExpression* t = boxesCopy; is<eTypeExpression::boxtype>(t);
       t = as<eTypeExpression::boxtype>(t).type)
    ++levels;
  EXPECT_EQ(levels, depth);
  levels = 0;
  for (const eLocation* l = locationCopy; is<eLocation::functorcomponent>(l);
       l = as<eLocation::functorcomponent>(l).parent)
    ++levels;
  EXPECT_EQ(levels, depth);
  levels = 0;
  // A compound here has one component, so following the first one visits the whole chain down to
  // the input.
  for (const eFlow* f = flowCopy; is<eFlow::compound>(f); f = as<eFlow::compound>(f).components[0]) ++levels;
  EXPECT_EQ(levels, depth);
}

} // namespace
} // namespace cvx::compiler::eTree::testing
