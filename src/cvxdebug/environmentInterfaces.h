// The development environment's interface objects as they cross the library's boundary: each is
// a pointer to a table of operations called with the object first (stdcall), slot by slot in the
// order declared here. Slots the library never calls are declared only to keep the order.
#pragma once

#include <cstdint>

#define CVX_DEBUG_CALL __attribute__((stdcall))

namespace ide::debug {

class memoryProvider_interface;
class threadContext_interface;
class typeObject_interface;

// A language term as the environment passes it: the address of a block whose first word is the
// functor number (counting from 1), followed by one word per argument.
struct languageTerm {
  std::uint32_t functor;
  std::uint32_t arguments[1]; // as many as the functor has
};

class settings_interface {
public:
  virtual std::uint32_t CVX_DEBUG_CALL displayRadix() = 0; // 0
  virtual void CVX_DEBUG_CALL unused1() = 0;
  virtual void CVX_DEBUG_CALL unused2() = 0;
  virtual std::uint32_t CVX_DEBUG_CALL traceLevel() = 0; // 3

protected:
  ~settings_interface() = default;
};

class debugSession_interface {
public:
  virtual settings_interface* CVX_DEBUG_CALL settings() = 0;                    // 0
  virtual memoryProvider_interface* CVX_DEBUG_CALL memoryProvider() = 0;        // 1
  virtual void CVX_DEBUG_CALL setMemoryProvider(memoryProvider_interface*) = 0; // 2
  virtual void CVX_DEBUG_CALL message(const char16_t* text) = 0;                // 3
  virtual void CVX_DEBUG_CALL progress(const char16_t* text) = 0;               // 4
  virtual void CVX_DEBUG_CALL unused5() = 0;
  virtual std::uintptr_t CVX_DEBUG_CALL processHandle() = 0;                  // 6
  virtual const char16_t* CVX_DEBUG_CALL codeName(std::uint32_t address) = 0; // 7
  virtual void CVX_DEBUG_CALL unused8() = 0;
  virtual void CVX_DEBUG_CALL unused9() = 0;
  virtual void CVX_DEBUG_CALL unused10() = 0;
  virtual void CVX_DEBUG_CALL unused11() = 0;
  virtual void CVX_DEBUG_CALL unused12() = 0;
  virtual void CVX_DEBUG_CALL unused13() = 0;
  virtual void CVX_DEBUG_CALL unused14() = 0;
  virtual void CVX_DEBUG_CALL unused15() = 0;
  virtual void CVX_DEBUG_CALL unused16() = 0;
  virtual void CVX_DEBUG_CALL unused17() = 0;
  virtual void CVX_DEBUG_CALL unused18() = 0;
  virtual threadContext_interface* CVX_DEBUG_CALL threadContext() = 0; // 19

protected:
  ~debugSession_interface() = default;
};

// The receiver of one source line (browse-information slot 2); only its slot 26 is called.
class lineReceiver_interface {
public:
  virtual void CVX_DEBUG_CALL unused0() = 0;
  virtual void CVX_DEBUG_CALL unused1() = 0;
  virtual void CVX_DEBUG_CALL unused2() = 0;
  virtual void CVX_DEBUG_CALL unused3() = 0;
  virtual void CVX_DEBUG_CALL unused4() = 0;
  virtual void CVX_DEBUG_CALL unused5() = 0;
  virtual void CVX_DEBUG_CALL unused6() = 0;
  virtual void CVX_DEBUG_CALL unused7() = 0;
  virtual void CVX_DEBUG_CALL unused8() = 0;
  virtual void CVX_DEBUG_CALL unused9() = 0;
  virtual void CVX_DEBUG_CALL unused10() = 0;
  virtual void CVX_DEBUG_CALL unused11() = 0;
  virtual void CVX_DEBUG_CALL unused12() = 0;
  virtual void CVX_DEBUG_CALL unused13() = 0;
  virtual void CVX_DEBUG_CALL unused14() = 0;
  virtual void CVX_DEBUG_CALL unused15() = 0;
  virtual void CVX_DEBUG_CALL unused16() = 0;
  virtual void CVX_DEBUG_CALL unused17() = 0;
  virtual void CVX_DEBUG_CALL unused18() = 0;
  virtual void CVX_DEBUG_CALL unused19() = 0;
  virtual void CVX_DEBUG_CALL unused20() = 0;
  virtual void CVX_DEBUG_CALL unused21() = 0;
  virtual void CVX_DEBUG_CALL unused22() = 0;
  virtual void CVX_DEBUG_CALL unused23() = 0;
  virtual void CVX_DEBUG_CALL unused24() = 0;
  virtual void CVX_DEBUG_CALL unused25() = 0;
  virtual void CVX_DEBUG_CALL addLine(std::uint32_t line, std::uint32_t address) = 0; // 26

protected:
  ~lineReceiver_interface() = default;
};

class browseInfo_interface {
public:
  virtual void CVX_DEBUG_CALL unused0() = 0;
  virtual void CVX_DEBUG_CALL unused1() = 0;
  virtual lineReceiver_interface* CVX_DEBUG_CALL lineReceiver(std::uint32_t file,
                                                              std::uint32_t offset) = 0; // 2
  virtual void CVX_DEBUG_CALL unused3() = 0;
  virtual void CVX_DEBUG_CALL unused4() = 0;
  virtual void CVX_DEBUG_CALL unused5() = 0;
  virtual void CVX_DEBUG_CALL unused6() = 0;
  virtual void CVX_DEBUG_CALL unused7() = 0;
  virtual void CVX_DEBUG_CALL unused8() = 0;
  virtual void CVX_DEBUG_CALL unused9() = 0;
  virtual void CVX_DEBUG_CALL unused10() = 0;
  virtual void CVX_DEBUG_CALL unused11() = 0;
  virtual void CVX_DEBUG_CALL unused12() = 0;
  virtual void CVX_DEBUG_CALL unused13() = 0;
  virtual void CVX_DEBUG_CALL unused14() = 0;
  virtual void CVX_DEBUG_CALL unused15() = 0;
  virtual void CVX_DEBUG_CALL unused16() = 0;
  virtual void CVX_DEBUG_CALL unused17() = 0;
  virtual void CVX_DEBUG_CALL unused18() = 0;
  virtual void CVX_DEBUG_CALL unused19() = 0;
  virtual void CVX_DEBUG_CALL unused20() = 0;
  virtual void CVX_DEBUG_CALL unused21() = 0;
  virtual void CVX_DEBUG_CALL unused22() = 0;
  virtual void CVX_DEBUG_CALL unused23() = 0;
  virtual void CVX_DEBUG_CALL unused24() = 0;
  virtual void CVX_DEBUG_CALL unused25() = 0;
  virtual void CVX_DEBUG_CALL unused26() = 0;
  virtual void CVX_DEBUG_CALL unused27() = 0;
  virtual std::uint32_t CVX_DEBUG_CALL fileByName(const char16_t* name) = 0; // 28
  virtual void CVX_DEBUG_CALL unused29() {}
  // The environment's type object of a domain, or null.
  virtual typeObject_interface* CVX_DEBUG_CALL lookUpType(const char16_t* /*scope*/,
                                                          std::uint32_t /*scopeParameters*/,
                                                          const char16_t* /*domain*/,
                                                          std::uint32_t /*domainParameters*/) { // 30
    return nullptr;
  }

protected:
  ~browseInfo_interface() = default;
};

// The debugged process's memory (slots in contract order; every address by reference).
class memoryProvider_interface {
public:
  using address = const std::uint32_t&;
  virtual void CVX_DEBUG_CALL setTextLimit(std::uint32_t bytes) = 0;                           // 0
  virtual std::uint32_t CVX_DEBUG_CALL textLimit() = 0;                                        // 1
  virtual std::uint32_t CVX_DEBUG_CALL status() = 0;                                           // 2
  virtual void CVX_DEBUG_CALL setStatus(std::uint32_t value) = 0;                              // 3
  virtual void CVX_DEBUG_CALL read(address at, void* buffer, std::uint32_t count) = 0;         // 4
  virtual std::uint8_t CVX_DEBUG_CALL readByte(address at) = 0;                                // 5
  virtual std::uint16_t CVX_DEBUG_CALL readWord(address at) = 0;                               // 6
  virtual std::uint32_t CVX_DEBUG_CALL readDword(address at) = 0;                              // 7
  virtual double CVX_DEBUG_CALL readReal(address at) = 0;                                      // 8
  virtual std::uint8_t* CVX_DEBUG_CALL readBinary(address at, std::uint32_t count) = 0;        // 9
  virtual char16_t* CVX_DEBUG_CALL readWideText(address at, std::uint32_t byteLimit) = 0;      // 10
  virtual char* CVX_DEBUG_CALL readAnsiText(address at, std::uint32_t byteLimit) = 0;          // 11
  virtual char16_t* CVX_DEBUG_CALL readWideTextAnyLength(address at) = 0;                      // 12
  virtual void CVX_DEBUG_CALL write(address at, const void* buffer, std::uint32_t count) = 0;  // 13
  virtual std::uint32_t CVX_DEBUG_CALL writeDword(address at, const std::uint32_t* value) = 0; // 14
  virtual void CVX_DEBUG_CALL readDwordInto(std::uint32_t* result, address at) = 0;            // 15
  virtual void CVX_DEBUG_CALL setBreakpoint(address at) = 0;                                   // 16
  virtual void CVX_DEBUG_CALL clearBreakpoint(address at) = 0;                                 // 17
  virtual void CVX_DEBUG_CALL noOperation() = 0;                                               // 18
  // The yes/no answers are the language's boolean: false 1, true 2.
  virtual std::uint32_t CVX_DEBUG_CALL isBreakpointByte(address at) = 0;                       // 19
  virtual std::uint32_t CVX_DEBUG_CALL hasBreakpoint(address at) = 0;                          // 20
  virtual void CVX_DEBUG_CALL rawRead(address at, void* buffer, std::uint32_t count) = 0;      // 21
  virtual std::uint32_t CVX_DEBUG_CALL readableLength(address at, std::uint32_t count) = 0;    // 22
  virtual std::uint32_t CVX_DEBUG_CALL lastOsError() = 0;                                      // 23
  virtual void CVX_DEBUG_CALL recordOsError() = 0;                                             // 24
  virtual void CVX_DEBUG_CALL reserved25() = 0;                                                // 25
  virtual std::uint32_t CVX_DEBUG_CALL reserved26() = 0;                                       // 26
  virtual std::uint32_t CVX_DEBUG_CALL reserved27() = 0;                                       // 27
  virtual std::uint32_t CVX_DEBUG_CALL reserved28() = 0;                                       // 28

protected:
  ~memoryProvider_interface() = default;
};

// The stopped thread (slots in contract order; slots the library never calls have empty bodies).
class threadContext_interface {
public:
  virtual void CVX_DEBUG_CALL unused0() {}
  virtual void CVX_DEBUG_CALL unused1() {}
  virtual void CVX_DEBUG_CALL unused2() {}
  virtual void CVX_DEBUG_CALL unused3() {}
  virtual std::uint32_t CVX_DEBUG_CALL instructionPointer() = 0; // 4
  virtual std::uint32_t CVX_DEBUG_CALL frameRegister() = 0;      // 5
  virtual std::uint32_t CVX_DEBUG_CALL stackPointer() = 0;       // 6
  virtual void CVX_DEBUG_CALL unused7() {}
  virtual void CVX_DEBUG_CALL unused8() {}
  // The thread's stack: a record whose words 1 and 2 are its upper and lower bounds.
  virtual const std::uint32_t* CVX_DEBUG_CALL stackInformation(memoryProvider_interface* provider) = 0; // 9
  virtual void CVX_DEBUG_CALL unused10() {}
  virtual void CVX_DEBUG_CALL unused11() {}
  virtual void CVX_DEBUG_CALL unused12() {}
  virtual std::uint32_t CVX_DEBUG_CALL registerValue(std::uint32_t number) = 0; // 13

protected:
  ~threadContext_interface() = default;
};

// Slots the library never calls, declared with empty bodies only to keep the slot order.
#define CVX_UNUSED_SLOT(n)                                                                                   \
  virtual void CVX_DEBUG_CALL unused##n() {}

// clang-format off
// An alternative (functor) of a type object: the names of its arguments.
class typeAlternative_interface {
public:
  CVX_UNUSED_SLOT(0) CVX_UNUSED_SLOT(1) CVX_UNUSED_SLOT(2) CVX_UNUSED_SLOT(3) CVX_UNUSED_SLOT(4)
  CVX_UNUSED_SLOT(5) CVX_UNUSED_SLOT(6) CVX_UNUSED_SLOT(7) CVX_UNUSED_SLOT(8) CVX_UNUSED_SLOT(9)
  CVX_UNUSED_SLOT(10) CVX_UNUSED_SLOT(11) CVX_UNUSED_SLOT(12) CVX_UNUSED_SLOT(13) CVX_UNUSED_SLOT(14)
  CVX_UNUSED_SLOT(15) CVX_UNUSED_SLOT(16) CVX_UNUSED_SLOT(17) CVX_UNUSED_SLOT(18) CVX_UNUSED_SLOT(19)
  CVX_UNUSED_SLOT(20) CVX_UNUSED_SLOT(21) CVX_UNUSED_SLOT(22) CVX_UNUSED_SLOT(23)
  // The name of argument index, or null.
  virtual const char16_t* CVX_DEBUG_CALL argumentName(std::uint32_t index) = 0; // 24

protected:
  ~typeAlternative_interface() = default;
};

// The environment's description of a domain (browse-information slot 30).
class typeObject_interface {
public:
  CVX_UNUSED_SLOT(0) CVX_UNUSED_SLOT(1) CVX_UNUSED_SLOT(2) CVX_UNUSED_SLOT(3) CVX_UNUSED_SLOT(4)
  CVX_UNUSED_SLOT(5) CVX_UNUSED_SLOT(6) CVX_UNUSED_SLOT(7) CVX_UNUSED_SLOT(8) CVX_UNUSED_SLOT(9)
  CVX_UNUSED_SLOT(10) CVX_UNUSED_SLOT(11) CVX_UNUSED_SLOT(12) CVX_UNUSED_SLOT(13) CVX_UNUSED_SLOT(14)
  CVX_UNUSED_SLOT(15) CVX_UNUSED_SLOT(16) CVX_UNUSED_SLOT(17) CVX_UNUSED_SLOT(18) CVX_UNUSED_SLOT(19)
  CVX_UNUSED_SLOT(20) CVX_UNUSED_SLOT(21)
  virtual std::uint8_t CVX_DEBUG_CALL presentationKind() = 0; // 22
  CVX_UNUSED_SLOT(23) CVX_UNUSED_SLOT(24) CVX_UNUSED_SLOT(25) CVX_UNUSED_SLOT(26)
  // The alternative of that functor number, or null.
  virtual typeAlternative_interface* CVX_DEBUG_CALL alternative(std::uint32_t functor) = 0; // 27
  CVX_UNUSED_SLOT(28) CVX_UNUSED_SLOT(29) CVX_UNUSED_SLOT(30)
  // The type's own expression (a fileInfoStream::typeExpression term), or null.
  virtual const languageTerm* CVX_DEBUG_CALL expression() = 0; // 31

protected:
  ~typeObject_interface() = default;
};
// clang-format on

// An object that answers its name in slot 0 (a fact's class and its facts section).
class namedObject_interface {
public:
  virtual const char16_t* CVX_DEBUG_CALL name() = 0; // 0

protected:
  ~namedObject_interface() = default;
};

// clang-format off
// The environment's description of a fact.
class debFactInfo_interface {
public:
  CVX_UNUSED_SLOT(0) CVX_UNUSED_SLOT(1) CVX_UNUSED_SLOT(2)
  virtual namedObject_interface* CVX_DEBUG_CALL factClass() = 0; // 3
  CVX_UNUSED_SLOT(4) CVX_UNUSED_SLOT(5) CVX_UNUSED_SLOT(6) CVX_UNUSED_SLOT(7) CVX_UNUSED_SLOT(8)
  CVX_UNUSED_SLOT(9) CVX_UNUSED_SLOT(10) CVX_UNUSED_SLOT(11) CVX_UNUSED_SLOT(12) CVX_UNUSED_SLOT(13)
  CVX_UNUSED_SLOT(14) CVX_UNUSED_SLOT(15)
  virtual std::uint32_t CVX_DEBUG_CALL declarationKind() = 0; // 16
  CVX_UNUSED_SLOT(17) CVX_UNUSED_SLOT(18) CVX_UNUSED_SLOT(19) CVX_UNUSED_SLOT(20) CVX_UNUSED_SLOT(21)
  virtual namedObject_interface* CVX_DEBUG_CALL section() = 0; // 22
  virtual std::uint32_t CVX_DEBUG_CALL indexInSection() = 0;   // 23
  CVX_UNUSED_SLOT(24)
  // The declared type of an argument (a fileInfoStream::typeExpression term), or null.
  virtual const languageTerm* CVX_DEBUG_CALL argumentType(std::uint32_t index) = 0; // 25
  CVX_UNUSED_SLOT(26) CVX_UNUSED_SLOT(27)
  virtual std::uint32_t CVX_DEBUG_CALL storageMode() = 0; // 28

protected:
  ~debFactInfo_interface() = default;
};
// clang-format on
#undef CVX_UNUSED_SLOT

} // namespace ide::debug

namespace Roz7iruzezu {
class TLproxy;
}

namespace ide::debug {

class debClauseInfo_interface {
public:
  // The browse record of one variable.
  struct _variableInfo_struct {
    const char16_t* name;       // "..." names a predicate's variable-argument list
    const languageTerm* type;   // fileInfoStream::typeExpression
    std::uint32_t sourceRange;  // not used here
    std::uint32_t addressRange; // not used here
    const languageTerm* way;    // fileInfoStream::varAccessWay
  };
  // A value record (20 bytes on the collected heap).
  struct _variableValue_struct {
    char16_t* name;
    Roz7iruzezu::TLproxy* proxy; // null when no type was found
    typeObject_interface* type;  // the environment's type object, or null
    std::uint32_t valueWord;     // where the value's word lies, or the value taken from a register
    char16_t* display;
  };
};
static_assert(sizeof(debClauseInfo_interface::_variableValue_struct) == 20);

class fileInfoStream_interface {
public:
  // An access way: a fileInfoStream::varAccessWay term.
  struct _varAccessWay_struct : languageTerm {};
};

} // namespace ide::debug
