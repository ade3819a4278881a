// dataPreparation: what code generation and the run-time data need to know before a unit's code is
// generated. On the declarations' run: the virtual-table indexes of the unit's interfaces. On every
// run, per class implementation: the layout of its fact databases (each fact's data offset, size
// and argument places; facts back to back in declaration order) and, for a class that constructs
// objects, its object-class data (views, virtual-table images, object header, the thunks its direct
// calls of inherited predicates need, its class parameters) and where each object fact database
// lies in the object, after the header.
#pragma once

#include "cvxc/eTree/eTree.h"

#include <cstdint>

namespace cvx::compiler::Generation::dataPreparation {

void calculate(eTree::eCompilationUnit* unit, bool implementationsRun);
void calculateClassImplementation(eTree::eClassImplementationScope& implementation);
// Every fact database of the class, in the class's order of domains.
void calculateFactDatabaseAll(eTree::eClassImplementationScope& implementation);
// One fact database: its facts laid out from 0; an object fact database is then placed at the
// class's current object size, which grows by the database's size.
void calculateFactDatabase(eTree::eDomainInfo& domain, eTree::eList<eTree::eMemberDeclaration> facts,
                           eTree::eClassImplementationScope& implementation);
// Lays the facts out back to back from the offset; returns their total size in bytes.
std::uint32_t _calculate_FactsAll(std::uint32_t offset, eTree::eList<eTree::eMemberDeclaration> facts);

} // namespace cvx::compiler::Generation::dataPreparation
