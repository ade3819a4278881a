// The two regions: what a released file region looks like, reuse of its memory across files,
// and the check that keeps run objects from pointing into the file region.
#include "cvxc/eTree/eRegion.h"

#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/typeSubstitution/typeSubstitution.h"
#include "eTreeTestSupport.h"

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
      declarations.builtinDomain(u"integer", 4, reflection::typeKind::signedintegraltype);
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
  declarations.builtinDomain(u"integer", 4, reflection::typeKind::signedintegraltype);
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
