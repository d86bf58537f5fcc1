# Building data with the project's own tools.

# ostrel_compile_xml(TARGET SOURCE_DIR dir OUTPUT_DIR dir): at build time,
# compiles every *.xml below SOURCE_DIR with lbm into the same relative path
# below OUTPUT_DIR, the last three letters of each name turned into "lbm" as
# the program looks for them (Intro.xml -> Intro.lbm). One lbm run for each
# output folder: starting the tool costs more than compiling a document, most
# of all in the sanitized build. A folder is rebuilt when one of its texts or
# lbm changes; new files are picked up at the next build.
function(ostrel_compile_xml target)
    cmake_parse_arguments(ARG "" "SOURCE_DIR;OUTPUT_DIR" "" ${ARGN})
    if(NOT ARG_SOURCE_DIR OR NOT ARG_OUTPUT_DIR)
        message(FATAL_ERROR "ostrel_compile_xml(${target}): SOURCE_DIR and OUTPUT_DIR are required")
    endif()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS RELATIVE ${ARG_SOURCE_DIR} ${ARG_SOURCE_DIR}/*.xml)
    set(outputs)
    set(folders)
    foreach(relative IN LISTS sources)
        string(LENGTH "${relative}" length)
        math(EXPR stem "${length} - 3")
        string(SUBSTRING "${relative}" 0 ${stem} base)
        set(output ${ARG_OUTPUT_DIR}/${base}lbm)
        get_filename_component(output_dir ${output} DIRECTORY)
        string(MD5 folder_key "${output_dir}")
        if(NOT folder_key IN_LIST folders)
            list(APPEND folders ${folder_key})
            set(folder_dir_${folder_key} ${output_dir})
            set(folder_args_${folder_key})
            set(folder_inputs_${folder_key})
            set(folder_outputs_${folder_key})
        endif()
        list(APPEND folder_args_${folder_key} ${ARG_SOURCE_DIR}/${relative} ${output})
        list(APPEND folder_inputs_${folder_key} ${ARG_SOURCE_DIR}/${relative})
        list(APPEND folder_outputs_${folder_key} ${output})
        list(APPEND outputs ${output})
    endforeach()
    foreach(key IN LISTS folders)
        file(RELATIVE_PATH shown ${ARG_OUTPUT_DIR} ${folder_dir_${key}})
        add_custom_command(OUTPUT ${folder_outputs_${key}}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${folder_dir_${key}}
            COMMAND lbm compile ${folder_args_${key}}
            DEPENDS lbm ${folder_inputs_${key}}
            COMMENT "lbm compile ${target} ${shown}/"
            VERBATIM)
    endforeach()
    add_custom_target(${target} ALL DEPENDS ${outputs})
    # The compiled files, for steps that consume them (packing a group file
    # must run again when one of them changes or a new one appears).
    set(${target}_OUTPUTS ${outputs} PARENT_SCOPE)
endfunction()
