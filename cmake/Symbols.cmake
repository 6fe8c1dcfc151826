# What a plug-in binary shows the process that loads it. A host loads many plug-ins into one
# process, often two builds of this one (the VST3 beside the LV2, a packaged copy beside a newer
# one in ~/.vst3). The dynamic linker binds every exported symbol once per process, whichever
# library asks for it: a symbol of ours left exported lets another build's code run with our
# tables, or ours with theirs. And a GNU-unique symbol (a template's static member, a static
# inside an inline function or an inline variable, which GCC marks so by default) makes the
# library impossible to unload. So our code is compiled with hidden visibility and without unique
# symbols, and each binary exports exactly its format's entry points.

include(CheckCXXCompilerFlag)
check_cxx_compiler_flag(-fno-gnu-unique VESKA_HAS_NO_GNU_UNIQUE)

# For every library whose code ends up in a plug-in binary.
function(veska_private_symbols target)
    set_target_properties(${target} PROPERTIES
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
    if(VESKA_HAS_NO_GNU_UNIQUE)
        target_compile_options(${target} PRIVATE -fno-gnu-unique)
    endif()
endfunction()

# For a plug-in binary: the named entry points and nothing else. Hidden visibility alone leaves
# the standard library's template instances (typeinfo, vtables, containers' members), which its
# headers declare with default visibility; a version script makes everything else local.
function(veska_export_only target)
    veska_private_symbols(${target})
    if(APPLE OR WIN32)
        return()
    endif()
    list(JOIN ARGN ";\n        " entries)
    set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}.exports")
    file(CONFIGURE OUTPUT "${script}" CONTENT "{\n    global:\n        ${entries};\n    local:\n        *;\n};\n")
    target_link_options(${target} PRIVATE "LINKER:--version-script=${script}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${script}")
endfunction()
