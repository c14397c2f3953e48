# Builds through ccache when it is installed, so that a second build of the
# same sources (another clone, another build folder) compiles only what changed.
#
# The precompiled headers need ccache's "sloppiness" for them, and clang needs
# its headers built without a time stamp; the base folder and an unhashed
# working folder let clones at different paths share the cache.
# -DLUMO_CCACHE=OFF, or a launcher of one's own, turns this off.

option(LUMO_CCACHE "Compile through ccache when it is installed" ON)

if(LUMO_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER AND NOT CMAKE_C_COMPILER_LAUNCHER)
    find_program(LUMO_CCACHE_PROGRAM ccache)

    if(LUMO_CCACHE_PROGRAM)
        set(launcher
            ${CMAKE_COMMAND} -E env
                CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}
                CCACHE_NOHASHDIR=true
                CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
                ${LUMO_CCACHE_PROGRAM})
        set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
        set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})

        if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
            add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
        endif()

        message(STATUS "Compiling through ${LUMO_CCACHE_PROGRAM}")
    endif()
endif()
