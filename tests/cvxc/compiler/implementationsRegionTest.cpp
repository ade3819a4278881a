// Several source files in one run with the region checks on. The phases over a file's class
// implementations work in the file region, which is released (and, with the checks on, filled
// with a pattern) after the file: no run object may refer to what they made, and no later file
// may read it. Either fault shows as an internal error or as an object unlike the one the same
// run writes with the checks off.
#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/eRunContext.h"
#include "scratchRun.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace cvx::compiler {
namespace {

// A class with clauses that phases 4 to 16 all rewrite: arithmetic, a list comprehension, a loop,
// a condition, an anonymous predicate, facts and a string.
std::string source(const std::string& name) {
  return "class " + name +
         "\n  predicates\n    twice : (integer X) -> integer.\n    sum : (integer* L) -> integer.\n"
         "    members : (integer* L) -> integer nondeterm.\n    run : ().\nend class " +
         name + "\n\nimplement " + name +
         "\nclass facts\n  seen : (string Name, integer Count) nondeterm.\n"
         "clauses\n  twice(X) = Y :- Y = X * 2 + X div 3 - 1.\n"
         "clauses\n  sum([]) = 0.\n  sum([H | T]) = H + sum(T).\n"
         "clauses\n  members([H | _]) = H.\n  members([_ | T]) = members(T).\n"
         "clauses\n  run() :-\n    L = [ twice(E) || E = members([1, 2, 3]) ],\n    F = { (A) = A + 1 },\n"
         "    foreach X = members([F(1), sum(L)]) do assert(seen(\"" +
         name +
         "\", X)) end foreach,\n    if sum(L) > 10 then retractAll(seen(_, _)) end if.\nend implement " +
         name + "\n";
}

// The object of the run's last file, compiled with the region checks on or off.
std::string lastObject(bool regionChecks) {
  const bool previous = eTree::regionChecksEnabled();
  eTree::setRegionChecks(regionChecks);
  scratchRun r;
  // Lifted anonymous predicates are numbered through the process: each run starts anew, as a
  // process of its own would.
  eTree::runContext().anonymousPredicateCounter = 0;
  for (const char* name : {"one", "two", "three"}) std::ofstream(std::string(name) + ".cvx") << source(name);
  const std::uint32_t exitCode = r.run(u"/L:STAT- /LISTINGFILE:out.lst one.cvx two.cvx three.cvx");
  eTree::setRegionChecks(previous);
  const std::string listing = scratchRun::read("out.lst");
  EXPECT_EQ(exitCode, 0u) << listing;
  EXPECT_EQ(listing.find("Internal error"), std::string::npos) << listing;
  return scratchRun::read("three.obj");
}

TEST(ImplementationsRegion, NoRunObjectKeepsWhatAFilesImplementationsMade) {
  const std::string object = lastObject(false);
  ASSERT_FALSE(object.empty());
  EXPECT_EQ(lastObject(true), object);
}

// Objects made for an implementation while the run region is current refer to what lives in the
// file region: they must be made there too. With the checks on, one that is not stops the compile
// with an internal error.
TEST(ImplementationsRegion, WhatRefersToAnImplementationIsMadeInTheFileRegion) {
  struct row {
    const char* what;
    const char* source;
    const char16_t* options;
  };
  const row rows[] = {
      {"a qualified name in a condition of the implementation looks its class up",
       "class probe\nend class probe\n\nimplement probe\n  #if other::on = true #then\n  clauses\n"
       "    p().\n  #endif\nend implement probe\n",
       u"/L:STAT- /LISTINGFILE:out.lst probe.cvx"},
      {"browse information gives a property of the implementation its accessor after an error in "
       "the declarations",
       "class probe : nowhere\nend class probe\n\nimplement probe\n  class properties\n"
       "    created : integer.\nend implement probe\n",
       u"/L:STAT- /DEBUG:FULL /LISTINGFILE:out.lst probe.cvx"},
  };
  const bool previous = eTree::regionChecksEnabled();
  eTree::setRegionChecks(true);
  for (const row& r : rows) {
    scratchRun run;
    std::ofstream("probe.cvx") << r.source;
    run.run(r.options);
    const std::string listing = scratchRun::read("out.lst");
    EXPECT_NE(listing.find("probe.cvx"), std::string::npos) << r.what << "\n" << listing;
    EXPECT_EQ(listing.find("Internal error"), std::string::npos) << r.what << "\n" << listing;
  }
  eTree::setRegionChecks(previous);
}

// The declarations run works with the run region current, while a class or interface declared in
// the source file itself lives in the file region: what the run makes for such a scope, its
// members and their terms goes with the file. Made in the run region, it held pointers into the
// file region, which the checks stop at.
TEST(ImplementationsRegion, WhatTheDeclarationsRunMakesForAScopeOfTheFileGoesWithTheFile) {
  struct row {
    const char* what;
    const char* source;
  };
  const row rows[] = {
      {"the default constructor of a class of the file that constructs objects",
       "interface counter\nend interface counter\n\nclass probe : counter\nend class probe\n\n"
       "implement probe\nend implement probe\n"},
      {"a predicate copied into an interface of the file by a predicates-from section",
       "interface shape\n  predicates\n    area : () -> real.\nend interface shape\n\n"
       "interface named\n  predicates from shape\n    area\nend interface named\n"},
      {"the linked value of a constant of the file and the types of its analysis",
       "class probe\n  domains\n    colour = red; green.\n  constants\n"
       "    address = uncheckedConvert(pointer, 8).\n    shade : colour = red.\nend class probe\n"},
      {"the inline domain of a functor argument of a domain of the file",
       "class probe\n  domains\n    label = label(string Text [inline(8)]).\nend class probe\n"},
      {"the class an #export directive of the file names",
       "#export probe\n\nclass probe\n  predicates\n    run : ().\nend class probe\n\n"
       "implement probe\n  clauses\n    run().\nend implement probe\n"},
  };
  const bool previous = eTree::regionChecksEnabled();
  eTree::setRegionChecks(true);
  for (const row& r : rows) {
    scratchRun run;
    std::ofstream("probe.cvx") << r.source;
    const std::uint32_t exitCode = run.run(u"/L:STAT- /LISTINGFILE:out.lst probe.cvx");
    const std::string listing = scratchRun::read("out.lst");
    EXPECT_EQ(exitCode, 0u) << r.what << "\n" << listing;
    EXPECT_EQ(listing.find("Internal error"), std::string::npos) << r.what << "\n" << listing;
  }
  eTree::setRegionChecks(previous);
}

} // namespace
} // namespace cvx::compiler
