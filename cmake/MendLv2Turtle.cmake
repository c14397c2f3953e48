# Mends the Turtle files that JUCE 7.0.5's LV2 helper writes into a bundle.
# Run after the helper: cmake -DBUNDLE=<folder.lv2> -P MendLv2Turtle.cmake
#
#  - dsp.ttl: the wrapper writes a choice parameter's scale points with
#    normalised values (0, 0.333, 0.667, 1) although the parameter's range is
#    its plain one (0 .. 3), so hosts listed or selected the wrong choices.
#    Each scale point gets its index instead.
#  - dsp.ttl: the maintainer's address becomes a mailto: URI.
#  - dsp.ttl: every parameter gets a human label instead of its ID, its unit
#    where its value is in one (Hz, ms) and, for frequencies, the logarithmic
#    property, so that a host's generic controls read like the editor. (The
#    modulation rate's range is written in hertz by the wrapper itself.)
#  - manifest.ttl: the single host program has an empty name; hosts listed it
#    as a nameless preset. Presets without a name are dropped.

cmake_minimum_required(VERSION 3.22)

if(NOT BUNDLE OR NOT EXISTS "${BUNDLE}/dsp.ttl" OR NOT EXISTS "${BUNDLE}/manifest.ttl")
    message(FATAL_ERROR "MendLv2Turtle: no LV2 bundle at '${BUNDLE}'")
endif()

# Scale point values become 0, 1, 2, ... in the order they are written.
function(number_scale_points block out)
    set(result "")
    set(rest "${block}")
    set(index 0)

    while(TRUE)
        string(FIND "${rest}" "rdf:value " at)

        if(at EQUAL -1)
            break()
        endif()

        math(EXPR valueStart "${at} + 10")
        string(SUBSTRING "${rest}" 0 ${valueStart} before)
        string(SUBSTRING "${rest}" ${valueStart} -1 after)
        string(FIND "${after}" " ;" valueEnd)

        if(valueEnd EQUAL -1)
            message(FATAL_ERROR "MendLv2Turtle: a scale point's value has no end")
        endif()

        string(SUBSTRING "${after}" ${valueEnd} -1 after)
        string(APPEND result "${before}${index}")
        set(rest "${after}")
        math(EXPR index "${index} + 1")
    endwhile()

    set(${out} "${result}${rest}" PARENT_SCOPE)
endfunction()

file(READ "${BUNDLE}/dsp.ttl" dsp)

# Every parameter block with scale points: from "lv2:scalePoint" to the " ." that ends the block.
set(mended "")
set(rest "${dsp}")

while(TRUE)
    string(FIND "${rest}" "lv2:scalePoint" at)

    if(at EQUAL -1)
        break()
    endif()

    string(SUBSTRING "${rest}" 0 ${at} before)
    string(SUBSTRING "${rest}" ${at} -1 after)
    string(FIND "${after}" " .\n" blockEnd)

    if(blockEnd EQUAL -1)
        message(FATAL_ERROR "MendLv2Turtle: a parameter block has no end")
    endif()

    string(SUBSTRING "${after}" 0 ${blockEnd} points)
    string(SUBSTRING "${after}" ${blockEnd} -1 rest)
    number_scale_points("${points}" points)
    string(APPEND mended "${before}${points}")
endwhile()

string(APPEND mended "${rest}")

# ID | label | unit (units: name, or -) | logarithmic (log, or -)
set(parameter_presentation
    "algorithm|Algorithm|-|-"
    "mix|Mix|-|-"
    "predelayMs|Pre-Delay|ms|-"
    "decay|Decay|-|-"
    "highCut|High Cut|hz|log"
    "lowCut|Low Cut|hz|log"
    "tilt|Tilt|-|-"
    "duckingAmount|Ducking Amount|-|-"
    "duckingSpeed|Ducking Speed|-|-"
    "modulationFrequency|Modulation Rate|hz|-"
    "modulationWidth|Modulation Depth|-|-"
    "size|Size|-|-"
    "diffusion|Diffusion|-|-"
    "dampingFreq_hall|Hall Damping|hz|log"
    "dampingFreq_room_er|Room Early Damping|hz|log"
    "dampingFreq_room_tl|Room Tail Damping|hz|log"
    "dampingFreq_ambience|Air Damping|hz|log"
    "dampingFreq_plate|Plate Damping|hz|log"
    "character|Character|-|-"
    "dampingIntensity|Damping Intensity|-|-")

foreach(row IN LISTS parameter_presentation)
    string(REPLACE "|" ";" fields "${row}")
    list(GET fields 0 id)
    list(GET fields 1 label)
    list(GET fields 2 unit)
    list(GET fields 3 scale)

    set(generated "plug:${id}\n\ta lv2:Parameter ;\n\trdfs:label \"${id}\" ;\n")
    string(FIND "${mended}" "${generated}" at)

    # The plate edition has no algorithm choice and one damping frequency.
    if(at EQUAL -1)
        continue()
    endif()

    set(replacement "plug:${id}\n\ta lv2:Parameter ;\n\trdfs:label \"${label}\" ;\n")

    if(NOT unit STREQUAL "-")
        string(APPEND replacement "\tunits:unit units:${unit} ;\n")
    endif()

    if(scale STREQUAL "log")
        string(APPEND replacement "\tlv2:portProperty pprop:logarithmic ;\n")
    endif()

    string(REPLACE "${generated}" "${replacement}" mended "${mended}")
endforeach()
string(REGEX REPLACE "foaf:mbox <([^:>]+@[^>]+)>" "foaf:mbox <mailto:\\1>" mended "${mended}")

if(NOT mended STREQUAL dsp)
    file(WRITE "${BUNDLE}/dsp.ttl" "${mended}")
endif()

# Presets with an empty label: from the blank line before them to their " .".
file(READ "${BUNDLE}/manifest.ttl" manifest)
set(original "${manifest}")

while(TRUE)
    string(FIND "${manifest}" "rdfs:label \"\" ;" at)

    if(at EQUAL -1)
        break()
    endif()

    string(SUBSTRING "${manifest}" 0 ${at} before)
    string(SUBSTRING "${manifest}" ${at} -1 after)
    string(FIND "${before}" "\n\n" blockStart REVERSE)
    string(FIND "${after}" " .\n" blockEnd)

    if(blockStart EQUAL -1 OR blockEnd EQUAL -1)
        message(FATAL_ERROR "MendLv2Turtle: cannot find the bounds of a nameless preset")
    endif()

    string(SUBSTRING "${before}" ${blockStart} -1 block)

    if(NOT block MATCHES "pset:Preset")
        message(FATAL_ERROR "MendLv2Turtle: an empty label outside a preset")
    endif()

    math(EXPR keep "${blockStart} + 1")
    string(SUBSTRING "${before}" 0 ${keep} before)
    math(EXPR skip "${blockEnd} + 3")
    string(SUBSTRING "${after}" ${skip} -1 after)
    set(manifest "${before}${after}")
endwhile()

if(NOT manifest STREQUAL original)
    file(WRITE "${BUNDLE}/manifest.ttl" "${manifest}")
endif()
