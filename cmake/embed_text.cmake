# Compiles a text file into a target as a function returning it NUL-terminated:
#   tavrolin_embed_text(<target> <file> <function name>)
set(TAVROLIN_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed_text_script.cmake)

function(tavrolin_embed_text target input function_name)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${function_name}.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DFUNCTION=${function_name}
            -P ${TAVROLIN_EMBED_SCRIPT}
    DEPENDS ${input} ${TAVROLIN_EMBED_SCRIPT}
    COMMENT "Embedding ${input}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
