// The library's export table read by an outside decoder (llvm-undname): every decorated name must
// decode to the signature that callers are compiled against, each exactly once, and the program
// loader binds each name to the table's address.
#include "cvxchain/exportTable.h"
#include "cvxexec/importBinding.h"
#include "decodedNames.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <unistd.h>

namespace cvx::chain::test {
namespace {

// The exported signatures as the decoder prints them.
const char* const expectedSignatures[] = {
    "void __stdcall chainDB::CVX_DB_Create(struct chainDB::FILEDESCR ***, unsigned short const *, unsigned "
    "char)",
    "void __stdcall chainDB::CVX_DB_Open(struct chainDB::FILEDESCR ***, unsigned short const *, unsigned "
    "char)",
    "void __stdcall chainDB::CVX_DB_OpenRead(struct chainDB::FILEDESCR ***, unsigned short const *, unsigned "
    "char)",
    "void __stdcall chainDB::CVX_DB_OpenInvalid(struct chainDB::FILEDESCR ***, unsigned short const *, "
    "unsigned char)",
    "void __stdcall chainDB::CVX_DB_OpenShare(struct chainDB::FILEDESCR ***, unsigned short const *, "
    "unsigned char, unsigned char)",
    "void __stdcall chainDB::CVX_DB_Load(unsigned short const *, unsigned short const *)",
    "void __stdcall chainDB::CVX_DB_Copy(struct chainDB::FILEDESCR **, unsigned short const *, unsigned "
    "char)",
    "void __stdcall chainDB::CVX_DB_Close(struct chainDB::FILEDESCR **)",
    "void __stdcall chainDB::CVX_DB_Delete(unsigned short const *, unsigned char)",
    "void __stdcall chainDB::CVX_DB_Flush(struct chainDB::FILEDESCR **)",
    "void __stdcall chainDB::CVX_DB_Updated(struct chainDB::FILEDESCR **)",
    "void __stdcall chainDB::CVX_DB_BtUpdated(struct chainDB::FILEDESCR **, int)",
    "void __stdcall chainDB::CVX_DB_SetRetry(struct chainDB::FILEDESCR **, int, int)",
    "void __stdcall chainDB::CVX_DB_Statistics(struct chainDB::FILEDESCR **, unsigned int *, unsigned int *, "
    "unsigned int *, unsigned int *)",
    "void __stdcall chainDB::CVX_DB_GarbageCollect(struct chainDB::FILEDESCR **)",
    "void __stdcall chainDB::CVX_DB_Chains(struct chainDB::FILEDESCR **, unsigned short **)",
    "void __stdcall chainDB::CVX_DB_ChainInserta(class CVX::RunTime::rTypeLibrary const *, struct "
    "chainDB::FILEDESCR **, unsigned short const *, void *, long *)",
    "void __stdcall chainDB::CVX_DB_ChainInsertz(class CVX::RunTime::rTypeLibrary const *, struct "
    "chainDB::FILEDESCR **, unsigned short const *, void *, long *)",
    "void __stdcall chainDB::CVX_DB_ChainInsertAfter(class CVX::RunTime::rTypeLibrary const *, struct "
    "chainDB::FILEDESCR **, unsigned short const *, long, void *, long *)",
    "void __stdcall chainDB::CVX_DB_ChainFirst(struct chainDB::FILEDESCR **, unsigned short const *, long *)",
    "void __stdcall chainDB::CVX_DB_ChainLast(struct chainDB::FILEDESCR **, unsigned short const *, long *)",
    "void __stdcall chainDB::CVX_DB_ChainNext(struct chainDB::FILEDESCR **, long, long *)",
    "void __stdcall chainDB::CVX_DB_ChainPrev(struct chainDB::FILEDESCR **, long, long *)",
    "void __stdcall chainDB::CVX_DB_ChainTerms(class CVX::RunTime::rTypeLibrary const *, struct "
    "chainDB::FILEDESCR **, unsigned short const *, void **, long *)",
    "void __stdcall chainDB::CVX_DB_ChainDelete(struct chainDB::FILEDESCR **, unsigned short const *)",
    "void __stdcall chainDB::CVX_DB_TermDelete(struct chainDB::FILEDESCR **, unsigned short const *, long)",
    "void __stdcall chainDB::CVX_DB_TermReplace(class CVX::RunTime::rTypeLibrary const *, struct "
    "chainDB::FILEDESCR **, long, void *)",
    "void __stdcall chainDB::CVX_DB_RefTerm(class CVX::RunTime::rTypeLibrary const *, struct "
    "chainDB::FILEDESCR **, long, void **)",
    "void __stdcall chainDB::CVX_DB_BTrees(struct chainDB::FILEDESCR **, unsigned short **)",
    "void __stdcall chainDB::CVX_DB_BtCreate5(struct chainDB::FILEDESCR **, unsigned short const *, int *, "
    "int, int)",
    "void __stdcall chainDB::CVX_DB_BtCreate6(struct chainDB::FILEDESCR **, unsigned short const *, int *, "
    "int, int, enum _builtIn_class::boolean)",
    "void __stdcall chainDB::CVX_DB_BtDelete(struct chainDB::FILEDESCR **, unsigned short const *)",
    "void __stdcall chainDB::CVX_DB_BtStatistics(struct chainDB::FILEDESCR **, int, unsigned int *, unsigned "
    "int *, unsigned int *, unsigned int *, unsigned int *, unsigned int *)",
    "void __stdcall chainDB::CVX_DB_KeyInsert(struct chainDB::FILEDESCR **, int, unsigned short const *, "
    "int)",
    "void __stdcall chainDB::CVX_DB_KeyDelete(struct chainDB::FILEDESCR **, int, unsigned short const *, "
    "int)",
    "void __stdcall chainDB::CVX_DB_BtOpen(struct chainDB::FILEDESCR **, unsigned short const *, int *)",
    "void __stdcall chainDB::CVX_DB_BtClose(struct chainDB::FILEDESCR **, int)",
    "void __stdcall chainDB::CVX_DB_BtCopySelector(struct chainDB::FILEDESCR **, int, int *)",
    "void __stdcall chainDB::CVX_DB_KeySearch_i(struct chainDB::FILEDESCR **, int, unsigned short const *, "
    "int)",
    "void __stdcall chainDB::CVX_DB_KeySearch_o(struct chainDB::FILEDESCR **, int, unsigned short const *, "
    "int *)",
    "void __stdcall chainDB::CVX_DB_KeyFirst(struct chainDB::FILEDESCR **, int, int *)",
    "void __stdcall chainDB::CVX_DB_KeyLast(struct chainDB::FILEDESCR **, int, int *)",
    "void __stdcall chainDB::CVX_DB_KeyNext(struct chainDB::FILEDESCR **, int, int *)",
    "void __stdcall chainDB::CVX_DB_KeyPrev(struct chainDB::FILEDESCR **, int, int *)",
    "void __stdcall chainDB::CVX_DB_KeyCurrent(struct chainDB::FILEDESCR **, int, unsigned short **, int *)",
    "void __stdcall chainDB::CVX_DB_ReUseRef(struct chainDB::FILEDESCR **, int)",
    "void __stdcall chainDB::CVX_DB_BeginTransaction(struct chainDB::FILEDESCR **, unsigned char)",
    "void __stdcall chainDB::CVX_DB_EndTransaction(struct chainDB::FILEDESCR **)",
    "unsigned int __stdcall chainDB::ConvertStr2Ref(unsigned short const *)",
    "unsigned short * __stdcall chainDB::ConvertRef2Str(unsigned int)",
    "void __stdcall chainDB8::CVX_DB8_Create(unsigned int, unsigned short const *, unsigned char)",
    "void __stdcall chainDB8::CVX_DB8_Open(unsigned int, unsigned short const *, unsigned char)",
    "void __stdcall chainDB8::CVX_DB8_OpenRead(unsigned int, unsigned short const *, unsigned char)",
    "void __stdcall chainDB8::CVX_DB8_OpenInvalid(unsigned int, unsigned short const *, unsigned char)",
    "void __stdcall chainDB8::CVX_DB8_OpenShare(unsigned int, unsigned short const *, unsigned char, "
    "unsigned char)",
    "void __stdcall chainDB8::CVX_DB8_Load(unsigned short const *, unsigned short const *)",
    "void __stdcall chainDB8::CVX_DB8_Copy(unsigned int, unsigned short const *, unsigned char)",
    "void __stdcall chainDB8::CVX_DB8_Close(unsigned int)",
    "void __stdcall chainDB8::CVX_DB8_Delete(unsigned short const *, unsigned char)",
    "void __stdcall chainDB8::CVX_DB8_Flush(unsigned int)",
    "void __stdcall chainDB8::CVX_DB8_Updated(unsigned int)",
    "void __stdcall chainDB8::CVX_DB8_BtUpdated(unsigned int, int)",
    "void __stdcall chainDB8::CVX_DB8_SetRetry(unsigned int, int, int)",
    "void __stdcall chainDB8::CVX_DB8_Statistics(unsigned int, unsigned int *, unsigned int *, unsigned int "
    "*, unsigned int *)",
    "void __stdcall chainDB8::CVX_DB8_GarbageCollect(unsigned int)",
    "void __stdcall chainDB8::CVX_DB8_Chains(unsigned int, unsigned short **)",
    "void __stdcall chainDB8::CVX_DB8_ChainInserta(class CVX::RunTime::rTypeLibrary const *, unsigned int, "
    "unsigned short const *, void *, long *)",
    "void __stdcall chainDB8::CVX_DB8_ChainInsertz(class CVX::RunTime::rTypeLibrary const *, unsigned int, "
    "unsigned short const *, void *, long *)",
    "void __stdcall chainDB8::CVX_DB8_ChainInsertAfter(class CVX::RunTime::rTypeLibrary const *, unsigned "
    "int, unsigned short const *, long, void *, long *)",
    "void __stdcall chainDB8::CVX_DB8_ChainFirst(unsigned int, unsigned short const *, long *)",
    "void __stdcall chainDB8::CVX_DB8_ChainLast(unsigned int, unsigned short const *, long *)",
    "void __stdcall chainDB8::CVX_DB8_ChainNext(unsigned int, long, long *)",
    "void __stdcall chainDB8::CVX_DB8_ChainPrev(unsigned int, long, long *)",
    "void __stdcall chainDB8::CVX_DB8_ChainTerms(class CVX::RunTime::rTypeLibrary const *, unsigned int, "
    "unsigned short const *, void **, long *)",
    "void __stdcall chainDB8::CVX_DB8_ChainDelete(unsigned int, unsigned short const *)",
    "void __stdcall chainDB8::CVX_DB8_TermDelete(unsigned int, unsigned short const *, long)",
    "void __stdcall chainDB8::CVX_DB8_TermReplace(class CVX::RunTime::rTypeLibrary const *, unsigned int, "
    "long, void *)",
    "void __stdcall chainDB8::CVX_DB8_RefTerm(class CVX::RunTime::rTypeLibrary const *, unsigned int, long, "
    "void **)",
    "void __stdcall chainDB8::CVX_DB8_Btrees(unsigned int, unsigned short **)",
    "void __stdcall chainDB8::CVX_DB8_BtCreate5(unsigned int, unsigned short const *, int *, int, int)",
    "void __stdcall chainDB8::CVX_DB8_BtCreate6(unsigned int, unsigned short const *, int *, int, int, enum "
    "_builtIn_class::boolean)",
    "void __stdcall chainDB8::CVX_DB8_BtDelete(unsigned int, unsigned short const *)",
    "void __stdcall chainDB8::CVX_DB8_BtStatistics(unsigned int, int, unsigned int *, unsigned int *, "
    "unsigned int *, unsigned int *, unsigned int *, unsigned int *)",
    "void __stdcall chainDB8::CVX_DB8_KeyInsert(unsigned int, int, unsigned short const *, int)",
    "void __stdcall chainDB8::CVX_DB8_KeyDelete(unsigned int, int, unsigned short const *, int)",
    "void __stdcall chainDB8::CVX_DB8_BtOpen(unsigned int, unsigned short const *, int *)",
    "void __stdcall chainDB8::CVX_DB8_BtClose(unsigned int, int)",
    "void __stdcall chainDB8::CVX_DB8_BtCopySelector(unsigned int, int, int *)",
    "void __stdcall chainDB8::CVX_DB8_KeySearch_i(unsigned int, int, unsigned short const *, int)",
    "void __stdcall chainDB8::CVX_DB8_KeySearch_o(unsigned int, int, unsigned short const *, int *)",
    "void __stdcall chainDB8::CVX_DB8_KeyFirst(unsigned int, int, int *)",
    "void __stdcall chainDB8::CVX_DB8_KeyLast(unsigned int, int, int *)",
    "void __stdcall chainDB8::CVX_DB8_KeyNext(unsigned int, int, int *)",
    "void __stdcall chainDB8::CVX_DB8_KeyPrev(unsigned int, int, int *)",
    "void __stdcall chainDB8::CVX_DB8_KeyCurrent(unsigned int, int, unsigned short **, int *)",
    "void __stdcall chainDB8::CVX_DB8_ReUseRef(unsigned int, int)",
    "void __stdcall chainDB8::CVX_DB8_BeginTransaction(unsigned int, unsigned char)",
    "void __stdcall chainDB8::CVX_DB8_EndTransaction(unsigned int)",
    "void __stdcall chainDB8::CVX_DB8_SetCodePage(unsigned int)",
    "unsigned int __stdcall chainDB8::CVX_DB8_GetCodePage(void)",
};

// Gives back a map keyed by decorated name, with the decoded signature as the value. Map keys are
// unique, so a name passed in twice has a single entry here. Callers that care about repeats must
// therefore walk their own list of names and not this map.
std::map<std::string, std::string> decoded(const std::vector<std::string>& names) {
  return cvx::test::decodedNames(names);
}

// Works in two stages. First each table name is turned into its decoded text, then the decoded
// texts and the hand-written list are compared in both directions. The comparison is on exact
// text, so spacing, the "struct", "class" and "enum" words and the spelling "(void)" all matter.
// When an export is added, removed or given other parameters, the list above has to change with
// it.
TEST(ChainExportNames, DecodeToTheSignaturesOfBothEngines) {
  // The table's length comes back through this pointer. It starts at zero, so if it were left
  // untouched the loops over the table would not run, the decoded set would stay empty, and each
  // expected signature would fail with a count of 0 where 1 is wanted.
  std::uint32_t count = 0;
  const ChainExport* table = chainExports(&count);
  std::vector<std::string> names;
  // Rows are read by index up to the count, with no end marker looked for. The names keep the
  // table's order and any repeats, which the counting below depends on.
  for (std::uint32_t i = 0; i < count; ++i) names.push_back(table[i].decoratedName);
  const auto decodings = decoded(names);
  // A multiset, because two different decorated names could decode to the same text. A plain set
  // would merge them and the duplicate would pass unnoticed; here its count becomes 2.
  std::multiset<std::string> got;
  // Goes over the names and not over the decodings, so that a decorated name standing in two rows
  // is inserted twice. Walking the map would count it once and hide the repeat.
  for (const auto& name : names) {
    auto it = decodings.find(name);
    // This has to be an ASSERT and not an EXPECT: it leaves the test at once, while an EXPECT
    // would carry on to the next line and read through the end iterator. The message shows the raw
    // decorated name, since there is no decoded form to print.
    ASSERT_NE(it, decodings.end()) << "not decoded: " << name;
    got.insert(it->second);
  }
  // Adjacent literals in the list are joined by the compiler, so a signature split over two source
  // lines is one element here. The space at a split must be inside one of the pieces: "unsigned "
  // followed by "char)" gives "unsigned char)", and without that space the text would match
  // nothing. This is a multiset too, so a signature listed twice by mistake keeps its count of 2.
  const std::multiset<std::string> expected(std::begin(expectedSignatures), std::end(expectedSignatures));
  // Looks from the list to the table. A count of 0 means the export is missing or has another
  // signature, and 2 or more means several rows decode to the same text. EXPECT lets the loop go
  // on, so one run reports all the differences.
  for (const auto& signature : expected) EXPECT_EQ(got.count(signature), 1u) << signature;
  // Looks the other way, for what the first loop cannot see. An extra export has an expected count
  // of 0, and a signature written twice in the list has 2. An export whose parameters changed
  // shows up in both loops, once as missing in its old form and once as unexpected in its new
  // form.
  for (const auto& signature : got) EXPECT_EQ(expected.count(signature), 1u) << "unexpected: " << signature;
}

// Checks each row against its neighbour and against two separate lookups by name. With an empty
// table the loop would check nothing; that case is caught by the signature test above, not here.
TEST(ChainExportNames, TableIsSortedAndTheLoaderBindsEveryName) {
  std::uint32_t count = 0;
  const ChainExport* table = chainExports(&count);
  // Made once, before the loop, and then asked for each name in turn, so all the rows are bound
  // through the same resolver.
  const auto resolve = exec::libraryImportResolver(nullptr, nullptr);
  for (std::uint32_t i = 0; i < count; ++i) {
    // The first row has no row before it. The index is unsigned, so for row 0 the expression i - 1
    // would wrap to 4294967295 and read far outside the table.
    if (i > 0) {
      // Building strings compares the text, where two char pointers would be compared by address.
      // The order is by byte value, not alphabetical: '8' is 0x38 and '_' is 0x5F, so "?CVX_DB8_"
      // names come before "?CVX_DB_" names, and "ChainInsertAfter" comes before "ChainInserta".
      // The test is strictly less-than, so two equal names side by side fail as well.
      EXPECT_LT(std::string(table[i - 1].decoratedName), std::string(table[i].decoratedName));
    }
    // Needed for the next check to mean something: a failed lookup gives null, as the last line of
    // this test shows, and a null address in the table would compare equal to it.
    EXPECT_NE(table[i].address, nullptr) << table[i].decoratedName;
    EXPECT_EQ(findChainExport(table[i].decoratedName), table[i].address) << table[i].decoratedName;
    // Both lookups are held to the same table address, so they must also agree with each other. A
    // name that one of them finds and the other does not fails on its own line, with the name
    // printed.
    EXPECT_EQ(resolve(table[i].decoratedName), table[i].address) << table[i].decoratedName;
  }
  // A near miss, not a random string. It names CVX_DB_Create in chainDB, but its last parameter
  // code is H, an int, where the signature listed above has an unsigned char, which is coded E.
  // The lookup must compare the whole decorated name, parameters included; one that stopped at the
  // function name would bind a caller built for another signature.
  EXPECT_EQ(findChainExport("?CVX_DB_Create@chainDB@@YGXPAPAPAUFILEDESCR@1@PBGH@Z"), nullptr);
}

} // namespace
} // namespace cvx::chain::test
