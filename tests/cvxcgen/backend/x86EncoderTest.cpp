// x86 encoder: a table of every instruction and operand form with its exact bytes, checked a
// second time by disassembling the same bytes with binutils' objdump; contract checks of the
// forms; jumps to local labels.
#include "cvxcgen/backend/x86Encoder.h"

#include "backendTestSupport.h"
#include "cvxcgen/backend/backendError.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <sstream>

namespace cvx::cgen {
namespace {

using namespace intelCode;
using I = instruction;
using R = register_;
using W = memory_ptr;
using testing::bytesOf;
using testing::hexBytes;
using testing::segmentBytes;

// Encodes x86 instructions into a segment and compares the result with bytes written out by hand,
// then has objdump read the same bytes so that a mistake shared by encoder and table does not
// pass. encoderTable supplies the rows for both checks. Later tests cover relocations, padding,
// operands that must be refused, and jumps to local labels. The code functions write to the
// current segment, so positions grow from row to row and each check starts from a position taken
// just before the call. A refused call must throw backendError and leave that position unchanged.
struct encoderCase {
  const char* title;
  // Run only when the row's turn comes. Rows such as "jmp to itself" read the current position
  // inside the function, which would be wrong if it were taken while the table is built.
  std::function<void()> encode;
  // The field of an entity operand holds only the addend, since the address itself is left to a
  // relocation: "call entity" has four zero bytes, "mov eax,[entity+4]" has 4.
  std::vector<uint8_t> bytes;
  // objdump's Intel-syntax text; a text without operands compares the mnemonic only (operands
  // that depend on the position), " ; " separates consecutive instructions.
  const char* disassembly;
};

// [ebx+esi*4-0x10] with one field replaced.
template <class Field> memoryOperand memoryWith(Field memoryOperand::*field, int value) {
  // The operand starts out valid in every field, so when a row is refused the cause is the one
  // field that was replaced.
  memoryOperand operand;
  operand.base = 3;
  operand.index = 6;
  operand.scale = scale4;
  operand.displacement = -0x10;
  // The member pointer selects the field, and the cast lets a row store a number outside the valid
  // range, such as base 8, one past edi, which is register 7.
  operand.*field = static_cast<Field>(value);
  return operand;
}

// Neither base nor index is set, so the operand is a plain address within fs. With eax it takes
// the short form, 64 A3 14 00 00 00 for a store to fs:[0x14]; other registers need a ModRM byte,
// as in 64 89 0D for ecx.
memoryOperand fsWord(int32_t displacement) {
  memoryOperand operand;
  operand.displacement = displacement;
  operand.segmentPrefix = fsSegmentPrefix;
  return operand;
}

// Some rows fix choices that are easy to get wrong. codeI takes a target position for jmp but the
// displacement itself for je and jnc: a jmp 1000 bytes ahead holds 1000 - 5 = 995 = 0x3E3, while
// je with 5 is simply 74 05. codeRI with imul names the source only, the destination being eax.
// For movzx and movsx the width selects both sizes: byte_ptr goes from 8 to 32 bits, word_ptr from
// 8 to 16, dword_ptr from 16 to 32.
std::vector<encoderCase> encoderTable(TReferedEntity* ext) {
  // ModRM has two exceptions that the rows cover. A base of esp needs a SIB byte, so push [esp] is
  // FF 34 24. A base of ebp without displacement would read as a bare 32-bit address, so push
  // [ebp] carries a zero byte: FF 75 00. The immediate forms differ as well: add and cmp use the
  // sign-extended byte form 83 for small values, adc on a register keeps four bytes, and "and
  // eax,5" takes the eax form 25 although 83 would be shorter.
  return {
      // Fixed bytes.
      {"cbw", [] { codeN(I::mk_cbw); }, bytesOf({0x66, 0x98}), "cbw"},
      {"cwde", [] { codeN(I::mk_cwde); }, bytesOf({0x98}), "cwde"},
      {"cmpsb", [] { codeN(I::mk_cmpsb); }, bytesOf({0xA6}), "cmps BYTE PTR ds:[esi],BYTE PTR es:[edi]"},
      {"cmpsd", [] { codeN(I::mk_cmpsd); }, bytesOf({0xA7}), "cmps DWORD PTR ds:[esi],DWORD PTR es:[edi]"},
      {"cwd", [] { codeN(I::mk_cwd); }, bytesOf({0x99}), "cdq"},
      {"into", [] { codeN(I::mk_into); }, bytesOf({0xCE}), "into"},
      {"movsb", [] { codeN(I::mk_movsb); }, bytesOf({0xA4}), "movs BYTE PTR es:[edi],BYTE PTR ds:[esi]"},
      {"movsd", [] { codeN(I::mk_movsd); }, bytesOf({0xA5}), "movs DWORD PTR es:[edi],DWORD PTR ds:[esi]"},
      {"nop", [] { codeN(I::mk_nop); }, bytesOf({0x90}), "nop"},
      {"nopnop", [] { codeN(I::mk_nopnop); }, bytesOf({0x87, 0xDB}), "xchg ebx,ebx"},
      {"ret", [] { codeN(I::mk_ret); }, bytesOf({0xC3}), "ret"},
      {"stosb", [] { codeN(I::mk_stosb); }, bytesOf({0xAA}), "stos BYTE PTR es:[edi],al"},
      {"stosd", [] { codeN(I::mk_stosd); }, bytesOf({0xAB}), "stos DWORD PTR es:[edi],eax"},
      {"repne cmpsb",
       [] {
         // The prefix is written by a call of its own and must come directly before the string
         // instruction. The two calls give one instruction, so the row has one disassembly text.
         codeN(I::mk_repne);
         codeN(I::mk_cmpsb);
       },
       bytesOf({0xF2, 0xA6}), "repnz cmps BYTE PTR ds:[esi],BYTE PTR es:[edi]"},
      {"repe movsd",
       [] {
         // F3 before movsd is read as "rep", because movs does not test the flags; the same prefix
         // byte means "repe" before a compare.
         codeN(I::mk_repe);
         codeN(I::mk_movsd);
       },
       bytesOf({0xF3, 0xA5}), "rep movs DWORD PTR es:[edi],DWORD PTR ds:[esi]"},
      {"pusha", [] { codeN(I::mk_pusha); }, bytesOf({0x60}), "pusha"},
      {"popa", [] { codeN(I::mk_popa); }, bytesOf({0x61}), "popa"},
      {"halt", [] { codeN(I::mk_halt); }, bytesOf({0xF4}), "hlt"},
      {"fwait", [] { codeN(I::mk_fwait); }, bytesOf({0x9B}), "fwait"},
      {"sahf", [] { codeN(I::mk_sahf); }, bytesOf({0x9E}), "sahf"},
      {"faddp", [] { codeN(I::mk_faddp); }, bytesOf({0xDE, 0xC1}), "faddp st(1),st"},
      {"fsubp", [] { codeN(I::mk_fsubp); }, bytesOf({0xDE, 0xE9}), "fsubp"},
      {"fmulp", [] { codeN(I::mk_fmulp); }, bytesOf({0xDE, 0xC9}), "fmulp st(1),st"},
      {"fdivp", [] { codeN(I::mk_fdivp); }, bytesOf({0xDE, 0xF9}), "fdivp"},
      {"fld1", [] { codeN(I::mk_fld1); }, bytesOf({0xD9, 0xE8}), "fld1"},
      {"fldl2t", [] { codeN(I::mk_fldl2t); }, bytesOf({0xD9, 0xE9}), "fldl2t"},
      {"fldl2e", [] { codeN(I::mk_fldl2e); }, bytesOf({0xD9, 0xEA}), "fldl2e"},
      {"fldpi", [] { codeN(I::mk_fldpi); }, bytesOf({0xD9, 0xEB}), "fldpi"},
      {"fldlg2", [] { codeN(I::mk_fldlg2); }, bytesOf({0xD9, 0xEC}), "fldlg2"},
      {"fldln2", [] { codeN(I::mk_fldln2); }, bytesOf({0xD9, 0xED}), "fldln2"},
      {"fldz", [] { codeN(I::mk_fldz); }, bytesOf({0xD9, 0xEE}), "fldz"},
      {"fcompp", [] { codeN(I::mk_fcompp); }, bytesOf({0xDE, 0xD9}), "fcompp"},
      {"fcomip", [] { codeN(I::mk_fcomip); }, bytesOf({0xDF, 0xF1}), "fcomip st,st(1)"},
      {"ffree", [] { codeN(I::mk_ffree); }, bytesOf({0xDD, 0xC0}), "ffree st(0)"},
      {"fchs", [] { codeN(I::mk_fchs); }, bytesOf({0xD9, 0xE0}), "fchs"},
      // Immediates.
      {"jmp to itself", [] { codeI(I::mk_jmp, currentSegment().getPosition()); }, bytesOf({0xEB, 0xFE}),
       "jmp"},
      {"jmp far ahead", [] { codeI(I::mk_jmp, currentSegment().getPosition() + 1000); },
       bytesOf({0xE9, 0xE3, 0x03, 0x00, 0x00}), "jmp"},
      {"je +5", [] { codeI(I::mk_je, 5); }, bytesOf({0x74, 0x05}), "je"},
      {"jnc +5", [] { codeI(I::mk_jnc, 5); }, bytesOf({0x73, 0x05}), "jae"},
      {"push small", [] { codeI(I::mk_push, 5); }, bytesOf({0x6A, 0x05}), "push 0x5"},
      {"push -1", [] { codeI(I::mk_push, 0xFFFFFFFF); }, bytesOf({0x6A, 0xFF}), "push 0xffffffff"},
      {"push large", [] { codeI(I::mk_push, 1000); }, bytesOf({0x68, 0xE8, 0x03, 0x00, 0x00}), "push 0x3e8"},
      {"ret 0", [] { codeI(I::mk_ret, 0); }, bytesOf({0xC3}), "ret"},
      {"ret 8", [] { codeI(I::mk_ret, 8); }, bytesOf({0xC2, 0x08, 0x00}), "ret 0x8"},
      {"int 3", [] { codeI(I::mk_int, 3); }, bytesOf({0xCC}), "int3"},
      {"int 0x21", [] { codeI(I::mk_int, 0x21); }, bytesOf({0xCD, 0x21}), "int 0x21"},
      // The largest values that fixed-width fields hold.
      {"je +127", [] { codeI(I::mk_je, 127); }, bytesOf({0x74, 0x7F}), "je"},
      {"jnc -128", [] { codeI(I::mk_jnc, 0xFFFFFF80); }, bytesOf({0x73, 0x80}), "jae"},
      {"int 0xff", [] { codeI(I::mk_int, 0xFF); }, bytesOf({0xCD, 0xFF}), "int 0xff"},
      {"ret 0xffff", [] { codeI(I::mk_ret, 0xFFFF); }, bytesOf({0xC2, 0xFF, 0xFF}), "ret 0xffff"},
      {"mov cl,255", [] { codeRI(I::mk_mov, R::regecx, 255, W::byte_ptr); }, bytesOf({0xB1, 0xFF}),
       "mov cl,0xff"},
      {"mov cl,-128", [] { codeRI(I::mk_mov, R::regecx, -128, W::byte_ptr); }, bytesOf({0xB1, 0x80}),
       "mov cl,0x80"},
      {"mov cx,65535", [] { codeRI(I::mk_mov, R::regecx, 65535, W::word_ptr); },
       bytesOf({0x66, 0xB9, 0xFF, 0xFF}), "mov cx,0xffff"},
      {"mov cx,-32768", [] { codeRI(I::mk_mov, R::regecx, -32768, W::word_ptr); },
       bytesOf({0x66, 0xB9, 0x00, 0x80}), "mov cx,0x8000"},
      // Entities.
      {"call entity", [=] { codeE(I::mk_call, ext); }, bytesOf({0xE8, 0, 0, 0, 0}), "call"},
      {"jmp entity", [=] { codeE(I::mk_jmp, ext); }, bytesOf({0xE9, 0, 0, 0, 0}), "jmp"},
      {"push [entity]", [=] { codeE(I::mk_push, ext); }, bytesOf({0xFF, 0x35, 0, 0, 0, 0}),
       "push DWORD PTR ds:0x0"},
      {"pop [entity]", [=] { codeE(I::mk_pop, ext); }, bytesOf({0x8F, 0x05, 0, 0, 0, 0}),
       "pop DWORD PTR ds:0x0"},
      {"fld [entity]", [=] { codeE(I::mk_fld, ext); }, bytesOf({0xD9, 0x05, 0, 0, 0, 0}),
       "fld DWORD PTR ds:0x0"},
      {"fstp [entity]", [=] { codeE(I::mk_fstp, ext); }, bytesOf({0xD9, 0x1D, 0, 0, 0, 0}),
       "fstp DWORD PTR ds:0x0"},
      {"fst [entity]", [=] { codeE(I::mk_fst, ext); }, bytesOf({0xD9, 0x15, 0, 0, 0, 0}),
       "fst DWORD PTR ds:0x0"},
      {"jmp [entity]", [=] { codeEind(I::mk_jmp, indirect{ext}); }, bytesOf({0xFF, 0x25, 0, 0, 0, 0}),
       "jmp DWORD PTR ds:0x0"},
      {"push offset", [=] { codeOffsset(I::mk_push, offset{ext}); }, bytesOf({0x68, 0, 0, 0, 0}), "push 0x0"},
      {"mov esi, offset", [=] { codeROffsset(I::mk_mov, R::regesi, offset{ext}); },
       bytesOf({0xBE, 0, 0, 0, 0}), "mov esi,0x0"},
      // One register.
      {"push ebx", [] { codeR(I::mk_push, R::regebx); }, bytesOf({0x53}), "push ebx"},
      {"pop edi", [] { codeR(I::mk_pop, R::regedi); }, bytesOf({0x5F}), "pop edi"},
      {"inc ecx", [] { codeR(I::mk_inc, R::regecx); }, bytesOf({0x41}), "inc ecx"},
      {"dec edx", [] { codeR(I::mk_dec, R::regedx); }, bytesOf({0x4A}), "dec edx"},
      {"call eax", [] { codeR(I::mk_call, R::regeax); }, bytesOf({0xFF, 0xD0}), "call eax"},
      {"jmp ecx", [] { codeR(I::mk_jmp, R::regecx); }, bytesOf({0xFF, 0xE1}), "jmp ecx"},
      {"neg edx", [] { codeR(I::mk_neg, R::regedx); }, bytesOf({0xF7, 0xDA}), "neg edx"},
      {"mul ebx", [] { codeR(I::mk_mul, R::regebx); }, bytesOf({0xF7, 0xE3}), "mul ebx"},
      {"imul ecx", [] { codeR(I::mk_imul, R::regecx); }, bytesOf({0xF7, 0xE9}), "imul ecx"},
      {"div esi", [] { codeR(I::mk_div, R::regesi); }, bytesOf({0xF7, 0xF6}), "div esi"},
      {"idiv edi", [] { codeR(I::mk_idiv, R::regedi); }, bytesOf({0xF7, 0xFF}), "idiv edi"},
      {"shl eax", [] { codeR(I::mk_shl, R::regeax); }, bytesOf({0xD1, 0xE0}), "shl eax,1"},
      {"sal ecx", [] { codeR(I::mk_sal, R::regecx); }, bytesOf({0xD1, 0xE1}), "shl ecx,1"},
      {"shr edx", [] { codeR(I::mk_shr, R::regedx); }, bytesOf({0xD1, 0xEA}), "shr edx,1"},
      {"sar ebx", [] { codeR(I::mk_sar, R::regebx); }, bytesOf({0xD1, 0xFB}), "sar ebx,1"},
      {"setl cl", [] { codeR(I::mk_setl, R::regecx); }, bytesOf({0x0F, 0x9C, 0xC1}), "setl cl"},
      {"fnstsw", [] { codeR(I::mk_fnstsw, R::regeax); }, bytesOf({0x9B, 0xDF, 0xE0}), "fstsw ax"},
      // Two registers.
      {"add eax,ecx", [] { codeRR(I::mk_add, R::regeax, R::regecx, W::default_ptr); }, bytesOf({0x03, 0xC1}),
       "add eax,ecx"},
      {"or edx,ebx", [] { codeRR(I::mk_or, R::regedx, R::regebx, W::default_ptr); }, bytesOf({0x0B, 0xD3}),
       "or edx,ebx"},
      {"and esi,edi", [] { codeRR(I::mk_and, R::regesi, R::regedi, W::default_ptr); }, bytesOf({0x23, 0xF7}),
       "and esi,edi"},
      {"sub ecx,eax", [] { codeRR(I::mk_sub, R::regecx, R::regeax, W::dword_ptr); }, bytesOf({0x2B, 0xC8}),
       "sub ecx,eax"},
      {"xor eax,eax", [] { codeRR(I::mk_xor, R::regeax, R::regeax, W::default_ptr); }, bytesOf({0x33, 0xC0}),
       "xor eax,eax"},
      {"cmp ebx,edx", [] { codeRR(I::mk_cmp, R::regebx, R::regedx, W::default_ptr); }, bytesOf({0x3B, 0xDA}),
       "cmp ebx,edx"},
      {"mov esp,ebp", [] { codeRR(I::mk_mov, R::regesp, R::regebp, W::default_ptr); }, bytesOf({0x8B, 0xE5}),
       "mov esp,ebp"},
      {"mov ebp,esp", [] { codeRR(I::mk_mov, R::regebp, R::regesp, W::default_ptr); }, bytesOf({0x89, 0xE5}),
       "mov ebp,esp"},
      {"mov edi,esi", [] { codeRR(I::mk_mov, R::regedi, R::regesi, W::default_ptr); }, bytesOf({0x8B, 0xFE}),
       "mov edi,esi"},
      {"test eax,ecx", [] { codeRR(I::mk_test, R::regeax, R::regecx, W::default_ptr); },
       bytesOf({0x85, 0xC1}), "test ecx,eax"},
      {"add al,cl", [] { codeRR(I::mk_add, R::regeax, R::regecx, W::byte_ptr); }, bytesOf({0x02, 0xC1}),
       "add al,cl"},
      {"mov dl,bl", [] { codeRR(I::mk_mov, R::regedx, R::regebx, W::byte_ptr); }, bytesOf({0x8A, 0xD3}),
       "mov dl,bl"},
      {"cmp ax,cx", [] { codeRR(I::mk_cmp, R::regeax, R::regecx, W::word_ptr); }, bytesOf({0x66, 0x3B, 0xC1}),
       "cmp ax,cx"},
      {"movzx eax,cl", [] { codeRR(I::mk_movzx, R::regeax, R::regecx, W::byte_ptr); },
       bytesOf({0x0F, 0xB6, 0xC1}), "movzx eax,cl"},
      {"movsx edx,bl", [] { codeRR(I::mk_movsx, R::regedx, R::regebx, W::byte_ptr); },
       bytesOf({0x0F, 0xBE, 0xD3}), "movsx edx,bl"},
      {"movzx ax,cl", [] { codeRR(I::mk_movzx, R::regeax, R::regecx, W::word_ptr); },
       bytesOf({0x66, 0x0F, 0xB6, 0xC1}), "movzx ax,cl"},
      {"movzx eax,cx", [] { codeRR(I::mk_movzx, R::regeax, R::regecx, W::dword_ptr); },
       bytesOf({0x0F, 0xB7, 0xC1}), "movzx eax,cx"},
      {"movsx esi,dx", [] { codeRR(I::mk_movsx, R::regesi, R::regedx, W::dword_ptr); },
       bytesOf({0x0F, 0xBF, 0xF2}), "movsx esi,dx"},
      // Register and immediate.
      {"add esp,8", [] { codeRI(I::mk_add, R::regesp, 8, W::default_ptr); }, bytesOf({0x83, 0xC4, 0x08}),
       "add esp,0x8"},
      {"add esp,1000", [] { codeRI(I::mk_add, R::regesp, 1000, W::default_ptr); },
       bytesOf({0x81, 0xC4, 0xE8, 0x03, 0x00, 0x00}), "add esp,0x3e8"},
      {"add eax,1000", [] { codeRI(I::mk_add, R::regeax, 1000, W::default_ptr); },
       bytesOf({0x05, 0xE8, 0x03, 0x00, 0x00}), "add eax,0x3e8"},
      {"cmp eax,1000", [] { codeRI(I::mk_cmp, R::regeax, 1000, W::default_ptr); },
       bytesOf({0x3D, 0xE8, 0x03, 0x00, 0x00}), "cmp eax,0x3e8"},
      {"cmp eax,5", [] { codeRI(I::mk_cmp, R::regeax, 5, W::default_ptr); }, bytesOf({0x83, 0xF8, 0x05}),
       "cmp eax,0x5"},
      {"or ecx,-1", [] { codeRI(I::mk_or, R::regecx, -1, W::default_ptr); }, bytesOf({0x83, 0xC9, 0xFF}),
       "or ecx,0xffffffff"},
      {"or eax,0x10000", [] { codeRI(I::mk_or, R::regeax, 0x10000, W::default_ptr); },
       bytesOf({0x0D, 0x00, 0x00, 0x01, 0x00}), "or eax,0x10000"},
      {"and eax,5", [] { codeRI(I::mk_and, R::regeax, 5, W::default_ptr); },
       bytesOf({0x25, 0x05, 0x00, 0x00, 0x00}), "and eax,0x5"},
      {"and edx,5", [] { codeRI(I::mk_and, R::regedx, 5, W::default_ptr); }, bytesOf({0x83, 0xE2, 0x05}),
       "and edx,0x5"},
      {"and edx,0xff00", [] { codeRI(I::mk_and, R::regedx, 0xFF00, W::default_ptr); },
       bytesOf({0x81, 0xE2, 0x00, 0xFF, 0x00, 0x00}), "and edx,0xff00"},
      {"sub ebx,0x12345", [] { codeRI(I::mk_sub, R::regebx, 0x12345, W::default_ptr); },
       bytesOf({0x81, 0xEB, 0x45, 0x23, 0x01, 0x00}), "sub ebx,0x12345"},
      {"sub eax,0x12345", [] { codeRI(I::mk_sub, R::regeax, 0x12345, W::default_ptr); },
       bytesOf({0x2D, 0x45, 0x23, 0x01, 0x00}), "sub eax,0x12345"},
      {"add al,5", [] { codeRI(I::mk_add, R::regeax, 5, W::byte_ptr); }, bytesOf({0x04, 0x05}), "add al,0x5"},
      {"and al,5", [] { codeRI(I::mk_and, R::regeax, 5, W::byte_ptr); }, bytesOf({0x24, 0x05}), "and al,0x5"},
      {"cmp cl,5", [] { codeRI(I::mk_cmp, R::regecx, 5, W::byte_ptr); }, bytesOf({0x80, 0xF9, 0x05}),
       "cmp cl,0x5"},
      {"add cx,5", [] { codeRI(I::mk_add, R::regecx, 5, W::word_ptr); }, bytesOf({0x66, 0x83, 0xC1, 0x05}),
       "add cx,0x5"},
      {"add cx,0x1234", [] { codeRI(I::mk_add, R::regecx, 0x1234, W::word_ptr); },
       bytesOf({0x66, 0x81, 0xC1, 0x34, 0x12}), "add cx,0x1234"},
      {"adc ecx,1", [] { codeRI(I::mk_adc, R::regecx, 1, W::default_ptr); },
       bytesOf({0x81, 0xD1, 0x01, 0x00, 0x00, 0x00}), "adc ecx,0x1"},
      {"adc eax,1", [] { codeRI(I::mk_adc, R::regeax, 1, W::default_ptr); },
       bytesOf({0x15, 0x01, 0x00, 0x00, 0x00}), "adc eax,0x1"},
      {"mov ecx,7", [] { codeRI(I::mk_mov, R::regecx, 7, W::default_ptr); },
       bytesOf({0xB9, 0x07, 0x00, 0x00, 0x00}), "mov ecx,0x7"},
      {"mov cl,7", [] { codeRI(I::mk_mov, R::regecx, 7, W::byte_ptr); }, bytesOf({0xB1, 0x07}), "mov cl,0x7"},
      {"mov cx,7", [] { codeRI(I::mk_mov, R::regecx, 7, W::word_ptr); }, bytesOf({0x66, 0xB9, 0x07, 0x00}),
       "mov cx,0x7"},
      {"imul eax,ecx,5", [] { codeRI(I::mk_imul, R::regecx, 5, W::default_ptr); },
       bytesOf({0x6B, 0xC1, 0x05}), "imul eax,ecx,0x5"},
      {"imul eax,ecx,1000", [] { codeRI(I::mk_imul, R::regecx, 1000, W::default_ptr); },
       bytesOf({0x69, 0xC1, 0xE8, 0x03, 0x00, 0x00}), "imul eax,ecx,0x3e8"},
      {"shl edx,3", [] { codeRI(I::mk_shl, R::regedx, 3, W::default_ptr); }, bytesOf({0xC1, 0xE2, 0x03}),
       "shl edx,0x3"},
      {"bt ecx,5", [] { codeRI(I::mk_bt, R::regecx, 5, W::default_ptr); }, bytesOf({0x0F, 0xBA, 0xE1, 0x05}),
       "bt ecx,0x5"},
      // One memory operand.
      {"push [esp]", [] { codeM(I::mk_push, base(R::regesp)); }, bytesOf({0xFF, 0x34, 0x24}),
       "push DWORD PTR [esp]"},
      {"push [ebp]", [] { codeM(I::mk_push, base(R::regebp)); }, bytesOf({0xFF, 0x75, 0x00}),
       "push DWORD PTR [ebp+0x0]"},
      {"push [ebp-8]", [] { codeM(I::mk_push, baseoffset(R::regebp, -8)); }, bytesOf({0xFF, 0x75, 0xF8}),
       "push DWORD PTR [ebp-0x8]"},
      {"push [esp+0x200]", [] { codeM(I::mk_push, baseoffset(R::regesp, 0x200)); },
       bytesOf({0xFF, 0xB4, 0x24, 0x00, 0x02, 0x00, 0x00}), "push DWORD PTR [esp+0x200]"},
      {"pop [eax]", [] { codeM(I::mk_pop, base(R::regeax)); }, bytesOf({0x8F, 0x00}), "pop DWORD PTR [eax]"},
      {"inc [ebx+4]", [] { codeM(I::mk_inc, baseoffset(R::regebx, 4)); }, bytesOf({0xFF, 0x43, 0x04}),
       "inc DWORD PTR [ebx+0x4]"},
      {"dec [esi+1000]", [] { codeM(I::mk_dec, baseoffset(R::regesi, 1000)); },
       bytesOf({0xFF, 0x8E, 0xE8, 0x03, 0x00, 0x00}), "dec DWORD PTR [esi+0x3e8]"},
      {"call [eax]", [] { codeM(I::mk_call, base(R::regeax)); }, bytesOf({0xFF, 0x10}),
       "call DWORD PTR [eax]"},
      {"jmp [ecx+8]", [] { codeM(I::mk_jmp, baseoffset(R::regecx, 8)); }, bytesOf({0xFF, 0x61, 0x08}),
       "jmp DWORD PTR [ecx+0x8]"},
      {"imul [ebp+8]", [] { codeM(I::mk_imul, baseoffset(R::regebp, 8)); }, bytesOf({0xF7, 0x6D, 0x08}),
       "imul DWORD PTR [ebp+0x8]"},
      {"fld dword", [] { codeM(I::mk_fld, baseptr(R::regeax, W::dword_ptr)); }, bytesOf({0xD9, 0x00}),
       "fld DWORD PTR [eax]"},
      {"fld qword", [] { codeM(I::mk_fld, baseptr(R::regeax, W::qword_ptr)); }, bytesOf({0xDD, 0x00}),
       "fld QWORD PTR [eax]"},
      {"fld tbyte", [] { codeM(I::mk_fld, baseptr(R::regeax, W::tbyte_ptr)); }, bytesOf({0xDB, 0x28}),
       "fld TBYTE PTR [eax]"},
      {"fstp dword", [] { codeM(I::mk_fstp, baseptr(R::regeax, W::dword_ptr)); }, bytesOf({0xD9, 0x18}),
       "fstp DWORD PTR [eax]"},
      {"fstp qword", [] { codeM(I::mk_fstp, baseptr(R::regeax, W::qword_ptr)); }, bytesOf({0xDD, 0x18}),
       "fstp QWORD PTR [eax]"},
      {"fstp tbyte", [] { codeM(I::mk_fstp, baseptr(R::regeax, W::tbyte_ptr)); }, bytesOf({0xDB, 0x38}),
       "fstp TBYTE PTR [eax]"},
      {"fst dword", [] { codeM(I::mk_fst, baseptr(R::regeax, W::dword_ptr)); }, bytesOf({0xD9, 0x10}),
       "fst DWORD PTR [eax]"},
      {"fst qword", [] { codeM(I::mk_fst, baseptr(R::regeax, W::qword_ptr)); }, bytesOf({0xDD, 0x10}),
       "fst QWORD PTR [eax]"},
      {"fistp", [] { codeM(I::mk_fistp, base(R::regeax)); }, bytesOf({0xDF, 0x38}), "fistp QWORD PTR [eax]"},
      {"fcomp", [] { codeM(I::mk_fcomp, base(R::regeax)); }, bytesOf({0xDC, 0x18}), "fcomp QWORD PTR [eax]"},
      {"fadd dword", [] { codeM(I::mk_fadd, baseptr(R::regeax, W::dword_ptr)); }, bytesOf({0xD8, 0x00}),
       "fadd DWORD PTR [eax]"},
      {"fadd qword", [] { codeM(I::mk_fadd, baseptr(R::regeax, W::qword_ptr)); }, bytesOf({0xDC, 0x00}),
       "fadd QWORD PTR [eax]"},
      {"fmul dword", [] { codeM(I::mk_fmul, baseptr(R::regeax, W::dword_ptr)); }, bytesOf({0xD8, 0x08}),
       "fmul DWORD PTR [eax]"},
      {"fsub qword", [] { codeM(I::mk_fsub, baseptr(R::regeax, W::qword_ptr)); }, bytesOf({0xDC, 0x20}),
       "fsub QWORD PTR [eax]"},
      {"fdiv dword", [] { codeM(I::mk_fdiv, baseptr(R::regeax, W::dword_ptr)); }, bytesOf({0xD8, 0x30}),
       "fdiv DWORD PTR [eax]"},
      // Register receives from memory.
      {"mov eax,[ebp-4]", [] { codeRM(I::mk_mov, R::regeax, baseoffset(R::regebp, -4)); },
       bytesOf({0x8B, 0x45, 0xFC}), "mov eax,DWORD PTR [ebp-0x4]"},
      {"mov ecx,[esp+4]", [] { codeRM(I::mk_mov, R::regecx, baseoffset(R::regesp, 4)); },
       bytesOf({0x8B, 0x4C, 0x24, 0x04}), "mov ecx,DWORD PTR [esp+0x4]"},
      {"mov al,[ebx]", [] { codeRM(I::mk_mov, R::regeax, baseptr(R::regebx, W::byte_ptr)); },
       bytesOf({0x8A, 0x03}), "mov al,BYTE PTR [ebx]"},
      {"mov ax,[ebx]", [] { codeRM(I::mk_mov, R::regeax, baseptr(R::regebx, W::word_ptr)); },
       bytesOf({0x66, 0x8B, 0x03}), "mov ax,WORD PTR [ebx]"},
      {"mov eax,[0x1234]", [] { codeRM(I::mk_mov, R::regeax, baseoffset(R::noreg, 0x1234)); },
       bytesOf({0xA1, 0x34, 0x12, 0x00, 0x00}), "mov eax,ds:0x1234"},
      {"mov edx,[0x1234]", [] { codeRM(I::mk_mov, R::regedx, baseoffset(R::noreg, 0x1234)); },
       bytesOf({0x8B, 0x15, 0x34, 0x12, 0x00, 0x00}), "mov edx,DWORD PTR ds:0x1234"},
      {"add ecx,[eax]", [] { codeRM(I::mk_add, R::regecx, base(R::regeax)); }, bytesOf({0x03, 0x08}),
       "add ecx,DWORD PTR [eax]"},
      {"sub edx,[esi+8]", [] { codeRM(I::mk_sub, R::regedx, baseoffset(R::regesi, 8)); },
       bytesOf({0x2B, 0x56, 0x08}), "sub edx,DWORD PTR [esi+0x8]"},
      {"cmp ebx,[edi]", [] { codeRM(I::mk_cmp, R::regebx, base(R::regedi)); }, bytesOf({0x3B, 0x1F}),
       "cmp ebx,DWORD PTR [edi]"},
      {"lea edi,[ebp-12]", [] { codeRM(I::mk_lea, R::regedi, baseoffset(R::regebp, -12)); },
       bytesOf({0x8D, 0x7D, 0xF4}), "lea edi,[ebp-0xc]"},
      // Memory receives from a register.
      {"mov [ebp-4],eax", [] { codeMR(I::mk_mov, baseoffset(R::regebp, -4), R::regeax); },
       bytesOf({0x89, 0x45, 0xFC}), "mov DWORD PTR [ebp-0x4],eax"},
      {"mov [ebx],cl", [] { codeMR(I::mk_mov, baseptr(R::regebx, W::byte_ptr), R::regecx); },
       bytesOf({0x88, 0x0B}), "mov BYTE PTR [ebx],cl"},
      {"mov [ebx],ax", [] { codeMR(I::mk_mov, baseptr(R::regebx, W::word_ptr), R::regeax); },
       bytesOf({0x66, 0x89, 0x03}), "mov WORD PTR [ebx],ax"},
      {"mov [0x10],eax", [] { codeMR(I::mk_mov, baseoffset(R::noreg, 0x10), R::regeax); },
       bytesOf({0xA3, 0x10, 0x00, 0x00, 0x00}), "mov ds:0x10,eax"},
      {"add [eax],ecx", [] { codeMR(I::mk_add, base(R::regeax), R::regecx); }, bytesOf({0x01, 0x08}),
       "add DWORD PTR [eax],ecx"},
      {"cmp [esi],edx", [] { codeMR(I::mk_cmp, base(R::regesi), R::regedx); }, bytesOf({0x39, 0x16}),
       "cmp DWORD PTR [esi],edx"},
      // Memory and immediate.
      {"add [esp+4],8", [] { codeMI(I::mk_add, baseoffset(R::regesp, 4), 8); },
       bytesOf({0x83, 0x44, 0x24, 0x04, 0x08}), "add DWORD PTR [esp+0x4],0x8"},
      {"or [ebx],0x12345", [] { codeMI(I::mk_or, base(R::regebx), 0x12345); },
       bytesOf({0x81, 0x0B, 0x45, 0x23, 0x01, 0x00}), "or DWORD PTR [ebx],0x12345"},
      {"adc [eax],1", [] { codeMI(I::mk_adc, base(R::regeax), 1); }, bytesOf({0x83, 0x10, 0x01}),
       "adc DWORD PTR [eax],0x1"},
      {"sbb [eax],1", [] { codeMI(I::mk_sbb, base(R::regeax), 1); }, bytesOf({0x83, 0x18, 0x01}),
       "sbb DWORD PTR [eax],0x1"},
      {"and [eax],1", [] { codeMI(I::mk_and, base(R::regeax), 1); }, bytesOf({0x83, 0x20, 0x01}),
       "and DWORD PTR [eax],0x1"},
      {"sub [eax],1", [] { codeMI(I::mk_sub, base(R::regeax), 1); }, bytesOf({0x83, 0x28, 0x01}),
       "sub DWORD PTR [eax],0x1"},
      {"xor [eax],1", [] { codeMI(I::mk_xor, base(R::regeax), 1); }, bytesOf({0x83, 0x30, 0x01}),
       "xor DWORD PTR [eax],0x1"},
      {"cmp byte [eax],5", [] { codeMI(I::mk_cmp, baseptr(R::regeax, W::byte_ptr), 5); },
       bytesOf({0x80, 0x38, 0x05}), "cmp BYTE PTR [eax],0x5"},
      {"cmp word [eax],0x1234", [] { codeMI(I::mk_cmp, baseptr(R::regeax, W::word_ptr), 0x1234); },
       bytesOf({0x66, 0x81, 0x38, 0x34, 0x12}), "cmp WORD PTR [eax],0x1234"},
      {"shl [eax],2", [] { codeMI(I::mk_shl, base(R::regeax), 2); }, bytesOf({0xC1, 0x20, 0x02}),
       "shl DWORD PTR [eax],0x2"},
      {"mov dword [eax],5", [] { codeMI(I::mk_mov, baseptr(R::regeax, W::dword_ptr), 5); },
       bytesOf({0xC7, 0x00, 0x05, 0x00, 0x00, 0x00}), "mov DWORD PTR [eax],0x5"},
      {"mov byte [eax],5", [] { codeMI(I::mk_mov, baseptr(R::regeax, W::byte_ptr), 5); },
       bytesOf({0xC6, 0x00, 0x05}), "mov BYTE PTR [eax],0x5"},
      {"mov [eax],1000", [] { codeMI(I::mk_mov, base(R::regeax), 1000); },
       bytesOf({0xC7, 0x00, 0xE8, 0x03, 0x00, 0x00}), "mov DWORD PTR [eax],0x3e8"},
      {"mov word [eax],1000", [] { codeMI(I::mk_mov, baseptr(R::regeax, W::word_ptr), 1000); },
       bytesOf({0x66, 0xC7, 0x00, 0xE8, 0x03}), "mov WORD PTR [eax],0x3e8"},
      // Register and entity.
      {"lea eax,[entity]", [=] { codeRE(I::mk_lea, R::regeax, ext, 0); }, bytesOf({0x8D, 0x05, 0, 0, 0, 0}),
       "lea eax,ds:0x0"},
      {"mov eax,[entity+4]", [=] { codeRE(I::mk_mov, R::regeax, ext, 4); }, bytesOf({0xA1, 4, 0, 0, 0}),
       "mov eax,ds:0x4"},
      {"mov ecx,[entity]", [=] { codeRE(I::mk_mov, R::regecx, ext, 0); }, bytesOf({0x8B, 0x0D, 0, 0, 0, 0}),
       "mov ecx,DWORD PTR ds:0x0"},
      {"bound edx,[entity]", [=] { codeRE(I::mk_bound, R::regedx, ext, 0); },
       bytesOf({0x62, 0x15, 0, 0, 0, 0}), "bound edx,QWORD PTR ds:0x0"},
      {"cmp ecx,entity+8", [=] { codeRE(I::mk_cmp, R::regecx, ext, 8); }, bytesOf({0x81, 0xF9, 8, 0, 0, 0}),
       "cmp ecx,0x8"},
      // Thread chain tops at fs:[0] and fs:[0x14] and the jump table.
      {"mov fs:[0x14],eax", [] { codeMR(I::mk_mov, fsWord(0x14), R::regeax); },
       bytesOf({0x64, 0xA3, 0x14, 0x00, 0x00, 0x00}), "mov fs:0x14,eax"},
      {"mov eax,fs:[0x14]", [] { codeRM(I::mk_mov, R::regeax, fsWord(0x14)); },
       bytesOf({0x64, 0xA1, 0x14, 0x00, 0x00, 0x00}), "mov eax,fs:0x14"},
      {"mov fs:[0],ecx", [] { codeMR(I::mk_mov, fsWord(0), R::regecx); },
       bytesOf({0x64, 0x89, 0x0D, 0x00, 0x00, 0x00, 0x00}), "mov DWORD PTR fs:0x0,ecx"},
      {"push dword fs:[0]", [] { codeM(I::mk_push, fsWord(0)); },
       bytesOf({0x64, 0xFF, 0x35, 0x00, 0x00, 0x00, 0x00}), "push DWORD PTR fs:0x0"},
      {"jmp [ecx*4+table-4]",
       [=] {
         // A jump through a table indexed from 1: ecx = 1 reads the entry at table + 1*4 - 4, the
         // first one. ModRM 0x24 announces a SIB byte, and SIB 0x8D means scale 4, index ecx and
         // no base, so a 32-bit displacement must follow.
         memoryOperand table;
         table.index = 1;
         table.scale = scale4;
         table.displacement = -4;
         // The entity adds a relocation on the displacement field, while the field keeps the -4 as
         // FC FF FF FF. That is why objdump, which sees only raw bytes, prints [ecx*4-0x4].
         table.entity = ext;
         codeM(I::mk_jmp, table);
       },
       bytesOf({0xFF, 0x24, 0x8D, 0xFC, 0xFF, 0xFF, 0xFF}), "jmp DWORD PTR [ecx*4-0x4]"},
  };
}

using X86Encoder = testing::objectFileFixture;

// The rows are written one after another into the same segment without clearing it, and each is
// compared from its own start. EXPECT lets the remaining rows run after a mismatch.
TEST_F(X86Encoder, EveryFormGivesItsExactBytes) {
  TReferedEntity* ext = GEN_CreateNamedReferedEntity(u"_ext");
  for (const encoderCase& c : encoderTable(ext)) {
    uint32_t start = text->getPosition();
    c.encode();
    // Both sides are turned into hex text so that a failure prints readable bytes.
    EXPECT_EQ(hexBytes(segmentBytes(*text, start)), hexBytes(c.bytes)) << c.title;
  }
}

// Disassembly lines "   offset:\tbytes\ttext" of objdump, by offset; continuation lines of long
// instructions carry no text.
std::map<uint32_t, std::string> disassemble(const std::vector<uint8_t>& code) {
  testing::scratchDirectory scratch;
  // The file holds bare code without any object format, so objdump counts from 0 and its offsets
  // equal positions in the given bytes.
  testing::writeBinaryFile(scratch / "code.bin", code);
  // A raw file names no architecture and marks no section as code, hence -m i386 and -D, which
  // disassembles everything. The tests that call this need objdump on the search path.
  testing::commandResult result =
      testing::runCommand("objdump -D -b binary -m i386 -M intel " + (scratch / "code.bin").string());
  // An ASSERT cannot be used in a function that returns a value. After a failed run the map is
  // filled from whatever output there was, so the callers' own checks fail too.
  EXPECT_EQ(result.exitCode, 0) << result.errors;
  std::map<uint32_t, std::string> lines;
  std::istringstream in(result.output);
  std::string line;
  // Matches the offset, a tab, the hex bytes, a second tab and the text. Headings do not fit, nor
  // do continuation lines, which have no second tab. Static, so the expression is compiled once
  // although the function is called for many rows.
  static const std::regex instructionLine(R"(^\s*([0-9a-f]+):\t[0-9a-f ]+\t(.*)$)");
  std::smatch match;
  while (std::getline(in, line))
    if (std::regex_match(line, match, instructionLine)) {
      // objdump pads the mnemonic to a column, so "push   ebx" is reduced to "push ebx" before it
      // is compared.
      std::string text = std::regex_replace(match[2].str(), std::regex(R"(\s+)"), " ");
      // Cuts a trailing "#" remark or "<...>" symbol note together with the blanks before it,
      // since the expected texts hold neither.
      text = std::regex_replace(text, std::regex(R"(\s*(#|<).*$)"), "");
      // Offsets are printed in hex without a prefix, so base 16 has to be given: "1a" becomes key
      // 26. The ordered map lets a caller step from one instruction to the next.
      lines[std::stoul(match[1].str(), nullptr, 16)] = text;
    }
  return lines;
}

// Writes the whole table first and disassembles it in one run, then walks the rows and the
// disassembled lines together. Each row must begin where an instruction begins and end where the
// next row starts, so a wrong length is found as well as a wrong text.
TEST_F(X86Encoder, AnOutsideDisassemblerReadsTheSameInstructions) {
  TReferedEntity* ext = GEN_CreateNamedReferedEntity(u"_ext");
  std::vector<std::pair<uint32_t, const encoderCase*>> starts;
  // Kept in a local variable because starts holds pointers to its elements, which must stay valid
  // until the end of the test.
  std::vector<encoderCase> table = encoderTable(ext);
  for (const encoderCase& c : table) {
    // The position is noted before the row is encoded. c has to be a reference here, or the stored
    // address would be that of a copy.
    starts.emplace_back(text->getPosition(), &c);
    c.encode();
  }
  uint32_t end = text->getPosition();
  std::map<uint32_t, std::string> lines = disassemble(segmentBytes(*text));
  for (size_t i = 0; i < starts.size(); ++i) {
    auto [start, c] = starts[i];
    // The last row has no successor, so it ends where the code ends.
    uint32_t next = i + 1 < starts.size() ? starts[i + 1].first : end;
    std::vector<std::string> expected;
    std::string all = c->disassembly;
    // Splits the expected text into instructions. "nop ; ret" has its separator at 3, so the first
    // piece is "nop" and the search goes on at 6 with "ret". The loop leaves from the middle so
    // that the last piece, or the only one, is stored too.
    for (size_t from = 0;;) {
      size_t separator = all.find(" ; ", from);
      // Without a further separator the length npos - from is far too large, and substr cuts it
      // down to the rest of the text.
      expected.push_back(all.substr(from, separator - from));
      if (separator == std::string::npos) break;
      from = separator + 3;
    }
    // Finds nothing when an earlier instruction swallowed this row's first byte, because no line
    // then begins at this offset.
    auto line = lines.find(start);
    for (const std::string& want : expected) {
      // An ASSERT, because the checks below read through the iterator and must not do so at the
      // end of the map.
      ASSERT_NE(line, lines.end()) << c->title;
      ASSERT_LT(line->first, next) << c->title << ": instruction runs past the row";
      // For a text without operands only the first word of the line counts, so "jmp 0x0" is
      // compared as "jmp". If the line has no blank either, find gives npos and substr keeps all
      // of it.
      std::string seen =
          want.find(' ') == std::string::npos ? line->second.substr(0, line->second.find(' ')) : line->second;
      EXPECT_EQ(seen, want) << c->title;
      ++line;
    }
    // The row's bytes are exactly its instructions: the next one starts where the next row does.
    if (line != lines.end()) {
      // Passes when the following line starts at the next row. A smaller offset means that this
      // row's bytes decode to more instructions than its text lists.
      EXPECT_GE(line->first, next) << c->title << ": bytes left over";
    }
  }
}

// Positions follow from the instruction sizes. The call is E8 and four bytes, so its field is at
// 1. The mov starts at 5 with two bytes of opcode and ModRM, so its field is at 7. The push starts
// at 11 and its field is at 12.
TEST_F(X86Encoder, EntityFixUpsUseDir32AndRel32) {
  TReferedEntity* ext = GEN_CreateNamedReferedEntity(u"_ext");
  codeE(I::mk_call, ext);
  codeRE(I::mk_mov, R::regecx, ext, 12);
  codeOffsset(I::mk_push, offset{ext});
  auto relocations = text->getRelocations();
  ASSERT_EQ(relocations.size(), 3u);
  // A call holds a distance and needs a relative fix-up, while the memory operand of the mov holds
  // an absolute address.
  EXPECT_EQ(relocations[0].type, relocationType::rel32);
  EXPECT_EQ(relocations[0].offset, 1u);
  EXPECT_EQ(relocations[1].type, relocationType::dir32);
  EXPECT_EQ(relocations[1].offset, 7u);
  // This 12 is the addend passed to codeRE and has nothing to do with the offset 12 checked next.
  EXPECT_EQ(text->readDword(7), 12u); // the addend stays in the field
  EXPECT_EQ(relocations[2].offset, 12u);
  // Using the entity in an instruction marks it as referenced.
  EXPECT_TRUE(ext->referenced);
}

TEST_F(X86Encoder, PaddingFillsUpToAMultipleOfFour) {
  struct row {
    // n counts bytes that are to follow the padding; position + n + filler must be a multiple of
    // 4. From 5 with n = 0 that takes three bytes, with n = 1 only two, since 5 + 1 + 2 = 8. At 8
    // with n = 0 nothing is written.
    uint32_t position, n;
    std::vector<uint8_t> filler;
  };
  const row rows[] = {
      {5, 0, bytesOf({0x87, 0xDB, 0x90})}, {6, 0, bytesOf({0x87, 0xDB})}, {7, 0, bytesOf({0x90})}, {8, 0, {}},
      {5, 1, bytesOf({0x87, 0xDB})},       {4, 3, bytesOf({0x90})},
  };
  for (const row& r : rows) {
    // Each row gets a fresh segment, so its position is exact and not the sum of earlier rows.
    ISegment* code = GEN_CreateSegment(".text", 0x60000020, 0);
    GEN_SetCurrentSegment(code);
    // 0xCC does not occur in the expected filler, so the bytes in front cannot be taken for
    // padding.
    for (uint32_t i = 0; i < r.position; ++i) code->emitByte(0xCC);
    P6_EMIT_Pad(r.n);
    EXPECT_EQ(segmentBytes(*code, r.position), r.filler) << r.position << " " << r.n;
  }
  // The longest filler must consist of whole instructions without effect: a two-byte exchange of
  // ebx with itself, then a nop at offset 2.
  std::map<uint32_t, std::string> lines = disassemble(bytesOf({0x87, 0xDB, 0x90}));
  // Indexing the map gives an empty text for a missing offset, so missing output shows up as a
  // mismatch.
  EXPECT_EQ(lines[0], "xchg ebx,ebx");
  EXPECT_EQ(lines[2], "nop");
}

// The counterpart of encoderTable: each row breaks one rule of a form. Where a fixed-width field
// is concerned, the values lie beyond the limits accepted there. A byte takes -128 to 255, so -129
// and 256 fail; a word takes -32768 to 65535, so -32769 and 65536 fail; a short jump takes -128 to
// 127, so -129 and 128 fail.
TEST_F(X86Encoder, OperandsOutsideAFormAreRejected) {
  TReferedEntity* ext = GEN_CreateNamedReferedEntity(u"_ext");
  // Several values would look harmless if they were merely cut to the field. 0xFFFFFF00 would
  // become a jnc with displacement 0, 0x1CD would become int 0xCD, and 0x10004 would become ret 4.
  // The default-width mov is refused only for small values: 1000 cannot be a byte, and
  // encoderTable expects it as a dword store.
  const std::pair<const char*, std::function<void()>> rejected[] = {
      // A store of a small value with the default width would write one byte where a word may be meant.
      {"mov [eax],5 default width", [] { codeMI(I::mk_mov, base(R::regeax), 5); }},
      {"mov [eax],255 default width", [] { codeMI(I::mk_mov, base(R::regeax), 255); }},
      {"mov [eax],-128 default width", [] { codeMI(I::mk_mov, base(R::regeax), -128); }},
      {"codeN with an operand instruction", [] { codeN(I::mk_add); }},
      {"codeI call", [] { codeI(I::mk_call, 0); }},
      {"codeR lea", [] { codeR(I::mk_lea, R::regeax); }},
      {"codeR with no register", [] { codeR(I::mk_push, R::noreg); }},
      {"codeR with a byte register", [] { codeR(I::mk_push, R::regal); }},
      {"codeRR byte width with esi", [] { codeRR(I::mk_mov, R::regesi, R::regeax, W::byte_ptr); }},
      {"codeRR qword width", [] { codeRR(I::mk_add, R::regeax, R::regecx, W::qword_ptr); }},
      {"codeRR movzx default width", [] { codeRR(I::mk_movzx, R::regeax, R::regecx, W::default_ptr); }},
      {"codeRI xor", [] { codeRI(I::mk_xor, R::regeax, 1, W::default_ptr); }},
      {"codeMR sub would store", [] { codeMR(I::mk_sub, base(R::regeax), R::regecx); }},
      {"codeM push byte", [] { codeM(I::mk_push, baseptr(R::regeax, W::byte_ptr)); }},
      {"codeEind call", [=] { codeEind(I::mk_call, indirect{ext}); }},
      {"codeE add", [=] { codeE(I::mk_add, ext); }},
      // Instructions that the instruction set names but no form encodes.
      {"codeN leave", [] { codeN(I::mk_leave); }},
      {"codeN enter", [] { codeN(I::mk_enter); }},
      {"codeR not", [] { codeR(I::mk_not, R::regeax); }},
      {"codeRR xchg", [] { codeRR(I::mk_xchg, R::regebx, R::regebx, W::default_ptr); }},
      {"codeRM lds", [] { codeRM(I::mk_lds, R::regeax, base(R::regecx)); }},
      {"codeRM les", [] { codeRM(I::mk_les, R::regeax, base(R::regecx)); }},
      {"codeRR lsl", [] { codeRR(I::mk_lsl, R::regeax, R::regecx, W::default_ptr); }},
      {"codeRE add", [=] { codeRE(I::mk_add, R::regeax, ext, 0); }},
      {"loop to a label too far ahead",
       [] {
         // The label is defined after 200 bytes which are then cut off again, so it lies 200 bytes
         // ahead of the jump. A loop is two bytes long and holds a signed byte, so it would need
         // 198 where 127 is the most.
         LocalLabel* ahead = GEN_CreateLocalLabel();
         for (int i = 0; i < 200; ++i) GEN_EmitByte(0x90);
         defineLocalLabel(*ahead);
         // The argument is the number of bytes to remove, not the new length. This brings the
         // position back to where the row began, as the check after the call requires.
         currentSegment().truncate(200);
         codeJumpToLabel(I::mk_loop, *ahead, true);
       }},
      {"codeR setl with esi", [] { codeR(I::mk_setl, R::regesi); }},
      // Values that their fixed-width fields cannot hold.
      {"je +200", [] { codeI(I::mk_je, 200); }},
      {"je -129", [] { codeI(I::mk_je, 0xFFFFFF7F); }},
      {"jnc -256", [] { codeI(I::mk_jnc, 0xFFFFFF00); }},
      {"jnc +128", [] { codeI(I::mk_jnc, 128); }},
      {"int 0x1cd", [] { codeI(I::mk_int, 0x1CD); }},
      {"ret 0x10004", [] { codeI(I::mk_ret, 0x10004); }},
      {"mov cl,300", [] { codeRI(I::mk_mov, R::regecx, 300, W::byte_ptr); }},
      {"mov cl,-129", [] { codeRI(I::mk_mov, R::regecx, -129, W::byte_ptr); }},
      {"mov cx,65536", [] { codeRI(I::mk_mov, R::regecx, 65536, W::word_ptr); }},
      {"add al,256", [] { codeRI(I::mk_add, R::regeax, 256, W::byte_ptr); }},
      {"add cx,-32769", [] { codeRI(I::mk_add, R::regecx, -32769, W::word_ptr); }},
      {"shl eax,256", [] { codeRI(I::mk_shl, R::regeax, 256, W::default_ptr); }},
      {"bt eax,-129", [] { codeRI(I::mk_bt, R::regeax, -129, W::default_ptr); }},
      {"mov byte [eax],300", [] { codeMI(I::mk_mov, baseptr(R::regeax, W::byte_ptr), 300); }},
      {"add byte [eax],256", [] { codeMI(I::mk_add, baseptr(R::regeax, W::byte_ptr), 256); }},
      {"mov word [eax],65536", [] { codeMI(I::mk_mov, baseptr(R::regeax, W::word_ptr), 65536); }},
      {"shl [eax],300", [] { codeMI(I::mk_shl, base(R::regeax), 300); }},
      // Operands checked before the first byte.
      {"bound noreg", [=] { codeRE(I::mk_bound, R::noreg, ext, 0); }},
      {"bound null entity", [] { codeRE(I::mk_bound, R::regeax, nullptr, 0); }},
      {"cmp null entity", [] { codeRE(I::mk_cmp, R::regeax, nullptr, 0); }},
      {"mov null entity", [] { codeRE(I::mk_mov, R::regeax, nullptr, 0); }},
      {"call null entity", [] { codeE(I::mk_call, nullptr); }},
      {"push null entity", [] { codeE(I::mk_push, nullptr); }},
      {"jmp indirect null entity", [] { codeEind(I::mk_jmp, indirect{nullptr}); }},
      {"push offset null entity", [] { codeOffsset(I::mk_push, offset{nullptr}); }},
      {"mov offset null entity", [] { codeROffsset(I::mk_mov, R::regeax, offset{nullptr}); }},
      {"memory base beyond edi", [] { codeMI(I::mk_add, memoryWith(&memoryOperand::base, 8), 1); }},
      {"memory base below none", [] { codeM(I::mk_push, memoryWith(&memoryOperand::base, -2)); }},
      {"memory index esp", [] { codeRM(I::mk_mov, R::regeax, memoryWith(&memoryOperand::index, 4)); }},
      {"memory index beyond edi", [] { codeMR(I::mk_mov, memoryWith(&memoryOperand::index, 8), R::regecx); }},
      {"memory scale outside its bits", [] { codeM(I::mk_push, memoryWith(&memoryOperand::scale, 2)); }},
      {"memory prefix not a segment",
       [] { codeM(I::mk_push, memoryWith(&memoryOperand::segmentPrefix, 0x0F)); }},
      {"fs mov with qword width",
       [] {
         // The fs prefix comes first in the instruction, so the width must be checked before it is
         // written; otherwise a lone 0x64 would stay in the segment.
         memoryOperand wide = fsWord(0);
         wide.width = 8;
         codeMR(I::mk_mov, wide, R::regeax);
       }},
      {"fs add with tbyte width",
       [] {
         // The same rule for the form with an immediate, with a width of 10 bytes.
         memoryOperand wide = fsWord(0);
         wide.width = 10;
         codeMI(I::mk_add, wide, 1);
       }},
  };
  for (const auto& [title, encode] : rejected) {
    // Taken anew for each row, so bytes left behind by one failing row do not make the following
    // rows fail as well.
    uint32_t before = text->getPosition();
    EXPECT_THROW(encode(), backendError) << title;
    // Checks that refusal comes before the first byte. A caller that catches the error must not
    // find half an instruction in its segment.
    EXPECT_EQ(text->getPosition(), before) << title << ": nothing may be emitted";
  }
}

// A displacement counts from the end of the jump. With the label gap bytes back, the short form
// holds -gap - 2, and it still fits at gap 126, which gives -128. Beyond that a near jmp of five
// bytes or a near conditional jump of six is chosen, and the displacement changes with the length.
TEST_F(X86Encoder, JumpsToDefinedLabelsPickTheShortFormWhenItReaches) {
  struct row {
    instruction which;
    int32_t gap; // bytes between the label and the jump; below 0 the label lies ahead
    std::vector<uint8_t> bytes;
    const char* mnemonic; // as the outside disassembler names it
  };
  // Gap 200 gives -200 - 6 = -206, whose low byte is 0x32. Ahead of the jump the signs turn: 129 -
  // 2 = 127 is the last short distance, and at 130 the near form holds 130 - 5 = 125 = 0x7D. A
  // call has no short form, so at gap 0 it holds -5. The loop at gap 3 holds -3 - 2 = -5 in one
  // byte.
  const row rows[] = {
      {I::mk_jmp, 0, bytesOf({0xEB, 0xFE}), "jmp"},
      {I::mk_jmp, 124, bytesOf({0xEB, 0x82}), "jmp"},                   // distance -124: rel8 = -126
      {I::mk_jmp, 126, bytesOf({0xEB, 0x80}), "jmp"},                   // distance -126: the last short one
      {I::mk_jmp, 127, bytesOf({0xE9, 0x7C, 0xFF, 0xFF, 0xFF}), "jmp"}, // -127 - 5
      {I::mk_je, 10, bytesOf({0x74, 0xF4}), "je"},
      {I::mk_jne, 200, bytesOf({0x0F, 0x85, 0x32, 0xFF, 0xFF, 0xFF}), "jne"}, // -200 - 6
      {I::mk_jl, 0, bytesOf({0x7C, 0xFE}), "jl"},
      {I::mk_jo, 0, bytesOf({0x70, 0xFE}), "jo"},
      {I::mk_jo, 200, bytesOf({0x0F, 0x80, 0x32, 0xFF, 0xFF, 0xFF}), "jo"},
      {I::mk_jno, 0, bytesOf({0x71, 0xFE}), "jno"},
      {I::mk_jno, 200, bytesOf({0x0F, 0x81, 0x32, 0xFF, 0xFF, 0xFF}), "jno"},
      {I::mk_ja, 0, bytesOf({0x77, 0xFE}), "ja"},
      {I::mk_ja, 200, bytesOf({0x0F, 0x87, 0x32, 0xFF, 0xFF, 0xFF}), "ja"},
      {I::mk_js, 0, bytesOf({0x78, 0xFE}), "js"},
      {I::mk_js, 200, bytesOf({0x0F, 0x88, 0x32, 0xFF, 0xFF, 0xFF}), "js"},
      {I::mk_jg, 0, bytesOf({0x7F, 0xFE}), "jg"},
      {I::mk_jg, 200, bytesOf({0x0F, 0x8F, 0x32, 0xFF, 0xFF, 0xFF}), "jg"},
      {I::mk_jc, 0, bytesOf({0x72, 0xFE}), "jb"},
      {I::mk_jnc, 200, bytesOf({0x0F, 0x83, 0x32, 0xFF, 0xFF, 0xFF}), "jae"},
      {I::mk_call, 0, bytesOf({0xE8, 0xFB, 0xFF, 0xFF, 0xFF}), "call"},
      {I::mk_loop, 3, bytesOf({0xE2, 0xFB}), "loop"},
      // A label that lies ahead (its code was cut off after it was defined).
      {I::mk_jmp, -129, bytesOf({0xEB, 0x7F}), "jmp"},
      {I::mk_jmp, -130, bytesOf({0xE9, 0x7D, 0x00, 0x00, 0x00}), "jmp"},
      {I::mk_je, -200, bytesOf({0x0F, 0x84, 0xC2, 0x00, 0x00, 0x00}), "je"},
  };
  for (const row& r : rows) {
    // A new label per row, since the segment keeps growing and each distance has to be measured
    // from the row's own label.
    LocalLabel* label = GEN_CreateLocalLabel();
    if (r.gap < 0) {
      for (int32_t i = 0; i < -r.gap; ++i) text->emitByte(0x90);
      defineLocalLabel(*label);
      // Removes the bytes just written, so the jump goes where they began while the label keeps
      // its position behind them. With 129 bytes the label is 129 ahead.
      text->truncate(static_cast<uint32_t>(-r.gap));
    } else {
      defineLocalLabel(*label);
      for (int32_t i = 0; i < r.gap; ++i) text->emitByte(0x90);
    }
    uint32_t start = text->getPosition();
    // The last argument is true in every row, yet the distant labels get the near form. For a
    // label that is already defined the flag does not force a short jump; the distance decides.
    codeJumpToLabel(r.which, *label, true);
    EXPECT_EQ(hexBytes(segmentBytes(*text, start)), hexBytes(r.bytes)) << r.mnemonic << " " << r.gap;
    // The expected bytes are what the outside disassembler reads as that instruction.
    std::string disassembled = disassemble(r.bytes)[0];
    // Only the mnemonic is compared, because the printed target depends on the offset. Conditions
    // with several names for one opcode come back under objdump's choice: jc reads as "jb" and jnc
    // as "jae".
    EXPECT_EQ(disassembled.substr(0, disassembled.find(' ')), r.mnemonic) << disassembled;
  }
}

// Jumps to an undefined label leave their displacement open and are remembered in the label;
// defining it fills them in. With the label at 18 the short jmp ends at 2 and gets 16 = 0x10, the
// jc ends at 8 and gets 10 = 0x0A, and the call ends at 13 and gets 5.
TEST_F(X86Encoder, ForwardJumpsArePatchedWhenTheLabelIsDefined) {
  LocalLabel* label = GEN_CreateLocalLabel();
  codeJumpToLabel(I::mk_jmp, *label, true);  // EB at 0, displacement at 1
  codeJumpToLabel(I::mk_jc, *label, false);  // 0F 82 at 2, displacement at 4
  codeJumpToLabel(I::mk_call, *label, true); // calls are always near: E8 at 8
  text->emitByte(0x90);
  // Writes a four-byte field for the label's address, not a distance. It stays zero in the
  // expected bytes because a relocation supplies the address.
  fixUpLabelAddress(*label); // DIR32 at 14
  defineLocalLabel(*label);  // at 18
  EXPECT_EQ(hexBytes(segmentBytes(*text)),
            hexBytes(bytesOf({0xEB, 0x10, 0x0F, 0x82, 0x0A, 0x00, 0x00, 0x00, 0xE8, 0x05, 0x00, 0x00, 0x00,
                              0x90, 0x00, 0x00, 0x00, 0x00})));
  // The relocation has to point at an entity, so the label needs one. Once the label is defined,
  // that entity must carry its offset and segment.
  ASSERT_NE(label->entity, nullptr);
  EXPECT_EQ(label->entity->offset, 18u);
  EXPECT_EQ(label->entity->segment, text);
  // After the definition no open jump may remain, or a field could be patched a second time.
  EXPECT_TRUE(label->pending.empty());
  // Taking the address of a label that is already defined.
  fixUpLabelAddress(*label);
  // A label that is already defined needs no waiting: the new relocation must refer to the same
  // entity as the first.
  EXPECT_EQ(text->getRelocations().back().entity, label->entity);
}

TEST_F(X86Encoder, JumpsToALabelOfAnotherSegmentAreRefused) {
  ISegment* other = GEN_CreateSegment(".other", 0x60000020, 0);
  LocalLabel* defined = GEN_CreateLocalLabel();
  defineLocalLabel(*defined);
  LocalLabel* pending = GEN_CreateLocalLabel();
  // Ties the label to the text segment before it is defined, because the open displacement lies
  // there.
  codeJumpToLabel(I::mk_jmp, *pending, false);
  GEN_SetCurrentSegment(other);
  // The distance between two segments is not known while encoding, so a jump may only reach a
  // label in its own segment. This holds for a defined label, for one still waiting, and for
  // defining the waiting label in the other segment, where the earlier jump could not be filled
  // in.
  EXPECT_THROW(codeJumpToLabel(I::mk_jmp, *defined, false), backendError);
  EXPECT_THROW(codeJumpToLabel(I::mk_jmp, *pending, false), backendError);
  EXPECT_THROW(defineLocalLabel(*pending), backendError);
  // The refused calls must not have written an opcode before they noticed the wrong segment.
  EXPECT_TRUE(segmentBytes(*other).empty());
  GEN_SetCurrentSegment(text);
}

// For a forward jump the caller's flag settles the length at once, as the distance is not yet
// known. The two-byte form cannot grow later, so a wrong promise is found only when the label is
// defined, and it is refused there instead of being cut to a byte.
TEST_F(X86Encoder, AShortForwardJumpThatDoesNotReachIsABrokenContract) {
  LocalLabel* label = GEN_CreateLocalLabel();
  codeJumpToLabel(I::mk_je, *label, true);
  // The je ends at 2 and the label comes to lie at 130, a distance of 128: one more than a signed
  // byte holds.
  for (int i = 0; i < 128; ++i) text->emitByte(0x90);
  EXPECT_THROW(defineLocalLabel(*label), backendError);
}

} // namespace
} // namespace cvx::cgen
