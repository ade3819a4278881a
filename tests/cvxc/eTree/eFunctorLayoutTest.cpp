// Term layouts over built-in-like domains: offsets with and without a functor number, padding
// under the default alignment, C-compatible offsets and gaps, allocation descriptors, fact data
// sizes, a union's size and gaps, and the external names.
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/eUndoSource.h"
#include "layoutFixture.h"

namespace cvx::compiler::eTree::testing {
namespace {

// A layout is made in two steps: functor gives the arguments, and domain numbers the functor and
// lays it out, so offsets, sizes and descriptors are read after the second step. Where a test
// needs its own alignment or a union component, it takes the second step apart into declareDomain
// and calculateFunctor and makes its settings between the two. The rows here fix the plain case: a
// real and an integer behind the functor number lie at 4 and 4 + 8 = 12, and the term ends at 12 +
// 4 = 16.
TEST_F(functorLayoutTest, ordinaryLayoutsPadUnderTheDefaultAlignment) {
  struct row {
    const char* what;
    std::vector<std::u16string_view> arguments;
    bool withSecondFunctor;
    std::vector<std::int32_t> offsets;
    std::uint32_t size;
  };
  const row rows[] = {
      {"single functor starts at 0", {u"integer", u"integer"}, false, {0, 4}, 8},
      {"several functors start after the number", {u"integer", u"integer"}, true, {4, 8}, 12},
      {"1 byte takes 4", {u"byte1", u"integer"}, true, {4, 8}, 12},
      {"2 bytes take 4", {u"word2", u"integer"}, true, {4, 8}, 12},
      {"5 bytes take 6", {u"odd5", u"integer"}, true, {4, 10}, 14},
      {"6 bytes take 8", {u"even6", u"integer"}, true, {4, 12}, 16},
      {"7 bytes take 10", {u"odd7", u"integer"}, true, {4, 14}, 18},
      {"8 bytes take 8", {u"real", u"integer"}, true, {4, 12}, 16},
  };
  for (const row& r : rows) {
    eFunctorInfo* f = functor(u"f", r.arguments);
    std::vector<eFunctorInfo*> functors{f};
    // The empty g is there to give the domain a second functor. A term must then tell which
    // functor built it, so the first argument of f moves from 0 to 4, behind the 4-byte number.
    if (r.withSecondFunctor) functors.push_back(functor(u"g", {}));
    domain(u"d", functors);
    // The room an argument takes shows as the step to the next offset: a 1-byte argument puts the
    // integer at 8, a 5-byte one at 10, which makes the size 10 + 4 = 14.
    EXPECT_EQ(offsets(*f), r.offsets) << r.what;
    EXPECT_EQ(f->sizeInBytes(), r.size) << r.what;
    // The value is 1 for the first functor of a domain even where the domain has a single functor
    // and the layout keeps no room for the number.
    EXPECT_EQ(f->functorValue(), 1) << r.what;
  }
}

// With the third argument of domain set, an argument is aligned on its own size instead of being
// widened to 4 bytes: two 2-byte arguments share the first word at 0 and 2, where the ordinary
// layout would give each a word of its own.
TEST_F(functorLayoutTest, cCompatibleLayoutsPackLikeStructures) {
  struct row {
    const char* what;
    std::vector<std::u16string_view> arguments;
    std::vector<std::int32_t> offsets;
    std::uint32_t size, gap;
  };
  const row rows[] = {
      {"1 then 4", {u"byte1", u"integer"}, {0, 4}, 8, 0},
      {"4 then 1", {u"integer", u"byte1"}, {0, 4}, 8, 3},
      {"2, 2, 4", {u"word2", u"word2", u"integer"}, {0, 2, 4}, 8, 0},
  };
  for (const row& r : rows) {
    eFunctorInfo* f = functor(u"s", r.arguments);
    domain(u"structure", {f}, true);
    EXPECT_EQ(offsets(*f), r.offsets) << r.what;
    EXPECT_EQ(f->sizeInBytes(), r.size) << r.what;
    // The gap counts the padding at the end, not the padding between arguments. An integer and a
    // byte use 5 of 8 bytes and leave a gap of 3, while a byte and an integer also take 8 bytes,
    // with 3 unused in the middle, and the gap is 0.
    EXPECT_EQ(f->gapSizeInBytes(), r.gap) << r.what;
  }
}

// Bit n of a descriptor says that the 4-byte word n of the term holds a pointer. Words 0 to 6 can
// be told apart this way; a pointer at word 7 turns the whole value into 0xFFFF. In the last two
// rows the number takes word 0, so six integers put the string at word 7 and five put it at word
// 6.
TEST_F(functorLayoutTest, allocationDescriptorsMarkPointerWords) {
  struct row {
    const char* what;
    std::vector<std::u16string_view> arguments;
    bool several;
    std::uint16_t raw;
  };
  const row rows[] = {
      {"no pointers", {u"integer", u"integer"}, true, 0},
      {"string after the number is word 1", {u"string"}, true, 0b10},
      {"string at word 0 without number", {u"string", u"integer", u"string"}, false, 0b101},
      {"pointer at word 7",
       {u"integer", u"integer", u"integer", u"integer", u"integer", u"integer", u"string"},
       true,
       0xFFFF},
      {"pointer at word 6",
       {u"integer", u"integer", u"integer", u"integer", u"integer", u"string"},
       true,
       0b1000000},
  };
  for (const row& r : rows) {
    eFunctorInfo* f = functor(u"f", r.arguments);
    std::vector<eFunctorInfo*> functors{f};
    if (r.several) functors.push_back(functor(u"g", {}));
    domain(u"d", functors);
    EXPECT_EQ(f->_gen_GetAllocationDescriptor(true), r.raw) << r.what;
    // Asked with false, the descriptor comes back without its lowest bit, the others moved down by
    // one: 0b101 gives 0b10 and 0b1000000 gives 0b100000. The range check keeps 0xFFFF out of the
    // shift, because that value is a mark and not a set of bits.
    EXPECT_EQ(f->_gen_GetAllocationDescriptor(false), r.raw >= 1 && r.raw <= 127 ? r.raw >> 1 : r.raw)
        << r.what;
  }
}

TEST_F(functorLayoutTest, aGenericFunctorsDescriptorFollowsTheKnownContextTypesOfItsArguments) {
  // g(A, string) in the generic domain d{A}: A is held as a pointer until the context says more.
  eFunctorInfo* g = functorOf(u"g", {fx.typeVariable(u"A", true), fx.typeName(u"string")});
  domain(u"d", {g}, false, 1);
  // As the single functor of its domain g has no number, so A is word 0 and the string is word 1,
  // and both bits are set.
  ASSERT_EQ(g->_gen_GetAllocationDescriptor(true), 0b11);
  // f(string, integer) in the plain domain e: its descriptor never changes.
  eFunctorInfo* f = functor(u"f", {u"string", u"integer"});
  domain(u"e", {f});
  ASSERT_EQ(f->_gen_GetAllocationDescriptor(true), 0b01);

  eUndoSource source;
  const eTypeExpression* boundToInteger = eTools::_mk_eTypeMetaVariable(u"M");
  // The binding is made through the undo source, and no undo is sent in this test, so M stands for
  // integer in the rows below.
  ASSERT_TRUE(as<eTypeExpression::typemetavariable>(boundToInteger)
                  .info->trySetType(source, fx.typeName(u"integer")));
  const eTypeExpression* unbound = eTools::_mk_eTypeMetaVariable(u"U");
  // nullptr: the argument's information holds no context type.
  const auto argument = [&](const eTypeExpression* contextType) {
    // The term is an integer literal whatever the row is about. What the functor looks at is the
    // context type put on it, so the same literal can stand for a string or for an argument of
    // unknown type.
    const eTerm* term = fx.integer(1);
    if (contextType) eTools::resetContextType(term, contextType);
    return term;
  };
  struct row {
    const char* what;
    eFunctorInfo* functor;
    const eTypeExpression* first;
    std::uint16_t expected;
  };
  const row rows[] = {
      {"integer in place of A: no pointer there", g, fx.typeName(u"integer"), 0b10},
      {"a meta-variable bound to integer", g, boundToInteger, 0b10},
      {"string in place of A", g, fx.typeName(u"string"), 0b11},
      {"no context type: the stored one", g, nullptr, 0b11},
      {"an unbound meta-variable: the stored one", g, unbound, 0b11},
      {"a type variable: the stored one", g, fx.typeVariable(u"B"), 0b11},
      {"a functor of a plain domain keeps its own", f, fx.typeName(u"integer"), 0b01},
  };
  for (const row& r : rows) {
    const eTerm* first = argument(r.first);
    // The second argument gets the type its functor declares, so the first argument alone decides
    // the outcome of a row.
    const eTerm* second = argument(r.functor == g ? fx.typeName(u"string") : fx.typeName(u"integer"));
    // For g with integer in place of A, bit 0 is cleared and the string keeps bit 1, so 0b11
    // becomes 0b10. For f the first argument is given as integer too, yet 0b01 stays, because its
    // domain has no type parameter that the context could fill in.
    EXPECT_EQ(
        r.functor->_gen_maybeUpdateAllocationDescriptorForPolymorphicContext(mkList<eTerm>({first, second})),
        r.expected)
        << r.what;
    // The question must leave the terms as they were: an argument that had no context type still
    // has none afterwards, and one that had a type still has it.
    EXPECT_EQ(r.first == nullptr, eTools::_tryGetTermInfo(first)->_tryGetContextType() == nullptr)
        << r.what << ": asking made a meta-variable";
  }
  // The second argument alone unknown keeps the stored descriptor too, however it is unknown
  // (a recomputation would clear the first argument's bit).
  const eTypeExpression* unknownSeconds[] = {nullptr, eTools::_mk_eTypeMetaVariable(u"V"),
                                             mkTypeExpression::notypeexpression(), fx.typeVariable(u"C")};
  // With integer first and string second the answer would be 0b10. The stored 0b11 therefore shows
  // that one unknown argument is enough to give up the recomputation for the whole functor.
  for (const eTypeExpression* second : unknownSeconds)
    EXPECT_EQ(g->_gen_maybeUpdateAllocationDescriptorForPolymorphicContext(
                  mkList<eTerm>({argument(fx.typeName(u"integer")), argument(second)})),
              0b11);
}

TEST_F(functorLayoutTest, aFunctorWithoutArgumentsStillHoldsItsNumber) {
  eFunctorInfo* g = functor(u"g", {});
  // Before the functor belongs to a domain it has no value, so a number read at this point would
  // mean nothing.
  EXPECT_EQ(g->functorValue(), eFunctorInfo::noFunctorValue);
  domain(u"d", {functor(u"f", {u"integer"}), g});
  // The 4 bytes are the functor number alone. They are needed because f is in the same domain and
  // the two must be told apart.
  EXPECT_EQ(g->sizeInBytes(), 4u);
  EXPECT_EQ(g->_gen_GetSizeInBytesForMemoryAllocation(), 4u);
}

TEST_F(functorLayoutTest, narrowNeighboursMakeADomainUnsafeForCCallsAndWarnOnce) {
  const auto ravave = eCallingConvention::cc_ravave;
  // The two bytes stand next to each other, which is what makes the domain unsafe for other
  // conventions. Both arguments are narrow, yet one message is expected for the functor.
  eDomainInfo* twoBytes = domain(u"a", {functor(u"f", {u"byte1", u"byte1"}, ravave)});
  EXPECT_TRUE(twoBytes->isUnsafeForNotRavave());
  // The messages are flushed before they are read, and both happen before the second domain is
  // declared, so the count covers the first domain alone.
  messageMgr::flush();
  const auto messages = messageMgr::recordedMessages();
  ASSERT_EQ(messages.size(), 1u); // once per functor, at its first narrow argument
  EXPECT_EQ(messages[0].code, 227u);
  EXPECT_EQ(messages[0].text, u"Default alignment is on 4 byte boundaries");
  // A single byte between two integers has no narrow neighbour, so the domain is not marked.
  eDomainInfo* separated = domain(u"b", {functor(u"f", {u"integer", u"byte1", u"integer"}, ravave)});
  EXPECT_FALSE(separated->isUnsafeForNotRavave());
}

TEST_F(functorLayoutTest, aCalculatedDomainsArgumentAnswersStayApartForBoxingAndPlainFunctors) {
  // Once a domain is calculated, the layout keeps what it found of an argument of that domain: a
  // boxing functor holds a real through a pointer word, a plain one holds its 8 bytes in the term.
  eTypeTools::_tryGetNamedDomainInfo(fx.typeName(u"real"))->isSemanticDone(true);
  struct row {
    const char* what;
    eCallingConvention convention;
    std::vector<std::int32_t> offsets;
    std::uint32_t size;
    std::uint16_t raw;
  };
  const row plain{"plain", eCallingConvention::cc_c, {4, 12}, 16, 0};
  const row boxing{"boxing", eCallingConvention::cc_ravave, {4, 8}, 12, 0b10};
  // Both conventions come twice, so the second pair asks about real after answers for either kind
  // have been found. If the two shared one kept answer, the boxing row would get the plain offsets
  // 4 and 12 instead of 4 and 8, and would lose the pointer bit of word 1.
  for (const row& r : {plain, boxing, plain, boxing}) {
    eFunctorInfo* f = functor(u"f", {u"real", u"integer"}, r.convention);
    domain(u"d", {f, functor(u"g", {})});
    EXPECT_EQ(offsets(*f), r.offsets) << r.what;
    EXPECT_EQ(f->sizeInBytes(), r.size) << r.what;
    EXPECT_EQ(f->_gen_GetAllocationDescriptor(true), r.raw) << r.what;
  }
}

TEST_F(functorLayoutTest, factDataSizesFollowTheRepresentation) {
  struct row {
    basicTypes::predicateMode mode;
    std::vector<std::u16string_view> arguments;
    std::uint32_t size;
  };
  const row rows[] = {
      {basicTypes::predicateMode::pm_determ, {u"integer"}, 4},
      {basicTypes::predicateMode::pm_nondeterm, {u"integer"}, 8},
      {basicTypes::predicateMode::pm_procedure, {u"integer", u"string", u"integer"}, 12},
  };
  for (const row& r : rows) {
    // The functor and the fact of a row are made in the run region, which the guard selects until
    // the end of the iteration.
    regionGuard guard(runRegion());
    eFunctorInfo* f = functor(u"q", r.arguments);
    eFactInfo* fact = eFactInfo::_new(fx.at(3), f->getArity(), u"q", &fx.scope(), f->_getType(), r.mode,
                                      eMemberKind::objectmember);
    // The fact is given its functor before its size is calculated, as the arguments to be stored
    // are those of the functor.
    fact->factFunctor(f);
    // The 16 passed in is where the data starts. The result is the size alone and not the end, so
    // three 4-byte arguments give 12 and not 28, while the start is kept as the offset.
    EXPECT_EQ(fact->_calculate_Fact(16), r.size);
    EXPECT_EQ(fact->factDataOffset(), 16);
  }
  regionGuard guard(runRegion());
  // The mode is refused while the fact is being constructed, so no fact with an unsupported
  // representation comes into being.
  EXPECT_EQ(caughtInternalError([&] {
              eFactInfo::_new(fx.at(3), 0, u"q", &fx.scope(), fx.typeName(u"integer"),
                              basicTypes::predicateMode::pm_multi, eMemberKind::classmember);
            }),
            u"mode_2_representationKind: Illegal fact mode: multi");
}

TEST_F(functorLayoutTest, aUnionOfThreeComponentsTakesTheLargestSizeAndPadsTheOthers) {
  // Components of 8, 12 and 4 bytes, each a functorless domain laid out as a C structure.
  std::vector<eDomainInfo*> components;
  std::vector<eFunctorInfo*> structures;
  const std::vector<std::vector<std::u16string_view>> shapes = {
      {u"integer", u"integer"}, {u"integer", u"integer", u"integer"}, {u"integer"}};
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    eFunctorInfo* f = functor(u"c", shapes[i]);
    const std::u16string name = u"component" + std::u16string(1, char16_t(u'1' + i));
    // The name is copied into the region because the local string ends with the iteration, while
    // the domain is used until the end of the test.
    eDomainInfo* d = declareDomain(fx.region().copyText(name), {f});
    f->sem_unionComponentUpdate(f->_getType());
    f->calculateFunctor(*d, 1);
    components.push_back(d);
    structures.push_back(f);
  }
  EXPECT_EQ(structures[0]->sizeInBytes(), 8u);
  EXPECT_EQ(structures[1]->sizeInBytes(), 12u);
  EXPECT_EQ(structures[2]->sizeInBytes(), 4u);

  regionGuard guard(runRegion());
  eDomainInfo* u = declareDomain(u"Shape", {functor(u"a", {u"integer"}), functor(u"b", {u"real"})}, true,
                                 {functorlessUnionAttribute::_new(mkTerm::noterm())});
  ASSERT_TRUE(u->isFunctorlessUnion());
  const eMemberDeclaration* self = fx.typeDeclaration(u"Shape");
  // The list is emptied so that the count below covers what sem_initialUpdate declares and nothing
  // from the setup.
  fx.scope().added.clear();
  u->sem_initialUpdate(self);
  // The union's terms are built by one dummy functor, declared in the scope.
  ASSERT_EQ(fx.scope().added.size(), 1u);
  const eMemberDeclaration* dummy = fx.scope().added[0];
  EXPECT_EQ(dummy->name->name.text, u"shape_$$$");
  EXPECT_EQ(u->functorArity(), 1);
  EXPECT_EQ(u->_getStructureFunctorInfo(), dummy->info);
  EXPECT_EQ(static_cast<eFunctorInfo*>(dummy->info)->_getDomain(), self);
  const auto& dummyType = as<eTypeExpression::arrowtype>(dummy->info->_getType());
  EXPECT_EQ(dummyType.info->_tryGetCallingConvention(), eCallingConvention::cc_c);
  EXPECT_TRUE(dummyType.arguments->list().empty());
  EXPECT_TRUE(is<eFlowPattern::anyflowpattern>(dummyType.flowPattern));

  // The components have to be known before the union is calculated, since its size is the largest
  // of theirs: 12 out of 8, 12 and 4.
  u->unionComponents(mkList<eDomainInfo>({components[0], components[1], components[2]}));
  u->_getStructureFunctorInfo()->calculateFunctor(*u, 1);
  u->sem_calculateUnion();
  EXPECT_EQ(u->unionSizeInBytes(), 12u);
  EXPECT_EQ(u->_getStructureFunctorInfo()->sizeInBytes(), 12u);
  const std::uint32_t gaps[] = {4, 0, 8};
  for (std::size_t i = 0; i < structures.size(); ++i) {
    // Calculating the union changes the components themselves: each now reports 12 bytes, and its
    // gap is what was added, 12 - 8 = 4, 0, and 12 - 4 = 8.
    EXPECT_EQ(structures[i]->sizeInBytes(), 12u) << i;
    EXPECT_EQ(structures[i]->gapSizeInBytes(), gaps[i]) << i;
  }
  EXPECT_EQ(u->_gen_GetRunTimeTypeDescriptorKind_compoundType(), R::functorlessUnionType);
  EXPECT_EQ(components[0]->_gen_GetRunTimeTypeDescriptorKind_compoundType(), R::alignedFunctorlessType);
}

TEST_F(functorLayoutTest, inlineArgumentsAlignAsTheirElementsOrTheirStructure) {
  fx.inlineDomain(u"inline3", 3);
  fx.inlineDomain(u"inline1", 1);
  // An inline text of 3 UTF-16 units takes 6 bytes and aligns on 2.
  eFunctorInfo* text = functor(u"t", {});
  // The functor is made without arguments and gets its type here, because the fixture's functor
  // call takes plain type names and cannot express an inline argument.
  text->updateType_withInlineArguments(
      fx.predicateType({fx.typeName(u"byte1"), fx.inlineType(u"inline3", fx.typeName(u"string"))}));
  eDomainInfo* d = declareDomain(u"withText", {text});
  d->effectiveAlignment(1);
  text->calculateFunctor(*d, 1);
  // The byte ends at 1 and the text starts at the next even offset, 2; aligned on 4 it would start
  // at 4. With its 6 bytes the term ends at 8.
  EXPECT_EQ(offsets(*text), (std::vector<std::int32_t>{0, 2}));
  EXPECT_EQ(text->sizeInBytes(), 8u);
  EXPECT_EQ(text->_gen_GetAllocationDescriptor(true), 0); // an inline text holds no pointer
  EXPECT_EQ(text->_gen_GetRunTimeTypeDescriptorKind_functorless(), R::alignedFunctorlessType);

  // An inline structure aligns as its domain does (here 8), not as its size (2).
  eFunctorInfo* narrowFunctor = functor(u"n", {u"byte1", u"byte1"});
  eDomainInfo* narrow = domain(u"narrow", {narrowFunctor});
  // The alignment is set after narrow has been laid out and before outer is calculated, because
  // the layout of outer reads it from the domain.
  narrow->effectiveAlignment(8);
  eFunctorInfo* outer = functor(u"o", {});
  outer->updateType_withInlineArguments(
      fx.predicateType({fx.typeName(u"byte1"), fx.inlineType(u"inline1", fx.typeName(u"narrow"))}));
  eDomainInfo* outerDomain = declareDomain(u"outer", {outer});
  outer->calculateFunctor(*outerDomain, 1);
  EXPECT_EQ(offsets(*outer), (std::vector<std::int32_t>{0, 8}));
  EXPECT_EQ(outer->sizeInBytes(), 16u);
  EXPECT_EQ(outer->gapSizeInBytes(), 4u);
  // Nothing set an alignment on outer: it took the 8 over from its inline argument, and its size
  // of 16 is a multiple of it.
  EXPECT_EQ(outerDomain->effectiveAlignment(), 8u);
}

TEST_F(functorLayoutTest, inlineStructuresAddTheirPointerWordsToTheDescriptor) {
  fx.inlineDomain(u"inline1", 1);
  domain(u"point", {functor(u"p", {u"integer", u"string"})}); // string at word 1
  domain(u"pair", {functor(u"p", {u"integer", u"integer"})}); // no pointer
  struct row {
    const char* what;
    std::vector<std::u16string_view> before;
    std::u16string_view inlined;
    std::uint16_t raw;
  };
  const row rows[] = {
      {"pointer of the inline value shifted to its word", {u"string"}, u"point", 0b1010},
      {"an inline value without pointers keeps the earlier bits", {u"string"}, u"pair", 0b10},
      {"the inline value's pointer lands on word 7",
       {u"integer", u"integer", u"integer", u"integer", u"integer"},
       u"point",
       0xFFFF},
      {"the inline value's pointer on word 6",
       {u"integer", u"integer", u"integer", u"integer"},
       u"point",
       0b1000000},
  };
  for (const row& r : rows) {
    std::vector<const eTypeExpression*> types;
    for (auto t : r.before) types.push_back(fx.typeName(t));
    // The inline value comes last, so the arguments before it decide its first word. In the first
    // row the number and the string take words 0 and 1, point starts at word 2, and its own 0b10
    // moved up by 2 is 0b1000, which joins 0b10 to 0b1010. After five integers point starts at
    // word 6 and its string falls on word 7.
    types.push_back(fx.inlineType(u"inline1", fx.typeName(r.inlined)));
    eFunctorInfo* f = functor(u"f", {});
    regionGuard guard(runRegion());
    eArrowTypeInfo* arrow =
        eArrowTypeInfo::_new(fx.at(1), basicTypes::predicateMode::pm_procedure, eCallingConvention::cc_c);
    f->updateType_withInlineArguments(mkTypeExpression::arrowtype(
        arrow,
        eTypeExpressionList::_fixed(mkList<eTypeExpression>(std::span<const eTypeExpression* const>(types))),
        mkEllipsisType::noellipsis(), mkTypeExpression::notypeexpression(), mkFlowPattern::flowpattern({})));
    domain(u"d", {f, functor(u"g", {})});
    EXPECT_EQ(f->_gen_GetAllocationDescriptor(true), r.raw) << r.what;
  }
}

TEST_F(functorLayoutTest, anInlineUnionIsFullyDescribedWhenAComponentHoldsPointers) {
  fx.inlineDomain(u"inline1", 1);
  // Builds a union with a single component. The component is updated and calculated first, then
  // the union gets its initial update, its component list and its own calculation, in that order.
  const auto unionOf = [&](std::u16string_view name, std::vector<std::u16string_view> componentArguments) {
    eFunctorInfo* c = functor(u"c", componentArguments);
    eDomainInfo* component = declareDomain(fx.region().copyText(std::u16string(name) + u"Part"), {c});
    c->sem_unionComponentUpdate(c->_getType());
    c->calculateFunctor(*component, 1);
    regionGuard guard(runRegion());
    eDomainInfo* u = declareDomain(name, {functor(u"a", {u"integer"}), functor(u"b", {u"integer"})}, true,
                                   {functorlessUnionAttribute::_new(mkTerm::noterm())});
    u->sem_initialUpdate(fx.typeDeclaration(name));
    u->unionComponents(mkList<eDomainInfo>({component}));
    u->sem_calculateUnion();
  };
  unionOf(u"plain", {u"integer", u"integer"});
  unionOf(u"withText", {u"integer", u"string"});
  const std::pair<std::u16string_view, std::uint16_t> rows[] = {{u"plain", 0}, {u"withText", 0xFFFF}};
  for (const auto& [name, raw] : rows) {
    eFunctorInfo* f = functor(u"f", {});
    f->updateType_withInlineArguments(fx.predicateType({fx.inlineType(u"inline1", fx.typeName(name))}));
    domain(u"d", {f, functor(u"g", {})});
    EXPECT_EQ(offsets(*f), (std::vector<std::int32_t>{4}));
    EXPECT_EQ(f->sizeInBytes(), 12u); // the functor number and the union's 8 bytes
    // The pointer in withText would be at word 2 of the term, yet the result is 0xFFFF and not
    // 0b100: for a union with a pointer in a component no single bits are given. Without pointers
    // the descriptor stays 0.
    EXPECT_EQ(f->_gen_GetAllocationDescriptor(true), raw) << std::string(name.begin(), name.end());
  }
}

TEST_F(functorLayoutTest, externalNamesOfMembersAndDomains) {
  eFunctorInfo* f = functor(u"m", {});
  // The qualified call reaches the member version directly, past the functor's own, which adds the
  // functor ending to the same text. The domain name below also carries the arity, 2.
  EXPECT_EQ(f->eMemberInfo::_gen_GetExternalName(), u"$m$s");
  EXPECT_EQ(f->_gen_GetExternalName(), u"$m$s$functor$");
  regionGuard guard(runRegion());
  eDomainInfo* d = eDomainInfo::_new(fx.at(4), 2, u"domain", &fx.scope(), fx.typeName(u"integer"));
  EXPECT_EQ(d->_gen_GetExternalName(), u"$domain$s$2$domain$");
}

} // namespace
} // namespace cvx::compiler::eTree::testing
