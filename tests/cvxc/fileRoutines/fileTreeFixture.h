// A temporary directory tree for file-routine tests: files and directories are made under a fresh
// directory, which is also the current directory while the test runs; the run-wide state of the
// options, messages and file routines starts clean.
#pragma once

#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/fileRoutines/fileRoutines.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "platform/paths.h"
#include "platform/process.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

class FileTree : public testing::Test {
protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    root_ = std::filesystem::temp_directory_path() /
            ("cvx-files-" + std::to_string(cvx::platform::getCurrentProcessId()) + "-" +
             std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    std::filesystem::current_path(root_);
    cvx::compiler::compilerState::reset();
    cvx::compiler::messageMgr::reset();
    cvx::compiler::fileRoutines::init();
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(root_);
    cvx::compiler::compilerState::reset();
    cvx::compiler::messageMgr::reset();
  }
  // Makes the file (and its directories) with the content; returns its compiler-form full name.
  std::u16string file(const std::string& relative, const std::string& content = "x") {
    const auto path = root_ / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
    return full(relative);
  }
  std::u16string dir(const std::string& relative) {
    std::filesystem::create_directories(root_ / relative);
    return full(relative);
  }
  std::u16string full(const std::string& relative) const {
    return cvx::platform::compilerPath((root_ / relative).lexically_normal().string());
  }
  // Starts the run with these /Include directories (and other settings made by adjust).
  template <typename Adjust = void (*)(cvx::compiler::optionState&)>
  void options(
      std::vector<std::u16string> includeDirectories, Adjust adjust = [](cvx::compiler::optionState&) {}) {
    auto o = cvx::compiler::compilerOptions::_newDefault();
    o->mutableState().values.includedir = std::move(includeDirectories);
    adjust(o->mutableState());
    cvx::compiler::compilerState::initiate(std::move(o));
    cvx::compiler::fileRoutines::init();
  }

  std::filesystem::path root_;
  std::filesystem::path previous_;
};
