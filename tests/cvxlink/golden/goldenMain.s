# The main object of the golden image: code calling two imports (jump stub and import slot),
# data, read-only data, a .gcroot word, local uninitialised data and a referenced communal.
  .text
  .globl _start
_start:
  call _alpha@0
  pushl $_message
  call *__imp__beta@4
  movl _counter, %eax
  addl _table+4, %eax
  movl $_shared, %ecx
  ret
  .globl _helper
_helper:
  ret
  .data
  .globl _counter
_counter: .long 3
  .section .rdata,"dr"
_message: .asciz "hello"
  .section .gcroot,"dw"
  .globl _root
_root: .long 0
  .lcomm _scratch, 64
