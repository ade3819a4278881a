// What the C++ headers that "cvxc /CVX2C" writes take for granted: the calling-convention
// words, the 64-bit integer word, the built-in domains of Corvex as C++ types, the root object
// interface and the list structure. Include it before any generated header.
#pragma once

#if defined(__GNUC__)
// GCC knows the conventions as attributes (its Windows targets also as these words), and the
// 64-bit word only through the Windows run-time headers.
#ifndef __cdecl
#define __cdecl __attribute__((cdecl))
#endif
#ifndef __stdcall
#define __stdcall __attribute__((stdcall))
#endif
#ifndef __int64
#define __int64 long long
#endif
#endif

// A placeholder stands for a predicate that C++ cannot call, so its convention is only a mark.
#define RAVAVE_CALL
// Predicates declared without a calling sequence of their own.
#define NO_CALL

// The built-in domains, named as the generated headers name them (keywords with "_" appended).
class _builtIn_class {
public:
  typedef int integer;
  typedef unsigned int unsigned_;
  typedef long long integer64;
  typedef unsigned long long unsigned64;
  typedef int integerNative;
  typedef unsigned int unsignedNative;
  typedef double real;
  typedef float real32;
  typedef char16_t char_;
  typedef char16_t* string;
  typedef char* string8;
  typedef const char16_t* symbol;
  typedef unsigned char* binary;
  typedef unsigned char* binaryNonAtomic;
  typedef void* pointer;
  typedef void* handle;
  typedef void* any;
  typedef void* factDB;
  typedef enum { false_ = 1, true_ } boolean;
  typedef enum { less = 1, equal, greater } compareResult;
};

// The interface every object supports.
class object_interface {
public:
  virtual ~object_interface() {}
};

// A list cell: its element and the rest of the list.
template <typename T> struct __list_struct {
  T head;
  __list_struct<T>* tail;
};
