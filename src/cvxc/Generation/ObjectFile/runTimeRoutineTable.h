// The run-time routines that generated code calls: one row per kind with the decorated name under
// which cvxkern or cvxrun exports it, the library, the calling convention and the parameters in C
// order. Code schemas push parameters, and remove them after a call, as the row says: the push
// order (last parameter first) and the caller's clean-up are derived here, never written per call.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cvx::compiler::Generation {

// Numbered from 1; the order is fixed (object files and listings name kinds by it).
enum class runTimeFunctionKind : std::uint8_t {
  rtf_gettraptop = 1,
  rtf_settraptop,
  rtf_getexitcode,
  rtf_stktrap,
  rtf_stkback_2,
  rtf_stkback_3,
  rtf_cut,
  rtf_localcut,
  rtf_fail,
  rtf_errorexit,
  rtf_errorexit_7,
  rtf_succeed,
  rtf_assertafulltermclasswcts,
  rtf_assertzfulltermclasswcts,
  rtf_assertafulltermobjectwcts,
  rtf_assertzfulltermobjectwcts,
  rtf_assertanondetermfactwcts,
  rtf_assertznondetermfactwcts,
  rtf_errordetermfactisalreadyasserted,
  rtf_errorsinglefacthasnovalue,
  rtf_retractallfulltermclasswcts,
  rtf_retractallfulltermobjectwcts,
  rtf_retractfulltermclasswcts,
  rtf_retractfulltermobjectwcts,
  rtf_retractclassfactwithassignmentwcts,
  rtf_retractobjectfactwithassignmentwcts,
  rtf_finishretractwcts,
  rtf_retractfactdatabasewcts,
  rtf_allocateobject,
  rtf_convertobject,
  rtf_firstbranchconvertobject,
  rtf_tryconvertobject,
  rtf_convertnumeric_ii,
  rtf_convertnumeric_iu,
  rtf_convertnumeric_ir,
  rtf_convertnumeric_uu,
  rtf_convertnumeric_ui,
  rtf_convertnumeric_ur,
  rtf_convertnumeric_rr,
  rtf_convertnumeric_ri,
  rtf_convertnumeric_ru,
  rtf_universalnumericconvert_4,
  rtf_universalnumericconvert_8,
  rtf_convertfromuniversaltype,
  rtf_convertfromuniversaltype2numerictype,
  rtf_allocatepersistentstorage,
  rtf_allocatepersistentstorage_withcontext,
  rtf_allocateatomicpersistentstorage,
  rtf_allocateatomicpersistentstorage_withcontext,
  rtf_copystringpersistentstorage,
  rtf_copybinarytopersistantstorage,
  rtf_runtimeloader,
  rtf_power_iui,
  rtf_power_uuu,
  rtf_power_rrr,
  rtf_power_rrr_32,
  rtf_power_i64ui64,
  rtf_power_u64uu64,
  rtf_insertsymbol,
  rtf_sizeofterm,
  rtf_stringlength,
  rtf_string8length,
  rtf_errorstackcheck,
  rtf_errorrangesigned,
  rtf_errorrangeunsigned,
  rtf_profilercall,
  rtf_profilercall7,
  rtf_callminprofile,
  rtf_allocnullaryfunctor,
  rtf_traphandler,
  rtf_comparison,
  rtf_allocastack,
  rtf_allocnil,
  rtf_alloclistelementwithcontext,
  rtf_alloclistelement_wca,
  rtf_alloclistelementbytype,
  rtf_allocheapwcts,
  rtf_addinteger64,
  rtf_addunsigned64,
  rtf_subinteger64,
  rtf_subunsigned64,
  rtf_mulinteger64,
  rtf_mulunsigned64,
  rtf_divinteger64,
  rtf_divunsigned64,
  rtf_modinteger64,
  rtf_modunsigned64,
  rtf_reminteger64,
  rtf_remunsigned64,
  rtf_quotinteger64,
  rtf_quotunsigned64,
  rtf_cmpinteger64,
  rtf_cmpunsigned64,
  rtf_compareobjects,
  rtf_movememory,
  rtf_zeromemory,
  rtf_stringoverruncheck,
  rtf_copystring2inline,
  rtf_errortermscannotbematched,
  rtf_errortermscannotbematched_2,
  rtf_checksinglefactinit,
  rtf_getsemisingleordetermarityonefactvalue,
  rtf_generalconvert,
  rtf_setgenericfactarity1value,
  rtf_checkrealstatus,
};

inline constexpr int runTimeFunctionKindCount = 105;

enum class runTimeLibrary : std::uint8_t { cvxkern, cvxrun };

// `cdeclConvention`: the caller removes the parameters; `stdcallConvention`: the routine does.
enum class routineConvention : std::uint8_t { cdeclConvention, stdcallConvention };

// Where the result comes back: nothing, EAX, EDX:EAX, or the x87 top as a double or a float.
enum class routineResult : std::uint8_t { none, word, integer64, real64, real32 };

// One parameter: a 4-byte word (pointers, terms, 32-bit numbers), a 64-bit integer, a double or
// a float; each takes its size in stack bytes.
enum class routineParameter : char { word = 'w', integer64 = 'q', real64 = 'd', real32 = 'f' };

struct runTimeRoutine {
  runTimeFunctionKind kind;
  std::u16string_view linkName;
  runTimeLibrary library;
  routineConvention convention;
  std::string_view parameters; // one routineParameter letter per parameter, in C order
  routineResult result;

  std::size_t parameterCount() const { return parameters.size(); }
  routineParameter parameter(std::size_t index) const { return routineParameter(parameters[index]); }
  // The parameter pushed `step`-th (0 is the first push): the last parameter goes first.
  std::size_t pushedParameter(std::size_t step) const { return parameters.size() - 1 - step; }
  // Stack bytes of all parameters.
  std::uint32_t parameterBytes() const;
  // What the caller removes from the stack after the call: the parameters of a cdecl routine.
  std::uint32_t callerCleanUpBytes() const;
};

std::uint32_t parameterStackBytes(routineParameter parameter);

// The row of a kind; an internal error for a value outside the enumeration.
const runTimeRoutine& runTimeRoutineOf(runTimeFunctionKind kind);
// The decorated link name of a kind (every kind has one).
std::u16string_view _getRunTimeFunctionName(runTimeFunctionKind kind);
// The library's own name: "cvxkern" or "cvxrun".
std::string_view runTimeLibraryName(runTimeLibrary library);

} // namespace cvx::compiler::Generation
