# The second object of the golden image: initialised data and the communal it defines.
  .data
  .globl _table
_table: .long 1, 2, 3
  .comm _shared, 20
