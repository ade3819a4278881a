# The dictionaries of a program without classes or symbols, for programs assembled by the tests:
# the start-up object registers them before the goal.
  .section CVXini$A,"dr"
  .globl _CVXStartOfClassDescriptors
_CVXStartOfClassDescriptors: .long 8
  .section CVXini$E,"dr"
  .long 0, 0xFFFFFFFE
  .section CVXsym$A,"dr"
  .globl _CVXStartOfSymbols
_CVXStartOfSymbols: .long 8
  .section CVXsym$E,"dr"
  .long 0, 0xFFFFFFFE
  .section .rdata,"dr"
  .globl _CVXStartOfDictionary
_CVXStartOfDictionary: .long 1, _CVXStartOfClassDescriptors, 2, _CVXStartOfSymbols, 0xFFFFFFFE
