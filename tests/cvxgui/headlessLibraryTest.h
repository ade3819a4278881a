// The base of the tests that call the library over the headless window system: each test gets a
// fresh library state bound to its own headless window service, and both are dropped when it
// ends. Fixtures that need more services bind them after this set-up and drop them before.
#pragma once

#include "cvxgui/libraryState.h"
#include "platform/windowing/headlessUi.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace cvx::gui::test {

class headlessLibraryTest : public ::testing::Test {
protected:
  headlessLibraryTest() = default;
  // A window system whose dialog base units are the ones given.
  headlessLibraryTest(std::uint16_t baseX, std::uint16_t baseY) : ui(baseX, baseY) {}

  void SetUp() override {
    useWindowService(&ui);
    state() = libraryState{};
  }
  void TearDown() override {
    useWindowService(nullptr);
    state() = libraryState{};
  }

  platform::headlessUi ui;
};

} // namespace cvx::gui::test
