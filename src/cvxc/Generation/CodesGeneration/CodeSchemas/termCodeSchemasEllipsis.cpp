// The copy of an ellipsis block to the heap, for a closure that captures the clause's ellipsis:
// the closure must not keep the address of a block on the caller's machine stack.
//
// The block of n varying arguments is one run of 2n + 3 words:
//   word 0          address of word n + 1 (the type record)
//   words 1..n      the argument values
//   word n + 1      2n + 2, the number of words after word 0
//   word n + 2      n
//   words n+3..2n+2 one type library per argument
// The copy takes (word n + 1 + 1) * 4 bytes as its size, and its word 0 is pointed at its own
// type record, R + (n + 1) * 4.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsRoutines.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/termCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/variablesManagement.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eTools.h"

namespace cvx::compiler::Generation::termCodeSchemas {

namespace {

using eTree::eLocation;
using op = cgen::virType::virOperationKind;

class dwordArithmetic {
public:
  explicit dwordArithmetic(const eLocation* at)
      : at_(virType::viCursorOf(eTree::eTools::_getCursor_eLocation(at))) {}
  void operation(op kind) const {
    cgen::VI_Code_Operation(kind, genTools::_getBasisType_DWord(), false, at_);
  }
  // (stack top + 1) * 4: a count of words after a word, as bytes.
  void wordsAfterAsBytes() const {
    cgen::VI_Code_Constant(cgen::VI_MkCVal_DWord(1));
    operation(op::plus);
    cgen::VI_Code_Constant(cgen::VI_MkCVal_DWord(4));
    operation(op::mult);
  }

private:
  cgen::viCursor at_;
};

void load(const genTools::basisType* basis, const eLocation* location) {
  virType::code_Variable(basis, location);
}
void store(const genTools::basisType* basis, const eLocation* location) {
  virType::code_AssignVar_withoutCursor(basis, location);
}

} // namespace

const eLocation* _code_CopyEllipsisBlock(const eLocation* ellipsis) {
  const genTools::basisType* address = genTools::_getBasisType_Address();
  const genTools::basisType* dword = genTools::_getBasisType_DWord();
  dwordArithmetic arithmetic(ellipsis);
  variablesManagement& places = variables();

  const eLocation* record = places._createAddressTempVariable();
  load(address, ellipsis);
  cgen::VI_Code_IndexContent(address, 0);
  store(address, record);

  const eLocation* count = places._createDWordTempVariable();
  load(address, record);
  cgen::VI_Code_IndexContent(dword, 4);
  store(dword, count);

  const eLocation* size = places._createDWordTempVariable();
  load(address, record);
  cgen::VI_Code_IndexContent(dword, 0);
  arithmetic.wordsAfterAsBytes();
  store(dword, size);

  const eLocation* copy =
      _code_AllocateMemory_sizeInVariable(nullptr, size, termContextKind, cgen::VI_MkCVal_DWord(0));

  // The memory move: count, source, destination pushed last first.
  load(dword, size);
  cgen::VI_Code_PusParm(dword);
  load(address, ellipsis);
  cgen::VI_Code_PusParm(address);
  load(address, copy);
  cgen::VI_Code_PusParm(address);
  csTools::code_Call2MoveMemory();

  const eLocation* copiedRecord = places._createAddressTempVariable();
  load(dword, count);
  arithmetic.wordsAfterAsBytes();
  load(address, copy);
  arithmetic.operation(op::plus);
  store(address, copiedRecord);

  load(address, copiedRecord);
  load(address, copy);
  cgen::VI_Code_IndexAssign(address, 0);

  places.releaseTempVariable(size);
  places.releaseTempVariable(record);
  places.releaseTempVariable(copiedRecord);
  places.releaseTempVariable(count);
  return copy;
}

} // namespace cvx::compiler::Generation::termCodeSchemas
