// Constant blocks of the unit's read-only data and the linker's export directives, read back with
// the mingw-w64 objdump: 8-bit strings, functor and predicate values, binaries (entity at the
// data), and the directives with their postfix, quoting and refusals.
#include "cvxc/Generation/DataGeneration/constantTermAllocator.h"
#include "cvxc/Generation/ObjectFile/objectSegment.h"
#include "runTimeDataFixture.h"

namespace cvx::compiler::Generation::testing {
namespace {

namespace allocator = constantTermAllocator;

class constantDataTest : public runTimeDataTest {
protected:
  // The word in .data that refers to `entity`, so its address shows as the word's addend.
  void referFromData(cgen::TReferedEntity* entity) {
    cgen::ISegment* previous = cgen::GEN_SetCurrentSegment(objectSegment::_getReadWriteDataSegment());
    cgen::GEN_FixUpDirect(entity);
    cgen::GEN_SetCurrentSegment(previous);
  }
  std::string directives() {
    write();
    std::string dumped = (directory / "drectve.bin").string();
    commandOutput("i686-w64-mingw32-objcopy --dump-section .drectve=" + dumped + " " + path() + " " +
                  (directory / "copy.obj").string() + " 2>&1");
    return commandOutput("cat " + dumped);
  }
};

TEST_F(constantDataTest, blocksStartAtMultiplesOfFourInReadOnlyData) {
  allocator::_createString8("Get");
  allocator::_createFunctorValue(0x01020304);
  allocator::_createClassRavavePredicateValue(cgen::GEN_CreateNamedReferedEntity(u"_run"));
  cgen::TReferedEntity* binary =
      allocator::_createNativeBinary(std::vector<std::byte>{std::byte{1}, std::byte{2}, std::byte{3}});
  referFromData(binary);
  // "Get\0", functor, {_run, 0}, {7, 1, 2, 3}.
  std::string rdata = contents(".rdata");
  EXPECT_NE(rdata.find(" 0000 47657400 04030201 00000000 00000000  "), std::string::npos) << rdata;
  EXPECT_NE(rdata.find(" 0010 07000000 010203"), std::string::npos) << rdata;
  EXPECT_NE(objdump("-r -j .rdata").find("00000008 dir32             _run"), std::string::npos);
  // The binary's value is its data, 4 bytes into its block at 0x10.
  EXPECT_NE(contents(".data").find(" 0000 14000000  "), std::string::npos) << contents(".data");
}

TEST_F(constantDataTest, exportDirectivesNameThePredicateAndMarkTheLoadersEntries) {
  struct row {
    std::string externalName;
    std::u16string key;
    std::string text;
  };
  const std::vector<row> rows = {
      {"alpha", u"alpha", "/EXPORT:alpha "},
      {"DllRegisterServer", u"dllregisterserver", "/EXPORT:DllRegisterServer,PRIVATE "},
      {"_x@0", u"dllregisterserverex", "/EXPORT:_x@0,PRIVATE "},
      {"x", u"DllRegisterServer", "/EXPORT:x "},
      {"a b", u"ab", "/EXPORT:\"a b\" "},
      {"a,PRIVATE", u"dllcanunloadnow", "/EXPORT:\"a,PRIVATE\",PRIVATE "},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.externalName);
    written = false;
    generation::cleanup();
    startUnit(u"/DEBUG:OFF t.cvx");
    allocator::addLinkerExportDirective(r.externalName, r.key);
    EXPECT_EQ(directives(), r.text);
    EXPECT_EQ(sectionsNamed(".drectve"),
              (std::vector<coffSection>{{".drectve", std::uint32_t(r.text.size()), 0x00100A00}}));
  }
}

TEST_F(constantDataTest, directivesFollowEachOtherWithoutGaps) {
  allocator::addLinkerExportDirective("Run", u"run");
  allocator::addLinkerExportDirective("DllGetClassObject", u"dllgetclassobject");
  EXPECT_EQ(directives(), "/EXPORT:Run /EXPORT:DllGetClassObject,PRIVATE ");
}

TEST_F(constantDataTest, aNameWithAQuoteOrANulIsRefusedAndNeverReachesTheLinker) {
  for (std::string_view name :
       {std::string_view("a\"b /EXPORT:evil"), std::string_view("a\0b", 3), std::string_view()}) {
    messageMgr::reset();
    allocator::addLinkerExportDirective(name, u"p");
    auto recorded = messageMgr::recordedMessages();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].code, 311u); // illegal external name
  }
  EXPECT_TRUE(sectionsNamed(".drectve").empty());
}

} // namespace
} // namespace cvx::compiler::Generation::testing
