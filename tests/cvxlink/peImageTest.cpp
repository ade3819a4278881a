// The PE image: imports from three DLLs through import libraries written by cvxlink itself
// (objdump's reading of the import tables, the .iThunks jumps and their base relocations),
// base-relocation blocks (llvm-readobj), exports with given and assigned ordinals, resources
// from a windres file, the thread-local-storage directory, the map file, and -d.
#include "linkerTestSupport.h"

#include <regex>

namespace cvx::link::test {
namespace {

class PeImageTest : public LinkerTest {
protected:
  std::string tool(const std::string& program, const std::string& options,
                   const std::string& file = "out.exe") {
    return run(program + " " + options + " " + file);
  }
  void importLibrary(const std::string& dll, const std::string& exports) {
    std::string def = dll.substr(0, dll.find('.')) + ".def";
    writeFile(def, "EXPORTS\n" + exports);
    LinkRun r = link({"-TP", "-DefToImportLib:" + dll, "-l" + dll.substr(0, dll.find('.')) + ".lib", def});
    ASSERT_EQ(r.exitCode, 0) << r.out;
  }
};

const char* const caller = "  .text\n  .globl _start\n_start:\n"
                           "  call _alpha@0\n"
                           "  call *__imp__beta@4\n"
                           "  call _gamma\n"
                           "  ret\n";

TEST_F(PeImageTest, ImportsFromThreeDllsThroughOurImportLibraries) {
  importLibrary("one.dll", "  alpha=_alpha@0\n  unused=_unused@0\n");
  importLibrary("two.dll", "  beta=_beta@4\n");
  importLibrary("three.dll", "  ?gamma@@YAXXZ=_gamma\n");
  assemble("a.obj", caller);
  LinkRun r = link({"-TP", "-E_start", "a.obj", "one.lib", "two.lib", "three.lib"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  std::string p = tool(CVX_MINGW_OBJDUMP, "-p");
  for (const char* expected : {"DLL Name: one.dll", "DLL Name: three.dll", "DLL Name: two.dll",
                               "    0  alpha", "    0  beta", "    0  ?gamma@@YAXXZ"})
    EXPECT_NE(p.find(expected), std::string::npos) << expected << "\n" << p;
  EXPECT_EQ(p.find("unused"), std::string::npos) << p;
  // No lookup table: the first field of every directory entry is 0.
  EXPECT_NE(p.find(" 00003000\t00000000 00000000 00000000 "), std::string::npos) << p;
  // Sections: .text, .iThunks, .idata, .reloc.
  std::string h = tool(CVX_MINGW_OBJDUMP, "-h");
  std::regex order(".text[\\s\\S]*\\.iThunks[\\s\\S]*\\.idata[\\s\\S]*\\.reloc");
  EXPECT_TRUE(std::regex_search(h, order)) << h;
  // .iThunks at 0x402000 holds one jump per used import, through its slot (modules sorted:
  // one, three, two; each table after the 4 * 20-byte directory ends with a zero slot).
  std::string s = tool(CVX_MINGW_OBJDUMP, "-s -j .iThunks");
  EXPECT_NE(s.find(" 402000 ff255030 4000ff25 58304000 ff256030"), std::string::npos) << s;
  std::string d = tool(CVX_MINGW_OBJDUMP, "-d");
  EXPECT_NE(d.find("call   0x402000"), std::string::npos) << d;  // jump stub of alpha
  EXPECT_NE(d.find("call   *0x403060"), std::string::npos) << d; // slot of beta
  EXPECT_NE(d.find("call   0x402006"), std::string::npos) << d;  // jump stub of gamma
  std::string relocations = tool(CVX_LLVM_READOBJ, "--coff-basereloc");
  for (const char* address : {"0x1007", "0x2002", "0x2008", "0x200E"})
    EXPECT_NE(relocations.find(std::string("Address: ") + address), std::string::npos)
        << address << relocations;
}

TEST_F(PeImageTest, LdLinksAgainstOurImportLibraries) {
  importLibrary("one.dll", "  alpha=_alpha@0\n");
  importLibrary("two.dll", "  beta=_beta@4\n");
  importLibrary("three.dll", "  ?gamma@@YAXXZ=_gamma\n");
  EXPECT_EQ(run("ar t one.lib"), "one.dll\none.dll\none.dll\none.dll\n");
  EXPECT_EQ(run(std::string(CVX_MINGW_DLLTOOL) + " --identify one.lib"), "one.dll\n");
  assemble("a.obj", caller);
  int status = 0;
  std::string output = run(
      std::string(CVX_MINGW_LD) + " -nostdlib -e _start -o ld.exe a.obj one.lib two.lib three.lib", &status);
  ASSERT_EQ(status, 0) << output;
  std::string p = tool(CVX_MINGW_OBJDUMP, "-p", "ld.exe");
  for (const char* expected :
       {"DLL Name: one.dll", "DLL Name: two.dll", "DLL Name: three.dll", "alpha", "beta", "?gamma@@YAXXZ"})
    EXPECT_NE(p.find(expected), std::string::npos) << expected << "\n" << p;
}

TEST_F(PeImageTest, ImportLibraryBytes) {
  writeFile("k.def", "EXPORTS\n  f=_f\n  gh=_gh@4 @1\n");
  LinkRun r = link({"-TP", "-DefToImportLib:k.dll", "-lk.lib", "k.def"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  auto lib = readFile("k.lib");
  // First linker member: 7 symbols in the order added (three fixed, then per export its name
  // and its __imp_ name, in ordinal order: _gh@4 has 1, _f gets 2).
  std::string text(lib.begin(), lib.end());
  EXPECT_EQ(text.substr(0, 8), "!<arch>\n");
  EXPECT_EQ(text.substr(8, 16), "/               ");
  static const char nameBytes[] = "__IMPORT_DESCRIPTOR_k\0__NULL_IMPORT_DESCRIPTOR\0\x7fk_NULL_THUNK_DATA\0"
                                  "_gh@4\0__imp__gh@4\0_f\0__imp__f";
  std::string names(nameBytes, sizeof nameBytes);
  std::uint32_t linkerSize = 4 + 4 * 7 + static_cast<std::uint32_t>(names.size());
  EXPECT_EQ(text.substr(8 + 48, 10), (std::to_string(linkerSize) + "          ").substr(0, 10));
  EXPECT_EQ(lib[68 + 3], 7);
  EXPECT_EQ(text.substr(68 + 4 + 28, names.size()), names);
  // Member offsets: the long-names member follows (even offset), holding "k.dll\0".
  std::size_t longNames = (68 + linkerSize + 1) & ~std::size_t{1};
  EXPECT_EQ(text.substr(longNames, 16), "//              ");
  EXPECT_EQ(text.substr(longNames + 60, 6), std::string("k.dll\0", 6));
  std::size_t descriptor = (longNames + 60 + 6 + 1) & ~std::size_t{1};
  EXPECT_EQ(text.substr(descriptor, 16), "/0              ");
  // The descriptor body: b + 155 + 126 + 4 + (d + 1) + (z + 1) + (t + 1) with b = 1, d = 21, t = 18.
  EXPECT_EQ(text.substr(descriptor + 48, 10), "352       ");
  std::uint32_t firstOffset =
      static_cast<std::uint32_t>(lib[72]) << 24 | lib[73] << 16 | lib[74] << 8 | lib[75];
  EXPECT_EQ(firstOffset, descriptor);
  // The function member of _gh@4: import name "gh", jump stub FF 25 and a relocation to symbol 5.
  std::size_t null = descriptor + 60 + 352;
  null = (null + 1) & ~std::size_t{1};
  EXPECT_EQ(text.substr(null + 48, 10), "127       "); // z + 103
  std::size_t thunk = (null + 60 + 127 + 1) & ~std::size_t{1};
  EXPECT_EQ(text.substr(thunk + 48, 10), "149       "); // t + 131
  std::size_t gh = (thunk + 60 + 149 + 1) & ~std::size_t{1};
  std::size_t body = gh + 60;
  EXPECT_EQ(text.substr(gh + 48, 10), std::to_string(2 + 227 + 198 + 4 + 6 + 12 + 22) + "       ");
  EXPECT_EQ(u16At(lib, body), 0x014C);
  EXPECT_EQ(u16At(lib, body + 2), 4);
  EXPECT_EQ(u32At(lib, body + 8), 2u + 227);
  EXPECT_EQ(text.substr(body + 180, 6), std::string("\xff\x25\0\0\0\0", 6));
  EXPECT_EQ(u32At(lib, body + 186), 2u);
  EXPECT_EQ(u32At(lib, body + 190), 5u);
  EXPECT_EQ(u16At(lib, body + 194), 6);
  EXPECT_EQ(text.substr(body + 224, 5), std::string("\0\0gh\0", 5));
  // The outside reader agrees.
  EXPECT_EQ(run(std::string(CVX_MINGW_DLLTOOL) + " --identify k.lib"), "k.dll\n");
  std::string symbols = run("nm k.lib");
  EXPECT_NE(symbols.find("T _gh@4"), std::string::npos) << symbols;
  EXPECT_NE(symbols.find("I __imp__f"), std::string::npos) << symbols;
}

TEST_F(PeImageTest, BaseRelocationBlocksArePaddedToEvenCounts) {
  // Three absolute addresses in the first page, one in the next, two in the third.
  assemble("a.obj", "  .text\n  .globl _start\n_start:\n  movl $_start, %eax\n  movl $_start, %eax\n"
                    "  movl $_start, %eax\n  .space 4096\n  movl $_start, %eax\n  .space 4096\n"
                    "  movl $_start, %eax\n  movl $_start, %eax\n  ret\n");
  LinkRun r = link({"-TP", "-E_start", "a.obj"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  std::string p = tool(CVX_MINGW_OBJDUMP, "-p");
  EXPECT_NE(p.find("Virtual Address: 00001000 Chunk size 16 (0x10) Number of fixups 4"), std::string::npos)
      << p;
  EXPECT_NE(p.find("Virtual Address: 00002000 Chunk size 12 (0xc) Number of fixups 2"), std::string::npos)
      << p;
  EXPECT_NE(p.find("Virtual Address: 00003000 Chunk size 16 (0x10) Number of fixups 4"), std::string::npos)
      << p;
  EXPECT_NE(p.find("Virtual Address: 00000000 Chunk size 8 (0x8) Number of fixups 0"), std::string::npos)
      << p;
  std::string readobj = tool(CVX_LLVM_READOBJ, "--coff-basereloc");
  EXPECT_NE(readobj.find("Address: 0x100B"), std::string::npos) << readobj;
  EXPECT_NE(readobj.find("Address: 0x2010"), std::string::npos) << readobj;
}

TEST_F(PeImageTest, ExportsWithGivenAndAssignedOrdinals) {
  assemble("a.obj", "  .text\n  .globl _a\n_a: ret\n  .globl _b\n_b: ret\n  .globl _c\n_c: ret\n"
                    "  .globl _d\n_d: ret\n");
  writeFile("x.def", "LIBRARY x\nEXPORTS\n  a=_a @1\n  b=_b\n  c=_c @3\n  d=_d\n");
  LinkRun r = link({"-TPD", "-Ox.dll", "-lx.lib", "x.def", "a.obj"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  std::string exports = tool(CVX_LLVM_READOBJ, "--coff-exports", "x.dll");
  std::regex expected(
      "Ordinal: 1\\s+Name: a\\s+RVA: 0x1000[\\s\\S]*Ordinal: 2\\s+Name: d\\s+RVA: 0x1003"
      "[\\s\\S]*Ordinal: 3\\s+Name: c\\s+RVA: 0x1002[\\s\\S]*Ordinal: 4\\s+Name: b\\s+RVA: 0x1001");
  EXPECT_TRUE(std::regex_search(exports, expected)) << exports;
  EXPECT_NE(tool(CVX_MINGW_OBJDUMP, "-p", "x.dll").find("Name \t\t\t\t00002050 x.dll"), std::string::npos)
      << tool(CVX_MINGW_OBJDUMP, "-p", "x.dll");
  EXPECT_TRUE(std::filesystem::exists("x.lib"));
}

// The export address table holds at most 8,192 entries.
TEST_F(PeImageTest, TooManyExportsStopTheLink) {
  assemble("a.obj", "  .text\n  .globl _f\n_f: ret\n");
  for (int count : {8192, 8193}) {
    std::string def = "EXPORTS\n";
    for (int i = 0; i < count; ++i) def += "  e" + std::to_string(i) + "=_f\n";
    writeFile("x.def", def);
    LinkRun r = link({"-TPD", "x.def", "a.obj"});
    if (count == 8192) {
      EXPECT_EQ(r.exitCode, 0) << r.out;
      EXPECT_TRUE(std::filesystem::exists("out.exe"));
      std::filesystem::remove("out.exe");
      continue;
    }
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("Fatal error 2536: Too many thunks in export.\n"), std::string::npos) << r.out;
    EXPECT_FALSE(std::filesystem::exists("out.exe"));
  }
}

TEST_F(PeImageTest, ResourcesFromAWindresFile) {
  writeFile("r.rc", "1 RCDATA { \"one\" }\n0x8001 RCDATA { \"other\" }\nMYDATA RCDATA { \"abc\" }\n"
                    "NAMED 300 { \"x\" }\n5 MYTYPE { \"four\" }\n");
  int status = 0;
  std::string output = run("i686-w64-mingw32-windres -O res r.rc r.res", &status);
  ASSERT_EQ(status, 0) << output;
  assemble("a.obj", "  .text\n  .globl _start\n_start: ret\n");
  LinkRun r = link({"-TP", "-E_start", "a.obj", "r.res"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  // The directory entry's size is the section's content rounded up to a page.
  EXPECT_NE(tool(CVX_MINGW_OBJDUMP, "-p").find(" 00001000 Resource Directory [.rsrc]"), std::string::npos)
      << tool(CVX_MINGW_OBJDUMP, "-p");
  // The root directory's first entry is the named type: its name field has the high bit and
  // the offset of the counted UTF-16 text "MYTYPE"; the first name of RCDATA (type 10, the
  // first numbered type) is "MYDATA", the same way.
  auto image = readFile("out.exe");
  std::size_t rsrc = 0;
  for (std::size_t header = 0x188; header < 0x188 + 40u * u16At(image, 0x96); header += 40)
    if (std::string(reinterpret_cast<const char*>(&image[header]), 5) == ".rsrc")
      rsrc = u32At(image, header + 20);
  ASSERT_NE(rsrc, 0u);
  auto namedText = [&](std::uint32_t field) {
    EXPECT_NE(field & 0x80000000u, 0u);
    std::size_t at = rsrc + (field & 0x7FFFFFFFu);
    std::string text;
    for (std::uint16_t i = 0; i < u16At(image, at); ++i) text += static_cast<char>(image.at(at + 2 + 2 * i));
    return text;
  };
  EXPECT_EQ(namedText(u32At(image, rsrc + 16)), "MYTYPE");
  std::uint32_t rcdata = u32At(image, rsrc + 16 + 8 + 4) & 0x7FFFFFFFu;
  EXPECT_EQ(u32At(image, rsrc + 16 + 8), 10u);
  EXPECT_EQ(namedText(u32At(image, rsrc + rcdata + 16)), "MYDATA");
  std::string tree = tool(CVX_LLVM_READOBJ, "--coff-resources");
  for (const char* expected :
       {"Type: RCDATA (ID 10)", "Name: MYDATA", "Name: (ID 1)", "Name: (ID 32769)", "Type: ID 300",
        "Name: NAMED", "Type: MYTYPE", "|one|", "|other|", "|abc|", "|x|", "|four|"})
    EXPECT_NE(tree.find(expected), std::string::npos) << expected << "\n" << tree;
}

TEST_F(PeImageTest, ThreadLocalStorageDirectory) {
  const char* tlsSource = "  .text\n  .globl _start\n_start:\n  movl _value, %eax\n  ret\n"
                          "  .section TLS$B,\"dw\"\n  .globl _value\n_value: .long 5\n";
  assemble("a.obj", tlsSource);
  LinkRun missing = link({"-TP", "-E_start", "a.obj"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.out.find("Fatal error 2559: Multithread __TLS_index symbol does not exist.\n"),
            std::string::npos)
      << missing.out;
  assemble("index.obj", "  .data\n  .globl __TLS_index\n__TLS_index: .long 0\n");
  LinkRun r = link({"-TP", "-E_start", "a.obj", "index.obj"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  std::string p = tool(CVX_MINGW_OBJDUMP, "-p");
  EXPECT_NE(p.find("Entry 9 00004000 00000018 Thread Storage Directory [.tls]"), std::string::npos) << p;
  std::string s = tool(CVX_MINGW_OBJDUMP, "-s -j TLS");
  // Code addresses the variable by its offset in the block.
  std::string d = tool(CVX_MINGW_OBJDUMP, "-d");
  EXPECT_NE(d.find("mov    0x0,%eax"), std::string::npos) << d;

  // An object's own directory (__tls_used) is the one the header names, also beside a TLS$ section.
  assemble("start.obj", "  .text\n  .globl _begin\n_begin: ret\n");
  assemble(
      "used.obj",
      "  .section .rdata,\"dr\"\n  .long 1, 2\n  .globl __tls_used\n__tls_used: .long 0, 0, 0, 0, 0, 0\n");
  for (std::vector<std::string> objects :
       {std::vector<std::string>{"used.obj"}, {"a.obj", "index.obj", "used.obj"}}) {
    std::vector<std::string> arguments = {"-TP", "-E_begin", "-Mused.map", "start.obj"};
    arguments.insert(arguments.end(), objects.begin(), objects.end());
    LinkRun own = link(arguments);
    ASSERT_EQ(own.exitCode, 0) << own.out;
    auto mapBytes = readFile("used.map");
    std::string map(mapBytes.begin(), mapBytes.end());
    std::size_t at = map.find(" __tls_used ");
    ASSERT_NE(at, std::string::npos) << map;
    std::string address = map.substr(at - 8, 8);
    for (char& c : address) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string expected = "Entry 9 " + address + " 00000018 Thread Storage Directory";
    std::string header = tool(CVX_MINGW_OBJDUMP, "-p");
    EXPECT_NE(header.find(expected), std::string::npos) << expected << "\n" << header;
  }
}

TEST_F(PeImageTest, MapFileLines) {
  assemble("a.obj", "  .text\n  .globl _start\n_start:\n  call _used\n  ret\n  .space 0x1230\n"
                    "  .globl _used\n_used: ret\n  .globl _idle\n_idle: ret\n");
  writeFile("x.def", "EXPORTS\n  Hello=_used @1\n");
  LinkRun r = link({"-TPD", "-M", "x.def", "a.obj"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  auto bytes = readFile("out.map");
  std::string map(bytes.begin(), bytes.end());
  for (const char* line :
       {"01:00002236 _used \r\n", "01:00002237 _idle  (Idle)\r\n", " <5.Hello> Ord=1;\r\n",
        "'_used' Exported by 'Hello'\r\n", " Corvex Linker 7.1.\r\n  Module 'out.exe' Map. "})
    EXPECT_NE(map.find(line), std::string::npos) << line << "\n" << map;
}

TEST_F(PeImageTest, DebugInformationAddsMapAndDebugSections) {
  assemble("a.obj", "  .text\n  .globl _start\n_start:\n  ret\n  .globl $hidden\n$hidden: ret\n");
  LinkRun r = link({"-TP", "-d", "-E_start", "a.obj"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  std::string p = tool(CVX_MINGW_OBJDUMP, "-p -h");
  EXPECT_NE(p.find("Characteristics 0x30a"), std::string::npos) << p;
  EXPECT_NE(p.find("  2        CodeView 00000024 0000401c 00000a1c"), std::string::npos) << p;
  std::regex order("CVXMAP[\\s\\S]*\\.reloc[\\s\\S]*\\.zbldeb");
  EXPECT_TRUE(std::regex_search(p, order)) << p;
  auto image = readFile("out.exe");
  // CVXMAP is the second section: one entry (_start at 0x1000), "$hidden" left out.
  std::size_t map = 0x600;
  EXPECT_EQ(u32At(image, map), 1u);
  EXPECT_EQ(u32At(image, map + 4), 7u);
  EXPECT_EQ(u32At(image, map + 16), 0x1000u);
  EXPECT_EQ(std::string(image.begin() + map + 24, image.begin() + map + 31), std::string("_start\0", 7));
}

} // namespace
} // namespace cvx::link::test
