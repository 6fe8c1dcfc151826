# Run with `cmake -P` after the framework's helper has written the LV2 bundle's descriptions.
# Those declare the plug-in only an lv2:Plugin, so LV2 hosts list it under "Plugin"; this adds
# the class it belongs to, in a file of its own that the manifest names, so hosts list it with
# the reverbs. The helper rewrites manifest.ttl whenever the binary is linked again, and this
# runs after it each time; run on its own, it changes nothing twice.
#
# Variables: BUNDLE (the .lv2 folder), URI (the plug-in's), CLASS (an lv2core class name).

foreach(variable BUNDLE URI CLASS)
    if(NOT ${variable})
        message(FATAL_ERROR "Lv2Class.cmake needs ${variable}")
    endif()
endforeach()

set(class_file "class.ttl")
file(WRITE "${BUNDLE}/${class_file}"
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "\n"
    "<${URI}>\n"
    "\ta lv2:${CLASS} .\n")

set(link "<${URI}> <http://www.w3.org/2000/01/rdf-schema#seeAlso> <${class_file}> .")
file(READ "${BUNDLE}/manifest.ttl" manifest)
string(FIND "${manifest}" "${link}" found)
if(found EQUAL -1)
    file(APPEND "${BUNDLE}/manifest.ttl" "\n${link}\n")
endif()
