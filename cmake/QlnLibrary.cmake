# qln_add_library(<name> <sources...>): one static library per source folder.
#
# A library does not see the whole source tree. Its include directory is a
# folder of the build tree that holds one link, <folder> -> the library's own
# source folder, so "folder/File.h" resolves for the library itself and for
# every target that links it, and for nothing else. A layer that includes a
# folder it does not link is refused by the compiler; which links are allowed
# is the may-use table of docs/ARCHITECTURE.md.
function(qln_add_library name)
    add_library(${name} STATIC ${ARGN})
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    qln_expose_folder(${name} PUBLIC ${folder})
endfunction()

# qln_expose_folder(<target> <PUBLIC|PRIVATE|INTERFACE> <folder>): adds an include
# directory through which exactly <folder> of the source tree is visible.
function(qln_expose_folder target scope folder)
    string(REPLACE "/" "_" key ${folder})
    set(root ${PROJECT_BINARY_DIR}/include/${key})
    # Made again at every configuration, so that a moved source tree is followed.
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
    target_include_directories(${target} ${scope} ${root})
endfunction()

# Stops the configuration when a folder of the tree has a CMakeLists.txt that no
# add_subdirectory names, so that a new or misspelt folder is never skipped
# without a word. Only a full configuration (tests on) is checked.
function(qln_check_every_folder_added)
    if(QLN_PROTOCOL_ONLY OR NOT BUILD_TESTING)
        return()
    endif()
    get_property(added DIRECTORY ${PROJECT_SOURCE_DIR} PROPERTY SUBDIRECTORIES)
    file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE ${PROJECT_SOURCE_DIR}
        ${PROJECT_SOURCE_DIR}/*/CMakeLists.txt)
    foreach(file IN LISTS found)
        if(file MATCHES "^(build|out)[^/]*/|(^|/)\\.")
            continue()
        endif()
        get_filename_component(dir ${PROJECT_SOURCE_DIR}/${file} DIRECTORY)
        if(NOT dir IN_LIST added)
            file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${dir})
            message(FATAL_ERROR "${rel}/CMakeLists.txt is not added: name the folder in an "
                "add_subdirectory of the top-level CMakeLists.txt")
        endif()
    endforeach()
endfunction()
