// Reading objects: sections mapped to segments, classes and groups (read back from the map
// file), the language's dictionary sections merged in name order with duplicate class entries
// dropped, COMDAT choices, ".drectve" exports, communals, weak externals, relocation overflow,
// library search order with -B, the default symbol and decorated export matches.
#include "linkerTestSupport.h"

#include <cstring>
#include <functional>

namespace cvx::link::test {
namespace {

class ObjectReadingTest : public LinkerTest {
protected:
  std::string mapText() {
    auto bytes = readFile("out.map");
    std::string text(bytes.begin(), bytes.end());
    std::string lf;
    for (char c : text)
      if (c != '\r') lf += c;
    return lf;
  }
  std::string dump(const std::string& options, const std::string& file = "out.exe") {
    return run(std::string(CVX_MINGW_OBJDUMP) + " " + options + " " + file);
  }
};

const char* const startSource = "  .text\n  .globl _start\n_start:\n  ret\n";

// Rewrites the raw-data size and the characteristics of the named section of an object.
void patchSection(const std::string& object, const std::string& section,
                  const std::function<void(std::uint32_t& rawSize, std::uint32_t& flags)>& change) {
  auto bytes = readFile(object);
  std::size_t table = 20 + u16At(bytes, 16);
  for (std::size_t i = 0; i < u16At(bytes, 2); ++i) {
    std::size_t header = table + 40 * i;
    if (std::string(reinterpret_cast<const char*>(&bytes[header]), 8).c_str() != section) continue;
    std::uint32_t rawSize = u32At(bytes, header + 16), flags = u32At(bytes, header + 36);
    change(rawSize, flags);
    for (int k = 0; k < 4; ++k) {
      bytes[header + 16 + k] = static_cast<std::uint8_t>(rawSize >> (8 * k));
      bytes[header + 36 + k] = static_cast<std::uint8_t>(flags >> (8 * k));
    }
    writeFile(object, std::string(bytes.begin(), bytes.end()));
    return;
  }
  ADD_FAILURE() << object << " has no section " << section;
}

std::uint32_t withAlignmentField(std::uint32_t flags, int field) {
  return (flags & ~0x00F00000u) | static_cast<std::uint32_t>(field) << 20;
}

TEST_F(ObjectReadingTest, SectionsGetClassesAndGroups) {
  assemble("a.obj", std::string(startSource) + "  .section .text$x,\"xr\"\n  ret\n"
                                               "  .data\n  .long 1\n"
                                               "  .section .mydata,\"dw\"\n  .long 2\n"
                                               "  .section .myconst,\"dr\"\n  .long 3\n"
                                               "  .section .rdata$z,\"dr\"\n  .long 4\n"
                                               "  .section .gcroot,\"dw\"\n  .long 5\n"
                                               "  .section CVXDBG,\"dr\"\n  .long 6\n"
                                               "  .bss\n  .space 8\n");
  LinkRun r = link({"-TP", "-E_start", "-M", "a.obj"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  std::string map = mapText();
  for (const char* line :
       {".text::CODE::<no group> F=4", ".text$x::CODE::<no group> F=4", ".data::DATA::DGROUP F=4",
        ".mydata::DATA::DGROUP F=4", ".myconst::.myconst::.rdata F=4", ".rdata$z::.rdata$z::.rdata F=4",
        ".gcroot::.gcroot::.gcroot F=4", "CVXDBG::CVXDBG::CVXDBG F=4", ".bss::BSS::DGROUP F=4",
        "Name=< .gcroot>, \tChars=C0000040h. [IRW]", "Name=<  CVXDBG>, \tChars=40000040h. [IR]",
        "Name=<  .rdata>, \tChars=40000040h. [IR]"})
    EXPECT_NE(map.find(line), std::string::npos) << line << "\n" << map;
  // With -5 read-only data joins the writable data.
  LinkRun old = link({"-TP", "-E_start", "-M", "-5", "a.obj"});
  ASSERT_EQ(old.exitCode, 0) << old.out;
  EXPECT_NE(mapText().find(".myconst::DATA::DGROUP F=4"), std::string::npos) << mapText();
}

// The second object's data piece follows a one-byte piece at the offset its section's alignment
// field gives: 1 to 64 bytes as stated, 16 bytes for none, 16 bytes, and 128 bytes or more.
TEST_F(ObjectReadingTest, SectionAlignmentPlacesTheNextPiece) {
  struct Case {
    int field;
    const char* pieceLine;
  };
  // The assembler pads sections to their alignment: a's data is cut back to its one byte.
  assemble("a.obj", std::string(startSource) + "  .data\n  .byte 1\n");
  patchSection("a.obj", ".data", [](std::uint32_t& rawSize, std::uint32_t& flags) {
    rawSize = 1;
    flags = withAlignmentField(flags, 1);
  });
  for (Case c :
       {Case{1, "002001"}, Case{2, "002002"}, Case{3, "002004"}, Case{4, "002008"}, Case{5, "002010"},
        Case{6, "002020"}, Case{7, "002040"}, Case{0, "002010"}, Case{8, "002010"}, Case{14, "002010"}}) {
    assemble("b.obj", "  .data\n  .byte 2\n");
    patchSection("b.obj", ".data",
                 [&](std::uint32_t&, std::uint32_t& flags) { flags = withAlignmentField(flags, c.field); });
    LinkRun r = link({"-TP", "-E_start", "-M", "a.obj", "b.obj"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    // The data segment's pieces: a's at its start, then b's.
    std::string map = mapText();
    std::size_t segment = map.find(".data::DATA::DGROUP");
    ASSERT_NE(segment, std::string::npos) << map;
    std::string pieces = std::string("   002000   Module 'a.obj'\n   ") + c.pieceLine + "   Module 'b.obj'\n";
    EXPECT_EQ(map.substr(map.find('\n', segment) + 1, pieces.size()), pieces)
        << "alignment field " << c.field;
  }
}

// Sections flagged as discardable, removed, information or not padded take no place in the image.
TEST_F(ObjectReadingTest, FlaggedSectionsAreLeftOut) {
  for (std::uint32_t flag : {0x02000000u, 0x800u, 0x200u, 0x8u}) {
    assemble("a.obj", std::string(startSource) + "  .section .extra,\"dw\"\n  .long 5\n");
    patchSection("a.obj", ".extra", [&](std::uint32_t&, std::uint32_t& flags) { flags |= flag; });
    LinkRun r = link({"-TP", "-E_start", "-M", "a.obj"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(mapText().find(".extra"), std::string::npos) << std::hex << flag << "\n" << mapText();
  }
}

TEST_F(ObjectReadingTest, DictionaryPiecesMergeInNameOrderAndDropDuplicateEntries) {
  assemble("desc.obj", std::string(startSource) + "  .data\n  .globl _desc1\n_desc1: .long 1\n"
                                                  "  .section CVXini$A,\"dr\"\n  .long 8\n"
                                                  "  .section CVXini$E,\"dr\"\n  .long 0, 0xFFFFFFFE\n");
  const char* entry = "  .section CVXini$C,\"dr\"\n  .long _desc1\n";
  assemble("u1.obj", entry);
  assemble("u2.obj", entry);
  LinkRun r = link({"-TP", "-E_start", "desc.obj", "u1.obj", "u2.obj"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  std::string contents = dump("-s -j CVXini");
  // $A, one entry for _desc1 (0x402000), then $E moved down; the freed word stays zero.
  EXPECT_NE(contents.find(" 403000 08000000 00204000 00000000 feffffff"), std::string::npos) << contents;
  EXPECT_NE(contents.find(" 403010 00000000 "), std::string::npos) << contents;
}

TEST_F(ObjectReadingTest, FirstComdatCopyWinsAndNoDuplicatesCopyIsRefused) {
  auto comdat = [](const char* kind, int value) {
    return std::string("  .section .text$f,\"xr\"\n  .linkonce ") + kind + "\n  .globl _f\n_f:\n  movl $" +
           std::to_string(value) + ", %eax\n  ret\n";
  };
  assemble("a.obj", std::string(startSource) + "  call _f\n");
  assemble("f1.obj", comdat("discard", 1));
  assemble("f2.obj", comdat("discard", 2));
  LinkRun r = link({"-TP", "-E_start", "a.obj", "f1.obj", "f2.obj"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  std::string code = dump("-d");
  EXPECT_NE(code.find("mov    $0x1,%eax"), std::string::npos) << code;
  EXPECT_EQ(code.find("mov    $0x2,%eax"), std::string::npos) << code;

  assemble("o1.obj", comdat("one_only", 1));
  assemble("o2.obj", comdat("one_only", 2));
  LinkRun refused = link({"-TP", "-E_start", "a.obj", "o1.obj", "o2.obj"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.out.find("Error 2528: 'o2.obj' - symbol '_f' redefinition (see 'o1.obj')"),
            std::string::npos)
      << refused.out;
}

// Associative sections (written by llvm-mc, which spells them) follow the COMDAT section they
// belong to: the second object's copy of _f is dropped, and with it its 12 bytes of data.
TEST_F(ObjectReadingTest, AssociativeSectionsFollowTheirParent) {
  auto object = [](const std::string& name, const std::string& source) {
    writeFile(name + ".s", source);
    int status = 0;
    std::string output =
        run(std::string(CVX_LLVM_MC) + " -triple i686-windows-gnu -filetype=obj " + name + ".s -o " + name,
            &status);
    ASSERT_EQ(status, 0) << output;
  };
  const std::string pair = "  .section .text$f,\"xr\",discard,_f\n  .globl _f\n_f:\n  ret\n"
                           "  .section .data$f,\"dw\",associative,_f\n";
  object("c1.obj", "  .text\n  .globl _start\n_start:\n  call _f\n  ret\n" + pair + "  .long 11\n");
  object("c2.obj", pair + "  .long 22, 33, 44\n");
  LinkRun r = link({"-TP", "-E_start", "-M", "c1.obj", "c2.obj"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  std::string map = mapText();
  EXPECT_NE(map.find("002000:000000 000004   .data$f::.data$f::.data F=4\n   002000   Module 'c1.obj'\n\n"),
            std::string::npos)
      << map;
  EXPECT_NE(map.find("001000:000008 000001   .text$f::CODE::<no group> F=4\n   001008   Module 'c1.obj'\n\n"),
            std::string::npos)
      << map;
}

// A COMDAT section whose only symbol is its section symbol has no key of its own: it is linked
// like an ordinary section, so the copies of two objects both stay.
TEST_F(ObjectReadingTest, ComdatWithOnlyItsSectionSymbolIsOrdinary) {
  auto keyless = [](const char* instruction) {
    return std::string("  .section .text$k,\"xr\"\n  .linkonce discard\n  ") + instruction + "\n";
  };
  assemble("a.obj", std::string(startSource));
  assemble("k1.obj", keyless("cltd"));
  assemble("k2.obj", keyless("cwtl"));
  LinkRun r = link({"-TP", "-E_start", "a.obj", "k1.obj", "k2.obj"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  std::string code = dump("-d");
  EXPECT_NE(code.find("cltd"), std::string::npos) << code;
  EXPECT_NE(code.find("cwtl"), std::string::npos) << code;
}

TEST_F(ObjectReadingTest, DirectivesExportNames) {
  assemble("a.obj",
           std::string(startSource) +
               "  .globl _f\n_f: ret\n  .globl _g\n_g: ret\n  .globl \"_h x\"\n\"_h x\": ret\n"
               "  .section .drectve,\"yn\"\n  .ascii \"/EXPORT:_f,PRIVATE /export:_g /EXPORT:\\\"_h x\\\" "
               "/DEFAULTLIB:libc  /EXPORT:_never\"\n");
  LinkRun r = link({"-TPD", "-M", "a.obj"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  std::string map = mapText();
  for (const char* line : {" <4._h x> Ord=1;", " <2._g> Ord=2;", " <2._f> Ord=3;"})
    EXPECT_NE(map.find(line), std::string::npos) << line << "\n" << map;
  EXPECT_EQ(map.find("_never"), std::string::npos) << map;
  // A quoted name left open runs to the end of the directives (16 bytes, no padding), or to the
  // NUL bytes that pad them.
  for (const char* name : {"_kk yzw", "_k y"}) {
    assemble("b.obj", std::string("  .text\n  .globl \"") + name + "\"\n\"" + name +
                          "\": ret\n  .section .drectve,\"yn\"\n  .ascii \"/EXPORT:\\\"" + name + "\"\n");
    LinkRun open = link({"-TPD", "-M", "b.obj"});
    ASSERT_EQ(open.exitCode, 0) << open.out;
    EXPECT_NE(mapText().find(" <" + std::to_string(std::strlen(name)) + "." + name + "> Ord=1;"),
              std::string::npos)
        << mapText();
  }
}

// Short import objects (written by llvm-dlltool) give their imports by name type: undecorated,
// as stored, and by ordinal.
TEST_F(ObjectReadingTest, ShortImportObjects) {
  writeFile("x.def", "LIBRARY x.dll\nEXPORTS\n  Beep@8\n  Click@4\n  ?f@@YAXXZ\n  Ord@4 @7 NONAME\n");
  int status = 0;
  std::string output = run("llvm-dlltool -m i386 -d x.def -l x.lib", &status);
  ASSERT_EQ(status, 0) << output;
  assemble("a.obj", std::string(startSource) +
                        "  call _Beep@8\n  call _Click@4\n  call \"?f@@YAXXZ\"\n  call _Ord@4\n");
  LinkRun r = link({"-TP", "-E_start", "a.obj", "x.lib"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  std::string p = dump("-p");
  for (const char* line : {"DLL Name: x.dll", "    0  Beep\n", "    0  Click\n", "    0  ?f@@YAXXZ\n",
                           "80000007\t    7  <none>"})
    EXPECT_NE(p.find(line), std::string::npos) << line << "\n" << p;
}

// A relative call can reach an import's jump stub, never its address slot.
TEST_F(ObjectReadingTest, RelativeReferenceToAnImportSlotIsRefused) {
  writeFile("x.def", "LIBRARY x.dll\nEXPORTS\n  Beep@8\n");
  int status = 0;
  std::string output = run("llvm-dlltool -m i386 -d x.def -l x.lib", &status);
  ASSERT_EQ(status, 0) << output;
  assemble("a.obj", std::string(startSource) + "  call __imp__Beep@8\n");
  LinkRun r = link({"-TP", "-E_start", "a.obj", "x.lib"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("Fatal error 2539: 'Offset32 SelfMode invalid' - FixUp error.\n"), std::string::npos)
      << r.out;
  EXPECT_FALSE(std::filesystem::exists("out.exe"));
}

// Archive members with long names (from GNU ar, ending in "/") keep their names without it.
TEST_F(ObjectReadingTest, LongMemberNames) {
  assemble("a.obj", std::string(startSource) + "  call _lib\n");
  assemble("a_rather_long_member_name.obj", "  .text\n  .globl _lib\n_lib: ret\n");
  ASSERT_EQ(run("ar rcs lib.a a_rather_long_member_name.obj"), "");
  ASSERT_EQ(link({"-TP", "-E_start", "-M", "a.obj", "lib.a"}).exitCode, 0);
  EXPECT_NE(mapText().find("Module 'a_rather_long_member_name.obj'\n"), std::string::npos) << mapText();

  // The same member behind an index of odd size: the long-names member starts one byte on.
  auto header = [](std::string name, std::size_t size) {
    name.resize(16, ' ');
    std::string sizeText = std::to_string(size);
    sizeText.resize(10, ' ');
    return name + "0           0     0     0       " + sizeText + "`\n";
  };
  auto object = readFile("a_rather_long_member_name.obj");
  std::string longNames = "a_rather_long_member_name.obj/\n\n"; // padded to an even size
  std::size_t member = 8 + 60 + 13 + 1 + 60 + longNames.size();
  std::string index = std::string{0, 0, 0, 1} +
                      std::string{0, 0, static_cast<char>(member >> 8), static_cast<char>(member)} +
                      std::string("_lib\0", 5);
  writeFile("odd.a", "!<arch>\n" + header("/", index.size()) + index + "\n" + header("//", longNames.size()) +
                         longNames + header("/0", object.size()) + std::string(object.begin(), object.end()));
  LinkRun odd = link({"-TP", "-E_start", "-M", "a.obj", "odd.a"});
  ASSERT_EQ(odd.exitCode, 0) << odd.out;
  ASSERT_EQ(member % 2, 0u);
  EXPECT_NE(mapText().find("Module 'a_rather_long_member_name.obj'\n"), std::string::npos) << mapText();
}

TEST_F(ObjectReadingTest, CommunalsShareOneSegment) {
  assemble("a.obj", std::string(startSource) + "  movl $_c6, %eax\n  movl $_c10, %eax\n  .comm _c6,6\n"
                                               "  .comm _c10,10\n  .comm _idle,4\n");
  LinkRun r = link({"-TP", "-E_start", "-M", "a.obj"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  std::string map = mapText();
  EXPECT_NE(map.find(":000000 000014   *** Comm1 ***::BSS::<no group>"), std::string::npos) << map;
  EXPECT_NE(map.find("02:00002000 _c6 \n"), std::string::npos) << map;
  EXPECT_NE(map.find("02:00002008 _c10 \n"), std::string::npos) << map;
  EXPECT_EQ(map.find("_idle"), std::string::npos) << map;
  // A later object's larger size wins, a smaller one does not: 6 (8) and 16 bytes.
  assemble("b.obj", "  .comm _c6,2\n  .comm _c10,16\n");
  ASSERT_EQ(link({"-TP", "-E_start", "-M", "a.obj", "b.obj"}).exitCode, 0);
  map = mapText();
  EXPECT_NE(map.find(":000000 000018   *** Comm1 ***::BSS::<no group>"), std::string::npos) << map;
  EXPECT_NE(map.find("02:00002008 _c10 \n"), std::string::npos) << map;
}

// The weak external's default comes from its auxiliary record; a strong definition elsewhere
// wins. The results are those of binutils' ld for the same objects.
TEST_F(ObjectReadingTest, WeakExternalsResolveLikeLd) {
  assemble("a.obj", std::string(startSource) + "  movl $_w, %eax\n  .weak _w\n  .set _w, _fallback\n"
                                               "  .globl _fallback\n_fallback: ret\n");
  assemble("strong.obj", "  .text\n  nop\n  .globl _w\n_w: ret\n");
  for (std::vector<std::string> objects : {std::vector<std::string>{"a.obj"}, {"a.obj", "strong.obj"}}) {
    std::vector<std::string> arguments = {"-TP", "-E_start"};
    std::string list;
    for (const std::string& o : objects) {
      arguments.push_back(o);
      list += " " + o;
    }
    LinkRun r = link(arguments);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    int status = 0;
    std::string ldOutput = run(std::string(CVX_MINGW_LD) + " -nostdlib -e _start -o ld.exe" + list, &status);
    ASSERT_EQ(status, 0) << ldOutput;
    auto moveLine = [&](const std::string& file) {
      std::string code = dump("-d", file);
      std::size_t at = code.find("mov ");
      return at == std::string::npos ? std::string() : code.substr(at, code.find('\n', at) - at);
    };
    EXPECT_FALSE(moveLine("out.exe").empty());
    EXPECT_EQ(moveLine("out.exe"), moveLine("ld.exe")) << list;
  }
}

// A relocation against a section symbol counts from where the object's piece lies in the
// segment: b's data follows a's 12 bytes, its second word is at 0x402010.
TEST_F(ObjectReadingTest, SectionRelocationsCountFromTheirPiece) {
  assemble("a.obj", std::string(startSource) + "  .data\n  .long 1, 2, 3\n");
  assemble("b.obj", "  .text\n  movl $local, %eax\n  .data\n  .long 0\nlocal: .long 0\n");
  LinkRun r = link({"-TP", "-E_start", "a.obj", "b.obj"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  std::string code = dump("-d");
  EXPECT_NE(code.find("mov    $0x402010,%eax"), std::string::npos) << code;
}

TEST_F(ObjectReadingTest, SeventyThousandRelocationsInOneSection) {
  std::string source = std::string(startSource) + "  .data\n";
  for (int i = 0; i < 70000; ++i) source += "  .long _start\n";
  assemble("a.obj", source);
  std::string header = dump("-h", "a.obj");
  LinkRun r = link({"-TP", "-E_start", "a.obj"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  auto image = readFile("out.exe");
  // The data section starts at file offset 0x400 + 0x200; every word is 0x401000.
  std::size_t data = 0x600;
  EXPECT_EQ(u32At(image, data), 0x401000u);
  EXPECT_EQ(u32At(image, data + 4 * 69999), 0x401000u);
  std::string relocations = run(std::string(CVX_MINGW_OBJDUMP) + " -p out.exe | grep -c HIGHLOW");
  EXPECT_EQ(relocations, "70000\n");
}

TEST_F(ObjectReadingTest, LibrarySearchOrderAndNoLibrarySearch) {
  assemble("a.obj", std::string(startSource) + "  call _lib\n");
  assemble("lib.obj", "  .text\n  .globl _lib\n_lib: ret\n");
  ASSERT_EQ(run("ar rcs lib.a lib.obj"), "");
  EXPECT_EQ(link({"-TP", "-E_start", "lib.a", "a.obj"}).exitCode, 0);
  EXPECT_EQ(link({"-TP", "-E_start", "a.obj", "lib.a"}).exitCode, 0);
  EXPECT_EQ(link({"-TP", "-B", "-E_start", "a.obj", "lib.a"}).exitCode, 0);
  LinkRun early = link({"-TP", "-B", "-E_start", "lib.a", "a.obj"});
  EXPECT_EQ(early.exitCode, 1);
  EXPECT_NE(early.out.find("Error 2525: 'a.obj' - undefined name '_lib'"), std::string::npos) << early.out;
}

TEST_F(ObjectReadingTest, DefaultSymbolAndDecoratedExports) {
  assemble("a.obj", std::string(startSource) + "  .globl _Foo@8\n_Foo@8: ret\n  call _gone\n");
  writeFile("x.def", "EXPORTS\n  Foo\n  Bar\n");
  LinkRun r = link({"-TPD", "-u_start", "-WU", "-M", "x.def", "a.obj"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("Warning 2552: Undefined symbol '_gone' is resolved to '_start'\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Warning 2552: Undefined symbol 'Bar' is resolved to '_start'\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Warning 2553: 2 undefined symbols are resolved to '_start'\n"), std::string::npos)
      << r.out;
  std::string map = mapText();
  EXPECT_NE(map.find("'_Foo@8' Exported by 'Foo'"), std::string::npos) << map;
  LinkRun missing = link({"-TPD", "-unowhere", "a.obj"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.out.find("Error 2525: 'Command line' - undefined name 'nowhere'\n"), std::string::npos)
      << missing.out;
  EXPECT_NE(missing.out.find("Error 2525: 'a.obj' - undefined name '_gone'\n"), std::string::npos)
      << missing.out;
}

} // namespace
} // namespace cvx::link::test
