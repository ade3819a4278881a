// What the debugger needs of the development environment: its debug session, the stopped thread,
// the browse information of the program and the description of a fact. The environment (or a
// test's fake, or cvxdbgtool) implements them; the library only calls them.
#pragma once

#include "cvxdebug/core/lineData.h"

#include <cstdint>
#include <optional>
#include <string>

namespace cvx::debug {

class memoryProvider;
struct typeExpression;

class debugSession {
public:
  virtual ~debugSession() = default;
  // The display radix of integers (10, 16 or another base of 2 or more).
  virtual unsigned radix() = 0;
  virtual unsigned traceLevel() = 0;
  // The session's memory provider, or null.
  virtual memoryProvider* provider() = 0;
  // Hands the session a provider it keeps from then on.
  virtual void adoptProvider(memoryProvider* provider) = 0;
  // One line of the debugger's message output.
  virtual void message(const std::u16string& text) = 0;
  // A progress text; empty clears it.
  virtual void progress(const std::u16string& text) = 0;
  // The debugged process's handle (0: none).
  virtual std::uintptr_t processHandle() = 0;
  // The name of the code at address; empty when it has none.
  virtual std::u16string codeName(std::uint32_t address) = 0;
};

class threadContext {
public:
  virtual ~threadContext() = default;
  virtual std::uint32_t instructionPointer() = 0;
  virtual std::uint32_t frameRegister() = 0;
  virtual std::uint32_t stackPointer() = 0;
  // The thread's stack: its upper and lower bounds.
  virtual std::uint32_t stackUpper() = 0;
  virtual std::uint32_t stackLower() = 0;
  virtual std::uint32_t registerValue(unsigned number) = 0;
};

// The environment's description of a type (browse-information type look-up).
class typeObject {
public:
  virtual ~typeObject() = default;
  virtual std::uint8_t presentationKind() = 0;
  // The name of argument index of alternative (functor) number; empty when it has none.
  virtual std::optional<std::u16string> argumentName(std::uint32_t functor, std::uint32_t index) = 0;
  // The type's own expression, or null.
  virtual const typeExpression* expression() = 0;
};

class browseInfo : public lineSink {
public:
  // The type object of a domain, or null.
  virtual typeObject* lookUpType(const std::u16string& scope, std::uint32_t scopeParameters,
                                 const std::u16string& domain, std::uint32_t domainParameters) = 0;
};

class factInfo {
public:
  virtual ~factInfo() = default;
  virtual std::u16string className() = 0;
  virtual std::u16string sectionName() = 0;
  virtual std::uint32_t declarationKind() = 0;
  // The declared type of argument index, or null.
  virtual const typeExpression* argumentType(std::uint32_t index) = 0;
  // 0-based index of the fact in its section.
  virtual std::uint32_t indexInSection() = 0;
  // 3: a chain of items; 4: a single value.
  virtual std::uint32_t storageMode() = 0;
};

} // namespace cvx::debug
