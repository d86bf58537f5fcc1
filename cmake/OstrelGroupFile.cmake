# Packing group files with the project's own tool.

# ostrel_pack_group_file(TARGET FOLDER dir OUTPUT file.grp [DEPENDS ...]): at
# build time, packs every file below FOLDER with grp into OUTPUT, member paths
# as the folder has them. The files that FOLDER holds at configure time are
# dependencies (new ones are seen at the next build); a folder filled by
# other build steps names those steps' output files or targets in DEPENDS.
# OUTPUT must lie outside FOLDER (grp refuses to pack an archive into itself).
function(ostrel_pack_group_file target)
    cmake_parse_arguments(ARG "" "FOLDER;OUTPUT" "DEPENDS" ${ARGN})
    if(NOT ARG_FOLDER OR NOT ARG_OUTPUT)
        message(FATAL_ERROR "ostrel_pack_group_file(${target}): FOLDER and OUTPUT are required")
    endif()
    set(inputs)
    if(IS_DIRECTORY ${ARG_FOLDER})
        file(GLOB_RECURSE inputs CONFIGURE_DEPENDS LIST_DIRECTORIES false ${ARG_FOLDER}/*)
    endif()
    get_filename_component(output_dir ${ARG_OUTPUT} DIRECTORY)
    add_custom_command(OUTPUT ${ARG_OUTPUT}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${ARG_FOLDER} ${output_dir}
        COMMAND grp pack ${ARG_FOLDER} ${ARG_OUTPUT}
        DEPENDS grp ${inputs} ${ARG_DEPENDS}
        COMMENT "grp pack ${ARG_FOLDER}"
        VERBATIM)
    add_custom_target(${target} ALL DEPENDS ${ARG_OUTPUT})
endfunction()
