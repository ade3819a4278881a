// The overload table of the predefined operators (see builtInOperators.h), built from the type
// lists and number rows it is made of, in its fixed order.
#include "cvxc/eTree/Scope/builtIn/builtInOperators.h"

namespace cvx::compiler::eTree::builtIn {
namespace {

using K = operationArgument::kind;
using S = basicTypes::speciallyHandledPredicates;
using M = basicTypes::predicateMode;

// The name is kept as a view, so the characters must outlive the table; the callers here pass
// string literals, which do.
operationArgument type(std::u16string_view name) {
  return {K::oa_typename, name};
}
operationArgument variable(std::u16string_view name) {
  return {K::oa_typevariable, name};
}
const operationArgument none{};

struct row {
  operationArgument left, right, result;
};

constexpr std::u16string_view comparisonTypes[] = {
    u"integer", u"unsigned", u"integer64", u"unsigned64",      u"real",    u"real32", u"char", u"string",
    u"symbol",  u"string8",  u"binary",    u"binarynonatomic", u"pointer", u"handle"};
constexpr std::u16string_view unaryTypes[] = {u"integer",    u"integer64", u"unsigned",
                                              u"unsigned64", u"real",      u"real32"};

// The six rows of one integral family: signed S, unsigned U.
void familyRows(std::vector<row>& rows, std::u16string_view s, std::u16string_view u) {
  const operationArgument S_ = type(s), U_ = type(u);
  // Only the first two rows have both arguments equal to the result, so only they end up as
  // records of operatorDeclarations. Each mixed pair comes twice, first with the signed and later
  // with the unsigned result: for unsigned and integer, row three gives integer and row five gives
  // unsigned.
  rows.insert(rows.end(),
              {{S_, S_, S_}, {U_, U_, U_}, {U_, S_, S_}, {S_, U_, S_}, {U_, S_, U_}, {S_, U_, U_}});
}

std::vector<row> integralRows() {
  std::vector<row> rows;
  familyRows(rows, u"integer", u"unsigned");
  familyRows(rows, u"integer64", u"unsigned64");
  familyRows(rows, u"integernative", u"unsignednative");
  return rows;
}

std::vector<row> realRows() {
  return {{type(u"real"), type(u"real"), type(u"real")}, {type(u"real32"), type(u"real32"), type(u"real32")}};
}

std::vector<row> allNumberRows() {
  std::vector<row> rows = integralRows();
  for (const row& r : realRows()) rows.push_back(r);
  return rows;
}

std::vector<row> powerRows() {
  std::vector<row> rows;
  familyRows(rows, u"integer", u"unsigned");
  // The 64-bit bases take an unsigned exponent and keep their own type: integer64 ^ unsigned gives
  // integer64. Such a row is not homogeneous, so tryGet finds no record of ^ for integer64.
  rows.push_back({type(u"integer64"), type(u"unsigned"), type(u"integer64")});
  rows.push_back({type(u"unsigned64"), type(u"unsigned"), type(u"unsigned64")});
  for (const row& r : realRows()) rows.push_back(r);
  return rows;
}

void binary(std::vector<operation>& table, std::u16string_view name, S special,
            const std::vector<row>& rows) {
  for (const row& r : rows) table.push_back({name, {r.left, r.right}, r.result, M::pm_procedure, special});
}

void comparison(std::vector<operation>& table, std::u16string_view name, S special) {
  for (std::u16string_view t : comparisonTypes)
    table.push_back({name, {type(t), type(t)}, none, M::pm_determ, special});
  // The overload with the type variable follows the 14 named types, so a walk in table order meets
  // the concrete types first. As a test has no result, its arguments differ from it and maybeAdd
  // passes over it without a record.
  table.push_back({name, {variable(u"A"), variable(u"A")}, none, M::pm_determ, special});
}

std::vector<operation> makeTable() {
  std::vector<operation> table;
  comparison(table, u"<", S::ltpredicate);
  comparison(table, u"<=", S::lepredicate);
  comparison(table, u">", S::gtpredicate);
  comparison(table, u">=", S::gepredicate);
  comparison(table, u"<>", S::nepredicate);
  // Both spellings of inequality carry the same special value and differ in name alone.
  comparison(table, u"><", S::nepredicate);
  binary(table, u"+", S::pluspredicate, allNumberRows());
  binary(table, u"*", S::mulpredicate, allNumberRows());
  binary(table, u"^", S::powpredicate, powerRows());
  binary(table, u"-", S::minuspredicate, allNumberRows());
  // Two extra overloads give the difference of unsigned values a signed result. They follow the 20
  // number rows and bring binary minus to 22 overloads.
  binary(table, u"-", S::minuspredicate,
         {{type(u"unsigned"), type(u"unsigned"), type(u"integer")},
          {type(u"unsigned64"), type(u"unsigned64"), type(u"integer64")}});
  binary(table, u"/", S::realdivpredicate, realRows());
  binary(table, u"div", S::intdivpredicate, integralRows());
  binary(table, u"quot", S::quotpredicate, integralRows());
  binary(table, u"mod", S::modpredicate, integralRows());
  binary(table, u"rem", S::rempredicate, integralRows());
  for (std::u16string_view t : unaryTypes)
    table.push_back({u"+", {type(t)}, type(t), M::pm_procedure, S::pluspredicate});
  // The result can differ from the argument here: unsigned gives integer and leaves no record,
  // while integer gives integer and is recorded with arity 1, apart from the binary minus of arity
  // 2.
  for (std::u16string_view t : unaryTypes)
    table.push_back({u"-", {type(t)}, _unaryMinusResultType(type(t)), M::pm_procedure, S::minuspredicate});
  table.push_back({u"sizeof", {variable(u"A")}, type(u"integer"), M::pm_procedure, S::sizeofpredicate});
  return table;
}

} // namespace

operationArgument _unaryMinusResultType(const operationArgument& argument) {
  if (argument == type(u"unsigned")) return type(u"integer");
  if (argument == type(u"unsigned64")) return type(u"integer64");
  return argument;
}

const std::vector<operation>& builtInOperations() {
  // Filled on the first call and kept until the program ends, so the returned reference stays
  // valid and repeated builds of the scope share one table.
  static const std::vector<operation> table = makeTable();
  return table;
}

} // namespace cvx::compiler::eTree::builtIn
