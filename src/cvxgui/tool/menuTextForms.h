// The text form of menu terms for the probe: the program's menu domains (`menu`, the recursive
// item list of `txt`, `ownerdraw`, `separator` and `menubreak` items, the accelerator key) built
// as type libraries in a term arena at machine addresses, so that a term read from its text is the
// record the library takes, and a menu term the library made prints as text.
#pragma once

#include "cvxgui/guiRecords.h"
#include "runtimeCore/termArena.h"
#include "runtimeCore/termValidator.h"

#include <set>
#include <string>
#include <string_view>

namespace cvx::gui::probe {

class menuTextForms {
public:
  menuTextForms();
  // Errors of the reader are raised as runtime::CoreError.
  const CVX_XGI::menu_struct* read(std::u16string_view text);
  std::u16string write(const CVX_XGI::menu_struct* menu);

private:
  class descriptorValidator final : public runtime::TermValidator {
  public:
    explicit descriptorValidator(const runtime::TermArena& arena) : arena_(arena) {}
    bool readable(runtime::TermAddress address, std::uint32_t bytes) const override {
      return arena_.contains(address, bytes);
    }
    bool isTypeDescriptor(runtime::TermAddress descriptor) const override {
      return descriptors.count(descriptor) != 0;
    }
    bool isObject(runtime::TermAddress) const override { return false; }
    bool isCode(runtime::TermAddress) const override { return false; }
    std::set<runtime::TermAddress> descriptors;

  private:
    const runtime::TermArena& arena_;
  };

  runtime::TermAddress known(runtime::TermAddress descriptor);

  runtime::TermArena arena_ = runtime::TermArena::atMachineAddresses(4u << 20);
  descriptorValidator validator_{arena_};
  runtime::TermAddress menuLibrary_ = 0;
};

} // namespace cvx::gui::probe
