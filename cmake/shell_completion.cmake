# Writes the shell completion files from the built program, which makes them from its command
# table: cmake -DPROGRAM=path/to/quillonderbrook -DOUT=folder -P shell_completion.cmake
# OUT/quillonderbrook is bash's, OUT/_quillonderbrook zsh's.
file(MAKE_DIRECTORY ${OUT})
foreach(shell bash zsh)
  if(shell STREQUAL "bash")
    set(file ${OUT}/quillonderbrook)
  else()
    set(file ${OUT}/_quillonderbrook)
  endif()
  execute_process(COMMAND ${PROGRAM} --completion ${shell} OUTPUT_FILE ${file}.new RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} --completion ${shell} failed: ${result}")
  endif()
  file(RENAME ${file}.new ${file})
endforeach()
