// Value records: what the environment shows for a variable, a fact argument or a sub-term (its
// name, its type proxy, the environment's type object, where its value lies and its text), and
// the environment's type object of a proxy.
#pragma once

#include "cvxdebug/core/typeProxy.h"

#include <optional>

namespace cvx::debug {

struct valueRecord {
  std::u16string name;
  std::optional<typeProxy> proxy; // none when no type could be found
  typeObject* type = nullptr;
  std::uint32_t valueWord = 0; // the address of the value's word, or the value from a register
  std::u16string display;
};

// The browse information's type object for the proxy's type (null without browse information or
// when the proxy does not resolve). A synonym is followed to the domain it names.
typeObject* typeObjectOf(browseInfo* browse, typeMap& types, typeProxy& p);

} // namespace cvx::debug
