# Checks the start-up object's symbol table (objdump -t): the three entries defined in the code
# section as external symbols, and the program's goal and dictionary undefined.
execute_process(COMMAND ${OBJDUMP} -t ${OBJECT} OUTPUT_VARIABLE table RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${OBJECT}")
endif()
# Defined external symbols: section 1, storage class 2 (external).
foreach(name _CVXStartUp@0 _CVXDllMain@12 _CVXSetDllHook@4)
  if(NOT table MATCHES "\\(sec  1\\)[^\n]*\\(scl   2\\)[^\n]* ${name}\n")
    message(FATAL_ERROR "${name} is not defined as an external symbol:\n${table}")
  endif()
endforeach()
# Undefined symbols: section 0.
foreach(name _RAVAVE_Goal _CVXStartOfDictionary "__imp_\\?RunGoal@Kernel@CVX@@YGIP6GIXZ@Z"
        "__imp_\\?KernelUnitInitialization@Kernel@CVX@@YGIPAX@Z"
        "__imp_\\?InitializationDictionaries@RunTime@CVX@@YGIPAX@Z")
  if(NOT table MATCHES "\\(sec  0\\)[^\n]*\\(scl   2\\)[^\n]* ${name}\n")
    message(FATAL_ERROR "${name} is not an undefined external symbol:\n${table}")
  endif()
endforeach()
if(NOT table MATCHES "file format pe-i386\n")
  message(FATAL_ERROR "not an i386 COFF object:\n${table}")
endif()
message(STATUS "start-up object symbols are as expected")
