// What the compiler benchmarks hand the parser and the printers: a named source file whose text
// comes from the generator, and an output that only counts the characters written to it.
#pragma once

#include "cvxcgen/parser/inputSourceFile_interface.h"
#include "platform/textOutput.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace cvx::bench {

class benchSourceFile : public cgen::inputSourceFile_interface {
public:
  std::u16string _getFileName() const override { return u"bench.cvx"; }
  std::u16string _getFileNameForErrorMessage() const override { return u"bench.cvx"; }
  std::u16string _read() const override { return {}; }
};

class countingOutput final : public platform::textOutput {
public:
  std::size_t characters = 0;
  void write(std::u16string_view text) override { characters += text.size(); }
};

} // namespace cvx::bench
