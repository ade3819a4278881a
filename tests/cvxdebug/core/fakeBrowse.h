// The environment's objects for variable and fact tests: a stopped thread with its registers and
// stack bounds, browse information that answers type look-ups from a table (and records lines),
// type objects with argument names, and a fact's description.
#pragma once

#include "cvxdebug/core/browseRecords.h"
#include "cvxdebug/core/debugHost.h"

#include <map>
#include <tuple>

namespace cvx::debug::testing {

class fakeThread : public threadContext {
public:
  std::uint32_t ip = 0, frame = 0, sp = 0, upper = 0, lower = 0;
  std::map<unsigned, std::uint32_t> registers;
  std::uint32_t instructionPointer() override { return ip; }
  std::uint32_t frameRegister() override { return frame; }
  std::uint32_t stackPointer() override { return sp; }
  std::uint32_t stackUpper() override { return upper; }
  std::uint32_t stackLower() override { return lower; }
  std::uint32_t registerValue(unsigned number) override { return registers[number]; }
};

class fakeTypeObject : public typeObject {
public:
  std::uint8_t kind = 0;
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::u16string> names; // (functor, index) -> name
  const typeExpression* own = nullptr;
  std::uint8_t presentationKind() override { return kind; }
  std::optional<std::u16string> argumentName(std::uint32_t functor, std::uint32_t index) override {
    auto found = names.find({functor, index});
    if (found == names.end()) return {};
    return found->second;
  }
  const typeExpression* expression() override { return own; }
};

class fakeBrowse : public browseInfo {
public:
  // Type objects by (scope, domain).
  std::map<std::pair<std::u16string, std::u16string>, fakeTypeObject*> types;
  std::uint32_t fileByName(const std::u16string&) override { return 0; }
  void addLine(std::uint32_t, std::uint32_t, std::uint16_t, std::uint32_t) override {}
  typeObject* lookUpType(const std::u16string& scope, std::uint32_t, const std::u16string& domain,
                         std::uint32_t) override {
    auto found = types.find({scope, domain});
    return found == types.end() ? nullptr : found->second;
  }
};

class fakeFact : public factInfo {
public:
  std::u16string klass, section;
  std::uint32_t declaration = 1, index = 0, mode = 3;
  const typeExpression* argument0 = nullptr;
  std::u16string className() override { return klass; }
  std::u16string sectionName() override { return section; }
  std::uint32_t declarationKind() override { return declaration; }
  const typeExpression* argumentType(std::uint32_t i) override { return i == 0 ? argument0 : nullptr; }
  std::uint32_t indexInSection() override { return index; }
  std::uint32_t storageMode() override { return mode; }
};

} // namespace cvx::debug::testing
