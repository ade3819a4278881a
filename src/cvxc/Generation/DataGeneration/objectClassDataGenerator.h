// objectClassDataGenerator: the run-time records of a class that constructs objects, written after
// its class descriptor into the class's section. All records are 32-bit words, unaligned; "->" is
// a word relocated to the address (DIR32).
//   descriptor information (".data")  {object size 0 (completed at start-up), has finaliser 0/1}
//   thunk initialisation              {own object size, N, N x -> nested-class record}
//   nested-class record               {-> inherited class descriptor, M, M x -> nested predicate}
//   nested-predicate record           {0 for constructors | -> inherited main table + 4 x slot,
//                                      K, K x -> thunk entry}
//   thunk entry                       {-> 16-byte thunk block in ".text", image offset}
//   virtual-table image               {-> view descriptor, one -> code per slot}; the class's
//                                     main virtual table ("class$<name>$vtable$") is image 0 + 4
//   table of virtual-table pointers   one -> image + 4 per image
//   view descriptor (16 bytes)        {-> interface descriptor, offset of its virtual-table
//                                      pointer, -> view-descriptor array, -> argument libraries | 0}
//   header + array                    {-> class parameters | 0, 0, -> class descriptor}
//                                     {V, V x -> view descriptor}
//   class parameters                  {arity, arity x (-> "@Name", offset of its type library)}
// A record that points at records it makes is finished after them, so inner records come first.
// The thunk code of the entries goes to ".text": free and constructor blocks with their thunk
// entries, the others with the images.
#pragma once

#include "cvxc/Generation/backendTypes.h"
#include "cvxc/eTree/eTreeForward.h"

namespace cvx::compiler::Generation::objectClassDataGenerator {

// Writes the records of the class into `section` (the current segment, which stays current);
// nothing for a class without objects or without object-class data.
void generate_ObjectClassDataIfAny(eTree::eClassImplementationScope& implementation, cgen::ISegment* section);

} // namespace cvx::compiler::Generation::objectClassDataGenerator
