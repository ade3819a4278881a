// placeKeeper_interface: the compiler's record of where a variable lives during code generation,
// as the translators of the back end read and update it. The compiler's place keeper implements
// it; the place itself, of the one `placeKeeper::place` type declared here, is kept here, where
// the translators read it without a virtual call.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace cvx::cgen {

struct TReferedEntity;

namespace placeKeeper {
struct stack {
  int32_t offset; // signed offset from the frame base
  friend bool operator==(const stack&, const stack&) = default;
};
struct register_ {
  uint32_t number; // 0-7: eax, ecx, edx, ebx, esp, ebp, esi, edi
  friend bool operator==(const register_&, const register_&) = default;
};
struct memory {
  TReferedEntity* entity; // a relocatable entity of the object file being written
  int32_t offset;         // byte offset from the entity's address
  friend bool operator==(const memory&, const memory&) = default;
};
// Immutable: a new place replaces the old one.
using place = std::variant<stack, register_, memory>;
} // namespace placeKeeper

class placeKeeper_interface {
public:
  virtual ~placeKeeper_interface() = default;
  // The variable's place; reports an internal error when none was set (does not return). Inline:
  // the translators ask for it at nearly every instruction that names a variable.
  const placeKeeper::place& getPlace() const {
    if (!place_) [[unlikely]]
      placeMissing();
    return *place_;
  }
  virtual uint32_t gen_GetUseCount() const = 0;
  virtual std::u16string gen_GetName() const = 0;
  // Replaces the variable's place by register(number), number 0-7.
  virtual void gen_SetRegisterPlace(uint32_t registerNumber) = 0;
  // The code offset at which the variable's value left the register that held it.
  virtual void gen_SetEndVisibilityPC(uint32_t codeOffset) = 0;
  // The virtual instruction at `index` binds the variable (counts a binding and a use) or uses it.
  virtual void storeBinding(uint32_t index) = 0;
  virtual void storeUsage(uint32_t index) = 0;

protected:
  explicit placeKeeper_interface(std::optional<placeKeeper::place> place = std::nullopt) : place_(place) {}
  placeKeeper_interface(const placeKeeper_interface&) = default;
  placeKeeper_interface& operator=(const placeKeeper_interface&) = default;
  // Reports that getPlace was asked before a place was set (does not return).
  [[noreturn]] virtual void placeMissing() const = 0;

  std::optional<placeKeeper::place> place_;
};

} // namespace cvx::cgen
