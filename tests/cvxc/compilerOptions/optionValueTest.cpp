// Option values: value-name abbreviations, the "+ - *" modifiers, splitting of many values,
// the value counts of each option kind, and what each assigner changes or refuses. Each case is
// a command line, the reports it must produce and the settings it must leave.

#include "optionTestSupport.h"

#include <functional>
#include <gtest/gtest.h>

namespace cvx::compiler {
namespace {

using basicTypes::predicateMode;
using checkFn = std::function<void(const optionValues&)>;

// One row of the table: commandLine is parsed from a clean message manager, the reports must
// match, and then check looks at the resulting settings. The view does not own its text, so a row
// needs a string that outlives the table, as the literals here do.
struct valueCase {
  std::u16string_view commandLine;
  // Exact texts in the order they were recorded. An empty list is a demand too: the line must
  // parse without a single report.
  std::vector<std::u16string> reports;
  // With nullptr the function is empty and the test loop skips it, so such a row pins down the
  // reports alone.
  checkFn check;
};

// Starts from the warnings of a default optionValues, so expected lists stay right when the
// defaults change. The order counts, because vectors are compared element by element. It suits
// only numbers that have no default entry: setting one that has moves the entry instead of adding
// another, as the row for 227 shows.
std::vector<warningSetting> defaultWarningsPlus(std::vector<warningSetting> more) {
  std::vector<warningSetting> all = optionValues{}.warnings;
  all.insert(all.end(), more.begin(), more.end());
  return all;
}

const valueCase valueCases[] = {
    // Modifiers on on/off values, leading or trailing; at most one is taken off.
    {u"/check:range-,stack",
     {},
     [](const optionValues& v) {
       // The comma is split first and each piece carries its own modifier, so the minus of
       // "range-" does not reach "stack".
       EXPECT_FALSE(v.checkrange);
       EXPECT_TRUE(v.checkstack);
     }},
    {u"/check:-range", {}, [](const optionValues& v) { EXPECT_FALSE(v.checkrange); }},
    {u"/check:+range", {}, [](const optionValues& v) { EXPECT_TRUE(v.checkrange); }},
    {u"/check:+-range",
     {u"Unexpected value '+-range' for 'CHECK' option"},
     [](const optionValues& v) { EXPECT_TRUE(v.checkrange); }},
    {u"/check:+range-", {u"Unexpected value '+range-' for 'CHECK' option"}, nullptr},
    // An empty stretch between separators is a value of its own.
    {u"/CHECK:range-,,stack",
     {u"Unexpected value '' for 'CHECK' option"},
     [](const optionValues& v) {
       // The text splits into "range-", "" and "stack". The empty piece is reported, yet the
       // pieces on both sides of it still take effect.
       EXPECT_FALSE(v.checkrange);
       EXPECT_TRUE(v.checkstack);
     }},
    {u"/CHECK", {u"Unexpected value '' for 'CHECK' option"}, nullptr},
    {u"/check:none",
     {},
     [](const optionValues& v) {
       EXPECT_FALSE(v.checkrange || v.checkintegraloverflow || v.checkstack || v.checkfacts || v.checkcccc);
     }},
    {u"/check:off-",
     {},
     [](const optionValues& v) {
       // A minus reverses a value that itself switches things off, so "off-" ends with all five
       // checks on.
       EXPECT_TRUE(v.checkrange && v.checkintegraloverflow && v.checkstack && v.checkfacts && v.checkcccc);
     }},
    {u"/noc /check:all",
     {},
     [](const optionValues& v) {
       // The checks are switched off first because some are on by default; without that, "all"
       // could do nothing and the row would still pass.
       EXPECT_TRUE(v.checkrange && v.checkintegraloverflow && v.checkstack && v.checkfacts && v.checkcccc);
     }},
    {u"/check:var,INT-,fac-",
     {},
     [](const optionValues& v) {
       EXPECT_TRUE(v.checkcccc);
       EXPECT_FALSE(v.checkintegraloverflow);
       EXPECT_FALSE(v.checkfacts);
     }},
    // DIAGNOSTIC takes one value per occurrence.
    {u"/DIAGNOSTIC:TIME,LOG",
     {u"Unexpected value 'TIME,LOG' for 'DIAGNOSTIC' option"},
     [](const optionValues& v) {
       // The whole text "TIME,LOG" is looked up as one name, so neither half is applied.
       EXPECT_FALSE(v.diagnostictime);
       EXPECT_FALSE(v.diagnosticlog);
     }},
    {u"/diag:log /DIAG:TI /diag:csv /diag:mem /diag:newfe /diag:type",
     {},
     [](const optionValues& v) {
       // Occurrences add up: a later value leaves the flags set by earlier ones alone.
       EXPECT_TRUE(v.diagnosticlog && v.diagnostictime && v.diagnostictimecsv && v.diagnosticmemory &&
                   v.diagnosticnewfeature && v.diagnostictype);
     }},
    // Value minimal lengths: OPTIMIZE:N is NONE, DEBUG:N is too short.
    {u"/OPTIMIZE:N",
     {},
     [](const optionValues& v) { EXPECT_FALSE(v.optimizefinal || v.optimizeterms || v.optimizesize); }},
    {u"/DEBUG:N", {u"Unexpected value 'N' for 'DEBUG' option"}, nullptr},
    {u"/debug:full", {}, [](const optionValues& v) { EXPECT_TRUE(v.debugfull && v.debuglineno); }},
    {u"/debug:full /debug:full-",
     {},
     [](const optionValues& v) {
       // "full" gives both flags, but "full-" takes back only debugfull, so line numbers stay on.
       EXPECT_FALSE(v.debugfull);
       EXPECT_TRUE(v.debuglineno);
     }},
    {u"/nodebug", {}, [](const optionValues& v) { EXPECT_FALSE(v.debugfull || v.debuglineno); }},
    {u"/debug:lineno-", {}, [](const optionValues& v) { EXPECT_FALSE(v.debuglineno); }},
    {u"/debug:full,none", {u"Unexpected value 'full,none' for 'DEBUG' option"}, nullptr},
    // Listing values; single values switch the listing on.
    {u"/L:I,R", {}, [](const optionValues& v) { EXPECT_TRUE(v.listinginclude && v.listingrequires); }},
    {u"/nolisting /L:UNIC",
     {},
     [](const optionValues& v) {
       // A single value brings listingany back after /nolisting but does not restore the other
       // parts, such as the statistics.
       EXPECT_TRUE(v.listingunicode && v.listingany);
       EXPECT_FALSE(v.listingstatistics);
     }},
    {u"/L:STAT-",
     {},
     [](const optionValues& v) {
       // Taking one part away is not the same as having no listing, so listingany must be true
       // even though the only value given carries a minus.
       EXPECT_FALSE(v.listingstatistics);
       EXPECT_TRUE(v.listingany);
     }},
    {u"/L:all /L:errortext",
     {},
     [](const optionValues& v) {
       EXPECT_TRUE(v.listinginclude && v.listingrequires && v.listingtextwitherror);
       // "all" does not cover listingunicode; that flag has to be asked for by its own value.
       EXPECT_FALSE(v.listingunicode);
     }},
    {u"/L:errortex", {u"Unexpected value 'errortex' for 'LISTING' option"}, nullptr},
    {u"/L:unicode /L:none",
     {},
     [](const optionValues& v) {
       EXPECT_FALSE(v.listingany || v.listinginclude || v.listingstatistics || v.listingmessage ||
                    v.listingrequires);
       // "none" leaves this flag alone as well, so it is still set while the listing itself is
       // off.
       EXPECT_TRUE(v.listingunicode);
     }},
    {u"/L:none /L:min",
     {},
     [](const optionValues& v) {
       EXPECT_TRUE(v.listingany);
       EXPECT_FALSE(v.listingmessage);
     }},
    // GOAL and OPTIMIZE groups.
    {u"/goal:det", {}, [](const optionValues& v) { EXPECT_EQ(v.goalmode, predicateMode::pm_determ); }},
    {u"/goal:det /goal:proc",
     {},
     [](const optionValues& v) { EXPECT_EQ(v.goalmode, predicateMode::pm_procedure); }},
    {u"/GOAL:pr", {u"Unexpected value 'pr' for 'GOAL' option"}, nullptr},
    {u"/o:sta /o:bac /o:all-",
     {},
     [](const optionValues& v) {
       // "all-" clears only final, terms and size. The stack and backtracking flags set before it
       // survive, so "all" is not the whole group.
       EXPECT_TRUE(v.optimizestack && v.optimizebacktracking);
       EXPECT_FALSE(v.optimizefinal || v.optimizeterms || v.optimizesize);
     }},
    // Warnings: general values (no modifiers), numbers and group names with modifiers.
    {u"/w:aserror", {}, [](const optionValues& v) { EXPECT_TRUE(v.warningaserrors); }},
    {u"/w:aserror+",
     {u"Unexpected value 'aserror+' for 'WARNINGS' option"},
     [](const optionValues& v) { EXPECT_FALSE(v.warningaserrors); }},
    {u"/w:ASE,asw", {}, [](const optionValues& v) { EXPECT_FALSE(v.warningaserrors); }},
    {u"/w:no", {}, [](const optionValues& v) { EXPECT_TRUE(v.warningsoff); }},
    {u"/W:unusedvar-",
     {},
     [](const optionValues& v) {
       // The group name stands for the single number 507, and the minus is stored as nowarning.
       EXPECT_EQ(v.warnings, defaultWarningsPlus({{507, warningKind::nowarning}}));
     }},
    {u"/W:-unusedvar,UNUSEDV-",
     {},
     [](const optionValues& v) {
       // A leading and a trailing minus mean the same, and naming a warning twice leaves one
       // entry, not two.
       EXPECT_EQ(v.warnings, defaultWarningsPlus({{507, warningKind::nowarning}}));
     }},
    {u"/W:507*",
     {},
     [](const optionValues& v) {
       EXPECT_EQ(v.warnings.back(), (warningSetting{507, warningKind::aserror}));
     }},
    {u"/W:507* /w:507",
     {},
     [](const optionValues& v) {
       // The later plain number replaces the aserror entry with aswarning; a number without a
       // modifier counts as a setting too.
       EXPECT_EQ(v.warnings, defaultWarningsPlus({{507, warningKind::aswarning}}));
     }},
    {u"/W:227+",
     {},
     [](const optionValues& v) {
       // The default entry for 227 moves to the end with its new kind.
       EXPECT_EQ(v.warnings.back(), (warningSetting{227, warningKind::aswarning}));
       // An equal size shows that the old entry was removed; a plain append would leave 227 in the
       // list twice.
       EXPECT_EQ(v.warnings.size(), optionValues{}.warnings.size());
     }},
    {u"/W:UNU", {u"Unexpected value 'UNU' for 'WARNINGS' option"}, nullptr},
    {u"/W:SCOPE-",
     {},
     [](const optionValues& v) {
       // "SCOPE" is also the beginning of a longer group name. It must select 214, while one more
       // letter, as in the next row, selects 213.
       EXPECT_EQ(v.warnings.back(), (warningSetting{214, warningKind::nowarning}));
     }},
    {u"/W:SCOPER-",
     {},
     [](const optionValues& v) {
       EXPECT_EQ(v.warnings.back(), (warningSetting{213, warningKind::nowarning}));
     }},
    {u"/W:unusedent*",
     {},
     [](const optionValues& v) {
       // One group name can cover several warnings. They are appended in the order 654, 662, 661,
       // which is not sorted, and the comparison fails if that order changes.
       EXPECT_EQ(v.warnings, defaultWarningsPlus({{654, warningKind::aserror},
                                                  {662, warningKind::aserror},
                                                  {661, warningKind::aserror}}));
     }},
    {u"/W:0", {u"WARNINGS cannot use the value warning(\"0\",0,aswarning)"}, nullptr},
    // Numbers.
    {u"/maxe:0 /maxw:7",
     {},
     [](const optionValues& v) {
       // Zero is a valid number. The accepted range ends at 4294967295, the largest unsigned
       // 32-bit value; the rows below refuse one more than that, as well as a sign, an exponent,
       // quotes and empty text, and each refusal leaves the default of 20.
       EXPECT_EQ(v.maxerrors, 0u);
       EXPECT_EQ(v.maxwarnings, 7u);
     }},
    {u"/MAXERRORS:ten",
     {u"MAXERRORS cannot use the value ten"},
     [](const optionValues& v) { EXPECT_EQ(v.maxerrors, 20u); }},
    {u"/maxe:-1 /maxe:1e3 /maxe:\"5\" /maxe:4294967296 /maxe:",
     {u"MAXERRORS cannot use the value -1", u"MAXERRORS cannot use the value 1e3",
      u"MAXERRORS cannot use the value \"5\"", u"MAXERRORS cannot use the value 4294967296",
      u"MAXERRORS cannot use the value "},
     [](const optionValues& v) { EXPECT_EQ(v.maxerrors, 20u); }},
    {u"/maxw:4294967295", {}, [](const optionValues& v) { EXPECT_EQ(v.maxwarnings, 4294967295u); }},
    // On/off options with an empty row.
    {u"/syntax /readon /coffext /weakt",
     {},
     [](const optionValues& v) {
       EXPECT_TRUE(v.syntaxonly && v.readonlyterm && v.coffextension && v.weaktypecheck);
     }},
    {u"/syntax /syntax:off /weakt:on /weakt:of",
     {u"Unexpected value 'of' for 'WEAKTYPECHECK' option"},
     [](const optionValues& v) {
       // The last valid occurrence wins. "of" is too short for "off", so it is reported and the
       // earlier "on" stays in force.
       EXPECT_FALSE(v.syntaxonly);
       EXPECT_TRUE(v.weaktypecheck);
     }},
    {u"/syntax:off-", {}, [](const optionValues& v) { EXPECT_TRUE(v.syntaxonly); }},
    // The advanced on/off options take free text.
    {u"/cvx2c:hdr",
     {},
     [](const optionValues& v) {
       // A text that is not an on/off word both switches the option on and is kept as its
       // directory.
       EXPECT_TRUE(v.cvx2c);
       EXPECT_EQ(v.cvx2cdir, u"hdr");
     }},
    {u"/cvx2c:\"a b\" /cvx2c:off",
     {},
     [](const optionValues& v) {
       EXPECT_FALSE(v.cvx2c);
       // "off" clears the flag but keeps the text given before. The quotes stay part of this text,
       // unlike those of the object directory below.
       EXPECT_EQ(v.cvx2cdir, u"\"a b\"");
     }},
    {u"/profile:Min", {}, [](const optionValues& v) { EXPECT_EQ(v.profile, profileState::prof_min); }},
    {u"/profile", {}, [](const optionValues& v) { EXPECT_EQ(v.profile, profileState::prof_on); }},
    {u"/profile /profile:off",
     {},
     [](const optionValues& v) { EXPECT_EQ(v.profile, profileState::prof_off); }},
    {u"/profile:max",
     {u"PROFILE cannot use the value max"},
     [](const optionValues& v) { EXPECT_EQ(v.profile, profileState::prof_off); }},
    // Texts: quotes, directory parts, collected lists.
    {u"/ob:\"out dir\" /listingf:\"l.txt\" /debugd:dd",
     {},
     [](const optionValues& v) {
       EXPECT_EQ(v.objectdirectory, u"out dir");
       EXPECT_EQ(v.listingfile, u"l.txt");
       EXPECT_EQ(v.debugdir, u"dd");
     }},
    {u"/objectfile:o\\x\\a.obj /debugfile:b.deb",
     {},
     [](const optionValues& v) {
       // Only the directory part of the file name is kept: o\x\a.obj gives o\x, and b.deb, which
       // has none, gives an empty text.
       EXPECT_EQ(v.objectdirectory, u"o\\x");
       EXPECT_EQ(v.debugdir, u"");
     }},
    {u"/i:a;b /I:\"c d\";;e",
     {},
     [](const optionValues& v) {
       // Both occurrences feed one list. The two semicolons in a row leave an empty entry between
       // "c d" and "e", and the quotes come off.
       EXPECT_EQ(v.includedir, (std::vector<std::u16string>{u"a", u"b", u"c d", u"", u"e"}));
     }},
    {u"/redirect:a;b;c /redirect:d",
     {},
     [](const optionValues& v) {
       // Texts are paired across occurrences: "c" is left over from the first and takes "d" from
       // the second as its partner.
       EXPECT_EQ(v.redirects, (std::vector<redirection>{{u"a", u"b"}, {u"c", u"d"}}));
     }},
    {u"/koylisting:\"k.lst\";comm;comm2",
     {},
     [](const optionValues& v) {
       EXPECT_EQ(v.koylisting, u"k.lst");
       // The first text names the listing; of the two that follow, the last one is kept.
       EXPECT_EQ(v.idecommunication, u"comm2");
     }},
    // Only the i386 back end exists: x64 is refused and the target stays x86.
    {u"/mach:X64",
     {u"MACHINE cannot use the value X64"},
     [](const optionValues& v) { EXPECT_EQ(v.targetmachine, targetMachineType::machine_x86); }},
    {u"/MACHINE:x64 /mach:X86",
     {u"MACHINE cannot use the value x64"},
     [](const optionValues& v) { EXPECT_EQ(v.targetmachine, targetMachineType::machine_x86); }},
    {u"/mach:x86",
     {},
     [](const optionValues& v) { EXPECT_EQ(v.targetmachine, targetMachineType::machine_x86); }},
    {u"/mach:arm", {u"MACHINE cannot use the value arm"}, nullptr},
    {u"/idevar:Path=C:\\x;PATH=D:\\y",
     {},
     [](const optionValues& v) {
       // The names differ only in case, so both have the key "path" and the second setting
       // replaces the first instead of adding an entry.
       EXPECT_EQ(v.idevariables, (std::vector<ideVariable>{{u"path", u"PATH", u"D:\\y"}}));
     }},
    {u"/idevar:B=\"x y\"",
     {},
     [](const optionValues& v) {
       EXPECT_EQ(v.idevariables, (std::vector<ideVariable>{{u"b", u"B", u"x y"}}));
     }},
    {u"/idevar:Name= /idevar:=x /idevar:1x=y /idevar:noequals",
     {u"IDEVARIABLES cannot use the value Name=", u"IDEVARIABLES cannot use the value =x",
      u"IDEVARIABLES cannot use the value 1x=y", u"IDEVARIABLES cannot use the value noequals"},
     [](const optionValues& v) { EXPECT_TRUE(v.idevariables.empty()); }},
};

// Runs each row on its own: the parse helper resets the message manager before and after, so no
// report leaks into the next row.
TEST(optionValues, valuesModifiersAndSplitting) {
  for (const valueCase& c : valueCases) {
    // Names the failing row in the output. Narrowing unit by unit keeps the text readable only for
    // ASCII, which holds for the command lines above.
    SCOPED_TRACE(std::string(c.commandLine.begin(), c.commandLine.end()));
    testing::parsed p = testing::parse(c.commandLine);
    EXPECT_EQ(p.reports, c.reports);
    // The values are a reference into the options that p owns, so p has to live until the check
    // returns.
    if (c.check) c.check(p.values());
  }
}

// Parses directly instead of through the helper, which keeps text and severity but drops the
// message code.
TEST(optionValues, aSixtyFourBitTargetIsRefusedAsAnError) {
  messageMgr::reset();
  std::unique_ptr<compilerOptions> options = compilerOptions::_parseCommandLine(u"/MACHINE:X64 a.cvx");
  // This has to be an ASSERT: the next line reads element 0, which does not exist if nothing was
  // recorded.
  ASSERT_EQ(messageMgr::recordedMessages().size(), 1u);
  const message::msg refusal = messageMgr::recordedMessages()[0];
  EXPECT_EQ(refusal.code, message::messageCode(71));
  EXPECT_EQ(refusal.level, message::severity::error);
  EXPECT_EQ(refusal.text, u"MACHINE cannot use the value X64");
  EXPECT_EQ(options->targetMachine(), targetMachineType::machine_x86);
  messageMgr::reset();
}

TEST(optionValues, ideVariableLookUpIgnoresCase) {
  testing::parsed p = testing::parse(u"/idevar:Home=x");
  EXPECT_EQ(p.options->_tryLookUpIdeVariableValue(u"HOME"), std::optional<std::u16string>(u"x"));
  // An unknown name gives an empty optional, which callers can tell from a variable with an empty
  // value.
  EXPECT_FALSE(p.options->_tryLookUpIdeVariableValue(u"missing"));
}

// The dot must be replaced by a full path in Windows form. The test fixes only the "Z:\" at its
// start, because the rest depends on where the tests run.
TEST(optionValues, includeDotIsTheCurrentDirectory) {
  testing::parsed p = testing::parse(u"/i:.");
  ASSERT_EQ(p.values().includedir.size(), 1u);
  EXPECT_NE(p.values().includedir[0], u".");
  EXPECT_EQ(p.values().includedir[0].substr(0, 3), u"Z:\\");
}

TEST(optionValues, helpAndVersionSwitches) {
  EXPECT_TRUE(testing::parse(u"/h").options->isHelp());
  EXPECT_TRUE(testing::parse(u"/?").options->isHelp());
  // An empty command line counts as a request for help.
  EXPECT_TRUE(testing::parse(u"").options->isHelp());
  EXPECT_FALSE(testing::parse(u"/ver").options->isHelp());
  EXPECT_TRUE(testing::parse(u"/ver").options->isShowVersion());
  EXPECT_FALSE(testing::parse(u"/ver /ver:off").options->isShowVersion());
  // The minus turns "on" into off, just as it turns "off" into on for the other on/off options.
  EXPECT_FALSE(testing::parse(u"/ver:on-").options->isShowVersion());
}

} // namespace
} // namespace cvx::compiler
