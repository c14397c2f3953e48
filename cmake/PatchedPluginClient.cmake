# The plug-in format wrappers of Debian's JUCE 7.0.5, with a few small mends.
#
# The wrappers are framework code, but they run inside our plug-ins, so what
# they get wrong reaches our users. At configure time the module
# juce_audio_plugin_client is copied into the build folder, the mends below are
# applied to the copy (each must match the installed text exactly, or the
# configuration stops), and the plug-in targets compile their wrappers from the
# copy. Every other module is used as installed.
#
#   VST3  A discrete parameter with named choices (the algorithm) is flagged as
#         a list, so hosts step between the choices instead of ramping through
#         them.
#   VST3, LV2
#         A parameter value from the host that is not a finite number is
#         ignored before it reaches the parameter or its listeners.
#   LV2   The plug-in reports every parameter value on its output port (as
#         patch:Set) after instantiation, after a state is restored and when the
#         host asks with a patch:Get, so that a host's controls show the real
#         values; the wrapper alone reports only values that change later.
#   LV2   A parameter may show the host another scale than the one it stores
#         (lumo::lv2ValueScale, processor/Lv2ValueScale.h): the modulation
#         rate is stored as a quarter of the rate the LFOs run at and shown in
#         hertz. Its range, default and every value that crosses the port are
#         scaled.
#   LV2, Standalone
#         A saved state whose "<size>.<base64>" text has a damaged size prefix
#         (negative, or larger than its text can hold) is refused; the
#         framework's decoder would try to allocate that size and abort the host.
#         The check is lumo::decodeSavedState (processor/SavedStateText.h).

get_target_property(lumo_juce_modules juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
set(lumo_patched_modules "${PROJECT_BINARY_DIR}/juce-patched")
set(lumo_client "${lumo_patched_modules}/juce_audio_plugin_client")

file(REMOVE_RECURSE "${lumo_client}")
file(COPY "${lumo_juce_modules}/juce_audio_plugin_client" DESTINATION "${lumo_patched_modules}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_FILE}")

# Replaces `old` by `new` in one file of the copy; stops if `old` is not found once.
function(lumo_mend_wrapper relative_path old new)
    set(path "${lumo_client}/${relative_path}")
    file(READ "${path}" text)
    string(FIND "${text}" "${old}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "Mending JUCE's ${relative_path}: the text to replace was not found:\n${old}")
    endif()
    string(REPLACE "${old}" "${new}" text "${text}")
    file(WRITE "${path}" "${text}")
endfunction()

# --- VST3 -------------------------------------------------------------------
lumo_mend_wrapper(VST3/juce_VST3_Wrapper.cpp
"            if (isBypassParameter)
                info.flags |= Vst::ParameterInfo::kIsBypass;
"
"            if (isBypassParameter)
                info.flags |= Vst::ParameterInfo::kIsBypass;

            // LumoVerb: named choices are a list, which hosts step through.
            if (param.isDiscrete() && ! param.isBoolean() && info.stepCount > 1 && ! isBypassParameter)
                info.flags |= Vst::ParameterInfo::kIsList;
")

lumo_mend_wrapper(VST3/juce_VST3_Wrapper.cpp
"static void setValueAndNotifyIfChanged (AudioProcessorParameter& param, float newValue)
{
    if (param.getValue() == newValue)"
"static void setValueAndNotifyIfChanged (AudioProcessorParameter& param, float newValue)
{
    // LumoVerb: a value that is not a finite number changes nothing.
    if (! std::isfinite (newValue) || param.getValue() == newValue)")

# --- LV2 --------------------------------------------------------------------
lumo_mend_wrapper(LV2/juce_LV2_Client.cpp
"namespace juce
{"
"namespace lumo
{
    bool decodeSavedState (const juce::String& text, juce::MemoryBlock& result);
    float lv2ValueScale (const juce::AudioProcessorParameter& parameter);
}

namespace juce
{")

lumo_mend_wrapper(LV2/juce_LV2_Client.cpp
"                if (auto* rangedParam = dynamic_cast<RangedAudioParameter*> (param))
                    return rangedParam->convertTo0to1 (value);"
"                if (auto* rangedParam = dynamic_cast<RangedAudioParameter*> (param))
                    return rangedParam->convertTo0to1 (value / lumo::lv2ValueScale (*param));")

lumo_mend_wrapper(LV2/juce_LV2_Client.cpp
"                    if (auto* rangedParam = dynamic_cast<const RangedAudioParameter*> (&param))
                        return rangedParam->convertFrom0to1 (rangedParam->getValue());"
"                    if (auto* rangedParam = dynamic_cast<const RangedAudioParameter*> (&param))
                        return rangedParam->convertFrom0to1 (rangedParam->getValue()) * lumo::lv2ValueScale (param);")

lumo_mend_wrapper(LV2/juce_LV2_Client.cpp
"                os << \"\\tlv2:default \" << rangedParam->convertFrom0to1 (rangedParam->getDefaultValue()) << \" ;\\n\"
                      \"\\tlv2:minimum \" << rangedParam->getNormalisableRange().start << \" ;\\n\"
                      \"\\tlv2:maximum \" << rangedParam->getNormalisableRange().end;"
"                const auto scale = lumo::lv2ValueScale (param);
                os << \"\\tlv2:default \" << rangedParam->convertFrom0to1 (rangedParam->getDefaultValue()) * scale << \" ;\\n\"
                      \"\\tlv2:minimum \" << rangedParam->getNormalisableRange().start * scale << \" ;\\n\"
                      \"\\tlv2:maximum \" << rangedParam->getNormalisableRange().end * scale;")

lumo_mend_wrapper(LV2/juce_LV2_Client.cpp
"    void setValueFromHost (LV2_URID urid, float value) noexcept
    {
"
"    void setValueFromHost (LV2_URID urid, float value) noexcept
    {
        // LumoVerb: a value that is not a finite number changes nothing.
        if (! std::isfinite (value))
            return;

")

lumo_mend_wrapper(LV2/juce_LV2_Client.cpp
"    struct Options
    {
        bool parameterValue, gestureBegin, gestureEnd;
    };
"
"    // LumoVerb: marks every parameter, so that the next run reports all values.
    void announceAllValues() noexcept
    {
        for (size_t i = 0; i < indexToUridMap.size(); ++i)
            if (auto* param = legacyParameters.getParamForIndex ((int) i))
                stateCache.setValueAndBits (i, param->getValue(), newClientValue);
    }

    struct Options
    {
        bool parameterValue, gestureBegin, gestureEnd;
    };
")

lumo_mend_wrapper(LV2/juce_LV2_Client.cpp
"        processor->addListener (this);
        processor->setPlayHead (&playHead);
        prepare (sampleRate, (int) maxBlockSize);
    }"
"        processor->addListener (this);
        processor->setPlayHead (&playHead);
        prepare (sampleRate, (int) maxBlockSize);

        // LumoVerb: the host learns every value with the first run.
        parameters.announceAllValues();
    }")

lumo_mend_wrapper(LV2/juce_LV2_Client.cpp
"            patchSetHelper.processPatchSet (event, Callback { *this });
"
"            patchSetHelper.processPatchSet (event, Callback { *this });

            // LumoVerb: a patch:Get asks for every value.
            if ((event->body.type == mLV2_ATOM__Object || event->body.type == mLV2_ATOM__Blank)
                && event->body.size >= sizeof (LV2_Atom_Object_Body)
                && reinterpret_cast<const LV2_Atom_Object_Body*> (event + 1)->otype == mLV2_PATCH__Get)
                parameters.announceAllValues();
")

lumo_mend_wrapper(LV2/juce_LV2_Client.cpp
"        String text (static_cast<const char*> (data), (size_t) size);
        MemoryBlock block;
        block.fromBase64Encoding (text);
        processor->setStateInformation (block.getData(), (int) block.getSize());
"
"        String text (static_cast<const char*> (data), (size_t) size);
        MemoryBlock block;

        // LumoVerb: a damaged size prefix is refused instead of allocated.
        if (! lumo::decodeSavedState (text, block))
            return LV2_STATE_ERR_UNKNOWN;

        processor->setStateInformation (block.getData(), (int) block.getSize());

        // LumoVerb: the host learns every restored value with the next run.
        parameters.announceAllValues();
")

lumo_mend_wrapper(LV2/juce_LV2_Client.cpp
"    X (LV2_PATCH__Set)
"
"    X (LV2_PATCH__Set)
    X (LV2_PATCH__Get)
    X (LV2_ATOM__Object)
    X (LV2_ATOM__Blank)
")

# --- Standalone -------------------------------------------------------------
lumo_mend_wrapper(Standalone/juce_StandaloneFilterWindow.h
"namespace juce
{"
"namespace lumo { bool decodeSavedState (const juce::String& text, juce::MemoryBlock& result); }

namespace juce
{")

lumo_mend_wrapper(Standalone/juce_StandaloneFilterWindow.h
"            if (data.fromBase64Encoding (settings->getValue (\"filterState\")) && data.getSize() > 0)"
"            // LumoVerb: a damaged size prefix is refused instead of allocated.
            if (lumo::decodeSavedState (settings->getValue (\"filterState\"), data) && data.getSize() > 0)")

# The plug-in targets compile the wrappers from the copy.
foreach(kind VST3 LV2 Standalone AU AUv3 VST Unity AAX utils)
    if(TARGET juce_audio_plugin_client_${kind})
        get_target_property(sources juce_audio_plugin_client_${kind} INTERFACE_SOURCES)
        list(TRANSFORM sources REPLACE "^${lumo_juce_modules}/juce_audio_plugin_client/" "${lumo_client}/")
        set_target_properties(juce_audio_plugin_client_${kind} PROPERTIES INTERFACE_SOURCES "${sources}")
    endif()
endforeach()

# The copy's sources must also find the copy's module header through
# <juce_audio_plugin_client/...>: a header reached both ways would be two files
# to a compiler that tells `#pragma once` files apart by path (clang).
function(lumo_use_patched_plugin_client target)
    target_include_directories(${target} BEFORE PRIVATE "${lumo_patched_modules}")
endfunction()
