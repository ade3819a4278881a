// Conditions of conditional compilation over hand-built scopes: the look-up order of names (the
// scope, its class declaration or construction interface, the built-in class, its opened scopes),
// look-up errors recorded and reported only on flush, the conditions of the one-line "#if" files
// decided through the built-in operators, forward references kept for a later pass, recursive
// constants recorded as c211, the dependencies of a condition outside any scope, and the reserved
// names (not, toboolean, sizeofdomain, lowerbound, class_name, convert).
#include "calculateFixture.h"
#include "cvxc/eTree/Scope/eScopeInfo.h"
#include "cvxc/eTree/calculate/primitiveCalculate.h"
#include "cvxc/eTree/calculate/primitiveLookUp.h"

namespace cvx::compiler::calculate::testing {
namespace {

using primitiveCalculate::conditionOutcome;

// Overrides that the three scope classes below share. They answer with fixed, empty or null
// values, and name_ is the sole data; name() interns it on each call. _lookUp_inScopeOnly returns
// nothing, so a scope here knows none of its members: those live in tableScopes. Each line but the
// last must end in a backslash, and a line comment inside would swallow the lines after it.
#define TEST_SCOPE_COMMON                                                                                    \
  cursor _getCursor() const override {                                                                       \
    return {};                                                                                               \
  }                                                                                                          \
  eSymbol name() const override {                                                                            \
    return runtime::InsertSymbol(name_);                                                                     \
  }                                                                                                          \
  eText originalName() const override {                                                                      \
    return name_;                                                                                            \
  }                                                                                                          \
  std::uint32_t arity() const override {                                                                     \
    return 0;                                                                                                \
  }                                                                                                          \
  eList<eTypeVariable> parameterList() const override {                                                      \
    return {};                                                                                               \
  }                                                                                                          \
  std::u16string _message() const override {                                                                 \
    return name_;                                                                                            \
  }                                                                                                          \
  eList<eNamespaceName> eNamespace() const override {                                                        \
    return {};                                                                                               \
  }                                                                                                          \
  bool isVisible() const override {                                                                          \
    return true;                                                                                             \
  }                                                                                                          \
  void isVisible(bool) override {}                                                                           \
  recyclingState getRecyclingState() const override {                                                        \
    return recyclingState::rs_noprocessed;                                                                   \
  }                                                                                                          \
  void setRecyclingState(recyclingState) override {}                                                         \
  void getDependencyFromScope_nd(eYield<eScope*, const cursor&>) const override {}                           \
  void finish_compile1Source() override {}                                                                   \
  void addDomain(const eMemberDeclaration*) override {}                                                      \
  eList<eMemberDeclaration> _lookUp_inScopeOnly(const lookUpIdent&) override {                               \
    return {};                                                                                               \
  }                                                                                                          \
  bool _membersAreLocal() const override {                                                                   \
    return false;                                                                                            \
  }                                                                                                          \
  eClassImplementation* _mustGetClassImplementation() override {                                             \
    return nullptr;                                                                                          \
  }                                                                                                          \
  void addMember_withCheck(const eMemberDeclaration*) override {}                                            \
  typeSubstitution* _getTypeSubstitution(eList<eTypeExpression>) override {                                  \
    return typeSubstitution::null();                                                                         \
  }                                                                                                          \
  bool isMonitor() const override {                                                                          \
    return false;                                                                                            \
  }                                                                                                          \
  bool isEmbeddedScopeOrPredefinedObjectInterface() const override {                                         \
    return false;                                                                                            \
  }                                                                                                          \
  std::u16string name_;

// Of the three _is... casts just _isClassDeclaration gives this object. The built-in class of the
// fixture is one of these too.
class declarationScope final : public eClassDeclaration {
public:
  explicit declarationScope(std::u16string name) { name_ = std::move(name); }
  bool isClass() const override { return true; }
  bool isInterface() const override { return false; }
  eInterfaceDefinition* _isInterfaceDefinition() override { return nullptr; }
  eClassDeclaration* _isClassDeclaration() override { return this; }
  eClassImplementation* _isClassImplementation() override { return nullptr; }
  TEST_SCOPE_COMMON
};

// isClass() is false here, and that answer is what openedScopes() uses to put the scope among the
// interfaces instead of the classes.
class interfaceScope final : public eInterfaceDefinition {
public:
  explicit interfaceScope(std::u16string name) { name_ = std::move(name); }
  bool isClass() const override { return false; }
  bool isInterface() const override { return true; }
  eInterfaceDefinition* _isInterfaceDefinition() override { return this; }
  eClassDeclaration* _isClassDeclaration() override { return nullptr; }
  eClassImplementation* _isClassImplementation() override { return nullptr; }
  void setInterfaceDomain(const eMemberDeclaration*) override {}
  const eMemberDeclaration* _tryGetInterfaceDomain() const override { return nullptr; }
  TEST_SCOPE_COMMON
};

// Counts as a class through isClass(), yet its _isClassDeclaration() is null: the way to its
// declaration is the declarationOf table, which a test must fill in.
class implementationScope final : public eClassImplementation {
public:
  explicit implementationScope(std::u16string name) { name_ = std::move(name); }
  bool isClass() const override { return true; }
  bool isInterface() const override { return false; }
  eInterfaceDefinition* _isInterfaceDefinition() override { return nullptr; }
  eClassDeclaration* _isClassDeclaration() override { return nullptr; }
  eClassImplementation* _isClassImplementation() override { return this; }
  void rewriteClauseFamily(clauseFamilyRewrite, void*) override {}
  void addClauseFamily(eClauseFamily) override {}
  void _getClauseFamily_nd(eYield<eClauseFamily>) const override {}
  void _getClause_nd(eYield<const eClause*>) const override {}
  eFactInfo* _tryGetFactVariableByName(eSymbol) const override { return nullptr; }
  const eTerm* _tryGetTypeLibraryTerm(const eTypeVariable*) const override { return nullptr; }
  TEST_SCOPE_COMMON
};

// Scopes as tables: members by name and arity, the links between scopes, and classes by name.
class tableScopes : public conditionScopes {
public:
  // Members are kept in the order they were declared, and that order matters when two share a name
  // and the look-up accepts every arity. The pointers are not owned.
  std::map<eScope*, std::vector<const eMemberDeclaration*>> members;
  // Read with operator[], so a scope without a link yields a null pointer, which stands for "no
  // such scope". A test therefore sets just the links it needs.
  std::map<eScope*, eScope*> declarationOf, constructionOf;
  std::map<eScope*, std::vector<eScope*>> opened; // classes and interfaces in the written order
  std::map<std::u16string, eScope*> byName;
  // Filled by addScopeDependency in call order, oldest first. The first half of a pair is the
  // scope that depends, not the one where the member was found.
  std::vector<std::pair<eScope*, const eMemberDeclaration*>> dependencies;
  eScope* builtIn = nullptr;

  // Names are compared as interned symbols and the first match wins. With "-" declared for arity 1
  // and then 2, asking for arity 2 passes over the first entry, while noArity would return the
  // unary one. A scope without members gives null, which lets the search go on elsewhere.
  const eMemberDeclaration* lookUpInScope(eScope* scope, eSymbol name, std::uint32_t arity) override {
    for (const eMemberDeclaration* m : members[scope])
      if (m->name->name.symbol == name &&
          (arity == noArity || static_cast<std::uint32_t>(m->info->getArity()) == arity))
        return m;
    return nullptr;
  }
  eScope* classDeclarationOf(eScope* implementation) override { return declarationOf[implementation]; }
  eScope* constructionInterfaceOf(eScope* declaration) override { return constructionOf[declaration]; }
  eScope* builtInClass() override { return builtIn; }
  // Returns one kind per call and keeps the written order within it. For the opened list
  // {openedInterface, opened}, asClasses = true gives {opened} and false gives {openedInterface},
  // so precedence between the kinds depends on how the caller asks, not on the list.
  std::vector<eScope*> openedScopes(eScope* scope, bool asClasses) override {
    std::vector<eScope*> result;
    for (eScope* s : opened[scope])
      if (s->isClass() == asClasses) result.push_back(s);
    return result;
  }
  // Null means that no class or interface of this name is known yet. The tests see that as c218 on
  // a flush and as a condition left undecided.
  eScope* lookUpClassOrInterface(const eScopeExpr* expression) override {
    const auto it = byName.find(std::u16string(expression->name.text));
    return it == byName.end() ? nullptr : it->second;
  }
  void addScopeDependency(eScope* scope, const eMemberDeclaration* member) override {
    dependencies.push_back({scope, member});
  }
};

// Fixture that puts scopes_ in place of the installed condition scopes for the length of one test.
// The built-in class gets its operators and domains in SetUp; a test adds its own scopes and
// members, builds terms with the helpers below and reads back values, messages and dependencies as
// text.
class conditionEvaluation : public calculateTest {
public:
  void SetUp() override {
    calculateTest::SetUp();
    // The scopes installed before are kept so that TearDown can put them back.
    previousScopes_ = setConditionScopes(&scopes_);
    scopes_.builtIn = &builtIn_;
    const std::pair<B, std::u16string_view> operators[] = {
        {B::eqpredicate, u"="},      {B::nepredicate, u"<>"},      {B::ltpredicate, u"<"},
        {B::gtpredicate, u">"},      {B::pluspredicate, u"+"},     {B::minuspredicate, u"-"},
        {B::powpredicate, u"^"},     {B::intdivpredicate, u"div"}, {B::modpredicate, u"mod"},
        {B::quotpredicate, u"quot"}, {B::rempredicate, u"rem"},    {B::comparepredicate, u"compare"}};
    for (const auto& [which, name] : operators) {
      // Both arities are declared for each of the twelve names, 24 members in all. The unary form
      // is needed for "-", since the conditions write -2 as "-" applied to 2.
      for (int arity : {1, 2}) {
        ePredicateInfo* info = ePredicateInfo::_new_SpecialPredicate(
            at(1), arity, runRegion().copyText(name), &builtIn_, mkTypeExpression::notypeexpression(), which);
        // Pushed directly and not through declare(), because the owning scope was already given
        // when the info was created. The domains below are created with a null scope and do need
        // declare().
        scopes_.members[&builtIn_].push_back(mkMemberDeclaration::predicate(
            info, mk_eMemberName(mkName(name)), eMemberKind::classmember, mkTerm::noterm()));
      }
    }
    // These domains carry no type expression, so a size found for pointer or char cannot come from
    // the declaration. For myDomain and the bounds of integer nothing can be worked out, and the
    // tests expect "nocalculate".
    for (std::u16string_view name : {u"pointer", u"integer", u"char", u"myDomain"})
      declare(&builtIn_, domain(name));
    list({});
    declare(&builtIn_, consDeclaration());
    declare(&builtIn_, nilDeclaration());
  }
  void TearDown() override {
    // Errors still recorded are dropped, so they cannot show up in the next test's flush.
    primitiveLookUp::clearErrorsDB();
    // Must happen before the fixture is destroyed: scopes_ is a member of it, and the installed
    // pointer would otherwise outlive the object.
    setConditionScopes(previousScopes_);
    calculateTest::TearDown();
  }

  // Sets the owner on the member's info and enters it in the table, then returns the same pointer
  // so that tests can compare look-up results by identity.
  const eMemberDeclaration* declare(eScope* scope, const eMemberDeclaration* member) {
    member->info->setOwnScope(scope);
    scopes_.members[scope].push_back(member);
    return member;
  }
  // Only builds the declaration; no look-up finds it until it is passed to declare(). A null type
  // becomes the explicit "no type" expression.
  const eMemberDeclaration* domain(std::u16string_view name, const eTypeExpression* type = nullptr) {
    eDomainInfo* info = eDomainInfo::_new(at(30), 0, runRegion().copyText(name), nullptr,
                                          type ? type : mkTypeExpression::notypeexpression());
    return mkMemberDeclaration::domain(info, mk_eMemberName(mkName(name)), {});
  }
  const eMemberDeclaration* constantIn(eScope* scope, std::u16string_view name, const eTerm* valueTerm) {
    return declare(scope, constant(name, valueTerm));
  }
  // Unresolved names, as the translator leaves them in conditions.
  const eTerm* name(std::u16string_view text) { return named(nullptr, text); }
  // Builds scope::text with the scope as a bare name. It is resolved when the condition is
  // evaluated, so the term can be built before the class exists and evaluated again after it is
  // declared.
  const eTerm* qualified(std::u16string_view scope, std::u16string_view text) {
    const eScopeExpr* expression = mk_eScopeExpr(eScopeInfo::_new(at(40)), {}, mkName(scope), {});
    eNamedTermInfo* info = eNamedTermInfo::_new(at(41));
    return mkTerm::namedterm(eTermInfo::_new(at(41)), mkScopeExprOpt::scope(expression),
                             mk_eSelector(info, mkName(text)));
  }
  // Operators and reserved names take the same road: "=", "not" and "sizeofdomain" are all plain
  // names applied to arguments, and it is the evaluation that tells them apart.
  const eTerm* call(std::u16string_view applied, std::initializer_list<const eTerm*> arguments) {
    return apply(name(applied), arguments);
  }
  const eTerm* both(const eTerm* a, const eTerm* b) {
    return mkTerm::andterm(eFormulaInfo::_new(at(50)), a, b);
  }
  const eTerm* either(const eTerm* a, const eTerm* b) {
    return mkTerm::orterm(eFormulaInfo::_new(at(51)), a, b);
  }

  // Each turn wraps the previous condition as the left operand, giving 5000 nested "and" terms
  // over 5001 equations. Every equation is 1 = 1, so a result other than success comes from the
  // nesting and not from a false part.
  const eTerm* holdsDeep() {
    const eTerm* condition = call(u"=", {num(1), num(1)});
    for (int i = 0; i < 5000; ++i) condition = both(condition, call(u"=", {num(1), num(1)}));
    return condition;
  }
  // Evaluates with no enclosing scope and keeps only the value as text; a test that needs the
  // dependencies calls _calculateTermOutDoor itself.
  std::string outDoor(const eTerm* condition) {
    return describe(primitiveCalculate::_calculateTermOutDoor(condition).value);
  }
  // Evaluates as if the condition stood inside the given scope. In the text of a value, the tests
  // expect the suffix u for numbers from zero up and s for negative ones.
  std::string inDoor(eScope* scope, const eTerm* condition) {
    return describe(primitiveCalculate::_calculateTermInDoor(scope, condition).value);
  }
  // Turns the recorded look-up errors into reported messages and returns them. Reading also uses
  // them up: a second call straight after gives an empty string.
  static std::string flushed() {
    primitiveLookUp::flushErrorsDB();
    return messages();
  }

  tableScopes scopes_;
  declarationScope builtIn_{u"_builtIn"};

private:
  conditionScopes* previousScopes_ = nullptr;
};

// The one-line "#if C #then ... #else ... #endif" files: the branch each condition selects.
TEST_F(conditionEvaluation, OneLineIfConditions) {
  // The text only labels a failing row and must be kept in step with the lambda by hand. The
  // diagnostics are those reported at once, before a flush, so a recorded look-up error leaves
  // that column empty.
  struct {
    const char* text;
    std::function<const eTerm*(conditionEvaluation&)> condition;
    conditionOutcome outcome;
    const char* diagnostics;
  } rows[] = {
      {"2 ^ 10 = 1024",
       [](auto& t) {
         return t.call(u"=", {t.call(u"^", {t.num(2), t.num(10)}), t.num(1024)});
       },
       conditionOutcome::thenBranch, ""},
      {"7 div -2 = -4 and 7 mod -2 = -1 and 7 quot -2 = -3 and 7 rem -2 = 1",
       [](auto& t) {
         // Both -2 and negative expected results are built with unary minus. The exact quotient of
         // 7 and -2 is -3.5: div rounds down to -4, so mod is 7 - (-2)(-4) = -1, while quot cuts
         // towards zero to -3, so rem is 7 - (-2)(-3) = 1.
         auto check = [&](std::u16string_view op, const eTerm* expected) {
           return t.call(u"=", {t.call(op, {t.num(7), t.call(u"-", {t.num(2)})}), expected});
         };
         return t.both(
             t.both(check(u"div", t.call(u"-", {t.num(4)})), check(u"mod", t.call(u"-", {t.num(1)}))),
             t.both(check(u"quot", t.call(u"-", {t.num(3)})), check(u"rem", t.num(1))));
       },
       conditionOutcome::thenBranch, ""},
      {"not(1 = 2)",
       [](auto& t) {
         return t.call(u"not", {t.call(u"=", {t.num(1), t.num(2)})});
       },
       conditionOutcome::thenBranch, ""},
      {"2 ^ 63 = 9223372036854775808",
       [](auto& t) {
         // The number 2^63 does not fit a signed 64-bit integer, so it is passed as INT64_MIN,
         // which has the same bits. The row holds only if those bits are read as unsigned; a
         // negative number is written with "-" instead.
         return t.call(u"=", {t.call(u"^", {t.num(2), t.num(63)}), t.num(INT64_MIN)});
       },
       conditionOutcome::thenBranch, ""},
      {"sizeofdomain(pointer) = 4",
       [](auto& t) {
         return t.call(u"=", {t.call(u"sizeofdomain", {t.name(u"pointer")}), t.num(4)});
       },
       conditionOutcome::thenBranch, ""},
      {"-2147483648 div -1 = 2147483648",
       [](auto& t) {
         // The quotient 2147483648 is one more than the largest signed 32-bit value, so the row
         // fails if the division is done in 32 bits.
         return t.call(u"=", {t.call(u"div", {t.call(u"-", {t.num(2147483648)}), t.call(u"-", {t.num(1)})}),
                              t.num(2147483648)});
       },
       conditionOutcome::thenBranch, ""},
      {"[1,3] < [2,1]",
       [](auto& t) {
         // Lists compare element by element from the front: 1 < 2 settles it, and the later pair,
         // 3 against 1, no longer counts.
         return t.call(u"<", {t.list({t.num(1), t.num(3)}), t.list({t.num(2), t.num(1)})});
       },
       conditionOutcome::thenBranch, ""},
      {"-(-3 + 8) > 0",
       [](auto& t) {
         // Nested signs: -3 + 8 is 5, its negation is -5, and -5 > 0 fails, which selects the else
         // branch and reports nothing.
         return t.call(u">", {t.call(u"-", {t.call(u"+", {t.call(u"-", {t.num(3)}), t.num(8)})}), t.num(0)});
       },
       conditionOutcome::elseBranch, ""},
      {"9007199254740993 = 9007199254740992",
       [](auto& t) {
         // These are 2^53 + 1 and 2^53, which become equal once converted to double. The else
         // branch is reached only when they are compared as integers.
         return t.call(u"=", {t.num(9007199254740993), t.num(9007199254740992)});
       },
       conditionOutcome::elseBranch, ""},
      {"1 + 2",
       [](auto& t) {
         // The calculation succeeds with 3, but a number is no truth value, so neither branch is
         // chosen and the whole block is dropped.
         return t.call(u"+", {t.num(1), t.num(2)});
       },
       conditionOutcome::dropBlock, "c503 Expression is used where a formula is expected"},
      {"7 div 0 = 1",
       [](auto& t) {
         // The division reports its own error and then the operator with its operands. The
         // enclosing "=" adds no third message, and the block is dropped, since a later pass could
         // not change the result.
         return t.call(u"=", {t.call(u"div", {t.num(7), t.num(0)}), t.num(1)});
       },
       conditionOutcome::dropBlock,
       "c225 Division by zero | c514 The operator 'div' cannot be applied to '7' and '0'"},
      {"zz::v = 1",
       [](auto& t) {
         // An unknown class may still be declared further on, so the block is kept and the error
         // is recorded without being reported. This has to stay the last row: the next turn of the
         // loop would clear the record that the flush after the loop expects.
         return t.call(u"=", {t.qualified(u"zz", u"v"), t.num(1)});
       },
       conditionOutcome::keepBlock, ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    // Each row starts with no recorded errors, so what is left after the loop belongs to the last
    // row alone.
    primitiveLookUp::clearErrorsDB();
    const termValue v = primitiveCalculate::_calculateTermOutDoor(r.condition(*this)).value;
    EXPECT_EQ(primitiveCalculate::decideCondition(v, at(5)), r.outcome);
    EXPECT_EQ(messages(), r.diagnostics);
  }
  EXPECT_EQ(flushed(), "c218 Unknown class/interface 'zz'");
}

// "#if c::v = 2 ... #elseif c::v = 3 ... #else ... #endif" before "class c constants v = 3.":
// nothing is decided in the first pass; after the class is declared the #elseif holds.
TEST_F(conditionEvaluation, ForwardReferenceIsDecidedInALaterPass) {
  // Both terms are built once, before the class exists. The first is evaluated in both passes,
  // which shows that a failed look-up leaves nothing behind in the term that would block a later
  // one.
  const eTerm* first = call(u"=", {qualified(u"c", u"v"), num(2)});
  const eTerm* second = call(u"=", {qualified(u"c", u"v"), num(3)});
  primitiveLookUp::clearErrorsDB();
  EXPECT_EQ(outDoor(first), "nocalculate");
  EXPECT_EQ(flushed(), "c218 Unknown class/interface 'c'");

  declarationScope c(u"c");
  // Now the same qualified name resolves: byName leads to the class, and the constant entered next
  // gives v the value 3. So 3 = 2 fails and 3 = 3 succeeds.
  scopes_.byName[u"c"] = &c;
  const eMemberDeclaration* v = constantIn(&c, u"v", num(3));
  // Drops what the first pass recorded, so the empty flush further down speaks for the second pass
  // only.
  primitiveLookUp::clearErrorsDB();
  const auto r1 = primitiveCalculate::_calculateTermOutDoor(first);
  const auto r2 = primitiveCalculate::_calculateTermOutDoor(second);
  EXPECT_EQ(describe(r1.value), "fail");
  EXPECT_EQ(describe(r2.value), "succeed");
  // The newest first: the constant of c, then the operator of the built-in class.
  ASSERT_EQ(r2.dependencies.size(), 2u);
  EXPECT_EQ(r2.dependencies[1].first, &builtIn_);
  EXPECT_EQ(r2.dependencies[0].first, &c);
  // Outside a scope a dependency is a pair of owning scope and source position, not a pointer to
  // the member, so it is matched by where the constant starts.
  EXPECT_EQ(r2.dependencies[0].second.start, v->info->_getCursor().start);
  // The collected dependencies are handed over with the result and the context's own list is left
  // empty; otherwise they would be counted again for the next condition.
  EXPECT_TRUE(context().outdoorDependencies.empty());
  EXPECT_EQ(flushed(), "");
  // Evaluating a condition counts as a use of the constants it reads.
  EXPECT_EQ(v->info->_getUsed(), eMemberInfo::isUsedState::usedstate);
}

// The name "both" stands in three scopes and "shared" in two, each time with a different value.
// Results are compared as pointers, so the test tells which declaration was found and not merely
// that one was.
TEST_F(conditionEvaluation, LookUpOrder) {
  declarationScope opened(u"opened"), declaration(u"cd"), other(u"other");
  interfaceScope openedInterface(u"oi"), construction(u"ci");
  implementationScope implementation(u"ci_impl");
  scopes_.declarationOf[&implementation] = &declaration;
  scopes_.constructionOf[&declaration] = &construction;
  scopes_.opened[&declaration] = {&opened};
  scopes_.opened[&other] = {&openedInterface, &opened}; // the class wins whatever the order

  const auto* inScope = declare(&declaration, constant(u"both", num(1)));
  declare(&builtIn_, constant(u"both", num(2)));
  declare(&opened, constant(u"both", num(3)));
  const auto* onlyOpened = declare(&opened, constant(u"onlyOpened", num(4)));
  const auto* inDeclaration = declare(&declaration, constant(u"inDeclaration", num(5)));
  const auto* inConstruction = declare(&construction, constant(u"inConstruction", num(6)));
  const auto* classShared = declare(&opened, constant(u"shared", num(7)));
  declare(&openedInterface, constant(u"shared", num(8)));

  // Looks for arity 0, as for constants; the result is null when nothing matches.
  const auto find = [&](eScope* scope, std::u16string_view text) {
    return primitiveLookUp::_lookUp(scope, runtime::InsertSymbol(text), 0, at(9));
  };
  // The scope's own member wins over the one in the built-in class and the one in the opened
  // class.
  EXPECT_EQ(find(&declaration, u"both"), inScope);
  EXPECT_EQ(find(&declaration, u"onlyOpened"), onlyOpened);
  EXPECT_EQ(find(&implementation, u"inDeclaration"), inDeclaration);
  // Takes two links: declarationOf leads from ci_impl to cd, and constructionOf from cd to ci. An
  // implementation has no direct link to its construction interface.
  EXPECT_EQ(find(&implementation, u"inConstruction"), inConstruction);
  EXPECT_EQ(find(&other, u"shared"), classShared);
  EXPECT_EQ(inScope->info->_getUsed(), eMemberInfo::isUsedState::usedstate);
  // None of the successful look-ups so far recorded an error, although some had to pass through
  // several scopes first.
  EXPECT_EQ(flushed(), "");
  // The declaration's opened scopes are not searched from its implementation, unless it opens them.
  EXPECT_EQ(find(&implementation, u"onlyOpened"), nullptr);
  scopes_.opened[&implementation] = {&opened};
  EXPECT_EQ(find(&implementation, u"onlyOpened"), onlyOpened);

  EXPECT_EQ(primitiveLookUp::_lookUp(&declaration, runtime::InsertSymbol(u"foo"), 2, at(9)), nullptr);
  EXPECT_EQ(messages(), "") << "recorded, not reported";
  // Two misses are on record here, onlyOpened from the implementation and foo/2. Clearing discards
  // both, and the flush that follows has nothing to report.
  primitiveLookUp::clearErrorsDB();
  EXPECT_EQ(flushed(), "");
  // Two new misses with different arities: the flush lists them in the order they happened, each
  // as name/arity.
  find(&declaration, u"first");
  primitiveLookUp::_lookUp(&declaration, runtime::InsertSymbol(u"foo"), 2, at(9));
  EXPECT_EQ(flushed(), "c229 Undeclared identifier 'first/0->' | c229 Undeclared identifier 'foo/2->'");
  // A flush also empties the record, so no error is reported twice.
  EXPECT_EQ(flushed(), "");
}

TEST_F(conditionEvaluation, RecursiveConstantIsRecordedForTheNextFlush) {
  declarationScope c(u"c");
  // Created without a value and given selfish + 1 afterwards, so that evaluating the constant
  // leads back to the constant itself.
  eConstantInfo* info =
      eConstantInfo::_new(at(70), u"selfish", &c, mkTypeExpression::notypeexpression(), nullptr);
  const eMemberDeclaration* selfish =
      declare(&c, mkMemberDeclaration::constant(info, mk_eMemberName(mkName(u"selfish"))));
  info->setValueTerm(call(u"+", {name(u"selfish"), num(1)}));
  // The second entry into selfish is detected and the condition is left undecided; without that
  // check the evaluation would never end.
  EXPECT_EQ(inDoor(&c, call(u"=", {name(u"selfish"), num(1)})), "nocalculate");
  EXPECT_EQ(messages(), "");
  // The guard has to be empty after a broken-off evaluation as well, or the next use of the
  // constant would be taken for a recursion.
  EXPECT_TRUE(context().recursionPrevent.empty());
  EXPECT_EQ(flushed(), "c211 Recursive declaration 'selfish'");
  (void)selfish;
}

TEST_F(conditionEvaluation, FormulasAndReservedNames) {
  declarationScope c(u"c");
  // These three terms are shared by many rows: one that succeeds, one that fails, and one that
  // stays open because "later" is declared nowhere.
  const eTerm* holds = call(u"=", {num(1), num(1)});
  const eTerm* fails = call(u"=", {num(1), num(2)});
  const eTerm* undecided = call(u"=", {name(u"later"), num(1)});
  eIntegralTypeInfo* rangeInfo = eIntegralTypeInfo::_new(at(20));
  declare(&c, domain(u"small", mkTypeExpression::integraltype(rangeInfo, nullptr, mk_eRange(num(1), num(10)),
                                                              mkTerm::noterm())));
  // Root domains that write no bounds, as the built-in integer and unsigned do: the bounds come
  // from the numeric properties once the domain semantic has set them, else from the bit size.
  auto unbounded = [&](std::u16string_view name, basicTypes::unifyOperationKind kind, std::int64_t bits) {
    // The range is present but both of its ends are empty terms, so only the bit size and the
    // signedness set below are left to derive bounds from.
    const eMemberDeclaration* d =
        declare(&c, domain(name, mkTypeExpression::integraltype(eIntegralTypeInfo::_new(at(21)), nullptr,
                                                                mk_eRange(mkTerm::noterm(), mkTerm::noterm()),
                                                                num(bits))));
    static_cast<eDomainInfo*>(d->info)->unifyOperationKind(kind);
    return static_cast<eDomainInfo*>(d->info);
  };
  using U = basicTypes::unifyOperationKind;
  // Signed 16 bits give -2^15 = -32768 up to 2^15 - 1 = 32767; unsigned 64 bits give 0 up to 2^64
  // - 1.
  unbounded(u"int16", U::unifyas_signed, 16);
  unbounded(u"word64", U::unifyas_unsigned, 64);
  // One bit more than a 64-bit integer holds: asking for a bound ends in an error, not in a
  // cut-off number.
  unbounded(u"oddsize", U::unifyas_signed, 65);
  // Bounds that disagree with the declaration on purpose. The domain is declared with 32 bits,
  // which would give an upper bound of 2147483647; the expected 5 and -5 show that the computed
  // properties are asked first.
  Props computed{};
  computed.kind = Props::Kind::integralproperties;
  computed.integralMin = {-5, true};
  computed.integralMax = {5, false};
  computed.bitSize = 8;
  unbounded(u"computed", U::unifyas_signed, 32)->setNumericProperties(computed);
  // The and/or rows show how far an open operand matters: a failing "and" or a succeeding "or" is
  // already settled by its left side, while the other combinations stay "nocalculate".
  struct {
    const char* text;
    const eTerm* condition;
    const char* value;
  } rows[] = {
      {"holds and undecided", both(holds, undecided), "nocalculate"},
      {"fails and undecided", both(fails, undecided), "fail"},
      {"fails or fails", either(fails, fails), "fail"},
      {"fails or undecided", either(fails, undecided), "nocalculate"},
      {"holds or undecided", either(holds, undecided), "succeed"},
      {"not(holds)", call(u"not", {holds}), "fail"},
      {"not(3)", call(u"not", {num(3)}), "nocalculate"},
      {"toboolean(holds)", call(u"toboolean", {holds}), "value true"},
      {"sizebitsof(char)", call(u"sizebitsof", {name(u"char")}), "value 16u"},
      {"sizeofdomain(myDomain)", call(u"sizeofdomain", {name(u"myDomain")}), "nocalculate"},
      {"lowerbound(small)", call(u"lowerbound", {name(u"small")}), "value 1u"},
      {"upperbound(small)", call(u"upperbound", {name(u"small")}), "value 10u"},
      {"lowerbound(integer)", call(u"lowerbound", {name(u"integer")}), "nocalculate"},
      {"lowerbound(int16)", call(u"lowerbound", {name(u"int16")}), "value -32768s"},
      {"upperbound(int16)", call(u"upperbound", {name(u"int16")}), "value 32767u"},
      {"lowerbound(word64)", call(u"lowerbound", {name(u"word64")}), "value 0u"},
      {"upperbound(word64)", call(u"upperbound", {name(u"word64")}), "value 18446744073709551615u"},
      {"upperbound(computed)", call(u"upperbound", {name(u"computed")}), "value 5u"},
      {"lowerbound(computed)", call(u"lowerbound", {name(u"computed")}), "value -5s"},
      {"lowerbound(oddsize)", call(u"lowerbound", {name(u"oddsize")}), "fatalerror"},
      {"convert(integer, 5)", call(u"convert", {name(u"integer"), num(5)}), "value 5u"},
      {"convert(5)", call(u"convert", {num(5)}), "nocalculate"},
      {"class_name()", call(u"class_name", {}), "value \"c\""},
      {"maxdigits(x)", call(u"maxdigits", {num(1)}), "value 16u"},
      {"a fail term", mkTerm::failterm(eBaseTermInfo::_new(at(3))), "fatalerror"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(inDoor(&c, r.condition), r.value);
  }
  // One message for each of the two rows that expect "fatalerror", the 65-bit domain and the fail
  // term. They are reported at once, whereas the undecided rows only record theirs for a flush.
  EXPECT_EQ(messages(), "c204 Not a constant expression | c204 Not a constant expression");
  // Outside a scope there is no class whose name could be given; inside c the same term gives "c".
  EXPECT_EQ(outDoor(call(u"class_name", {})), "nocalculate");
  primitiveLookUp::clearErrorsDB();
  // A reserved name is no undeclared identifier, whether its row applies or not; a condition
  // left undecided with nothing else to say why records c204 for the flush.
  EXPECT_EQ(inDoor(&c, call(u"not", {holds})), "fail");
  EXPECT_EQ(flushed(), "");
  // The first two of these calls record c204 each. The third fails on the name "later", whose c229
  // already explains the result, so no c204 is added and the flush shows three messages.
  EXPECT_EQ(inDoor(&c, call(u"not", {num(3)})), "nocalculate");
  EXPECT_EQ(inDoor(&c, call(u"sizeofdomain", {name(u"myDomain")})), "nocalculate");
  EXPECT_EQ(inDoor(&c, call(u"not", {undecided})), "nocalculate");
  EXPECT_EQ(flushed(), "c204 Not a constant expression | c204 Not a constant expression | c229 Undeclared "
                       "identifier 'later/0->'");
}

TEST_F(conditionEvaluation, DependenciesInsideAScopeGoToTheScope) {
  declarationScope c(u"c"), d(u"d");
  scopes_.byName[u"d"] = &d;
  const auto* k = constantIn(&d, u"k", num(1));
  // The condition stands in c and names a constant of d, so the scope that depends and the scope
  // that is depended on differ.
  const auto r = primitiveCalculate::_calculateTermInDoor(&c, call(u"=", {qualified(u"d", u"k"), num(1)}));
  EXPECT_EQ(describe(r.value), "succeed");
  // Within a scope the result carries no list; the dependencies go through addScopeDependency
  // instead.
  EXPECT_TRUE(r.dependencies.empty());
  // The operator found in the built-in class and the constant of d, each recorded on c.
  ASSERT_EQ(scopes_.dependencies.size(), 2u);
  // Oldest first, the reverse of the list returned outside a scope: the operator is looked up
  // before its arguments. Both entries name c, although neither member belongs to it.
  EXPECT_EQ(scopes_.dependencies[0].first, &c);
  EXPECT_EQ(scopes_.dependencies[0].second->name->name.text, u"=");
  EXPECT_EQ(scopes_.dependencies[1].first, &c);
  EXPECT_EQ(scopes_.dependencies[1].second, k);
}

TEST_F(conditionEvaluation, DeepConditionsEndInADiagnostic) {
  const eTerm* condition = holdsDeep();
  // Nesting this deep is given up with an error before it can exhaust the stack, even though every
  // part of the condition holds.
  EXPECT_EQ(outDoor(condition), "fatalerror");
  EXPECT_EQ(messages(), "c204 Not a constant expression");
  // The depth counter must return to zero after giving up too, since a remainder would leave later
  // conditions with less room.
  EXPECT_EQ(context().depth, 0u);
}

} // namespace
} // namespace cvx::compiler::calculate::testing
