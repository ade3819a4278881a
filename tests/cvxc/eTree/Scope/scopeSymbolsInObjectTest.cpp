// The names under which scopes reach object files: interface and class symbols (with namespaces
// and type parameters), the main virtual table, the object initialiser and the internal
// finaliser, written through the back end into an object and read back with binutils' objdump.
#include "../../../cvxcgen/backend/backendTestSupport.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxcgen/backend/generation.h"
#include "cvxcgen/backend/messageSink_interface.h"
#include "cvxcgen/backend/objectFileWriter.h"
#include "scopeFixture.h"

#include <gtest/gtest.h>

namespace cvx::compiler::eTree::testing {
namespace {

const eTypeExpression* parameter(std::u16string_view name) {
  return mkTypeExpression::typevariable(
      mkTypeVariable::name(eTypeVariableInfo::_new(at(2, 2)), mkName(name), false));
}

// The symbol table lines of objdump -t that end in the name: "(sec  n)" tells defined (n > 0)
// from undefined (0).
std::string symbolLine(const std::string& listing, const std::string& name) {
  std::size_t at = 0;
  while ((at = listing.find(" " + name + "\n", at)) != std::string::npos) {
    const std::size_t start = listing.rfind('\n', at) + 1;
    const std::string line = listing.substr(start, at - start);
    if (line.starts_with("[")) return line;
    ++at;
  }
  return {};
}

TEST_F(scopeTest, ScopeNamesReachTheObjectFileSymbolTable) {
  auto* shape = interface(u"shape");
  auto* circle = classDecl(u"circle", shape, path({u"\\"}));
  auto* list = classDecl(u"list", nullptr, path({u"a", u"b"}));
  auto* map = eInterfaceDefinitionScope::_new(
      mk_eScopeExpr(eScopeInfo::_new(at(3, 1)), {}, mkName(u"map"),
                    mkList<eTypeExpression>({parameter(u"K"), parameter(u"V")})),
      at(3, 40));

  cgen::testing::scratchDirectory scratch;
  const std::filesystem::path object = scratch / "scopes.obj";
  cgen::GEN_CreateObjectFile(nullptr);
  cgen::ISegment* data = cgen::GEN_CreateSegment(".data", 0xC0000040, 0);
  cgen::GEN_SetCurrentSegment(data);
  // Defined here: the class's virtual table and the interface symbols; referred to: the rest.
  for (cgen::TReferedEntity* defined :
       {circle->_gen_GetMainVTableReferedEntity(), shape->support().gen_getReferedEntity(),
        map->support().gen_getReferedEntity()}) {
    cgen::GEN_DefineReferedEntity(defined);
    cgen::GEN_FixUpDirect(circle->support().gen_getReferedEntity());
  }
  for (cgen::TReferedEntity* referred :
       {list->support().gen_getReferedEntity(), circle->_gen_GetInitObjectPredicateReferedEntity(),
        circle->_gen_GetInternalFinalizerReferedEntity()})
    cgen::GEN_FixUpDirect(referred);
  // Asked again, a scope gives the same symbol.
  EXPECT_EQ(circle->_gen_GetMainVTableReferedEntity(), circle->_gen_GetMainVTableReferedEntity());
  EXPECT_EQ(list->support().gen_getReferedEntity(), list->support().gen_getReferedEntity());
  struct noMessages final : cgen::messageSink_interface {
    void fileError(std::u16string_view, std::u16string_view, std::u16string_view) override { ADD_FAILURE(); }
    void numberOfEntitiesExceedsTheLimit(std::u16string_view, std::uint32_t, std::uint32_t) override {
      ADD_FAILURE();
    }
  } messages;
  ASSERT_TRUE(cgen::writeObjectFile(cgen::testing::utf16(object.string()), messages));

  const cgen::testing::commandResult listed =
      cgen::testing::runCommand("i686-w64-mingw32-objdump -t " + object.string());
  ASSERT_EQ(listed.exitCode, 0) << listed.errors;
  struct expected {
    std::string name;
    bool defined;
  };
  const expected symbols[] = {
      {"interface$shape", true},
      {"interface$map{K,V}", true},
      {"class$circle$vtable$", true},
      {"class$circle", false},
      {"class$a\\b\\list", false},
      {"circle?_initObject@@@QAGXQAV1@H@Z", false},
      {"circle?_InternalFinalizer@@@QAGXQAV1@@Z", false},
  };
  for (const expected& s : symbols) {
    const std::string line = symbolLine(listed.output, s.name);
    ASSERT_FALSE(line.empty()) << s.name << " missing in\n" << listed.output;
    EXPECT_EQ(line.find("(sec  0)") == std::string::npos, s.defined) << line;
  }
}

// A domain's symbol is named by its external name, in every kind of scope, whether or not the
// name was asked for before, and again for the next object file.
TEST_F(scopeTest, DomainSymbolsAreNamedByTheirExternalNames) {
  auto* shape = interface(u"shape");
  auto* list = classDecl(u"list", nullptr, path({u"a", u"b"}));
  auto* map = eInterfaceDefinitionScope::_new(
      mk_eScopeExpr(eScopeInfo::_new(at(3, 1)), {}, mkName(u"map"),
                    mkList<eTypeExpression>({parameter(u"K"), parameter(u"V")})),
      at(3, 40));
  auto made = [&](eScope* scope, std::u16string_view name, std::int32_t arity) {
    return eDomainInfo::_new(at(4, 5), arity, currentRegion().copyText(name), scope, integerType());
  };
  struct row {
    eDomainInfo* domain;
    bool askedBefore;
    std::u16string name;
  };
  const row rows[] = {
      {made(shape, u"colour", 0), false, u"$colour$shape$0$domain$"},
      {made(shape, u"tree{T}", 1), false, u"$tree{T}$shape$1$domain$"},
      {made(shape, u"wide", 12), false, u"$wide$shape$12$domain$"},
      {made(list, u"cell", 0), false, u"$cell$a\\b\\list$0$domain$"},
      {made(map, u"entry", 2), false, u"$entry$map{K,V}$2$domain$"},
      {made(nullptr, u"loose", 0), false, u"$loose$$0$domain$"},
      {made(shape, u"asked", 0), true, u"$asked$shape$0$domain$"},
  };
  for (int file = 0; file < 2; ++file) {
    cgen::GEN_CreateObjectFile(nullptr);
    for (const row& r : rows) {
      if (r.askedBefore) {
        EXPECT_EQ(r.domain->_gen_GetExternalName(), r.name);
      }
      const cgen::TReferedEntity* entity = r.domain->gen_GetReferedEntity();
      ASSERT_TRUE(entity->named);
      EXPECT_EQ(entity->name, r.name) << file;
      EXPECT_EQ(r.domain->gen_GetReferedEntity(), entity);
      r.domain->finish_compile1Source();
    }
    cgen::GEN_Terminate();
  }
  for (const row& r : rows) EXPECT_EQ(r.domain->_gen_GetExternalName(), r.name);
}

} // namespace
} // namespace cvx::compiler::eTree::testing
