// Types shared by every part of the kernel's interface: calling-convention markers, the records
// on the machine stack, the error object and source positions. Layouts here are binary interfaces
// with generated code and the other libraries (all words 32-bit).
#pragma once

#include <cstdint>

#define CVX_STDCALL __attribute__((stdcall))
#define CVX_CDECL __attribute__((cdecl))

namespace cvx::kernel {

// Module handles are opaque words; null stands for the executable.
using ModuleHandle = void*;

// A five-word record on the machine stack: a backtrack point {previous point, trap-chain head,
// resume address, fact cursor, saved EBP} or a trap frame {next record, traphandler, catch
// address, backtrack head, saved EBP}. Its address is the stack pointer after its last push.
struct TBackTrackBlock {
  std::uint32_t word[5];
};

// A source position: packed line (bits 12 and up) and column (low 12 bits), and the file name.
struct TFullCursor {
  std::uint32_t packedPosition;
  const char16_t* fileName;
};

// The error object of a raised run-time error. Every operation takes the object as its first
// argument and removes its arguments itself; the slot order is fixed.
class trapInfo_interface {
public:
  virtual std::uint32_t CVX_STDCALL getErrorCode() const = 0;
  virtual const void* CVX_STDCALL getErrorAddress() const = 0;
  virtual std::uint32_t CVX_STDCALL getExceptionCode() const = 0;
  virtual const char16_t* CVX_STDCALL getDescription() const = 0;
  // The call stack as a binary: the address just after the record's size word (the table of 30
  // return addresses, newest first), or the constant 4 when there is none.
  virtual const void* CVX_STDCALL getCallStack() const = 0;
  virtual bool CVX_STDCALL hasExceptionRecord() const = 0;
  virtual void CVX_STDCALL setUserData(std::uint32_t value) = 0;
  virtual std::uint32_t CVX_STDCALL getUserData() const = 0;
  virtual void CVX_STDCALL setDescription(const char16_t* text) = 0;
  virtual const TFullCursor* CVX_STDCALL getCursor() const = 0;
  virtual const void* CVX_STDCALL getExceptionRecord() const = 0;

protected:
  ~trapInfo_interface() = default;
};

// The program's exception hook: callback(context, error) when context is not null, else
// callback(error); the caller removes the arguments.
struct RRavaveExceptionPredicateStruct {
  void* callback;
  void* context;
};

// The exception code under which an error leaves when no trap takes it; its two parameters are
// {kErrorExceptionCode, error object}.
inline constexpr std::uint32_t kErrorExceptionCode = 0xE0FA1104u;

} // namespace cvx::kernel
