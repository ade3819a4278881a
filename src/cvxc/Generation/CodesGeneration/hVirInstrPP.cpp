// The listing of virtual instructions in the diagnostic log.
#include "cvxc/Generation/CodesGeneration/hVirInstrPP.h"

#include "cvxc/Generation/runTimeDataSeam.h"
#include "cvxc/Support/decimalText.h"
#include "cvxc/Support/log/log.h"
#include "cvxc/Support/placeKeeper/placeKeeper.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"
#include "cvxcgen/backend/basisType.h"
#include "cvxcgen/backend/viOpcodeTable.h"

#include <map>
#include <string>
#include <variant>

namespace cvx::compiler::Generation::hVirInstrPP {

using namespace cgen;

namespace {
// Local subroutines of the current predicate are numbered from 1; labels and code ranges by first
// appearance, so that the listing is the same from run to run.
std::uint32_t localSubroutineCounter = 1;
// Keyed by address for lookup only; the listing shows just the number stored here.
std::map<const LocalLabel*, std::uint32_t> labelNumbers;
std::map<const void*, std::uint32_t> rangeNumbers;

// Every number of the listing reads as a signed 64-bit value.
std::u16string number(std::int64_t value) {
  return decimalText(value);
}

std::u16string labelText(const LocalLabel* label) {
  // The size is read before the insertion, so the first label gets 1 and the next new one 2. For a
  // label already known, try_emplace drops the offered number and the stored one is used, so a
  // label has one name throughout the predicate.
  auto [it, added] = labelNumbers.try_emplace(label, static_cast<std::uint32_t>(labelNumbers.size() + 1));
  return u"L" + number(it->second);
}

// Works as labelText does but with its own map, so L1 and R1 in one predicate are unrelated.
std::u16string rangeText(const void* range) {
  auto [it, added] = rangeNumbers.try_emplace(range, static_cast<std::uint32_t>(rangeNumbers.size() + 1));
  return u"R" + number(it->second);
}

std::u16string entityText(TReferedEntity* entity) {
  // Null is answered before the name lookup. An entity without a name appears as unnamed without
  // quotes, which sets it apart from one that has that word as its name.
  if (entity == nullptr) return u"null";
  if (auto name = runTimeData()._tryGetReferedEntityName(entity)) return u"\"" + *name + u"\"";
  return u"unnamed";
}

std::u16string constantText(const virType::virCVal* value) {
  const virType::cValContent& content = *value->content;
  switch (content.kind) {
  case virType::cValKind::intg:
    return u"intg(" + number(content.value) + u")";
  case virType::cValKind::intg64:
    return u"intg64(" + number(content.value64) + u")";
  case virType::cValKind::realc: {
    // std::to_string writes six decimals: 0.1 appears as 0.100000, and 1e-9 as 0.000000, which
    // looks like zero in the listing.
    std::string text = std::to_string(content.real);
    return u"realc(" + std::u16string(text.begin(), text.end()) + u")";
  }
  case virType::cValKind::chc:
    return u"chc(" + number(content.value) + u")";
  case virType::cValKind::lbladdr:
    return u"lbladdr(" + entityText(content.entity) + u")";
  }
  return u"?";
}

std::u16string placeText(const placeKeeper::place& where) {
  if (auto* s = std::get_if<cgen::placeKeeper::stack>(&where)) return u"stack(" + number(s->offset) + u")";
  if (auto* r = std::get_if<cgen::placeKeeper::register_>(&where))
    return u"register(" + number(r->number) + u")";
  // Memory is the alternative left after the two tests. std::get throws if the variant holds
  // anything else, so a new kind of place needs its own test above.
  const auto& m = std::get<cgen::placeKeeper::memory>(where);
  return u"memory(" + entityText(m.entity) + u"," + number(m.offset) + u")";
}

std::u16string variableName(placeKeeper_interface* keeper) {
  // A keeper that is not a variableInfo, and also a null one, makes the cast null and gives an
  // empty text.
  if (auto* variable = dynamic_cast<variableInfo*>(keeper))
    return u"\t'" + std::u16string(variable->name()) + u"'";
  return {};
}

std::u16string placeKeeperText(placeKeeper_interface* keeper) {
  if (keeper == nullptr) return {};
  auto* own = dynamic_cast<placeKeeper*>(keeper);
  // When the cast fails or no place is assigned yet, the line shows just the variable's name,
  // without a use count.
  std::optional<placeKeeper::place> where = own ? own->_tryGetPlace() : std::nullopt;
  if (!where) return variableName(keeper);
  return u"\t" + placeText(*where) + variableName(keeper) + u"\tUSE " + number(keeper->gen_GetUseCount());
}

// The order is fixed by compText, which takes entry kind - 1: kind 1 gives '=', 4 gives '!=' and 6
// gives '>'.
const char16_t* const compTexts[] = {u"\t'='", u"\t'<='", u"\t'>='", u"\t'!='", u"\t'<'", u"\t'>'"};
std::u16string compText(std::uintptr_t kind) {
  return kind >= 1 && kind <= 6 ? compTexts[kind - 1] : u"\t?";
}
std::u16string basisText(const basisType_interface* type) {
  return type ? u"\t" + std::u16string(type->getName()) : u"\tnull";
}

// The instruction as a term: its name and its operands.
std::u16string termText(const virtualInstructionRecord& record) {
  const viOpcodeRow& row = viOpcodeInfo(record.opcode);
  std::u16string text(row.name.begin(), row.name.end());
  std::u16string arguments;
  // The record's accessors count operands from 1, the row from 0, hence n - 1. The loop ends at
  // the first none, so a row must list its operands without gaps. Going from left to right also
  // fixes the order in which new labels and ranges get their numbers.
  for (int n = 1; n <= 4 && row.operands[n - 1] != viOperandKind::none; ++n) {
    if (!arguments.empty()) arguments += u",";
    switch (row.operands[n - 1]) {
    case viOperandKind::label:
      arguments += labelText(record.label(n));
      break;
    case viOperandKind::entity:
      arguments += entityText(record.entity(n));
      break;
    case viOperandKind::basisType:
      arguments += record.basis(n) ? std::u16string(record.basis(n)->getName()) : u"null";
      break;
    case viOperandKind::variable:
    case viOperandKind::optionalVariable:
      arguments += record.variable(n) ? record.variable(n)->gen_GetName() : u"none";
      break;
    case viOperandKind::addressRange:
      arguments += rangeText(record.range(n));
      break;
    case viOperandKind::constant:
      arguments += constantText(record.constant(n));
      break;
    case viOperandKind::text:
      arguments += u"\"" + std::u16string(record.text(n)) + u"\"";
      break;
    case viOperandKind::boolean:
      arguments += record.flag(n) ? u"true" : u"false";
      break;
    case viOperandKind::integer:
      arguments += number(record.integer(n));
      break;
    case viOperandKind::binary:
      arguments += u"$[" + number(record.binary(n).size()) + u" bytes]";
      break;
    case viOperandKind::adjustInfo: {
      const auto& adjust = *record.adjust(n);
      arguments += (adjust.kind == cgen::virType::adjustKind::absolutevalue ? u"abs " : u"frame ") +
                   number(adjust.value);
      break;
    }
    default:
      // Operand kinds without a case of their own print the raw operand word.
      arguments += number(static_cast<std::int64_t>(record.operand[n - 1]));
      break;
    }
  }
  if (!arguments.empty()) text += u"(" + arguments + u")";
  return text;
}

// The extra fields of the instruction's kind.
std::u16string extraFields(const virtualInstructionRecord& record) {
  switch (record.opcode) {
  case viOpcode::pushparm:
  case viOpcode::getreturnval:
  case viOpcode::mkreturnval:
  case viOpcode::indexassign:
  case viOpcode::indexcontent:
  case viOpcode::transferparameter:
    return basisText(record.basis(1));
  case viOpcode::operation:
    return basisText(record.basis(2));
  case viOpcode::constant:
    return basisText(record.constant(1)->basisType);
  case viOpcode::fillmemory:
    return basisText(record.constant(1)->basisType);
  case viOpcode::test_then: {
    std::u16string text = basisText(record.constant(2)->basisType) + compText(record.operand[2]);
    if (record.flag(4)) text += u"\tREMAIN STACK TOP";
    return text;
  }
  case viOpcode::comp:
    // Here the comparison kind is operand 2 and the basis type operand 3; they are printed the
    // other way round, to match test_then.
    return basisText(record.basis(3)) + compText(record.operand[1]);
  case viOpcode::numericconvert:
    return basisText(record.basis(1)) + basisText(record.basis(2));
  case viOpcode::variable:
  case viOpcode::assignvar:
    return basisText(record.basis(1)) + placeKeeperText(record.variable(2));
  case viOpcode::varaddr:
  case viOpcode::saveesp:
    return placeKeeperText(record.variable(1));
  case viOpcode::localsubroutine_entry:
    return placeKeeperText(record.variable(2));
  case viOpcode::localsubroutine_return:
    return placeKeeperText(record.variable(1));
  case viOpcode::call:
    // Tested here because entityText would write the word null for a missing entity.
    return record.entity(1) ? u"\t" + entityText(record.entity(1)) : u"";
  case viOpcode::callruntime: {
    std::u16string text;
    // Unlike in call, an entity without a name is left out instead of being shown as unnamed.
    if (record.entity(1) && runTimeData()._tryGetReferedEntityName(record.entity(1)))
      text += u"\t" + entityText(record.entity(1));
    auto mode = record.kind<virType::saveRegistersMode>(2);
    if (mode == virType::saveRegistersMode::srm_none) text += u"\t(avoid all registers save)";
    if (mode == virType::saveRegistersMode::srm_exceptsavedbyc) text += u"\t(avoid save ESI, etc.)";
    return text;
  }
  default:
    return {};
  }
}
} // namespace

void dumpPredicateTitle(eTree::ePredicateInfo* predicate, std::uint32_t localStaticSize) {
  if (!log::isOn()) return;
  std::u16string title = u"\n*** Virtual instructions for predicate (stack=" + number(localStaticSize) +
                         u"): " + eTree::eTools::_predicate2Message(predicate);
  if (predicate->hasExternalName()) title += u" (" + predicate->_gen_GetExternalName() + u")";
  log::write(title + u"\n");
  restartNumbering();
}

// The three are reset together. If the maps kept the last predicate's entries, new labels would go
// on from its count, and a label at a reused address would take over an old number.
void restartNumbering() {
  localSubroutineCounter = 1;
  labelNumbers.clear();
  rangeNumbers.clear();
}

// Not repeatable for a subroutine entry: a second call with the same record writes the next
// subroutine number, while its label keeps the number it has.
std::u16string instructionText(const virtualInstructionRecord& record, std::uint32_t line) {
  std::u16string text;
  // The banner is built first, so an entry label not seen before gets its number here and the term
  // below shows the same one.
  if (record.opcode == viOpcode::localsubroutine_entry)
    text += u"\n\t>>> Local subroutine " + number(localSubroutineCounter++) + u" (" +
            labelText(record.label(1)) + u") <<<\n";
  text += u"\t===> " + termText(record) + extraFields(record);
  text += line != viNoLine ? u"\t#" + number(line) + u"\n" : u"\n";
  return text;
}

void dumpVirtualInstruction(const virtualInstructionRecord& record, std::uint32_t line) {
  if (!log::isOn()) return;
  log::write(instructionText(record, line));
}

} // namespace cvx::compiler::Generation::hVirInstrPP
