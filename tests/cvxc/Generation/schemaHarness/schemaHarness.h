// The harness of the code-schema tests: builds clauses as phases 8 to 15 leave them (the
// generation fixture plus bindings, disjunctions, cuts and cut scopes), generates them through
// the whole phase with the installed schemas and writes per case:
//   <case>.obj  the object file of the real back end;
//   <case>.vi   the listing of its virtual instructions (comment lines) and the runs the i386 tree
//               makes of it with cvxexec under the emulator (`; run:`, `; out:`, `; exit:` lines,
//               as tests/cvxexec/runViProgram.sh reads them).
// The cases go to CVX_SCHEMA_OUTPUT when it is set (the i386 tree runs them from there), else to a
// scratch folder that is removed after the test.
#pragma once

#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaFamilies.h"
#include "cvxc/Support/log/log.h"
#include "eTreeTestSupport.h"
#include "generationFixture.h"
#include "termBuilders.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace cvx::compiler::Generation::testing {

class stringLog final : public platform::textOutput {
public:
  explicit stringLog(std::u16string& text) : text_(text) {}
  void write(std::u16string_view text) override { text_ += text; }

private:
  std::u16string& text_;
};

inline std::u16string widen(const std::string& text) {
  return std::u16string(text.begin(), text.end());
}

// A schema family that codes each of its terms with a script given the schema parameter.
class scriptFamily final : public schemaFamily {
public:
  std::function<void(schemaParameter&)> script;
  basicTypes::continuedMode code_Term(const eTerm*, schemaParameter& parameter) override {
    script(parameter);
    return basicTypes::continuedMode::cm_continued;
  }
};

// One expected run of a case: the call's arguments after the name, the output lines, the exit.
struct expectedRun {
  std::string call; // "NAME:CONV ARG..."
  std::vector<std::string> out;
  int exit = 0;
  std::string err = {}; // text standard error must contain
};

class schemaHarness : public eTree::testing::entityTest {
protected:
  void SetUp() override {
    entityTest::SetUp();
    const char* keep = std::getenv("CVX_SCHEMA_OUTPUT");
    keepOutput = keep != nullptr;
    directory = keep ? std::filesystem::path(keep) : scratchDirectory("cvxSchemas");
    std::filesystem::create_directories(directory);
    log::resetForTesting();
  }
  void TearDown() override {
    generation::cleanup();
    log::resetForTesting();
    if (!keepOutput) std::filesystem::remove_all(directory);
    entityTest::TearDown();
  }

  std::string pathOf(const std::string& name, const char* extension) const {
    return (directory / (name + extension)).string();
  }

  // Generates the clauses into <name>.obj with the listing in the log; writes <name>.vi with the
  // listing and the runs. True when the object was written.
  bool writeCase(const std::string& name, std::initializer_list<const eClause*> clauses,
                 const std::vector<expectedRun>& runs = {}) {
    listing.clear();
    log::on(std::make_unique<stringLog>(listing));
    bool written = false;
    lastException.clear();
    try {
      written = generateUnit(pathOf(name, ".obj"), clauses, implementation ? *implementation : f.scope());
    } catch (const std::exception& e) { // an internal error ends the phase
      lastException = describe(e);
    }
    log::off();
    std::ofstream vi(pathOf(name, ".vi"));
    std::istringstream lines(narrow(listing));
    for (std::string line; std::getline(lines, line);) vi << "; | " << line << "\n";
    if (written && !runs.empty()) writeTypeDescriptorStandIns(name, vi);
    for (const expectedRun& run : runs) {
      vi << "; run: " << run.call << "\n";
      for (const std::string& out : run.out) vi << "; out: " << out << "\n";
      if (run.exit != 0) vi << "; exit: " << run.exit << "\n";
      if (!run.err.empty()) vi << "; err: " << run.err << "\n";
    }
    return written;
  }
  // The exception's text and those of the exceptions nested in it, a line each.
  static std::string describe(const std::exception& e) {
    std::string text = e.what();
    try {
      std::rethrow_if_nested(e);
    } catch (const std::exception& inner) {
      text += "\n" + describe(inner);
    } catch (...) {
      text += "\n(an exception of another type)";
    }
    return text;
  }
  // Type descriptors that the unit names but whose run-time data these hand-built units do not lay
  // out (the domain's descriptor is the context of a term's allocation): one zero word each, or
  // the words a test gives in `descriptorWords` for the domain (numeric domains whose
  // bounds the run time reads); a type library named beside it holds the descriptor. They go into
  // an assembly object of the case that the run loads beside it.
  void writeTypeDescriptorStandIns(const std::string& name, std::ofstream& vi) const {
    std::istringstream symbols(objdump(name, "-t"));
    std::set<std::string> descriptors, libraries;
    auto endsWith = [](const std::string& text, const std::string& end) {
      return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
    };
    const std::string library = "$type_library$";
    for (std::string line; std::getline(symbols, line);) {
      std::size_t at = line.rfind(' ');
      if (line.find("(sec  0)") == std::string::npos || at == std::string::npos) continue;
      std::string symbol = line.substr(at + 1);
      // The scope descriptor a class's domain descriptor names: one zero word.
      if (endsWith(symbol, "$domain$") || symbol.rfind("class$", 0) == 0) descriptors.insert(symbol);
      if (endsWith(symbol, "$domain$" + library)) {
        libraries.insert(symbol);
        descriptors.insert(symbol.substr(0, symbol.size() - library.size()));
      }
    }
    std::string assembly;
    for (const std::string& symbol : descriptors) {
      std::string words = ".long 0";
      for (const auto& [domain, given] : descriptorWords)
        if (symbol.rfind("$" + domain + "$", 0) == 0) words = given;
      assembly += ".globl \"" + symbol + "\"\n\"" + symbol + "\": " + words + "\n";
    }
    for (const std::string& symbol : libraries)
      assembly += ".globl \"" + symbol + "\"\n\"" + symbol + "\": .long \"" +
                  symbol.substr(0, symbol.size() - library.size()) + "\"\n";
    if (assembly.empty()) return;
    std::ofstream(pathOf(name, ".descriptors.s")) << ".data\n" << assembly;
    vi << "; object: " << name << ".descriptors.s\n";
  }
  // The instruction names of the last listing, one per instruction.
  std::vector<std::string> instructions() const {
    std::vector<std::string> names;
    std::istringstream lines(narrow(listing));
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("\t===> ", 0) == 0) names.push_back(line.substr(6, line.find_first_of("(\t", 6) - 6));
    return names;
  }
  // How often the last listing holds the instruction.
  std::size_t countOf(const std::string& name) const {
    std::vector<std::string> names = instructions();
    return static_cast<std::size_t>(std::count(names.begin(), names.end(), name));
  }
  std::string objdump(const std::string& name, const std::string& options) const {
    return commandOutput("i686-w64-mingw32-objdump " + options + " " + pathOf(name, ".obj") + " 2>&1");
  }

  // --- Terms (termBuilders.h over the fixture) --------------------------------------------------
  const eTerm* bind(const eTerm* locationTerm, const eTerm* value, std::uint32_t line = 13) {
    return bindTerm(f, locationTerm, value, line);
  }
  const eTerm* orOf(const eTerm* left, const eTerm* right, std::uint32_t line = 14) {
    return orTerm(f, left, right, line);
  }
  const eTerm* cut(std::uint32_t line = 15) { return cutTerm(f, line); }
  const eTerm* cutScope(const eTerm* goal, std::uint32_t line = 16) { return cutScopeTerm(f, goal, line); }
  // A `succeed` that needs code of its own (as one the user wrote, with debugging on).
  const eTerm* userSucceed(std::uint32_t line = 17) {
    regionGuard guard(eTree::fileRegion());
    eSucceedTermInfo* info = eSucceedTermInfo::_new_userDefined(f.at(line));
    info->needsCodesGeneration(true);
    return mkTerm::succeedterm(info);
  }

  generationFixture f{eTree::fileRegion()};
  std::filesystem::path directory;
  bool keepOutput = false;
  std::u16string listing;
  std::string lastException; // the exception that ended the last case's phase, if any
  // The class the cases are generated in; the fixture's scope when not set.
  eClassImplementation* implementation = nullptr;
  // Assembly data of the descriptor of a domain by the domain's name, for the descriptors a case's
  // run reads.
  std::map<std::string, std::string> descriptorWords;
};

} // namespace cvx::compiler::Generation::testing
