// What the tests of the resource tools' exports share: the exports bound by decorated name as the
// program loader binds them, the headless window service, GUI errors caught with their texts, and
// files in a fresh temporary directory.
#pragma once

#include "cvxgui/libraryState.h"
#include "cvxrtool/exportTable.h"
#include "cvxrtool/resourceExports.h"
#include "platform/windowing/headlessUi.h"
#include "runtimeTestSupport.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace cvx::rtool::testing {

template <class F> F* bound(const char* decoratedName) {
  const void* address = findResourceExport(decoratedName);
  EXPECT_NE(address, nullptr) << decoratedName;
  return reinterpret_cast<F*>(const_cast<void*>(address));
}

struct raisedError {
  int code = 0;
  std::u16string text;
};

inline void throwingHandler(int code, const char16_t* text) {
  throw raisedError{code, text ? text : u""};
}

class ResourceExports : public ::testing::Test {
protected:
  void SetUp() override {
    gui::useWindowService(&ui);
    gui::state() = gui::libraryState{};
    gui::state().errorHandler = &throwingHandler;
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    gui::useWindowService(nullptr);
    gui::state() = gui::libraryState{};
    std::filesystem::remove_all(dir);
  }
  // The GUI error the call raised ({0, ""} when it returned).
  static raisedError raised(const std::function<void()>& call) {
    try {
      call();
    } catch (const raisedError& e) {
      return e;
    }
    return {};
  }
  std::u16string path(const std::string& name) const {
    const std::string whole = (dir / name).string();
    return std::u16string(whole.begin(), whole.end());
  }
  static std::vector<std::uint8_t> bytesOf(const std::u16string& name) {
    std::ifstream in(std::string(name.begin(), name.end()), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  platform::headlessUi ui;
  std::filesystem::path dir = runtime::test::uniqueTemporaryPath("cvxrtool");
};

// The values and names of a listing's two lists.
inline std::vector<std::int32_t> valuesOf(const CVX_XGI::ilist_struct* list) {
  std::vector<std::int32_t> values;
  for (; list && list->tag == 1; list = list->next) values.push_back(list->value);
  return values;
}
inline std::vector<std::u16string> textsOfList(const CVX_XGI::slist_struct* list) {
  std::vector<std::u16string> texts;
  for (; list && list->tag == 1; list = list->next) texts.push_back(list->value);
  return texts;
}

} // namespace cvx::rtool::testing
