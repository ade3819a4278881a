// A test whose program has resources: an image linked from compiled resources, mapped and
// recorded as the loader does, and made the executable's module; the GUI library runs headless
// with validation raising. The image is forgotten and the executable restored afterwards.
#pragma once

#include "cvxgui/guiExports.h"
#include "cvxgui/libraryState.h"
#include "cvxkern/startup.h"
#include "exportCalls.h"
#include "headlessLibraryTest.h"
#include "mappedImageFile.h"
#include "platform/moduleResources.h"
#include "platform/windowing/headlessUi.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace cvx::gui::test {

class ProgramResourcesTest : public headlessLibraryTest {
protected:
  void SetUp() override {
    image = cvx::test::mapImageFile(cvx::test::readFileBytes(CVX_RESOURCES_IMAGE));
    if (image.empty()) GTEST_SKIP() << "the host tree has not linked " << CVX_RESOURCES_IMAGE;
    headlessLibraryTest::SetUp();
    raiseByThrowing();
    executable = kernel::GetHinstanceFromWinMain();
    platform::recordMappedModule(image.data(), static_cast<std::uint32_t>(image.size()));
    kernel::SetExecutableModule(image.data());
  }
  void TearDown() override {
    if (image.empty()) return;
    kernel::SetExecutableModule(executable);
    platform::forgetMappedModule(image.data());
    headlessLibraryTest::TearDown();
  }
  std::vector<std::uint8_t> image;
  kernel::ModuleHandle executable = nullptr;
};

} // namespace cvx::gui::test
