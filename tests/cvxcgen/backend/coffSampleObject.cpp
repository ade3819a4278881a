// The sample object file of the COFF writer's tests.
#include "coffSampleObject.h"

#include "cvxcgen/backend/lineNumberRecord.h"
#include "cvxcgen/backend/x86Encoder.h"

namespace cvx::cgen::testing {

using namespace intelCode;

namespace {
// A function of a few instructions with one line entry per instruction.
void emitFunction(TReferedEntity* entry, std::u16string_view source, uint32_t firstLine,
                  TReferedEntity* callee) {
  // Padding comes before the definition, so the entity is placed after it: with an external
  // callee, _start's 10 bytes end at 0xA and _helper begins at 0xC.
  P6_EMIT_Pad(0);
  GEN_DefineReferedEntity(entry);
  uint32_t start = currentSegment().getPosition();
  addLineNumberEntry(*entry, start, firstLine);
  codeR(instruction::mk_push, register_::regebp);
  codeRR(instruction::mk_mov, register_::regebp, register_::regesp, memory_ptr::default_ptr);
  addLineNumberEntry(*entry, currentSegment().getPosition(), firstLine + 1);
  if (callee != nullptr) codeE(instruction::mk_call, callee);
  // Without a callee this entry has the same position as the previous one. Line firstLine + 2 is
  // left out, so the numbers relative to the first line are 0, 1 and 3.
  addLineNumberEntry(*entry, currentSegment().getPosition(), firstLine + 3);
  codeR(instruction::mk_pop, register_::regebp);
  codeN(instruction::mk_ret);
  closeLineNumberRecord(*entry, source, currentSegment().getPosition() - start);
}
} // namespace

coffSample buildCoffSample(bool withExternal) {
  coffSample sample{};
  GEN_CreateObjectFile(nullptr);
  // Sections are numbered newest first, so this order of creation makes .text section 1, .rdata 2
  // and .cvxdictionary 3. The symbol table lists the named entities newest first too, from _table
  // down to _external_routine.
  sample.dictionary = GEN_CreateSegment(".cvxdictionary", 0x40000040, 0);
  sample.rdata = GEN_CreateSegment(".rdata", 0x40000040, 0);
  sample.text = GEN_CreateSegment(".text", 0x60000020, 0);
  sample.external = withExternal ? GEN_CreateNamedReferedEntity(u"_external_routine") : nullptr;
  sample.start = GEN_CreateNamedReferedEntity(u"_start");
  sample.helper = GEN_CreateNamedReferedEntity(u"_helper");
  sample.other = GEN_CreateNamedReferedEntity(u"_other");
  sample.table = GEN_CreateNamedReferedEntity(u"_table");

  GEN_SetCurrentSegment(sample.text);
  emitFunction(sample.start, u"a.cvx", 10, sample.helper);
  emitFunction(sample.helper, u"a.cvx", 20, sample.external);
  emitFunction(sample.other, u"b.cvx", 5, sample.start);

  GEN_SetCurrentSegment(sample.rdata);
  GEN_DefineReferedEntity(sample.table);
  // Offsets 0 and 4 hold _start and _other + 2; offset 8 holds the address of the unnamed entity,
  // referred to before it is defined at 0xC. The string's 10 bytes end the section at 0x16.
  GEN_FixUpDirect(sample.start);
  GEN_FixUpDirectOffset(sample.other, 2);
  TReferedEntity* local = GEN_CreateUmNamedReferedEntity();
  GEN_FixUpDirect(local);
  GEN_DefineReferedEntity(local);
  currentSegment().emitWideString(u"text");

  GEN_SetCurrentSegment(sample.dictionary);
  GEN_FixUpDirect(sample.table);
  currentSegment().emitDword(0x12345678);
  GEN_SetCurrentSegment(sample.text);
  return sample;
}

void buildFunctionWithLineNumbers(uint32_t lines) {
  GEN_CreateObjectFile(nullptr);
  ISegment* code = GEN_CreateSegment(".text", 0x60000020, 0);
  GEN_SetCurrentSegment(code);
  TReferedEntity* entry = GEN_CreateNamedReferedEntity(u"_huge");
  GEN_DefineReferedEntity(entry);
  // A nop is one byte, so line n lies at address n - 1, and the end position is also the code size
  // because the function starts at 0.
  for (uint32_t line = 1; line <= lines; ++line) {
    addLineNumberEntry(*entry, code->getPosition(), line);
    codeN(intelCode::instruction::mk_nop);
  }
  closeLineNumberRecord(*entry, u"huge.cvx", code->getPosition());
}

} // namespace cvx::cgen::testing
