// What a class implementation keeps for later phases: the type libraries of an inherited generic
// class's arguments (constant, own parameter, or a generated one-clause function) over a table of
// inherited classes, the type-library fact terms of its parameters, monitor entries made once per
// predicate, and unnamed object-file symbols made once each.
#include "cvxc/Support/compilerOptions/compilerOptions.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxcgen/backend/generation.h"
#include "scopeFixture.h"

#include <gtest/gtest.h>

namespace cvx::compiler::eTree::testing {
namespace {

using atl = eClassImplementationScope::argumentTypeLibrary::Kind;

class implementationDataTest : public scopeTest {
protected:
  // The compiler state is global. The first test resets it after each row, but a failed ASSERT
  // leaves that loop early, so the reset here keeps the row's options from reaching the next test.
  void TearDown() override {
    compilerState::reset();
    scopeTest::TearDown();
  }
  // Each call makes a new object, even for a name used before. That lets a test tell matching by
  // name from matching by pointer.
  const eTypeVariable* parameter(std::u16string_view name, bool ofScope = true) {
    return mkTypeVariable::name(eTypeVariableInfo::_new(at(2, 2)), mkName(name), ofScope);
  }
  const eTypeExpression* var(const eTypeVariable* v) { return mkTypeExpression::typevariable(v); }
  const eTypeExpression* stringType() {
    return mkTypeExpression::builtintype(mk_eTypeAttributes(
        minOrMax::min, mkTypeExpression::notypeexpression(), basicTypes::unifyOperationKind::unifyas_signed,
        4, 4, runtime::TypeKind::stringType));
  }
  // A generic class declaration list{A, B} and an implementation impl{T} that inherits it.
  eClassDeclarationScope* generic(std::u16string_view name,
                                  std::initializer_list<std::u16string_view> params) {
    // The declared parameters are passed as type variables in the reference itself, so the class
    // is known as list{@A,@B} in generated names and messages.
    std::vector<const eTypeExpression*> types;
    for (auto p : params) types.push_back(var(parameter(p)));
    return eClassDeclarationScope::_new(
        mk_eScopeExpr(eScopeInfo::_new(at(3, 1)), {}, mkName(name),
                      mkList<eTypeExpression>(std::span<const eTypeExpression* const>(types))),
        mkScopeExprOpt::noscope(), at(3, 40));
  }
  // The variable given here becomes the implementation's own parameter; the rows below rely on it
  // to separate T from a stranger.
  eClassImplementationScope* implementationWith(const eTypeVariable* t) {
    return eClassImplementationScope::_new(
        mk_eScopeExpr(eScopeInfo::_new(at(4, 1)), {}, mkName(u"impl"), mkList<eTypeExpression>({var(t)})),
        at(4, 40));
  }
  // The written name is list whatever scope is passed, because the scope set in the info is what
  // resolves the reference. A null scope leaves it unresolved.
  const eScopeExpr* inherits(eScope* scope, const std::vector<const eTypeExpression*>& arguments) {
    const eScopeExpr* e =
        mk_eScopeExpr(eScopeInfo::_new(at(5, 1)), {}, mkName(u"list"),
                      mkList<eTypeExpression>(std::span<const eTypeExpression* const>(arguments)));
    if (scope) e->info->setScope(scope);
    return e;
  }
  // The position is compared only when the kind is atl_self; for the other kinds the default 0 has
  // no meaning.
  struct expected {
    atl kind;
    const eTypeExpression* type;
    std::uint32_t position = 0; // atl_self
  };
};

TEST_F(implementationDataTest, TypeLibrariesOfInheritedGenericArguments) {
  const eTypeVariable* t = parameter(u"T");
  const eTypeVariable* stranger = parameter(u"U");
  const eTypeExpression* integer = integerType();
  const eTypeExpression* string = stringType();
  const eTypeExpression* boxedT = mkTypeExpression::boxtype(var(t));
  // Arguments and records run in opposite directions: {integer, string} is recorded with string at
  // index 0 and integer at index 1.
  struct row {
    const char* what;
    bool readOnlyTerms;
    std::vector<const eTypeExpression*> arguments; // as written
    std::vector<expected> recorded;                // index 0 first: the last argument written
  };
  const row rows[] = {
      {"constants", false, {integer, string}, {{atl::atl_static, string}, {atl::atl_static, integer}}},
      {"read-only terms make functions",
       true,
       {integer, string},
       {{atl::atl_function, string}, {atl::atl_function, integer}}},
      {"own parameter, the second reusing the first",
       false,
       {var(t), var(t)},
       {{atl::atl_self, var(t), 0}, {atl::atl_self, var(t), 0}}},
      {"a type over a parameter needs a function",
       false,
       {boxedT, integer},
       {{atl::atl_static, integer}, {atl::atl_function, boxedT}}},
      {"a parameter that is not the implementation's",
       false,
       {var(stranger), integer},
       {{atl::atl_static, integer}, {atl::atl_self, var(stranger), 2147483647u}}},
      {"an equal earlier argument lends its library",
       true,
       {integer, integer},
       {{atl::atl_function, integer}, {atl::atl_function, integer}}},
  };
  // Each row gets a new list and a new implementation, so the clause families counted at the end
  // come from that row alone. The type expressions are shared, as the rows only read them.
  for (const row& r : rows) {
    compilerState::initiate(
        compilerOptions::_parseCommandLine(r.readOnlyTerms ? u"/READONLYTERM a.cvx" : u"a.cvx"));
    // Checks that the command line had its effect; otherwise the kinds expected below would belong
    // to the other mode.
    ASSERT_EQ(compilerState::isReadOnlyTerm(), r.readOnlyTerms) << r.what;
    auto* list = generic(u"list", {u"A", u"B"});
    auto* impl = implementationWith(t);
    // The order matters: the inherited class is added first, then the arguments of all inherited
    // classes are worked out, and only then can they be asked for by declaration.
    impl->addInheritedClass(inherits(list, r.arguments));
    impl->addGenericSubclassArgumentsAll();
    const auto& got = impl->_getGenericSubclassArguments(list);
    // Must stop the test on a mismatch, because the loop below uses the same index into
    // r.recorded.
    ASSERT_EQ(got.size(), r.recorded.size()) << r.what;
    std::vector<std::pair<std::uint32_t, ePredicateInfo*>> functions; // by the index that made them
    for (std::uint32_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(got[k].index, k) << r.what;
      EXPECT_TRUE(eTools::isEqual_eTypeExpression(got[k].type, r.recorded[k].type)) << r.what << " " << k;
      EXPECT_EQ(got[k].typeLibrary.kind, r.recorded[k].kind) << r.what << " " << k;
      if (got[k].typeLibrary.kind == atl::atl_self) {
        EXPECT_EQ(got[k].typeLibrary.position, r.recorded[k].position) << r.what;
      }
      // An entry is added only when the function differs from the last one noted, so neighbours
      // that share a function count once. In the last row both integers use the function made at
      // index 0, leaving one entry; in the read-only row with integer and string there are two.
      if (got[k].typeLibrary.kind == atl::atl_function &&
          (functions.empty() || functions.back().second != got[k].typeLibrary.function))
        functions.emplace_back(k, got[k].typeLibrary.function);
    }
    // Each function made: named by its index and the class, entered, with one clause returning the
    // type library.
    std::size_t families = 0;
    // The callback counts the family and returns true through the comma operator, so the walk goes
    // on to the end.
    impl->_getClauseFamily_nd([&](eClauseFamily f) {
      EXPECT_EQ(f.size(), 1u);
      EXPECT_TRUE(is<eTerm::typeexpressionterm>(f[0]->result));
      return ++families, true;
    });
    // Shows that a lent library adds no second clause family, and that constants and own
    // parameters add none.
    EXPECT_EQ(families, functions.size()) << r.what;
    for (const auto& [index, function] : functions) {
      // The name holds the class's declared parameters, not the arguments. For the boxed T row,
      // whose function is made at index 1, it is _mk_tl_1_list{@A,@B}$imp$. Adding the index to
      // the character 0 gives one digit, which is enough for two arguments.
      const std::u16string name =
          u"_mk_tl_" + std::u16string(1, char16_t(u'0' + index)) + u"_list{@A,@B}$imp$";
      EXPECT_EQ(std::u16string(function->originalName()), name) << r.what;
      // Exactly one match means the function was entered as a member of the implementation, and
      // not twice.
      EXPECT_EQ(
          impl->support()._lookUp_inScopeOnly(use(name, 0, eScope::lookUpKind::nodomainAny(), false)).size(),
          1u)
          << r.what;
      EXPECT_TRUE(function->isInternal());
      EXPECT_FALSE(function->isStackCheckOnCallRequired());
    }
    compilerState::reset();
  }
  EXPECT_TRUE(diagnostics().empty());
}

// Two of the three references concern list, and each lacks something different: one has a scope
// but no arguments, the other arguments but no scope. Neither leaves a record for list.
TEST_F(implementationDataTest, ClassesWithoutTypeArgumentsOrDeclarationAreSkipped) {
  const eTypeVariable* t = parameter(u"T");
  auto* list = generic(u"list", {u"A"});
  auto* plain = classDecl(u"plain");
  auto* impl = implementationWith(t);
  impl->addInheritedClass(inherits(plain, {}));
  impl->addInheritedClass(inherits(list, {}));                 // no type arguments written
  impl->addInheritedClass(inherits(nullptr, {integerType()})); // not resolved
  impl->addGenericSubclassArgumentsAll();
  // Asking for a class without a record is an internal error, not an empty answer. The message is
  // recorded before the exception leaves, so its text can be read afterwards.
  EXPECT_THROW(impl->_getGenericSubclassArguments(list), messageMgr::fatalException);
  const auto reported = messageMgr::recordedMessages();
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].text,
            u"Internal error: eClassImplementation::getGenericSubclassArguments: Cannot find "
            u"arguments info for inherited generic class 'list{@A}' in class 'impl{@T}'");
  diagnostics();
}

TEST_F(implementationDataTest, TypeLibraryTermsOfOwnParametersOnly) {
  const eTypeVariable* t = parameter(u"T");
  // Has the same name as t but is made with ofScope false, which is the only difference the lookup
  // can go by.
  const eTypeVariable* local = parameter(u"T", false);
  auto* impl = implementationWith(t);
  // Both entries below share this one fact, so the selector name in the returned term is what
  // tells which entry answered.
  auto* fact = eFactInfo::_new_FactVariable(at(7, 1), 0, u"tl_T", impl, integerType(), mkTerm::noterm(),
                                            eMemberKind::objectmember);
  // A local variable of the same name comes first: only the parameter's entry answers.
  impl->addTypeLibraryFact(local, fact, mkName(u"tl_local"));
  impl->addTypeLibraryFact(t, fact, mkName(u"tl_T"));
  const eTerm* term = impl->_tryGetTypeLibraryTerm(parameter(u"T")); // another object, the same name
  ASSERT_NE(term, nullptr);
  ASSERT_TRUE(is<eTerm::namedterm>(term));
  EXPECT_EQ(std::u16string_view(as<eTerm::namedterm>(term).selector->name.text), u"tl_T");
  // Null even though this very object was entered above: an entry for a variable that is not the
  // scope's own does not answer.
  EXPECT_EQ(impl->_tryGetTypeLibraryTerm(local), nullptr);
  EXPECT_EQ(impl->_tryGetTypeLibraryTerm(parameter(u"S")), nullptr);
  // An anonymous variable is accepted as a question and simply finds nothing.
  EXPECT_EQ(
      impl->_tryGetTypeLibraryTerm(mkTypeVariable::anonymous(eAnonymousTypeVariableInfo::_new(at(8, 1)))),
      nullptr);
  // Unlike the lookup, the enumeration reports the local variable's entry as well, in the order
  // the entries were added. The final comparison is by pointer, so the variables must be the same
  // objects that were passed in.
  std::vector<const eTypeVariable*> variables;
  impl->getTypeLibraryFact_nd([&](const eTypeVariable* v, const eMemberDeclaration* d) {
    EXPECT_TRUE(is<eMemberDeclaration::factvariable>(d));
    EXPECT_EQ(d->info, fact);
    variables.push_back(v);
    return true;
  });
  EXPECT_EQ(variables, (std::vector<const eTypeVariable*>{local, t}));
}

TEST_F(implementationDataTest, MonitorEntriesAndSymbolsAreMadeOnce) {
  auto* impl = implementation(u"guarded");
  const eMemberDeclaration* p = predicate(impl, u"p", 0);
  const eMemberDeclaration* q = predicate(impl, u"q", 0);
  auto* pInfo = static_cast<ePredicateInfo*>(p->info);
  eMonitorEntry* entry = impl->_registerMonitorEntry(pInfo, p);
  // Registering the same predicate again hands back the existing entry, so a caller need not ask
  // first whether there is one.
  EXPECT_EQ(impl->_registerMonitorEntry(pInfo, p), entry);
  EXPECT_EQ(entry->predicateOrProperty(), p);
  EXPECT_EQ(impl->_tryGetMonitorEntry(pInfo), entry);
  // Must come before q is registered: it shows that asking does not create an entry.
  EXPECT_EQ(impl->_tryGetMonitorEntry(static_cast<ePredicateInfo*>(q->info)), nullptr);
  impl->_registerMonitorEntry(static_cast<ePredicateInfo*>(q->info), q);
  std::size_t count = 0;
  impl->_getMonitorEntry_nd([&](eMonitorEntry*) { return ++count, true; });
  // Three registrations were made, two of them for p, and two entries remain.
  EXPECT_EQ(count, 2u);

  // The object file is created before the first symbol is requested, since the symbols below
  // belong to it.
  cgen::GEN_CreateObjectFile(nullptr);
  // Each of the three symbols is requested twice: the first call makes it and the second must
  // return the same pointer. The comparisons between them show that the getters do not share one
  // stored symbol.
  cgen::TReferedEntity* thunk = impl->_gen_ThunkInitializationInfoReferedEntity();
  EXPECT_EQ(impl->_gen_ThunkInitializationInfoReferedEntity(), thunk);
  cgen::TReferedEntity* descriptor = impl->_gen_GetObjectClassDescriptorInfoReferedEntity();
  EXPECT_EQ(impl->_gen_GetObjectClassDescriptorInfoReferedEntity(), descriptor);
  EXPECT_NE(descriptor, thunk);
  cgen::TReferedEntity* function = impl->_gen_GetFunctionGetObjectClassDescriptorInfoReferedEntity();
  EXPECT_EQ(impl->_gen_GetFunctionGetObjectClassDescriptorInfoReferedEntity(), function);
  EXPECT_NE(function, descriptor);
}

} // namespace
} // namespace cvx::compiler::eTree::testing
