// #options directives over a run of several source files: a directive met while a file is
// compiled changes the settings for that file only; the next file starts with the command line's
// settings again, the per-number warning list in its order included.
#include "cvxc/Support/message/message.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/compiler/phaseTable.h"
#include "cvxcgen/parser/inputSourceFile_interface.h"
#include "runtimeCore/packedCursor.h"
#include "scratchRun.h"
#include "scriptedPasses.h"

#include <gtest/gtest.h>

namespace cvx::compiler {
namespace {

using basicTypes::cursor;

// Every file reports the same unused variable; a.cvx first applies its directives, as the
// translator does for each #options it meets.
struct directiveParse {
  std::vector<std::u16string> directivesOfA;
  std::vector<std::vector<warningSetting>> warningsSeen;
  std::vector<std::uint32_t> maxErrorsSeen;

  SyntaxTree* parse(const cgen::inputSourceFile_interface& source) {
    cursor where{&source, runtime::packCursor(1, 10), runtime::packCursor(1, 20)};
    if (source._getFileName() == u"a.cvx")
      for (const std::u16string& text : directivesOfA) compilerState::options().expand(where, text);
    warningsSeen.push_back(compilerState::options().state().values.warnings);
    maxErrorsSeen.push_back(compilerState::options()._getMaxErrors());
    messageMgr::warning(where, message::unusedvariable(u"X"));
    return nullptr;
  }
  compilerPasses passes() {
    compilerPasses passes = scriptedPasses();
    passes.services.parse = [this](const cgen::inputSourceFile_interface& source, std::u16string) {
      return parse(source);
    };
    return passes;
  }
};

struct directiveRun : directiveParse, scratchRun {
  directiveRun() : scratchRun(directiveParse::passes()) {}
};

TEST(OptionsDirective, ChangesLastForOneSourceFileAndTheWarningListKeepsItsOrder) {
  directiveRun r;
  r.directivesOfA = {u"/w:507- /maxerrors:7", u"/w:668+ /w:664+", u"/listing:none /w:527+"};
  EXPECT_EQ(r.run(u"/L:STAT- /LISTINGFILE:out.lst /w:227+ /w:657- a.cvx b.cvx"), 1u);
  ASSERT_EQ(r.warningsSeen.size(), 2u);
  const std::vector<warningSetting> commandLine = r.warningsSeen[1];
  // The directive's numbers moved to the end of the list in a.cvx; b.cvx has the command line's list.
  EXPECT_NE(r.warningsSeen[0], commandLine);
  EXPECT_EQ(r.warningsSeen[0].back(), (warningSetting{527, warningKind::aswarning}));
  EXPECT_EQ(compilerState::options().state().values.warnings, commandLine);
  EXPECT_EQ(commandLine.back(), (warningSetting{657, warningKind::nowarning}));
  EXPECT_EQ(r.maxErrorsSeen, (std::vector<std::uint32_t>{7, compilerState::options()._getMaxErrors()}));
  EXPECT_NE(r.maxErrorsSeen[1], 7u);
  // The warning switched off in a.cvx is shown again for b.cvx; the refused LISTING is reported
  // at the directive's position.
  std::string listing = scratchRun::read("out.lst");
  std::string unused = "a.cvx(1,10) : warning c507: ";
  EXPECT_EQ(listing.find(unused), std::string::npos) << listing;
  EXPECT_NE(listing.find("b.cvx(1,10) : warning c507: "), std::string::npos) << listing;
  EXPECT_NE(listing.find("a.cvx(1,10) : error c071: The invalid option 'listing:none'"), std::string::npos)
      << listing;
}

} // namespace
} // namespace cvx::compiler
