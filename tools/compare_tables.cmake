# Runs the table generator into OUTPUT and fails unless it writes files and each one equals its
# namesake in ENGINE.
file(REMOVE_RECURSE ${OUTPUT})
file(MAKE_DIRECTORY ${OUTPUT})
execute_process(COMMAND ${GENERATOR} ${OUTPUT} RESULT_VARIABLE Status)
if(NOT Status EQUAL 0)
  message(FATAL_ERROR "${GENERATOR} failed: ${Status}")
endif()

file(GLOB Tables RELATIVE ${OUTPUT} ${OUTPUT}/*.inc)
if(NOT Tables)
  message(FATAL_ERROR "${GENERATOR} wrote no tables into ${OUTPUT}")
endif()
foreach(Table IN LISTS Tables)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT}/${Table} ${ENGINE}/${Table}
                  RESULT_VARIABLE Different)
  if(Different)
    list(APPEND Stale ${Table})
  endif()
endforeach()
if(Stale)
  message(FATAL_ERROR "Generated tables differ from ${ENGINE}: ${Stale} (see ${OUTPUT})")
endif()
