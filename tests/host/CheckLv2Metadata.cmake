# Runs lv2info on each built LV2 bundle, as an LV2 host reads a plug-in before
# loading its code, and checks its name, its audio ports and its parameters.
#
# Inputs: LV2INFO (the program), LV2_PATH (the folders holding the bundles),
# FULL_URI, PLATE_URI.

cmake_minimum_required(VERSION 3.22)

set(ENV{LV2_PATH} "${LV2_PATH}")
set(failures 0)

function(check_plugin uri name parameters choices)
    string(MAKE_C_IDENTIFIER "${name}" stem)
    set(description "${CMAKE_CURRENT_BINARY_DIR}/${stem}-description.ttl")
    file(REMOVE "${description}")

    execute_process(COMMAND "${LV2INFO}" "${uri}"
        RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)

    # -p writes the plug-in's whole description, which holds the parameters
    # (patch:writable) that the summary leaves out.
    execute_process(COMMAND "${LV2INFO}" -p "${description}" "${uri}"
        RESULT_VARIABLE described OUTPUT_QUIET ERROR_QUIET)

    message(STATUS "lv2info ${uri}:\n${out}${err}")

    set(problems "")

    if(NOT result EQUAL 0)
        list(APPEND problems "lv2info exited with ${result}")
    endif()

    if(NOT out MATCHES "\n[ \t]*Name:[ \t]+${name}\n")
        list(APPEND problems "name is not \"${name}\"")
    endif()

    # Two audio inputs and two audio outputs.
    string(REGEX MATCHALL "Port [0-9]+:[^\n]*\n[ \t]*Type:[ \t]+http://lv2plug.in/ns/lv2core#InputPort[^\n]*\n[ \t]*http://lv2plug.in/ns/lv2core#AudioPort"
        audio_in_a "${out}")
    string(REGEX MATCHALL "Port [0-9]+:[^\n]*\n[ \t]*Type:[ \t]+http://lv2plug.in/ns/lv2core#AudioPort[^\n]*\n[ \t]*http://lv2plug.in/ns/lv2core#InputPort"
        audio_in_b "${out}")
    string(REGEX MATCHALL "Port [0-9]+:[^\n]*\n[ \t]*Type:[ \t]+http://lv2plug.in/ns/lv2core#OutputPort[^\n]*\n[ \t]*http://lv2plug.in/ns/lv2core#AudioPort"
        audio_out_a "${out}")
    string(REGEX MATCHALL "Port [0-9]+:[^\n]*\n[ \t]*Type:[ \t]+http://lv2plug.in/ns/lv2core#AudioPort[^\n]*\n[ \t]*http://lv2plug.in/ns/lv2core#OutputPort"
        audio_out_b "${out}")
    list(LENGTH audio_in_a n1)
    list(LENGTH audio_in_b n2)
    list(LENGTH audio_out_a n3)
    list(LENGTH audio_out_b n4)
    math(EXPR audio_in "${n1} + ${n2}")
    math(EXPR audio_out "${n3} + ${n4}")

    if(NOT audio_in EQUAL 2 OR NOT audio_out EQUAL 2)
        list(APPEND problems "expected 2 audio inputs and 2 audio outputs, found ${audio_in} and ${audio_out}")
    endif()

    # The bypass port the wrapper adds, and the control port for the latency.
    if(NOT out MATCHES "Symbol:[ \t]+enabled")
        list(APPEND problems "no \"enabled\" port")
    endif()

    # The maintainer's address is a mailto: URI; no preset without a name.
    if(NOT out MATCHES "Author Email:[ \t]+mailto:[^ \t\n]+@")
        list(APPEND problems "the author's address is not a mailto: URI")
    endif()

    if(NOT out MATCHES "Presets:[ \t]*\n\n")
        string(REGEX MATCH "Presets:[^\n]*\n([^\n]*\n)*\n" presets "${out}")
        if(presets MATCHES "\n[ \t]*\n[^\n]")
            list(APPEND problems "a preset without a name is listed")
        endif()
    endif()

    # A choice parameter's scale points carry its plain values (0, 1, 2, 3 on
    # a 0 .. 3 range), in the bundle that lilv found.
    string(REGEX MATCH "Bundle:[ \t]+file://([^\n]*)/\n" bundle_line "${out}")
    set(bundle "${CMAKE_MATCH_1}")

    if(choices)
        if(NOT EXISTS "${bundle}/dsp.ttl")
            list(APPEND problems "no dsp.ttl in the bundle '${bundle}'")
        else()
            file(READ "${bundle}/dsp.ttl" dsp)
            set(index 0)

            foreach(choice IN LISTS choices)
                if(NOT dsp MATCHES "rdfs:label \"${choice}\" ;[ \t\n]*rdf:value ${index} ;")
                    list(APPEND problems "the scale point \"${choice}\" does not have the value ${index}")
                endif()
                math(EXPR index "${index} + 1")
            endforeach()
        endif()
    endif()

    # Every parameter, listed by the plug-in as writable, and no other.
    if(EXISTS "${description}")
        file(READ "${description}" turtle)
    else()
        set(turtle "")
        list(APPEND problems "lv2info wrote no description")
    endif()

    string(REGEX MATCH "patch#writable>([^;]*);" writable "${turtle}")
    set(writable "${CMAKE_MATCH_1}")
    string(REGEX MATCHALL "<[^>]+>" listed "${writable}")
    list(LENGTH listed listed_count)
    list(LENGTH parameters expected_count)

    if(NOT listed_count EQUAL expected_count)
        list(APPEND problems "${listed_count} writable parameters listed, expected ${expected_count}")
    endif()

    foreach(id IN LISTS parameters)
        if(NOT "<${uri}:${id}>" IN_LIST listed)
            list(APPEND problems "parameter ${id} not listed")
        endif()
    endforeach()

    if(problems)
        message(SEND_ERROR "${name} (${uri}): ${problems}")
        set(failures 1 PARENT_SCOPE)
    else()
        list(LENGTH parameters count)
        message(STATUS "PASS ${name}: name, 2 audio inputs, 2 audio outputs, ${count} parameters, author's mailto: address, no nameless preset, scale points ${choices}")
    endif()
endfunction()

set(plate_parameters mix predelayMs decay highCut lowCut tilt duckingAmount duckingSpeed
    modulationFrequency modulationWidth size diffusion dampingFreq_plate character dampingIntensity)
set(full_parameters algorithm ${plate_parameters}
    dampingFreq_hall dampingFreq_room_er dampingFreq_room_tl dampingFreq_ambience)

check_plugin("${FULL_URI}" "LumoVerb" "${full_parameters}" "Hall;Room;Plate;Air")
check_plugin("${PLATE_URI}" "LumoVerb Plate" "${plate_parameters}" "")

if(failures)
    message(FATAL_ERROR "LV2 metadata check failed")
endif()
