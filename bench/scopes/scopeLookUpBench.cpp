// Name look-up in a generated unit of 2,000 class declarations with 50 predicates each, five
// opened scopes per class and supported interfaces five deep: own-scope hits per second, misses
// through every look-up step per second, heap allocations per silent look-up, and the time to
// index an interface of 10,000 methods. Prints figures; asserts nothing.
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/Scope/indexedMethodStore.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eRunContext.h"
#include "cvxc/eTree/eScopeClasses.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {

// Counts every call that reaches the operator new below. Only differences between two readings are
// used, so what the set-up allocates does not distort the figures.
std::atomic<std::size_t> allocations{0};

} // namespace

// Replaces the global operator for the whole program. The standard library's default array and
// nothrow forms forward to this one and are counted too; memory taken straight from malloc is not.
void* operator new(std::size_t bytes) {
  ++allocations;
  // malloc(0) may return null, which would look like a failure here, so an empty request asks for
  // one byte.
  if (void* p = std::malloc(bytes ? bytes : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

using namespace cvx::compiler;
using namespace cvx::compiler::eTree;

namespace {

// Widens the prefix and the decimal digits char by char, which is right for ASCII only: name("im",
// 12) gives u"im12".
std::u16string name(const char* prefix, int n) {
  std::u16string text;
  for (const char* c = prefix; *c; ++c) text += char16_t(*c);
  for (char c : std::to_string(n)) text += char16_t(c);
  return text;
}

// Builds a new expression with the scope's own name and sets its target at once, because this
// program runs no pass that would resolve the name later.
const eScopeExpr* resolved(eScope* scope) {
  const eScopeExpr* e = mk_eScopeExpr(eScopeInfo::_new(cursor{}), {}, mkName(scope->originalName()), {});
  e->info->setScope(scope);
  return e;
}

const eMemberDeclaration* predicate(eScope* scope, std::u16string_view text, eMemberKind kind) {
  eArrowTypeInfo* info =
      eArrowTypeInfo::_new(cursor{}, basicTypes::predicateMode::pm_procedure, eCallingConvention::cc_ravave);
  const eTypeExpression* type =
      mkTypeExpression::arrowtype(info, eTypeExpressionList::_fixed({}), mkEllipsisType::noellipsis(),
                                  mkTypeExpression::notypeexpression(), mkFlowPattern::flowpattern({}));
  // The text is copied into the region because callers pass a view of a temporary string, which is
  // gone once the calling statement ends.
  ePredicateInfo* p = ePredicateInfo::_new(cursor{}, 0, currentRegion().copyText(text), scope, type);
  const eMemberDeclaration* d =
      mkMemberDeclaration::predicate(p, mk_eMemberName(mkName(text)), kind, mkTerm::noterm());
  scope->addMember_withCheck(d);
  return d;
}

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

} // namespace

int main(int argc, char** argv) {
  // An optional first argument multiplies the look-up rounds (for profiling).
  const int factor = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
  regionGuard guard(runRegion());
  eCompilationUnit* unit = eCompilationUnit::_new(cursor{});
  eClassDeclarationScope* global =
      eClassDeclarationScope::_new(mk_eScopeExpr(eScopeInfo::_new(cursor{}), {}, mkName(u"_global"), {}),
                                   mkScopeExprOpt::noscope(), cursor{});
  eClassDeclarationScope* builtin =
      eClassDeclarationScope::_new(mk_eScopeExpr(eScopeInfo::_new(cursor{}), {}, mkName(u"_builtIn"), {}),
                                   mkScopeExprOpt::noscope(), cursor{});
  unit->addGlobalClassDeclaration(global);
  unit->addBuiltinClassDeclaration(builtin);

  // Interfaces in chains five deep, each with ten object predicates.
  std::vector<eInterfaceDefinitionScope*> interfaces;
  for (int i = 0; i < 400; ++i) {
    auto* interface = eInterfaceDefinitionScope::_new(
        mk_eScopeExpr(eScopeInfo::_new(cursor{}), {}, mkName(name("i", i)), {}), cursor{});
    for (int m = 0; m < 10; ++m) predicate(interface, name("im", i * 10 + m), eMemberKind::objectmember);
    // Interface 0 supports 1, 1 supports 2, and so on up to 4; 5 starts the next chain, so each
    // multiple of five heads one. This must come before the push_back, or back() would be the new
    // interface itself.
    if (i % 5) interfaces.back()->support().addSupportedInterface(resolved(interface));
    interfaces.push_back(interface);
  }
  std::vector<eClassDeclarationScope*> classes;
  for (int c = 0; c < 2000; ++c) {
    // Picks the head of one of the 80 chains, so that all five levels lie behind it: class 83
    // takes interface 15, which leads on to 19. Each chain serves 25 classes.
    auto* construction = interfaces[(c % 80) * 5];
    auto* declaration =
        eClassDeclarationScope::_new(mk_eScopeExpr(eScopeInfo::_new(cursor{}), {}, mkName(name("c", c)), {}),
                                     mkScopeExprOpt::scope(resolved(construction)), cursor{});
    for (int m = 0; m < 50; ++m) predicate(declaration, name("m", c * 50 + m), eMemberKind::classmember);
    unit->addClassDeclaration(declaration);
    classes.push_back(declaration);
  }
  // A separate loop, as a class may open ones created after it. The offsets 7 to 35 wrap round at
  // the end (class 1995 opens class 2 first) and never lead back to the class itself.
  for (int c = 0; c < 2000; ++c) {
    for (int o = 1; o <= 5; ++o) classes[c]->support().addOpenedScope(resolved(classes[(c + o * 7) % 2000]));
  }

  std::vector<eScope::lookUpIdent> hits, misses;
  for (int c = 0; c < 2000; ++c) {
    // Names one of the class's own 50 predicates, at a position that varies with the class: class
    // 53 asks for m2653, its fourth. The strings are built here, outside the timed loops.
    hits.push_back({cvx::runtime::InsertSymbol(name("m", c * 50 + c % 50)), 0,
                    eScope::lookUpKind::nodomainAny(), eScope::reportError::silent()});
    misses.push_back({cvx::runtime::InsertSymbol(name("none", c)), 0, eScope::lookUpKind::nodomainAny(),
                      eScope::reportError::silent()});
  }

  const int rounds = 50 * factor;
  std::size_t found = 0;
  const std::size_t allocationsBefore = allocations;
  auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < rounds; ++r) {
    // Summing the result sizes, printed later, keeps the look-ups from being optimised away.
    for (int c = 0; c < 2000; ++c) found += classes[c]->support()._lookUp(hits[c]).size();
  }
  const double hitTime = seconds(start);
  const std::size_t hitAllocations = allocations - allocationsBefore;
  const std::size_t missAllocationsBefore = allocations;
  start = std::chrono::steady_clock::now();
  // A tenth of the rounds: 5 by default, thus 10,000 look-ups. rounds is a multiple of 50, so the
  // division is exact and never gives zero.
  for (int r = 0; r < rounds / 10; ++r) {
    for (int c = 0; c < 2000; ++c) found += classes[c]->support()._lookUp(misses[c]).size();
  }
  const double missTime = seconds(start);
  const std::size_t missAllocations = allocations - missAllocationsBefore;
  std::printf("own-scope hits:  %.2f M/s (%zu found), %.3f heap allocations per look-up\n",
              rounds * 2000 / hitTime / 1e6, found, double(hitAllocations) / (rounds * 2000));
  std::printf("misses through every step: %.2f M/s, %.3f heap allocations per look-up\n",
              rounds / 10 * 2000 / missTime / 1e6, double(missAllocations) / (rounds / 10 * 2000));

  // One interface with up to 10,000 methods of its own: indexes built in linear time. The best of
  // five builds of fresh interfaces, as the machine may be shared; the time per method should not
  // grow with the size.
  for (int size : {2500, 5000, 10000, 20000}) {
    double best = 1e9;
    for (int attempt = 0; attempt < 5; ++attempt) {
      auto* big = eInterfaceDefinitionScope::_new(
          mk_eScopeExpr(eScopeInfo::_new(cursor{}), {}, mkName(name("big", size * 10 + attempt)), {}),
          cursor{});
      // The numbers must fit an int: the largest here is 20000 * 100000 + 19999 = 2,000,019,999,
      // and a size of 21,475 would already overflow.
      for (int m = 0; m < size; ++m) predicate(big, name("b", size * 100000 + m), eMemberKind::objectmember);
      // The clock starts only after the methods have been added, so the figure covers the index
      // building alone.
      start = std::chrono::steady_clock::now();
      big->makeIndexesAll();
      best = std::min(best, seconds(start));
    }
    std::printf("vtable indexes of %d methods: %.3f ms (%.1f ns per method)\n", size, best * 1e3,
                best * 1e9 / size);
  }
  messageMgr::reset();
  return 0;
}
