# Makes the factory presets again into a scratch folder and compares them with
# the shipped files. Arguments: PYTHON, RENDERER, SOURCE, SCRATCH.
file(REMOVE_RECURSE "${SCRATCH}")

execute_process(
    COMMAND "${PYTHON}" "${SOURCE}/tools/make_factory_presets.py" --renderer "${RENDERER}" --output "${SCRATCH}"
    RESULT_VARIABLE made)

if(NOT made EQUAL 0)
    message(FATAL_ERROR "the preset generator failed (${made})")
endif()

foreach(edition factory factory-plate)
    file(GLOB_RECURSE shipped RELATIVE "${SOURCE}/presets/${edition}" "${SOURCE}/presets/${edition}/*.lumopreset")
    file(GLOB_RECURSE regenerated RELATIVE "${SCRATCH}/${edition}" "${SCRATCH}/${edition}/*.lumopreset")
    list(SORT shipped)
    list(SORT regenerated)

    if(NOT shipped STREQUAL regenerated)
        message(FATAL_ERROR "${edition}: the generator makes other files than are shipped\n shipped: ${shipped}\n made: ${regenerated}")
    endif()

    foreach(name IN LISTS shipped)
        file(READ "${SOURCE}/presets/${edition}/${name}" a HEX)
        file(READ "${SCRATCH}/${edition}/${name}" b HEX)

        if(NOT a STREQUAL b)
            message(FATAL_ERROR "${edition}/${name} differs from what the generator makes of its settings")
        endif()
    endforeach()

    list(LENGTH shipped count)
    message(STATUS "${edition}: ${count} presets as shipped")
endforeach()
