// The environment's interface objects seen through the ports of the portable core: its session
// (with the memory provider it owns), the stopped thread, its browse information with its type
// objects, and the description of a fact.
#pragma once

#include "cvxdebug/core/debugHost.h"
#include "cvxdebug/core/memoryProvider.h"
#include "cvxdebug/environmentInterfaces.h"
#include "cvxdebug/languageTerms.h"

#include <memory>
#include <unordered_map>

namespace cvx::debug {

// Raw transfers through the session's current provider (asked at every transfer; none: every
// transfer fails). Reads go through its breakpoint-hiding read, so that the core's provider above
// it hides what the session's provider planted.
class interfaceRawMemory : public RawMemory {
public:
  explicit interfaceRawMemory(ide::debug::debugSession_interface* session) : session(session) {}

  transferStatus rawRead(std::uint32_t address, std::uint8_t* out, std::size_t count) override;
  transferStatus rawWrite(std::uint32_t address, const std::uint8_t* in, std::size_t count) override;
  std::uint32_t readableLength(std::uint32_t address, std::uint32_t count) override;
  std::uint32_t lastOsError() override;
  void recordOsError() override;

private:
  ide::debug::memoryProvider_interface* provider() { return session ? session->memoryProvider() : nullptr; }

  ide::debug::debugSession_interface* session;
};

// The environment's session seen as the core's; its reads go through the session's provider.
class environmentSession : public debugSession {
public:
  explicit environmentSession(ide::debug::debugSession_interface* session);
  environmentSession(const environmentSession&) = delete;
  environmentSession& operator=(const environmentSession&) = delete;

  unsigned radix() override;
  unsigned traceLevel() override;
  memoryProvider* provider() override { return &memory; }
  void adoptProvider(memoryProvider*) override {}
  void message(const std::u16string& text) override;
  void progress(const std::u16string& text) override;
  std::uintptr_t processHandle() override;
  std::u16string codeName(std::uint32_t address) override;

private:
  ide::debug::debugSession_interface* session;
  interfaceRawMemory raw;
  memoryProvider memory;
};

// The stopped thread of the environment (a null thread answers 0 for everything); its stack
// bounds are asked with the session's provider.
class environmentThread : public threadContext {
public:
  environmentThread(ide::debug::threadContext_interface* thread, ide::debug::debugSession_interface* session)
      : thread(thread), session(session) {}

  std::uint32_t instructionPointer() override { return thread ? thread->instructionPointer() : 0; }
  std::uint32_t frameRegister() override { return thread ? thread->frameRegister() : 0; }
  std::uint32_t stackPointer() override { return thread ? thread->stackPointer() : 0; }
  std::uint32_t stackUpper() override { return stackWord(1); }
  std::uint32_t stackLower() override { return stackWord(2); }
  std::uint32_t registerValue(unsigned number) override { return thread ? thread->registerValue(number) : 0; }

private:
  std::uint32_t stackWord(unsigned i);

  ide::debug::threadContext_interface* thread;
  ide::debug::debugSession_interface* session;
};

// A type object of the environment seen as the core's; its expression is read once.
class environmentTypeObject : public typeObject {
public:
  environmentTypeObject(ide::debug::typeObject_interface* object, termReader& terms)
      : object(object), terms(terms) {}

  std::uint8_t presentationKind() override { return object->presentationKind(); }
  std::optional<std::u16string> argumentName(std::uint32_t functor, std::uint32_t index) override;
  const typeExpression* expression() override;

  ide::debug::typeObject_interface* const object;

private:
  termReader& terms;
  bool read = false;
  const typeExpression* own = nullptr;
};

// The environment's type objects met during one call, each wrapped once, with the reader of the
// terms they give.
class typeObjectWrappers {
public:
  // Null stays null.
  typeObject* wrap(ide::debug::typeObject_interface* object);
  termReader terms;

private:
  std::unordered_map<ide::debug::typeObject_interface*, std::unique_ptr<environmentTypeObject>> wrapped;
};

// The environment's object behind a wrapped type object (null for null or for another object).
ide::debug::typeObject_interface* environmentObjectOf(typeObject* object);

// The environment's browse information: lines go to it, types are looked up through it.
class environmentBrowse : public browseInfo {
public:
  environmentBrowse(ide::debug::browseInfo_interface* browse, typeObjectWrappers& objects)
      : browse(browse), objects(objects) {}

  std::uint32_t fileByName(const std::u16string& name) override;
  void addLine(std::uint32_t file, std::uint32_t unitOffset, std::uint16_t line,
               std::uint32_t address) override;
  typeObject* lookUpType(const std::u16string& scope, std::uint32_t scopeParameters,
                         const std::u16string& domain, std::uint32_t domainParameters) override;

private:
  ide::debug::browseInfo_interface* browse;
  typeObjectWrappers& objects;
};

// The environment's description of a fact.
class environmentFact : public factInfo {
public:
  environmentFact(ide::debug::debFactInfo_interface* fact, termReader& terms) : fact(fact), terms(terms) {}

  std::u16string className() override;
  std::u16string sectionName() override;
  std::uint32_t declarationKind() override { return fact->declarationKind(); }
  const typeExpression* argumentType(std::uint32_t index) override {
    return terms.typeExpressionOf(fact->argumentType(index));
  }
  std::uint32_t indexInSection() override { return fact->indexInSection(); }
  std::uint32_t storageMode() override { return fact->storageMode(); }

private:
  ide::debug::debFactInfo_interface* fact;
  termReader& terms;
};

} // namespace cvx::debug
