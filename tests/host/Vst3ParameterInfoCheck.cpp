/*
 * Loads a built VST3 bundle's Linux shared library directly, runs its module entry, and uses the
 * plug-in factory to create the first audio-effect component and its edit controller. It connects
 * the two, then copies each parameter's title, step count and list, automate and bypass flags in
 * the controller's order. Releaser and Ptr tie every interface to a scope so that release is
 * called on exit, and query obtains further interfaces the same way. Teardown runs in reverse:
 * disconnect, terminate the controller, then the component, release the factory, call ModuleExit,
 * and unload the library.
 */
#include "Vst3ParameterInfoCheck.h"

// The SDK headers are not warning-clean.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wparentheses"
#pragma GCC diagnostic ignored "-Wshadow"
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#pragma GCC diagnostic pop

#include <dlfcn.h>

#include <memory>
#include <vector>

namespace vst3check
{
namespace
{
    using namespace Steinberg;

    template <typename Interface>
    struct Releaser
    {
        // A null pointer, as query returns on failure, is skipped.
        void operator() (Interface* i) const { if (i != nullptr) i->release(); }
    };

    template <typename Interface>
    using Ptr = std::unique_ptr<Interface, Releaser<Interface>>;

    template <typename Interface>
    Ptr<Interface> query (FUnknown* object)
    {
        Interface* result = nullptr;

        if (object == nullptr || object->queryInterface (Interface::iid, (void**) &result) != kResultOk)
            return {};

        return Ptr<Interface> (result);
    }

    // Stops at the first zero unit or after 128 units, appending each UTF-16 unit as one
    // character.
    std::string toUtf8 (const Vst::String128 text)
    {
        juce::String s;

        for (int i = 0; i < 128 && text[i] != 0; ++i)
            s += (juce::juce_wchar) text[i];

        return s.toStdString();
    }
}

std::vector<ParameterFlags> readParameterFlags (const juce::File& bundle)
{
    std::vector<ParameterFlags> result;

    // For a bundle named Foo.vst3 this is Contents/x86_64-linux/Foo.so.
    const auto binary = bundle.getChildFile ("Contents").getChildFile ("x86_64-linux")
                              .getChildFile (bundle.getFileNameWithoutExtension() + ".so");
    auto* library = dlopen (binary.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);

    if (library == nullptr)
        return result;

    using EntryProc = bool (*) (void*);
    using ExitProc = bool (*)();
    using FactoryProc = IPluginFactory* (*)();

    auto entry = (EntryProc) dlsym (library, "ModuleEntry");
    auto exit = (ExitProc) dlsym (library, "ModuleExit");
    auto getFactory = (FactoryProc) dlsym (library, "GetPluginFactory");

    // ModuleEntry is optional, but if present it must return true; ModuleExit is called only on
    // this path.
    if (getFactory != nullptr && (entry == nullptr || entry (library)))
    {
        {
            // The inner scope releases the factory before ModuleExit runs.
            Ptr<IPluginFactory> factory (getFactory());

            for (int32 i = 0; factory != nullptr && i < factory->countClasses(); ++i)
            {
                PClassInfo info;

                // Classes that are not audio effects are skipped.
                if (factory->getClassInfo (i, &info) != kResultOk || std::string (info.category) != kVstAudioEffectClass)
                    continue;

                Vst::IComponent* rawComponent = nullptr;

                if (factory->createInstance (info.cid, Vst::IComponent::iid, (void**) &rawComponent) != kResultOk)
                    continue;

                Ptr<Vst::IComponent> component (rawComponent);
                // Initialised with no host context.
                component->initialize (nullptr);

                TUID controllerId;
                Vst::IEditController* rawController = nullptr;

                if (component->getControllerClassId (controllerId) == kResultOk
                    && factory->createInstance (controllerId, Vst::IEditController::iid, (void**) &rawController) == kResultOk)
                {
                    Ptr<Vst::IEditController> controller (rawController);
                    controller->initialize (nullptr);

                    auto componentPoint = query<Vst::IConnectionPoint> (component.get());
                    auto controllerPoint = query<Vst::IConnectionPoint> (controller.get());

                    // Both directions are connected so the controller can receive the component's
                    // messages before its parameters are read.
                    if (componentPoint != nullptr && controllerPoint != nullptr)
                    {
                        componentPoint->connect (controllerPoint.get());
                        controllerPoint->connect (componentPoint.get());
                    }

                    for (int32 p = 0; p < controller->getParameterCount(); ++p)
                    {
                        Vst::ParameterInfo parameter {};

                        if (controller->getParameterInfo (p, parameter) != kResultOk)
                            continue;

                        // Fields follow ParameterFlags' declaration order: title, stepCount,
                        // isList, canAutomate, isBypass.
                        result.push_back ({ toUtf8 (parameter.title), (int) parameter.stepCount,
                                            (parameter.flags & Vst::ParameterInfo::kIsList) != 0,
                                            (parameter.flags & Vst::ParameterInfo::kCanAutomate) != 0,
                                            (parameter.flags & Vst::ParameterInfo::kIsBypass) != 0 });
                    }

                    // Disconnected before either side is terminated, in the reverse order of
                    // connecting.
                    if (componentPoint != nullptr && controllerPoint != nullptr)
                    {
                        controllerPoint->disconnect (componentPoint.get());
                        componentPoint->disconnect (controllerPoint.get());
                    }

                    controller->terminate();
                }

                component->terminate();
                // Only the first audio effect that instantiates is read; if its controller fails,
                // the result stays empty.
                break;
            }
        }

        if (exit != nullptr)
            exit();
    }

    // Unloaded only after every Ptr has gone out of scope, so no release call reaches unloaded
    // code.
    dlclose (library);
    return result;
}
}
