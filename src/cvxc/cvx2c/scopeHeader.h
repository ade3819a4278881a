// The frame of one header: the include guard, the predeclarations, the namespace block, the
// template head, the class head with its bases, "public:" and the body, which the caller writes.
#pragma once

#include "cvxc/cvx2c/headerText.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cvx::compiler::cvx2c {

// A class or interface named by the header: its namespace levels (root dropped), its name as
// written and its kind.
struct scopeName {
  std::vector<std::u16string> namespaces;
  std::u16string name;
  bool isInterface = false;
};

struct scopeHead {
  scopeName scope;
  // The type parameters' names as written ("??" for an anonymous one); empty when not generic.
  std::vector<std::u16string> typeParameters;
  std::vector<scopeName> supportedInterfaces;
  std::optional<scopeName> constructionInterface;
  // The classes and interfaces the members mention, in order of first mention, without repeats.
  std::vector<scopeName> predeclarations;
};

// Writes the whole header of the scope; body writes the members one level inside the class.
void writeScopeHeader(headerText& out, const scopeHead& head, const std::function<void(headerText&)>& body);

} // namespace cvx::compiler::cvx2c
