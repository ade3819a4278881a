// The development environment's interface objects as they cross the library's boundary: each is
// a pointer to a table of operations called with the object first (stdcall), slot by slot in the
// order declared here. Slots the library never calls are declared only to keep the order.
#pragma once

#include <cstdint>

#define CVX_DEBUG_CALL __attribute__((stdcall))

namespace ide::debug {

class memoryProvider_interface;
class threadContext_interface;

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
  virtual bool CVX_DEBUG_CALL isBreakpointByte(address at) = 0;                                // 19
  virtual bool CVX_DEBUG_CALL hasBreakpoint(address at) = 0;                                   // 20
  virtual void CVX_DEBUG_CALL rawRead(address at, void* buffer, std::uint32_t count) = 0;      // 21
  virtual std::uint32_t CVX_DEBUG_CALL readableLength(address at, std::uint32_t count) = 0;    // 22
  virtual std::uint32_t CVX_DEBUG_CALL lastOsError() = 0;                                      // 23
  virtual void CVX_DEBUG_CALL recordOsError() = 0;                                             // 24
  virtual void CVX_DEBUG_CALL reserved25() = 0;                                                // 25
  virtual bool CVX_DEBUG_CALL reserved26() = 0;                                                // 26
  virtual bool CVX_DEBUG_CALL reserved27() = 0;                                                // 27
  virtual bool CVX_DEBUG_CALL reserved28() = 0;                                                // 28

protected:
  ~memoryProvider_interface() = default;
};

// Objects the library passes through untouched in this layer so far.
class threadContext_interface;
class debFactInfo_interface;
class debClauseInfo_interface {
public:
  struct _variableInfo_struct;
  struct _variableValue_struct;
};
class fileInfoStream_interface {
public:
  struct _varAccessWay_struct;
};

} // namespace ide::debug
