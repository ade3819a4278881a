// The compiled-file list over temporary include files, with fake compilation units and scopes in
// place of the semantic tree: queueing in sorted lower-case order, each included file parsed once
// per source file, recycling of declarations (transitively, through cycles) into later source
// files of the run with every recycling state, names for messages, and the include reports.
#include "cvxc/Support/compiledFileList/compiledFileList.h"

#include "cvxc/Support/compilerOptions/koyListing.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/textCase.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {

using namespace cvx::compiler;
namespace fs = std::filesystem;

struct fakeSourceFile : basicTypes::sourceFile {
  explicit fakeSourceFile(std::u16string n) : name(std::move(n)) {}
  std::u16string _getFileName() const override { return name; }
  std::u16string _getFileNameForErrorMessage() const override { return name; }
  std::u16string name;
};

struct fakeScope : recyclableScope {
  fakeScope(std::string n, const basicTypes::sourceFile* f, bool embedded = false)
      : name(std::move(n)), file(f), embedded(embedded) {}
  basicTypes::cursor declarationCursor() const override { return {file, (1u << 12) | 1u, (1u << 12) | 2u}; }
  recyclingState getRecyclingState() const override { return state; }
  void setRecyclingState(recyclingState s) override { state = s; }
  bool isEmbeddedScopeOrPredefinedObjectInterface() const override { return embedded; }
  std::string name;
  const basicTypes::sourceFile* file;
  bool embedded;
  recyclingState state = recyclingState::rs_noprocessed;
};

struct fakeUnit : recyclableUnit {
  std::vector<recyclableScope*> _getInterfaceDefinitionNew_nd() override { return interfaces; }
  std::vector<recyclableScope*> _getClassDeclarationNew_nd() override { return classes; }
  void refreshRecycledScope(recyclableScope* scope) override {
    refreshed.push_back(static_cast<fakeScope*>(scope)->name);
  }
  std::vector<recyclableScope*> interfaces, classes;
  std::vector<std::string> refreshed;
};

// One run of the compiler over several source files. Included files are "parsed" by a script:
// for each file name (lower case), the include directives it holds and the scopes it declares.
class CompiledFileList : public testing::Test {
protected:
  struct fileScript {
    fileScript(std::vector<std::u16string> i = {}, std::vector<std::string> f = {},
               std::vector<std::string> c = {})
        : includes(std::move(i)), interfaces(std::move(f)), classes(std::move(c)) {}
    std::vector<std::u16string> includes;
    std::vector<std::string> interfaces, classes;
  };

  void SetUp() override {
    previous_ = fs::current_path();
    root_ = fs::temp_directory_path() /
            ("cvx-cfl-" + std::to_string(cvx::platform::getCurrentProcessId()) + "-" +
             std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    fs::current_path(root_);
    compilerState::reset();
    messageMgr::reset();
    compiledFileList::clearAll();
    fileRoutines::init();
  }
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(root_);
    compilerState::reset();
    messageMgr::reset();
    compiledFileList::clearAll();
    koyListing::save(u"");
  }

  void makeFile(const std::string& relative) {
    fs::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative) << "x";
  }
  std::u16string full(const std::string& relative) const {
    return cvx::platform::compilerPath((root_ / relative).lexically_normal().string());
  }
  std::u16string lowerFull(const std::string& relative) const {
    return cvx::platform::toLowerCase(full(relative));
  }

  const basicTypes::sourceFile* sourceObject(const std::u16string& name) {
    auto& object = sources_[name];
    if (!object) object = std::make_unique<fakeSourceFile>(name);
    return object.get();
  }
  fakeScope* scope(const std::string& name, const std::u16string& declaringFile, bool embedded = false) {
    scopes_.push_back(std::make_unique<fakeScope>(name, sourceObject(declaringFile), embedded));
    return scopes_.back().get();
  }

  // Compiles one source file: the driver's resets, its own directives and scopes, then the waiting
  // included files one by one, as the phase runs take them. Returns the included files parsed.
  std::vector<std::u16string> compile(const std::u16string& mainName, const fileScript& mainScript,
                                      fakeUnit& unit) {
    if (previousUnit_) compiledFileList::storeRecycleData(*previousUnit_, previousOk_);
    compiledFileList::refresh();
    fileRoutines::reset();
    compilerState::mainSourceName(mainName);
    translate(mainName, mainScript, unit);
    std::vector<std::u16string> parsed;
    while (compiledFileList::isNotEmpty()) {
      const auto next = compiledFileList::tryGetNextFile();
      EXPECT_TRUE(next.has_value());
      parsed.push_back(next->first);
      translate(next->first, scripts_[next->first], unit);
    }
    EXPECT_FALSE(compiledFileList::tryGetNextFile());
    previousUnit_ = &unit;
    return parsed;
  }
  void translate(const std::u16string& fileName, const fileScript& script, fakeUnit& unit) {
    const basicTypes::cursor at{sourceObject(fileName), (3u << 12) | 1u, (3u << 12) | 9u};
    for (const auto& name : script.interfaces) unit.interfaces.push_back(scope(name, fileName));
    for (const auto& name : script.classes) unit.classes.push_back(scope(name, fileName));
    for (const auto& include : script.includes) compiledFileList::addIncludeFile(at, include, unit);
  }

  fs::path root_, previous_;
  std::map<std::u16string, fileScript> scripts_; // by lower-case full name
  std::map<std::u16string, std::unique_ptr<fakeSourceFile>> sources_;
  std::vector<std::unique_ptr<fakeScope>> scopes_;
  fakeUnit* previousUnit_ = nullptr;
  bool previousOk_ = true;
};

TEST_F(CompiledFileList, PendingFilesInSortedLowerCaseOrderParsedOnce) {
  for (const char* f : {"z.cvh", "A.cvh", "m.cvh", "sub/n.cvh"}) makeFile(f);
  scripts_[lowerFull("m.cvh")] = {{u"z.cvh", u"sub//n.cvh"}};
  scripts_[lowerFull("sub/n.cvh")] = {{u"m.cvh", u".\\a.cvh"}}; // relative to the current directory
  fakeUnit unit;
  const auto parsed = compile(u"main.cvx", {{u"z.cvh", u"A.cvh", u"a.CVH", u"m.cvh", u"Z.CVH"}}, unit);
  EXPECT_EQ(parsed, (std::vector<std::u16string>{lowerFull("A.cvh"), lowerFull("m.cvh"),
                                                 lowerFull("sub/n.cvh"), lowerFull("z.cvh")}));
  // Messages name an included file as written in the first directive of the run (normalised).
  EXPECT_EQ(compiledFileList::_getOriginalFileNameByFullName(lowerFull("sub/n.cvh")), u"sub\\n.cvh");
  EXPECT_EQ(compiledFileList::_getOriginalFileNameByFullName(full("A.cvh")), u"A.cvh");
  EXPECT_EQ(compiledFileList::_getOriginalFileNameByFullName(u"main.cvx"), u"main.cvx");
  EXPECT_TRUE(messageMgr::recordedMessages().empty());
}

TEST_F(CompiledFileList, RecyclingAcrossSourceFiles) {
  for (const char* f : {"h1.cvh", "h2.cvh", "h3.cvh", "h4.cvh", "empty.cvh"}) makeFile(f);
  scripts_[lowerFull("h1.cvh")] = {{u"h2.cvh"}, {"I1"}, {"C1"}};
  scripts_[lowerFull("h2.cvh")] = {{u"h3.cvh", u"h1.cvh"}, {"I2"}, {}}; // a cycle back to h1
  scripts_[lowerFull("h3.cvh")] = {{}, {}, {"C3"}};
  scripts_[lowerFull("h4.cvh")] = {{}, {}, {"C4"}};

  fakeUnit first;
  EXPECT_EQ(compile(u"one.cvx", {{u"h1.cvh", u"empty.cvh"}, {"IMain"}, {}}, first).size(), 4u);
  auto* embedded = scope("object", u"");
  embedded->embedded = true;
  first.interfaces.push_back(embedded);
  for (const auto& s : scopes_) EXPECT_EQ(s->state, recyclingState::rs_noprocessed);

  // The second source file takes h2 and everything it includes over without parsing (depth first,
  // the most recent directive and declaration first); the file that declares and includes nothing
  // is parsed again, and so is the file no earlier source file included.
  fakeUnit second;
  EXPECT_EQ(compile(u"two.cvx", {{u"H2.cvh", u"h1.cvh", u"empty.cvh", u"h4.cvh"}, {}, {"CTwo"}}, second),
            (std::vector<std::u16string>{lowerFull("empty.cvh"), lowerFull("h4.cvh")}));
  EXPECT_EQ(second.refreshed, (std::vector<std::string>{"I2", "C1", "I1", "C3"}));
  for (const auto& s : scopes_) {
    if (s->name == "CTwo" || s->name == "C4") continue;
    EXPECT_EQ(s->state, recyclingState::rs_processedok) << s->name;
  }

  // A unit that ended with errors: its own scopes are recorded with the state that says so;
  // recycled ones keep theirs.
  previousOk_ = false;
  fakeUnit third;
  EXPECT_TRUE(compile(u"three.cvx", {{u"h4.cvh", u"h3.cvh"}}, third).empty());
  EXPECT_EQ(third.refreshed, (std::vector<std::string>{"C4", "C3"}));
  for (const auto& s : scopes_) {
    const bool own = s->name == "CTwo" || s->name == "C4";
    EXPECT_EQ(s->state, own ? recyclingState::rs_processedmaybewitherrors : recyclingState::rs_processedok)
        << s->name;
  }
  // The embedded scope is never recorded under any file.
  for (const auto& name : {"object", "IMain"}) {
    EXPECT_EQ(std::count(second.refreshed.begin(), second.refreshed.end(), name), 0);
  }
}

TEST_F(CompiledFileList, RecycledScopesTakenOncePerSourceFile) {
  for (const char* f : {"a.cvh", "b.cvh"}) makeFile(f);
  scripts_[lowerFull("a.cvh")] = {{u"b.cvh"}, {"IA"}, {}};
  scripts_[lowerFull("b.cvh")] = {{u"a.cvh"}, {"IB"}, {}};
  fakeUnit first, second;
  compile(u"one.cvx", {{u"a.cvh"}}, first);
  EXPECT_TRUE(compile(u"two.cvx", {{u"b.cvh", u"a.cvh", u"./B.CVH"}}, second).empty());
  EXPECT_EQ(second.refreshed, (std::vector<std::string>{"IB", "IA"}));
}

TEST_F(CompiledFileList, NameNormalisation) {
  const struct {
    const char16_t* written;
    const char16_t* normalised;
  } cases[] = {
      {u"a/b\\\\c.cvh", u"a\\b\\c.cvh"},         {u"\\\\server\\share\\\\x.cvh", u"\\\\server\\share\\x.cvh"},
      {u"//server/x.cvh", u"\\\\server\\x.cvh"}, {u"\\\\\\x.cvh", u"\\\\x.cvh"},
      {u"Mixed\\Case.CVH", u"Mixed\\Case.CVH"},
  };
  for (const auto& c : cases) EXPECT_EQ(compiledFileList::_normalizeFileName(c.written), c.normalised);
}

TEST_F(CompiledFileList, IncludeReports) {
  makeFile("x.cvh");
  auto o = compilerOptions::_newDefault();
  o->mutableState().values.listinginclude = true;
  compilerState::initiate(std::move(o));
  fakeUnit unit;
  compile(u"main.cvx", {{u"x.cvh", u"X.CVH", u"gone.cvh"}}, unit);
  auto messages = messageMgr::recordedMessages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].code, 175u);
  EXPECT_EQ(messages[0].text, u"Include the file '" + full("x.cvh") + u"'");
  EXPECT_EQ(messages[1].code, 100u);

  // With the development-environment listing every directive gives an include entry instead.
  messageMgr::reset();
  compiledFileList::clearAll();
  o = compilerOptions::_newDefault();
  o->mutableState().values.listinginclude = true;
  o->mutableState().values.koylisting = u"out.koy";
  compilerState::initiate(std::move(o));
  previousUnit_ = nullptr;
  fakeUnit listed;
  compile(u"main.cvx", {{u"x.cvh", u"X.CVH", u"gone.cvh"}}, listed);
  messages = messageMgr::recordedMessages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].code, 100u);
  const auto facts = koyListing::factText();
  std::size_t entries = 0;
  for (auto at = facts.find(u"include("); at != std::u16string::npos; at = facts.find(u"include(", at + 1))
    ++entries;
  EXPECT_EQ(entries, 3u);
  EXPECT_NE(facts.find(u"gone.cvh"), std::u16string::npos);
}

} // namespace
