// The sections of a unit and the framing of the run-time dictionaries: names and characteristics
// as the file's section headers hold them, the dictionary pieces and the dictionary of
// dictionaries byte for byte with their relocations (mingw-w64 objdump), the unit description, and
// which sections exist with and without a goal and full debug information.
#include "cvxc/Generation/DataGeneration/runTimeStructureGenerator.h"
#include "cvxc/Generation/ObjectFile/cReferedEntitiesManagement.h"
#include "cvxc/Generation/ObjectFile/objectSegment.h"
#include "eTreeTestSupport.h"
#include "runTimeDataFixture.h"

#include <map>

namespace cvx::compiler::Generation::testing {
namespace {

// Name -> characteristics of every section, failing when two sections of one name differ.
std::map<std::string, std::uint32_t> characteristicsByName(const std::vector<coffSection>& sections) {
  std::map<std::string, std::uint32_t> result;
  for (const coffSection& s : sections) {
    // When the name is already there, emplace leaves the first entry alone and returns it, so a
    // later section is compared with the first one of its name.
    auto [at, added] = result.emplace(s.name, s.characteristics);
    EXPECT_EQ(at->second, s.characteristics) << s.name;
  }
  return result;
}

// The tests choose the debug options with startUnit before calling writeUnit, which reads them
// through compilerState.
class unitSectionsTest : public runTimeDataTest {
protected:
  // What the driver writes for a unit: some code, the goal's framing, the unit description and
  // the dictionary entries.
  void writeUnit(bool isGoalUnit) {
    cgen::GEN_SetCurrentSegment(runTimeData()._getCommonCodeSegment());
    // One byte makes the code section non-empty; the unit description test expects exactly this
    // length of 1.
    cgen::GEN_EmitByte(0xC3);
    if (isGoalUnit) runTimeData().generateSpecialSegments();
    if (compilerState::isDebugFull()) runTimeData().generateExtraDebugInfo();
    // The entries go into the $C pieces. A COFF linker sorts pieces of one name by the text after
    // the dollar sign, so they land between the $A start and the $E end although they are written
    // after both.
    runTimeStructureGenerator::generate_ScopesDictionary();
    runTimeStructureGenerator::generate_SymbolsDictionary();
  }
};

TEST_F(unitSectionsTest, aGoalUnitWithFullDebugInformationFramesThreeDictionaries) {
  startUnit(u"/DEBUG:FULL t.cvx");
  writeUnit(true);
  // The whole map is compared, so an unexpected section fails as well. CVXtpl has no $C piece
  // because writeUnit generates no type descriptors.
  std::map<std::string, std::uint32_t> expected = {
      {".text", 0x60000020},    {".rdata", 0x40000040},   {"CVXini$A", 0x40300040}, {"CVXini$E", 0x40300040},
      {"CVXsym$A", 0x40300040}, {"CVXsym$E", 0x40300040}, {"CVXtpl$A", 0x40300040}, {"CVXtpl$E", 0x40300040},
      {"CVXini$C", 0x40300040}, {"CVXsym$C", 0x40300040}, {"CVXDBG", 0x40300040},   {"CVXStrs", 0x40301040}};
  EXPECT_EQ(characteristicsByName(sections()), expected);
  // The map folds sections of the same name together, so the count needs a check of its own.
  EXPECT_EQ(sectionsNamed(".rdata").size(), 1u);

  // Start pieces: 8 for the scopes, 0 for the others; each end piece exactly {0, 0xFFFFFFFE}.
  EXPECT_NE(contents("CVXini$A").find(" 0000 08000000  "), std::string::npos) << contents("CVXini$A");
  for (const char* piece : {"CVXsym$A", "CVXtpl$A"})
    EXPECT_NE(contents(piece).find(" 0000 00000000  "), std::string::npos) << contents(piece);
  for (const char* piece : {"CVXini$E", "CVXsym$E", "CVXtpl$E"}) {
    EXPECT_EQ(sectionsNamed(piece).at(0).rawSize, 8u);
    EXPECT_NE(contents(piece).find(" 0000 00000000 feffffff  "), std::string::npos) << contents(piece);
  }

  // _CVXStartOfDictionary: 1, scopes, 2, symbols, 3, type descriptors, 0xFFFFFFFE.
  std::string dictionary = contents(".rdata");
  // The pointers read as zero here because relocations fill them in.
  EXPECT_NE(dictionary.find(" 0000 01000000 00000000 02000000 00000000  "), std::string::npos) << dictionary;
  EXPECT_NE(dictionary.find(" 0010 03000000 00000000 feffffff  "), std::string::npos) << dictionary;
  std::string relocations = objdump("-r -j .rdata");
  // Pairs are 8 bytes long with the pointer second, so the three pointers lie at 4, 12 and 20, or
  // 0x04, 0x0c and 0x14.
  for (const char* line : {"00000004 dir32             _CVXStartOfClassDescriptors",
                           "0000000c dir32             _CVXStartOfSymbols",
                           "00000014 dir32             _CVXStartOfTypeLibraries"})
    EXPECT_NE(relocations.find(line), std::string::npos) << line << "\n" << relocations;
  std::string symbols = objdump("-t");
  for (const char* name : {" _CVXStartOfDictionary", " _CVXStartOfClassDescriptors", " _CVXStartOfSymbols",
                           " _CVXStartOfTypeLibraries"})
    EXPECT_NE(symbols.find(std::string(" 0x00000000") + name + "\n"), std::string::npos) << name << symbols;

  // The unit description: 16, 7100, start of .text, 1 byte of code, the source file's name.
  EXPECT_EQ(sectionsNamed("CVXDBG").at(0).rawSize, 16u);
  // The first word packs two 16-bit numbers: 10 00 is 16 and bc 1b is 0x1BBC, or 7100. The third
  // word is the code length of 1.
  EXPECT_NE(contents("CVXDBG").find(" 0000 1000bc1b 00000000 01000000 00000000  "), std::string::npos)
      << contents("CVXDBG");
  std::string unitRelocations = objdump("-r -j CVXDBG");
  EXPECT_NE(unitRelocations.find("00000004 dir32             .text"), std::string::npos) << unitRelocations;
  // The symbol's name is matched by its beginning and its end, leaving the part between them open.
  EXPECT_NE(unitRelocations.find("0000000c dir32             $$str$"), std::string::npos) << unitRelocations;
  EXPECT_NE(unitRelocations.find("$t.cvx$$"), std::string::npos) << unitRelocations;
}

TEST_F(unitSectionsTest, withoutFullDebugInformationTheUnitDescriptionAndTheTypeDictionaryAreLeftOut) {
  writeUnit(true);
  for (const char* absent : {"CVXDBG", "CVXtpl$A", "CVXtpl$C", "CVXtpl$E"})
    EXPECT_TRUE(sectionsNamed(absent).empty()) << absent;
  // Two pairs: (1, scopes), (2, symbols), then the end.
  std::string dictionary = contents(".rdata");
  EXPECT_NE(dictionary.find(" 0000 01000000 00000000 02000000 00000000  "), std::string::npos) << dictionary;
  EXPECT_NE(dictionary.find(" 0010 feffffff  "), std::string::npos) << dictionary;
  // Two pairs of 8 bytes and the 4-byte end marker make 20; the third pair present under full
  // debug information would make it 28.
  EXPECT_EQ(sectionsNamed(".rdata").at(0).rawSize, 20u);
}

TEST_F(unitSectionsTest, aUnitWithoutAGoalHasNoDictionaryFraming) {
  writeUnit(false);
  for (const char* absent : {"CVXini$A", "CVXini$E", "CVXsym$A", "CVXsym$E", ".drectve"})
    EXPECT_TRUE(sectionsNamed(absent).empty()) << absent;
  // The entry pieces are still written without a goal, because the linker joins them with the
  // framing from the goal's unit.
  EXPECT_EQ(sectionsNamed("CVXini$C").size(), 1u);
  EXPECT_EQ(sectionsNamed("CVXsym$C").size(), 1u);
  EXPECT_EQ(objdump("-t").find("_CVXStartOfDictionary"), std::string::npos);
}

TEST_F(unitSectionsTest, aUnitWithFullDebugInformationAndNoCodeRecordsNoCodeBase) {
  // writeUnit is not used here since it would emit a code byte.
  startUnit(u"/DEBUG:FULL t.cvx");
  runTimeData().generateExtraDebugInfo();
  EXPECT_NE(contents("CVXDBG").find(" 0000 1000bc1b 00000000 00000000 00000000  "), std::string::npos)
      << contents("CVXDBG");
  // The bytes alone cannot tell the cases apart: a start at offset 0 of .text also reads as zero.
  // The missing relocation is what shows that no code base was recorded.
  EXPECT_EQ(objdump("-r -j CVXDBG").find(".text"), std::string::npos);
}

TEST_F(unitSectionsTest, theCodeStartIsDefinedAtZeroWhateverSectionIsCurrent) {
  startUnit(u"/DEBUG:FULL t.cvx");
  cgen::ISegment* rdata = objectSegment::_getReadOnlyDataSegment();
  // Another section is made current and moved to offset 1, so a code start taken from the current
  // position would come out wrong in both section and offset.
  cgen::GEN_SetCurrentSegment(rdata);
  cgen::GEN_EmitByte(1);
  cgen::ISegment* code = objectSegment::_getCommonCodeSegment();
  // Creating the code section must leave the caller's current section in place.
  EXPECT_EQ(cgen::GEN_GetCurrentSegment(), rdata);
  EXPECT_EQ(objectSegment::_getStartOfCodeSegment()->segment, code);
  EXPECT_EQ(objectSegment::_getStartOfCodeSegment()->offset, 0u);
}

TEST_F(unitSectionsTest, remeberedSectionsAreMadeOnceAndConstantSectionsOnEveryRequest) {
  EXPECT_EQ(objectSegment::_getReadOnlyDataSegment(), objectSegment::_getReadOnlyDataSegment());
  EXPECT_EQ(objectSegment::_getPredicateCodeSegment(), objectSegment::_getCommonCodeSegment());
  // The code section exists by now through the line above, so the try form has one to find.
  EXPECT_EQ(objectSegment::_tryGetCommonCodeSegment(), objectSegment::_getCommonCodeSegment());
  EXPECT_NE(objectSegment::_mk_ConstantSegment(), objectSegment::_mk_ConstantSegment());
  // These four calls are made for their effect: the section headers checked below must exist even
  // though nothing is written into them.
  objectSegment::_mk_InterfaceDescriptorSegment();
  objectSegment::_mk_ClassDescriptorAndDomainsSegment();
  objectSegment::_getReadWriteDataSegment();
  objectSegment::_getReadWriteDataGcRootSegment();
  std::vector<coffSection> all = sections();
  // The two requests above left two empty sections of the same name.
  EXPECT_EQ(sectionsNamed("CVXConst"),
            (std::vector<coffSection>{{"CVXConst", 0, 0x40001040}, {"CVXConst", 0, 0x40001040}}));
  EXPECT_EQ(sectionsNamed("CVXInter"), (std::vector<coffSection>{{"CVXInter", 0, 0x40001040}}));
  EXPECT_EQ(sectionsNamed("CVXClass"), (std::vector<coffSection>{{"CVXClass", 0, 0x40000040}}));
  EXPECT_EQ(sectionsNamed(".data"), (std::vector<coffSection>{{".data", 0, 0xC0300040}}));
  EXPECT_EQ(sectionsNamed(".gcroot"), (std::vector<coffSection>{{".gcroot", 0, 0xC0300040}}));
}

TEST_F(unitSectionsTest, characterSizesGiveAlignmentBits) {
  struct row {
    std::uint32_t size, bits;
  };
  // Size 0 is treated like 4. For the others the alignment digit goes up by one for each doubling:
  // 1, 2, 3 for sizes 1, 2, 4.
  for (row r : {row{1, 0x00100000}, row{2, 0x00200000}, row{4, 0x00300000}, row{0, 0x00300000}})
    EXPECT_EQ(objectSegment::_charSize2AlignFlag(r.size), r.bits) << r.size;
}

TEST_F(unitSectionsTest, theCodeStartUnsetIsAnInternalError) {
  // No code section has been requested in this test, and that request is what sets the start;
  // callers have to make it first.
  EXPECT_NE(eTree::testing::caughtInternalError([] { objectSegment::_getStartOfCodeSegment(); }), u"");
}

TEST_F(unitSectionsTest, aRoutineIsOneExternalSymbolPerUnit) {
  cgen::TReferedEntity* fail =
      cReferedEntitiesManagement::_getRunTimeFunctionRE(runTimeFunctionKind::rtf_fail);
  EXPECT_EQ(cReferedEntitiesManagement::_getRunTimeFunctionRE(runTimeFunctionKind::rtf_fail), fail);
  EXPECT_NE(cReferedEntitiesManagement::_getRunTimeFunctionRE(runTimeFunctionKind::rtf_comparison),
            cReferedEntitiesManagement::_getRunTimeFunctionRE(runTimeFunctionKind::rtf_compareobjects));
  EXPECT_EQ(cReferedEntitiesManagement::_tryGetReferedEntityName(fail), u"?Run_Fail@Kernel@CVX@@YAXXZ");
  // A section's own entity is not a routine and so has no name to give; a null entity is accepted
  // and answered the same way.
  EXPECT_EQ(cReferedEntitiesManagement::_tryGetReferedEntityName(
                objectSegment::_getReadOnlyDataSegment()->getSectionEntity()),
            std::nullopt);
  EXPECT_EQ(cReferedEntitiesManagement::_tryGetReferedEntityName(nullptr), std::nullopt);
  cgen::GEN_SetCurrentSegment(objectSegment::_getReadWriteDataSegment());
  // Two references of 4 bytes are laid one after the other, the second with an offset of 8, which
  // gives the words 0 and 8 checked at the end.
  cReferedEntitiesManagement::fixUpDirect(fail);
  cReferedEntitiesManagement::fixUpDirectOffset(
      cReferedEntitiesManagement::_getRunTimeFunctionRE(runTimeFunctionKind::rtf_fail), 8);
  cReferedEntitiesManagement::clear();
  // Clearing forgets the entity, so the same kind now yields a different one.
  EXPECT_NE(cReferedEntitiesManagement::_getRunTimeFunctionRE(runTimeFunctionKind::rtf_fail), fail);
  std::string symbols = objdump("-t");
  // The first and last occurrence coincide when the name is in the symbol table once, despite the
  // second entity.
  EXPECT_EQ(symbols.find("?Run_Fail@"), symbols.rfind("?Run_Fail@")) << symbols;
  EXPECT_NE(contents(".data").find(" 0000 00000000 08000000  "), std::string::npos) << contents(".data");
}

} // namespace
} // namespace cvx::compiler::Generation::testing
