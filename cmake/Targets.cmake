# How the shipped libraries are built.

# zov_glob(<variable> <pattern>...): the matching files; a new file needs no change to a build script.
macro(zov_glob variable)
    file(GLOB ${variable} CONFIGURE_DEPENDS ${ARGN})
endmacro()

# Headers that the library and the back ends share but nobody else may see: they are never installed, and each user
# adds them as PRIVATE. They are included by their path from the project's root, "internal/asn1/ber.h", so that an
# include says which tree it reaches and no private header of src/ ("asn1/leaf.h") can stand for one of them.
set(ZOV_INTERNAL_INCLUDE_DIR ${PROJECT_SOURCE_DIR})

# zov_add_subdirectories(<folder>): adds every folder below <folder> that has a build script.
function(zov_add_subdirectories folder)
    zov_glob(scripts ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*/CMakeLists.txt)
    foreach(script IN LISTS scripts)
        cmake_path(GET script PARENT_PATH directory)
        add_subdirectory(${directory})
    endforeach()
endfunction()

# zov_ship_library(<target>): names the file lib<target>_64.so, as the library manager expects, and hardens it.
function(zov_ship_library target)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${target}_64)
    target_compile_options(${target} PRIVATE -fno-semantic-interposition -fno-plt -fstack-protector-strong
                                             -fstack-clash-protection)
    target_link_options(${target} PRIVATE LINKER:-Bsymbolic-functions,-z,relro,-z,now,-z,noexecstack)
    target_link_options(${target} PRIVATE LINKER:--version-script=${PROJECT_SOURCE_DIR}/cmake/exports.map)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/exports.map)
    # Sanitizers bring their own checked string functions, and clang leaves their runtime to the program.
    if(NOT ZOV_SANITIZE)
        target_compile_definitions(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
        target_link_options(${target} PRIVATE LINKER:-z,defs)
    endif()
endfunction()

# zov_add_backend(<name> SOURCES <file>... [LIBRARIES <library>...]): a sibling library, loaded at run time by name.
function(zov_add_backend name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBRARIES")
    add_library(${name} MODULE ${arg_SOURCES})
    target_link_libraries(${name} PRIVATE zov8veb ${arg_LIBRARIES})
    target_include_directories(${name} PRIVATE ${ZOV_INTERNAL_INCLUDE_DIR})
    zov_ship_library(${name})
    # Objects that a back end made may be destroyed after shut-down has closed it, so its code stays mapped.
    target_link_options(${name} PRIVATE LINKER:-z,nodelete)
    add_dependencies(zov_backends ${name})
    install(TARGETS ${name} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
endfunction()

# Nothing links a back end, so programs that load them depend on this target instead.
add_custom_target(zov_backends)
