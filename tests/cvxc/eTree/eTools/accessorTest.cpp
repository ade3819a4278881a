// Accessors of members, terms, type expressions and resolutions, and the checked accessors that
// stop with an internal error for a member of another kind: tables over one member of each kind.
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eUndoSource.h"
#include "eTreeTestSupport.h"
#include "memberKinds.h"

namespace cvx::compiler::eTree::testing {
namespace {

class accessorTest : public entityTest {};

using basicTypes::predicateMode;

// The tryGet accessors answer a member of an unsuitable kind with null instead of stopping, so
// each row records which of them find something for its member.
TEST_F(accessorTest, memberKindsDecideWhatEachAccessorGives) {
  typeWorld w(fileRegion());
  regionGuard guard(fileRegion());
  memberKinds m(w);
  struct row {
    const char* name;
    const eMemberDeclaration* member;
    // Apart from callable, which is the accessor's own answer, each flag says whether the matching
    // accessor returns a non-null pointer.
    bool callable, fact, factOrFunctorFact, predicate, predicateOrProperty;
    // Members that have no mode of their own still answer pm_procedure, so this value alone does
    // not show that a member is a procedure.
    predicateMode mode;
  };
  // The close pairs carry the distinctions: a fact variable has fact information but cannot be
  // called, a fact's functor yields the fact only through the wider accessor, and a property can
  // be called but counts as a predicate only where properties are admitted.
  const row rows[] = {
      {"constant", m.constant, false, false, false, false, false, predicateMode::pm_procedure},
      {"predicate", m.predicate, true, false, false, true, true, predicateMode::pm_determ},
      {"constructor", m.constructor, true, false, false, true, true, predicateMode::pm_procedure},
      {"fact", m.fact, true, true, true, false, false, predicateMode::pm_procedure},
      {"fact variable", m.factVariable, false, true, true, false, false, predicateMode::pm_procedure},
      {"fact functor", m.functor, false, false, true, false, false, predicateMode::pm_procedure},
      {"domain functor", m.plainFunctor, false, false, false, false, false, predicateMode::pm_procedure},
      {"domain", m.domain, false, false, false, false, false, predicateMode::pm_procedure},
      {"reserved term", m.reservedTerm, false, false, false, false, false, predicateMode::pm_procedure},
      {"property", m.property, true, false, false, false, true, predicateMode::pm_procedure},
  };
  // The row name is streamed into every check because a failure inside the loop reports the same
  // source position for all rows.
  for (const row& r : rows) {
    EXPECT_EQ(eTools::memberCanBeCalled(r.member), r.callable) << r.name;
    EXPECT_EQ(eTools::_tryGetFactInfo(r.member) != nullptr, r.fact) << r.name;
    EXPECT_EQ(eTools::_tryGetFactInfoFromFactOrFunctor(r.member) != nullptr, r.factOrFunctorFact) << r.name;
    EXPECT_EQ(eTools::_tryGetPredicateInfo(r.member) != nullptr, r.predicate) << r.name;
    EXPECT_EQ(eTools::_tryGetPredicateOrPropertyPredicateInfo(r.member) != nullptr, r.predicateOrProperty)
        << r.name;
    EXPECT_EQ(eTools::_getMode_eMemberDeclaration(r.member), r.mode) << r.name;
  }
  // The fact behind a fact's functor is that fact's information.
  EXPECT_EQ(eTools::_tryGetFactInfoFromFactOrFunctor(m.functor), m.fact->info);
  EXPECT_EQ(eTools::_getMemberNameName(m.predicate), u"p");
  EXPECT_EQ(eTools::_getArity(m.predicate), 1);
  // A property's actual type is its accessor's arrow type; other members keep the declared type.
  EXPECT_TRUE(is<eTypeExpression::arrowtype>(eTools::_getActualMemberType(m.property)));
  // Both sides are the same node, not merely equal types: for a constant the actual type is the
  // declared one passed through.
  EXPECT_EQ(eTools::_getActualMemberType(m.constant), eTools::_getMemberType(m.constant));
}

// Each row pairs a member the accessor accepts with one it must refuse. The complete message is
// compared, so a change to its wording, its quotes or the way a member is written breaks the row.
TEST_F(accessorTest, checkedAccessorsStopForAnotherKind) {
  typeWorld w(fileRegion());
  regionGuard guard(fileRegion());
  memberKinds m(w);
  struct row {
    const char* name;
    // The lambdas drop the accessor's result, which lets accessors with different return types
    // share one table.
    std::function<void(const eMemberDeclaration*)> get;
    const eMemberDeclaration* right;
    const eMemberDeclaration* wrong;
    // The member is written with its scope and, where it has one, its arity: s::p/1 for the
    // predicate, s::x/0 for the property, s::pt/2-> for the functor, but plain s::small for the
    // domain.
    std::u16string expected;
  };
  // The base domain row expects the same message prefix as the domain row, getDomainInfo. The rows
  // for reserved term, property and constant expect quotes around the member, the others do not.
  const row rows[] = {
      {"functor", [](auto d) { eTools::_getFunctorInfo(d); }, m.plainFunctor, m.domain,
       u"getFunctorInfo: Functor expected. Arg: s::small"},
      {"fact", [](auto d) { eTools::_getFactInfo(d); }, m.factVariable, m.predicate,
       u"getFactInfo: Fact expected. Arg: s::p/1"},
      {"predicate", [](auto d) { eTools::_getPredicateInfo(d); }, m.constructor, m.property,
       u"getPredicateInfo: Predicate expected: s::x/0"},
      {"predicate or property", [](auto d) { eTools::_getPredicateOrPropertyPredicateInfo(d); }, m.property,
       m.fact, u"getPredicateOrPropertyPredicateInfo: Predicate or property expected: s::f/1"},
      {"domain", [](auto d) { eTools::_getDomainInfo(d); }, m.domain, m.constant,
       u"getDomainInfo: Domain expected: s::c"},
      {"base domain", [](auto d) { eTools::_getBaseDomainInfo(d); }, m.domain, m.plainFunctor,
       u"getDomainInfo: Domain expected: s::pt/2->"},
      {"reserved term", [](auto d) { eTools::_getReservedTermInfo(d); }, m.reservedTerm, m.domain,
       u"getReservedTermInfo: Reserved term expected: 's::small'"},
      {"property", [](auto d) { eTools::_getPropertyInfo(d); }, m.readOnlyProperty, m.predicate,
       u"getPropertyInfo: Property declaration expected: 's::p/1'"},
      {"constant", [](auto d) { eTools::_getConstantInfo(d); }, m.constant, m.reservedTerm,
       u"getConstantInfo: Constant declaration expected: 's::this'"},
  };
  for (const row& r : rows) {
    // There is no expectation on this call: it passes by returning, and an error raised for the
    // right kind would end the test.
    r.get(r.right);
    EXPECT_EQ(caughtInternalError([&] { r.get(r.wrong); }), r.expected) << r.name;
  }
}

// Covers three things read off a term: the member it names, its term information, and the context
// type stored in that information.
TEST_F(accessorTest, termsReachTheirDeclarationAndInformation) {
  typeWorld w(fileRegion());
  regionGuard guard(fileRegion());
  memberKinds m(w);
  auto& fx = w.fx;
  fx.beginClause(1);
  const eTerm* named = w.nameOf(m.predicate);
  // Two wrappers around one name: the lookup has to go through the box and then the unbox to reach
  // the predicate.
  const eTerm* boxed =
      mkTerm::box(eTermInfo::_new(fx.at(1)), mkTerm::unbox(eTermInfo::_new(fx.at(1)), named));
  EXPECT_EQ(eTools::_tryGetMemberDeclaration_eTerm(boxed), m.predicate);
  // A call is not looked through to its callee: the name alone gives the predicate, the same name
  // applied to no arguments gives null.
  EXPECT_EQ(eTools::_tryGetMemberDeclaration_eTerm(fx.apply(named, {})), nullptr);
  // A name with no resolved member gives null and raises no error.
  EXPECT_EQ(eTools::_tryGetMemberDeclaration_eTerm(fx.name(u"unresolved")), nullptr);
  // Reuses the selector node of the resolved name, so the member found through the object is the
  // very one the name gave.
  const eTerm* object = mkTerm::objectselectorapplication(eTermInfo::_new(fx.at(1)), fx.var(u"O"),
                                                          as<eTerm::namedterm>(named).selector);
  EXPECT_EQ(eTools::_tryGetMemberDeclaration_eTerm(object), m.predicate);

  // Term information: references are followed, kinds without one give none.
  const eTerm* constant = fx.integer(7);
  // A reference to a reference, so following just one level would stop short of the constant.
  const eTerm* twice = eTermReferenceInfo::_mk_termReference(eTermReferenceInfo::_mk_termReference(constant));
  EXPECT_EQ(eTools::_tryGetTermInfo(twice), as<eTerm::constant>(constant).info);
  // Following the reference succeeds here but ends at a unification, whose information is of
  // another type, so the answer is still null.
  EXPECT_EQ(eTools::_tryGetTermInfo(eTermReferenceInfo::_mk_termReference(fx.unify(constant, constant))),
            nullptr);
  EXPECT_EQ(eTools::_tryGetTermInfo(mkTerm::noterm()), nullptr);
  // A cut does carry an information object, but a base one, which does not count as term
  // information.
  EXPECT_EQ(eTools::_tryGetTermInfo(mkTerm::cutterm(eBaseTermInfo::_new(fx.at(1)))), nullptr);
  // The formula information of a conjunction does count, unlike that of the cut above.
  const eTerm* conjunction = fx.conj(constant, constant);
  EXPECT_EQ(eTools::_tryGetTermInfo(conjunction), as<eTerm::andterm>(conjunction).info);

  // The context type is reset on terms with term information only.
  const eTypeExpression* integer = w.type(u"integer");
  // Goes in through the double reference and must change the constant's own information, which the
  // next line reads directly.
  eTools::resetContextType(twice, integer);
  EXPECT_EQ(as<eTerm::constant>(constant).info->_tryGetContextType(), integer);
  // Nothing to compare afterwards: a term without information must be accepted and left alone.
  eTools::resetContextType(mkTerm::noterm(), integer);
}

// Wrappers such as a formal name, a box or an application lead on to the declaration behind them,
// while arrows, type-library types and undeclared names give null.
TEST_F(accessorTest, typeExpressionsReachTheirDeclaration) {
  typeWorld w(fileRegion());
  regionGuard guard(fileRegion());
  const eMemberDeclaration* small = w.declaration(u"small");
  const eTypeExpression* name = w.type(u"small");
  eTypeMetaVariableInfo* meta = eTypeMetaVariableInfo::_new(u"T", 1);
  // Stays unbound while the table runs and is bound afterwards, so the same node is checked in
  // both states.
  const eTypeExpression* unbound = mkTypeExpression::typemetavariable(meta, u"T", 1);
  struct row {
    const char* name;
    const eTypeExpression* type;
    const eMemberDeclaration* expected;
  };
  // For an application the declaration is that of the applied name, $inline_10, and not that of
  // its argument small.
  const row rows[] = {
      {"type name", name, small},
      {"formal name", mkTypeExpression::formallynamedtype(name, u"X"), small},
      {"box", w.box(name), small},
      {"application", w.application(u"$inline_10", {name}), w.declaration(u"$inline_10")},
      {"unbound meta-variable", unbound, nullptr},
      {"type-library type", mkTypeExpression::typelibtype(name), nullptr},
      {"arrow", w.fx.predicateType({name}), nullptr},
      {"undeclared name", w.type(u"nowhere"), nullptr},
  };
  // A type name makes a new declaration node of its domain each time: compare the information.
  auto infoOf = [](const eMemberDeclaration* d) { return d ? d->info : nullptr; };
  // Comparing through infoOf also covers the rows without a declaration, since null maps to null
  // on both sides.
  for (const row& r : rows)
    EXPECT_EQ(infoOf(eTools::_tryGetMemberDeclaration_eTypeExpression(r.type)), infoOf(r.expected)) << r.name;
  eUndoSource undo;
  // Asserted because the next check means something only once the variable is bound.
  ASSERT_TRUE(meta->trySetType(undo, w.box(name)));
  // The node that gave null in the table now resolves in steps: the variable to the box, the box
  // to small, small to its declaration.
  EXPECT_EQ(infoOf(eTools::_tryGetMemberDeclaration_eTypeExpression(unbound)), small->info);
  EXPECT_EQ(eTools::_getDomainInfo_eTypeName(as<eTypeExpression::typename_>(name).name), small->info);

  // Modes: an arrow's own, procedure for everything else.
  EXPECT_EQ(eTools::_getMode_eTypeExpression(w.fx.predicateType({}, nullptr, predicateMode::pm_failure)),
            predicateMode::pm_failure);
  EXPECT_EQ(eTools::_getMode_eTypeExpression(name), predicateMode::pm_procedure);
}

// Runs from terms that have no type at all, through terms whose type is held in their information,
// to a term whose type is not known yet.
TEST_F(accessorTest, typesOfTermsComeFromTheirInformation) {
  typeWorld w(fileRegion());
  regionGuard guard(fileRegion());
  auto& fx = w.fx;
  fx.beginClause(1);
  const eTerm* value = fx.integer(1);
  // These kinds answer with the explicit notypeexpression node, not with null, for the type and
  // for the context type, so callers can test the result without a null check.
  const eTerm* noTypes[] = {
      mkTerm::noterm(),
      mkTerm::failterm(eBaseTermInfo::_new(fx.at(1))),
      mkTerm::succeedterm(eSucceedTermInfo::_new(fx.at(1))),
      mkTerm::cutterm(eBaseTermInfo::_new(fx.at(1))),
      mkTerm::erroneousvalue(eBaseInfo::_new(fx.at(1))),
      fx.unify(value, value),
      mkTerm::bind(eBaseInfo::_new(fx.at(1)), as<eTerm::location>(fx.var(u"X")).where, value),
  };
  for (const eTerm* t : noTypes) {
    EXPECT_TRUE(is<eTypeExpression::notypeexpression>(eTools::_getType(t))) << int(t->kind);
    EXPECT_TRUE(is<eTypeExpression::notypeexpression>(eTools::_getContextType(t))) << int(t->kind);
  }
  // A type-expression term is typed by a type-library type around its type.
  const eTypeExpression* synonym = w.type(u"myInt");
  // The formal name A is stripped before the type is wrapped, but the synonym myInt is not
  // unfolded: the check below expects the synonym's own node.
  const eTypeExpression* libraryType = eTools::_getType(mkTerm::typeexpressionterm(
      eBaseInfo::_new(fx.at(1)), mkTypeExpression::formallynamedtype(synonym, u"A")));
  ASSERT_TRUE(is<eTypeExpression::typelibtype>(libraryType));
  EXPECT_EQ(as<eTypeExpression::typelibtype>(libraryType).type, synonym);
  // Both readings unfold a synonym (the term information unfolds the type it holds).
  const eTerm* typed =
      mkTerm::constant(eTermInfo::_new(fx.at(1), synonym, synonym), mkLiteral::integral({1, true}));
  // Compared with the type equality of eTools instead of by address: myInt has to come out equal
  // to integer, whichever node stands for it.
  EXPECT_TRUE(eTools::isEqual_eTypeExpression(eTools::_getType(typed), w.type(u"integer")));
  EXPECT_TRUE(eTools::isEqual_eTypeExpression(eTools::_getContextType(typed), w.type(u"integer")));
  // The list keeps one entry per term. The noterm has no type but still takes its place, so
  // positions in the two lists correspond.
  EXPECT_EQ(eTools::_getType_list(mkList<eTerm>({typed, mkTerm::noterm()})).size(), 2u);
  // A term without a type yet gets a meta-variable, the same on each reading.
  const eTerm* fresh = fx.integer(2);
  // This is the first reading of the term's type, before any has been set. The variable must then
  // be kept, or two readings of one term would give unrelated types.
  EXPECT_TRUE(is<eTypeExpression::typemetavariable>(eTools::_getType(fresh)));
  EXPECT_EQ(eTools::_getType(fresh), eTools::_getType(fresh));
}

// The type of a member depends on how it is used: a property is seen as the arrow type of an
// accessor predicate when there is one for that use, otherwise by its declared type.
TEST_F(accessorTest, propertiesAreSeenThroughTheAccessorTheUseNeeds) {
  typeWorld w(fileRegion());
  regionGuard guard(fileRegion());
  memberKinds m(w);
  // Two uses that differ only in the assign flag, so a difference in the answers can come only
  // from that flag or from the member.
  eNamedTermInfo* read = eNamedTermInfo::_new(w.fx.at(1));
  eNamedTermInfo* assign = eNamedTermInfo::_new(w.fx.at(1));
  assign->isFactVariableOrPropertyAssign(true);
  // The casts are unchecked and rely on memberKinds having built both members as properties.
  const auto* property = static_cast<ePropertyInfo*>(m.property->info);
  const auto* readOnly = static_cast<ePropertyInfo*>(m.readOnlyProperty->info);
  EXPECT_EQ(eTools::_getMemberType_forInstance(*assign, m.property), property->_getPredicateArrowType());
  EXPECT_EQ(eTools::_getMemberType_forInstance(*read, m.property), property->_getPredicateArrowType());
  // An assignment to the read-only property falls back to its declared type, where the same use of
  // the other property gave an arrow type.
  EXPECT_EQ(eTools::_getMemberType_forInstance(*assign, m.readOnlyProperty), readOnly->_getType());
  // A member that is no property keeps its declared type.
  EXPECT_EQ(eTools::_getMemberType_forInstance(*read, m.constant), m.constant->info->_getType());
}

TEST_F(accessorTest, resolutionsGiveTheirPredicateResolution) {
  regionGuard guard(fileRegion());
  // One predicate resolution is shared by the rows that hold one, so the address comparison below
  // shows that the accessor hands out the held node and not a copy.
  const ePredicateResolution* predicate =
      mk_ePredicateResolution(eBaseInfo::_new(at(3, 1)), mkName(u"p"),
                              mkPredicateResolutionProperties::nopredicateresolutionproperties());
  const eScopeExpr* scope = mk_eScopeExpr(eScopeInfo::_new(at(4, 1)), {}, mkName(u"s"), {});
  struct row {
    const char* name;
    const eResolution* resolution;
    // The two flags are independent questions: both external rows have a predicate resolution, but
    // the from-scope and rename rows have one too without being external.
    bool external, hasPredicate;
  };
  const row rows[] = {
      {"interface", mkResolution::interfaceresolution(scope, scope), false, false},
      {"external", mkResolution::externalpredicateresolution(predicate), true, true},
      {"external from", mkResolution::externalfrompredicateresolution(predicate, mkTerm::noterm()), true,
       true},
      {"from scope", mkResolution::fromscopepredicateresolution(predicate, scope), false, true},
      {"rename", mkResolution::renamepredicateresolution(predicate, scope, runtime::InsertSymbol(u"q")),
       false, true},
  };
  for (const row& r : rows) {
    EXPECT_EQ(eTools::isExternalPredicateResolution(r.resolution), r.external) << r.name;
    EXPECT_EQ(eTools::_tryGetPredicateResolution(r.resolution), r.hasPredicate ? predicate : nullptr)
        << r.name;
  }
}

// The conversion keeps the tree's structure: bound becomes input, free becomes output, and a
// compound is converted component by component.
TEST_F(accessorTest, bindingStatesTurnIntoFlowsAtTheSamePositions) {
  regionGuard guard(fileRegion());
  // Separate information objects for the outer parts let the checks prove by address that each
  // flow took over the one of its own binding state.
  eBaseInfo* outer = eBaseInfo::_new(at(1, 1));
  eBaseInfo* first = eBaseInfo::_new(at(1, 2));
  eBaseInfo* second = eBaseInfo::_new(at(1, 3));
  eBaseInfo* inner = eBaseInfo::_new(at(1, 4));
  const eFunctor* f = mk_eFunctor(eNamedTermInfo::_new(at(1, 5)), mkName(u"f"));
  // Has the shape f(bound, free, f(free)), which must become f(input, output, f(output)). The
  // nested compound shows that the conversion recurses.
  const eBindingState* state = mkBindingState::compoundbs(
      outer, f,
      mkList<eBindingState>(
          {mkBindingState::boundbs(first), mkBindingState::freebs(second),
           mkBindingState::compoundbs(inner, f, mkList<eBindingState>({mkBindingState::freebs(inner)}))}));
  const eFlow* flow = eTools::_toFlow(state);
  // Asserted, not just expected, because the lines after it read the node as a compound.
  ASSERT_TRUE(is<eFlow::compound>(flow));
  const auto& c = as<eFlow::compound>(flow);
  EXPECT_EQ(c.info, outer);
  EXPECT_EQ(c.functor, f);
  // The count is settled before the components are indexed.
  ASSERT_EQ(c.components.size(), 3u);
  EXPECT_TRUE(is<eFlow::input>(c.components[0]));
  EXPECT_EQ(c.components[0]->info, first);
  EXPECT_TRUE(is<eFlow::output>(c.components[1]));
  EXPECT_EQ(c.components[1]->info, second);
  ASSERT_TRUE(is<eFlow::compound>(c.components[2]));
  // The inner compound and its component were given the same information object, so only the kind
  // of flow is checked at this depth.
  EXPECT_TRUE(is<eFlow::output>(as<eFlow::compound>(c.components[2]).components[0]));
}

} // namespace
} // namespace cvx::compiler::eTree::testing
