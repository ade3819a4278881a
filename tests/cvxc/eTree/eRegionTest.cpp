// The two regions: what a released file region looks like, reuse of its memory across files,
// the check that keeps run objects from pointing into the file region, and where what is made
// for an object later goes.
#include "cvxc/eTree/eRegion.h"

#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/typeSubstitution/typeSubstitution.h"
#include "eTreeTestSupport.h"

#include <cstring>
#include <memory>
#include <memory_resource>
#include <vector>

namespace cvx::compiler::eTree::testing {
namespace {

class regionTest : public entityTest {};

TEST_F(regionTest, releasedFileRegionIsPoisonedAndNoLongerContainsItsObjects) {
  regionGuard guard(fileRegion());
  auto* info = eBaseInfo::_new(at(1, 1));
  const auto* bytes = reinterpret_cast<const unsigned char*>(info);
  EXPECT_TRUE(isInFileRegion(info));
  EXPECT_FALSE(isInRunRegion(info));
  endSourceFile();
  EXPECT_FALSE(isInFileRegion(info));
#if !defined(__SANITIZE_ADDRESS__)
  for (std::size_t i = 0; i < sizeof(eBaseInfo); ++i) ASSERT_EQ(bytes[i], eRegion::poisonByte) << i;
#else
  (void)bytes;
#endif
}

TEST_F(regionTest, fileRegionSettlesOnTheMemoryOfTheLargestFile) {
  std::size_t reserved = 0;
  for (int file = 0; file < 5; ++file) {
    regionGuard guard(fileRegion());
    for (int i = 0; i < 100000; ++i) eBaseInfo::_new(at(1, 1));
    if (file == 0) reserved = fileRegion().reservedBytes();
    EXPECT_EQ(fileRegion().reservedBytes(), reserved) << file;
    endSourceFile();
  }
}

TEST_F(regionTest, largeRequestsAndTextsGetMemoryOfTheirRegion) {
  eRegion& region = fileRegion();
  void* large = region.allocate(3u << 20, 8);
  std::u16string_view text = region.copyText(u"domain");
  EXPECT_TRUE(region.contains(large));
  EXPECT_TRUE(region.contains(static_cast<char*>(large) + (3u << 20) - 1));
  EXPECT_TRUE(region.contains(text.data()));
  EXPECT_EQ(text, u"domain");
  EXPECT_TRUE(region.copyText(u"").empty());
  region.release();
  EXPECT_FALSE(region.contains(large));
}

// A block a container leaves is handed out again for a request it holds (what lies behind the
// request stays for the next one); small blocks and requests that fit no kept block take fresh
// memory; a release forgets every kept block.
TEST_F(regionTest, blocksGivenBackServeLaterRequestsThatFitThem) {
  struct row {
    const char* what;
    std::size_t givenBack; // bytes of the block given back first
    std::size_t asked;     // then asked for, with alignment 8
    long expectedOffset;   // from the given-back block's start; -1: fresh memory
  };
  const row rows[] = {
      {"same size", 4096, 4096, 0},
      {"a smaller request takes the block's start", 4096, 1000, 0},
      {"a larger request", 4096, 4097, -1},
      {"a block below the minimum is not kept", eRegion::reusedBlockMinimum - 8, 100, -1},
      {"a request below the minimum takes fresh memory", 4096, eRegion::reusedBlockMinimum - 8, -1},
      {"the smallest block kept", eRegion::reusedBlockMinimum, eRegion::reusedBlockMinimum, 0},
  };
  for (const row& r : rows) {
    eRegion& region = fileRegion();
    region.release();
    char* block = static_cast<char*>(region.allocate(r.givenBack, 16));
    region.giveBack(block, r.givenBack);
    char* taken = static_cast<char*>(region.allocateReusing(r.asked, 8));
    EXPECT_TRUE(region.contains(taken)) << r.what;
    if (r.expectedOffset < 0)
      EXPECT_TRUE(taken < block || taken >= block + r.givenBack) << r.what;
    else
      EXPECT_EQ(taken, block + r.expectedOffset) << r.what;
  }

  eRegion& region = fileRegion();
  region.release();
  char* block = static_cast<char*>(region.allocate(8192, 16));
  region.giveBack(block, 8192);
  char* first = static_cast<char*>(region.allocateReusing(1000, 8));
  char* second = static_cast<char*>(region.allocateReusing(1000, 16));
  EXPECT_EQ(first, block);
  EXPECT_EQ(second, block + 1008) << "the rest, from the next 16-byte boundary";
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(second) % 16, 0u);
  char* third = static_cast<char*>(region.allocateReusing(8192 - 2016 + 1, 8));
  EXPECT_TRUE(third < block || third >= block + 8192) << "the rest does not hold one byte more";
  EXPECT_EQ(region.allocateReusing(8192 - 2016, 8), block + 2016) << "the rest exactly";

  region.giveBack(block, 8192);
  region.release();
  char* afterRelease = static_cast<char*>(region.allocateReusing(4096, 8));
  std::memset(afterRelease, 1, 4096);
  char* next = static_cast<char*>(region.allocateReusing(4096, 8));
  EXPECT_TRUE(next >= afterRelease + 4096 || next + 4096 <= afterRelease)
      << "a block kept before the release is not handed out again";
  region.release();
}

// A scope's containers grow in the region's memory; one that is dropped after its region was
// released gives nothing back, so what the region handed out since stays whole.
TEST_F(regionTest, aContainerOutlivingItsRegionsReleaseGivesNothingBack) {
  eRegion& region = fileRegion();
  region.release();
  auto memory = std::make_unique<regionMemory>(region);
  auto items = std::make_unique<std::pmr::vector<std::uint64_t>>(memory.get());
  for (std::uint64_t i = 0; i < 4096; ++i) items->push_back(i);
  region.release();
  const std::size_t bytes = 1u << 16;
  auto* later = static_cast<unsigned char*>(region.allocate(bytes, 16));
  std::memset(later, 0x5A, bytes);
  items.reset(); // gives its block back to a region that no longer holds it
  auto* taken = static_cast<unsigned char*>(region.allocateReusing(4096 * sizeof(std::uint64_t), 8));
  EXPECT_TRUE(taken >= later + bytes || taken + 4096 * sizeof(std::uint64_t) <= later);
  for (std::size_t i = 0; i < bytes; ++i) ASSERT_EQ(later[i], 0x5A) << i;
  region.release();
}

TEST_F(regionTest, runObjectStoringAFileObjectIsAnInternalErrorWhileChecksAreOn) {
  eTypeNameInfo* runName = eTypeNameInfo::_new(at(1, 1));
  typeSubstitution* fileSubstitution;
  {
    regionGuard guard(fileRegion());
    fileSubstitution = typeSubstitution::null(); // shared: lives in the run region
    EXPECT_TRUE(isInRunRegion(fileSubstitution));
  }
  runName->setTypeSubstitution(fileSubstitution); // run to run: fine
  eTypeNameInfo* fileName;
  {
    regionGuard guard(fileRegion());
    fileName = eTypeNameInfo::_new(at(1, 1));
  }
  fileName->setTypeSubstitution(typeSubstitution::null());          // file to run: fine
  auto* fileObject = reinterpret_cast<typeSubstitution*>(fileName); // any file-region address
  EXPECT_EQ(caughtInternalError([&] { runName->setTypeSubstitution(fileObject); }),
            u"eTree/eTypeNameInfo::typesubstitution: run object refers to the file region");
  setRegionChecks(false);
  runName->setTypeSubstitution(fileObject); // unchecked in release builds
}

// While the run region is current (the declarations run), the guard makes the file region current
// for a holder of the file or of an implementation; under any other current region, or for a
// holder of the run, the current region stays.
TEST_F(regionTest, fileHolderGuardLeavesTheRunRegionOnlyForAHolderOfTheFile) {
  enum where : int { run, file, implementation };
  eRegion* regions[] = {&runRegion(), &fileRegion(), &implementationRegion()};
  const void* holders[3];
  for (int w : {run, file, implementation}) {
    regionGuard guard(*regions[w]);
    holders[w] = eBaseInfo::_new(at(1, 1));
  }
  struct row {
    where current;
    where holder;
    where inside;
  };
  const row rows[] = {
      {run, run, run},
      {run, file, file},
      {run, implementation, file},
      {file, run, file},
      {file, file, file},
      {implementation, run, implementation},
      {implementation, file, implementation},
      {implementation, implementation, implementation},
  };
  for (const row& r : rows) {
    regionGuard current(*regions[r.current]);
    {
      const fileHolderRegionGuard withHolder(holders[r.holder]);
      EXPECT_EQ(&currentRegion(), regions[r.inside]) << r.current << " " << r.holder;
    }
    EXPECT_EQ(&currentRegion(), regions[r.current]) << r.current << " " << r.holder;
  }
}

// What is made lazily for an object goes where the object is emptied: for an object the phases
// made for the implementation being worked on, into the implementation region, which empties
// them together; for one of the file, or one an earlier implementation kept, into the file region
// (the implementation region's next release must not take what such an object then holds). The
// holder guard places what a scope or object keeps by the same rule.
TEST_F(regionTest, lazyPartsOfAnObjectGoWhereTheObjectIsEmptied) {
  eRegion& implementation = implementationRegion();
  enum where : int { file, implementation_ };
  eRegion* regions[] = {&fileRegion(), &implementation};
  eBaseInfo* ofTheFile = nullptr;
  eBaseInfo* keptByAnEarlierImplementation = nullptr;
  eBaseInfo* ofThisImplementation = nullptr;
  {
    regionGuard inFile(fileRegion());
    ofTheFile = eBaseInfo::_new(at(1, 1));
  }
  {
    regionGuard inImplementation(implementation);
    keptByAnEarlierImplementation = eBaseInfo::_new(at(2, 1));
    implementation.keepAllSoFar();
    implementation.release();
    ofThisImplementation = eBaseInfo::_new(at(3, 1));
  }
  struct row {
    const char* what;
    where current;
    const eBaseInfo* object;
    where lazyParts;
  };
  const row rows[] = {
      {"file object, file current", file, ofTheFile, file},
      {"file object, implementation current", implementation_, ofTheFile, file},
      {"kept object, implementation current", implementation_, keptByAnEarlierImplementation, file},
      {"this implementation's object, implementation current", implementation_, ofThisImplementation,
       implementation_},
      {"this implementation's object, file current", file, ofThisImplementation, file},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    regionGuard current(*regions[r.current]);
    EXPECT_EQ(&r.object->holderRegion(), regions[r.lazyParts]);
    const holderRegionGuard withHolder(r.object);
    EXPECT_EQ(&currentRegion(), r.current == file ? regions[file] : regions[r.lazyParts]);
  }
  implementation.forgetKept();
  implementation.release();
}

} // namespace
} // namespace cvx::compiler::eTree::testing

#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTreeDump.h"
#include "entityFixture.h"

namespace cvx::compiler::eTree::testing {
namespace {

TEST_F(regionTest, runObjectsDumpTheSameAfterTheFileRegionIsReleased) {
  entityFixture declarations(runRegion());
  entityFixture implementation(fileRegion());
  const eMemberDeclaration* integer =
      declarations.builtinDomain(u"integer", 4, runtime::TypeKind::signedIntegralType);
  const eMemberDeclaration* p =
      declarations.predicate(u"p", declarations.predicateType({declarations.typeName(u"integer")}));
  eTreeDumper before;
  before.node(u"domain", integer);
  before.node(u"predicate", p);
  {
    // A file's clause of p: its information lives in the file region and points at p.
    regionGuard guard(fileRegion());
    eClauseInfo* clause = implementation.beginClause(10);
    clause->setMemberDeclaration(p);
    implementation.clause(u"p", {implementation.integer(1)}, nullptr,
                          mkTerm::succeedterm(eSucceedTermInfo::_new({})));
    static_cast<ePredicateInfo*>(p->info)->localMemberFirstClauseOpt(clause); // a per-file field
  }
  p->info->finish_compile1Source(); // clears the per-file fields before the release
  endSourceFile();
  eTreeDumper after;
  after.node(u"domain", integer);
  after.node(u"predicate", p);
  EXPECT_EQ(after.text(), before.text());
}

TEST_F(regionTest, aRunMetaVariableBoundToAFileTypeIsAnInternalError) {
  entityFixture declarations(runRegion());
  declarations.builtinDomain(u"integer", 4, runtime::TypeKind::signedIntegralType);
  const eTypeExpression* runMeta = eTools::_mk_eTypeMetaVariable(u"R");
  const eTypeExpression* fileType;
  {
    regionGuard guard(fileRegion());
    fileType = declarations.typeName(u"integer");   // made in the run fixture's region...
    fileType = mkTypeExpression::boxtype(fileType); // ...wrapped by a node in the file region
  }
  eUndoSource source;
  EXPECT_EQ(caughtInternalError(
                [&] { as<eTypeExpression::typemetavariable>(runMeta).info->trySetType(source, fileType); }),
            u"eTree/eTypeMetaVariableInfo::type_fact: run object refers to the file region");
  EXPECT_TRUE(as<eTypeExpression::typemetavariable>(runMeta).info->trySetType(
      source, declarations.typeName(u"integer")));
}

} // namespace
} // namespace cvx::compiler::eTree::testing
