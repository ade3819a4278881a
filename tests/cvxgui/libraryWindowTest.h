// The fixture of tests that call the library's drawing exports over the headless window and
// graphics services: the library started without a task window and one plain 100 x 100 window to
// draw into; and a temporary folder for the files a test writes, removed with its files.
#pragma once

#include "cvxgui/guiExports.h"
#include "cvxgui/guiRecords.h"
#include "cvxgui/libraryState.h"
#include "exportCalls.h"
#include "headlessLibraryTest.h"
#include "platform/windowing/headlessGraphics.h"
#include "platform/windowing/headlessUi.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace cvx::gui::test {

class libraryWindowTest : public headlessLibraryTest {
protected:
  void SetUp() override {
    headlessLibraryTest::SetUp();
    useGraphicsService(&graphics);
    raiseByThrowing();
    bound<void STDCALL()>("?xgi_InitNoTaskWindow@CVX_XGI@@YGXXZ")();
    const CVX_XGI::rect_struct rect{0, 0, 100, 100};
    const CVX_XGI::menu_struct noMenu{3, 0};
    const CVX_XGI::RAVAVE_EHANDLER_STRUCT none{nullptr, nullptr};
    window = bound<long STDCALL(int, const CVX_XGI::rect_struct*, const char16_t*,
                                const CVX_XGI::menu_struct*, long, const CVX_XGI::wsflags_struct*,
                                const CVX_XGI::RAVAVE_EHANDLER_STRUCT*, long)>(
        "?win_Create@CVX_XGI@@YGJHPBUrect_struct@1@PBGPBUmenu_struct@1@JPBUwsflags_struct@1@PBURAVAVE_"
        "EHANDLER_STRUCT@1@J@Z")(1, &rect, u"target", &noMenu, 0, nullptr, &none, 0);
  }
  void TearDown() override {
    useGraphicsService(nullptr);
    headlessLibraryTest::TearDown();
  }

  platform::headlessGraphics graphics;
  long window = 0;
};

// A new folder under /tmp, removed with everything in it when the test ends.
class temporaryFolder {
public:
  explicit temporaryFolder(const std::string& prefix) {
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
      throw std::filesystem::filesystem_error("mkdtemp", std::error_code());
    folder = pattern;
  }
  ~temporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  temporaryFolder(const temporaryFolder&) = delete;
  temporaryFolder& operator=(const temporaryFolder&) = delete;

  std::string path(const std::string& name) const { return folder + "/" + name; }
  const std::string& name() const { return folder; }

private:
  std::string folder;
};

} // namespace cvx::gui::test
