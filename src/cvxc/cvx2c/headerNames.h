// The names a header is built from: namespace texts, the C++ names of scopes and the header's
// file name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cvx::compiler::cvx2c {

// The namespace levels joined, each followed by the separator: "a::b::" or "a$b$".
std::u16string namespaceText(const std::vector<std::u16string>& namespaces, std::u16string_view separator);

// The scope's C++ class name: name, "_" and "class" or "interface".
std::u16string shortScopeName(std::u16string_view name, bool isInterface);
// The same, qualified by its namespaces: "geo::canvas_interface".
std::u16string longScopeName(const std::vector<std::u16string>& namespaces, std::u16string_view name,
                             bool isInterface);

// The file-name part of a source file's name: the text after its last "\", "/" or drive ":".
std::u16string_view sourceFileNamePart(std::u16string_view sourceFileName);

// The header's name: the directory and "\" (none when the directory is empty), the source file's
// name part, ".", the namespace levels each followed by "$", the scope name, then ".interface.hpp"
// or ".class.hpp".
std::u16string headerFileName(std::u16string_view directory, std::u16string_view sourceFileName,
                              const std::vector<std::u16string>& namespaces, std::u16string_view scopeName,
                              bool isInterface);

} // namespace cvx::compiler::cvx2c
