# glowhook_module(<folder under src/> DEPS <modules or targets>... [EXCLUDE <file>...])
#
# Every source folder is one static library named glowhook_<folder with "/" as "_">.
# Its sources are the folder's own .cpp files (not those of subfolders, which are modules of
# their own). A folder that has no .cpp file yet is an interface library, so the modules above
# it can already link it.

function(glowhook_target_name out path)
    string(REPLACE "/" "_" name "${path}")
    set(${out} "glowhook_${name}" PARENT_SCOPE)
endfunction()

function(glowhook_module path)
    cmake_parse_arguments(M "" "" "DEPS;EXCLUDE" ${ARGN})
    glowhook_target_name(target "${path}")
    set(deps)
    foreach(dep IN LISTS M_DEPS)
        if(dep MATCHES "::")
            list(APPEND deps "${dep}")
        else()
            glowhook_target_name(dep_target "${dep}")
            list(APPEND deps "${dep_target}")
        endif()
    endforeach()

    file(GLOB sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/${path}/*.cpp")
    foreach(excluded IN LISTS M_EXCLUDE)
        list(FILTER sources EXCLUDE REGEX "/${excluded}$")
    endforeach()
    file(GLOB headers CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/${path}/*.h")

    if(sources)
        add_library(${target} STATIC ${sources} ${headers})
        target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}/src")
        target_link_libraries(${target} PUBLIC ${deps})
        if(path MATCHES "^art")
            # The renderers are unusably slow unoptimised; debug builds still optimise them.
            target_compile_options(${target} PRIVATE $<$<CONFIG:Debug>:-O2>)
        endif()
    else()
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE "${PROJECT_SOURCE_DIR}/src")
        target_link_libraries(${target} INTERFACE ${deps})
    endif()
    set_property(GLOBAL APPEND PROPERTY GLOWHOOK_MODULES "${path}")
endfunction()
