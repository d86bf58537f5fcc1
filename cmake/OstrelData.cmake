# Building data with the project's own tools.

# ostrel_compile_xml(TARGET SOURCE_DIR dir OUTPUT_DIR dir): at build time,
# compiles every *.xml below SOURCE_DIR with lbm into the same relative path
# below OUTPUT_DIR, the last three letters of each name turned into "lbm" as
# the program looks for them (Intro.xml -> Intro.lbm). A file is rebuilt when
# its text or lbm changes; new files are picked up at the next build.
function(ostrel_compile_xml target)
    cmake_parse_arguments(ARG "" "SOURCE_DIR;OUTPUT_DIR" "" ${ARGN})
    if(NOT ARG_SOURCE_DIR OR NOT ARG_OUTPUT_DIR)
        message(FATAL_ERROR "ostrel_compile_xml(${target}): SOURCE_DIR and OUTPUT_DIR are required")
    endif()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS RELATIVE ${ARG_SOURCE_DIR} ${ARG_SOURCE_DIR}/*.xml)
    set(outputs)
    foreach(relative IN LISTS sources)
        string(LENGTH "${relative}" length)
        math(EXPR stem "${length} - 3")
        string(SUBSTRING "${relative}" 0 ${stem} base)
        set(output ${ARG_OUTPUT_DIR}/${base}lbm)
        get_filename_component(output_dir ${output} DIRECTORY)
        add_custom_command(OUTPUT ${output}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${output_dir}
            COMMAND lbm compile ${ARG_SOURCE_DIR}/${relative} ${output}
            DEPENDS lbm ${ARG_SOURCE_DIR}/${relative}
            COMMENT "lbm compile ${relative}"
            VERBATIM)
        list(APPEND outputs ${output})
    endforeach()
    add_custom_target(${target} ALL DEPENDS ${outputs})
    # The compiled files, for steps that consume them (packing a group file
    # must run again when one of them changes or a new one appears).
    set(${target}_OUTPUTS ${outputs} PARENT_SCOPE)
endfunction()
