// What every entity test starts from: a fresh run context, empty regions, the message manager
// reset and region checks on; and helpers that expect the run-time errors of fields.
#pragma once

#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/eRunContext.h"
#include "runtimeCore/coreError.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace cvx::compiler::eTree::testing {

class entityTest : public ::testing::Test {
protected:
  void SetUp() override {
    messageMgr::reset();
    resetRunContext();
    runRegion().release();
    fileRegion().release();
    setRegionChecks(true);
  }
  void TearDown() override {
    resetRunContext();
    fileRegion().release();
    runRegion().release();
  }
};

// The code and message arguments of the run-time error that `action` raises.
inline std::pair<runtime::ErrorCode, std::vector<std::string>>
caughtCoreError(const std::function<void()>& action) {
  try {
    action();
  } catch (const runtime::CoreError& e) {
    return {e.code(), e.arguments()};
  }
  ADD_FAILURE() << "no run-time error raised";
  return {};
}

// The text of the internal error that `action` raises.
inline std::u16string caughtInternalError(const std::function<void()>& action) {
  try {
    action();
  } catch (const messageMgr::fatalException& e) {
    return e.text();
  }
  ADD_FAILURE() << "no internal error raised";
  return {};
}

inline basicTypes::cursor at(std::uint32_t line, std::uint32_t column) {
  return basicTypes::cursor{nullptr, (line << 12) | column, (line << 12) | (column + 1)};
}

} // namespace cvx::compiler::eTree::testing
