#include "PartFile.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <unistd.h>
#endif

namespace lumo::render
{
    namespace
    {
        // The paths of the temporary files that exist, where a signal handler
        // can read them: fixed arrays, nothing to allocate or lock.
        constexpr int maxParts = 8;
        constexpr size_t maxPathBytes = 4096;
        char partPaths[maxParts][maxPathBytes];
        volatile std::sig_atomic_t partInUse[maxParts];

        const int interruptSignals[] = { SIGINT, SIGTERM
                                        #if ! JUCE_WINDOWS
                                         , SIGHUP
                                        #endif
                                       };

        int rememberPath (const juce::File& file)
        {
            const auto* path = file.getFullPathName().toRawUTF8();

            if (std::strlen (path) >= maxPathBytes)
                return -1;

            for (int i = 0; i < maxParts; ++i)
            {
                if (partInUse[i] == 0)
                {
                    std::strcpy (partPaths[i], path);
                    std::atomic_signal_fence (std::memory_order_release); // the path is whole before it is marked
                    partInUse[i] = 1;
                    return i;
                }
            }

            return -1;
        }

        void forgetPath (int slot)
        {
            if (slot >= 0)
                partInUse[slot] = 0;
        }

        extern "C" void removePartsAndStop (int signalNumber)
        {
            // Only async-signal-safe calls here.
            for (int i = 0; i < maxParts; ++i)
                if (partInUse[i] != 0)
                   #if JUCE_WINDOWS
                    std::remove (partPaths[i]);
                   #else
                    unlink (partPaths[i]);
                   #endif

            std::signal (signalNumber, SIG_DFL);
            std::raise (signalNumber);
        }

       #if ! JUCE_WINDOWS
        /** Holds the interrupt signals back while a file is made or renamed and
            its path remembered or forgotten, so the handler never sees the two
            out of step. */
        struct InterruptsHeldBack
        {
            InterruptsHeldBack()
            {
                sigset_t set;
                sigemptyset (&set);

                for (const auto s : interruptSignals)
                    sigaddset (&set, s);

                pthread_sigmask (SIG_BLOCK, &set, &previous);
            }

            ~InterruptsHeldBack() { pthread_sigmask (SIG_SETMASK, &previous, nullptr); }

            sigset_t previous;
        };
       #else
        struct InterruptsHeldBack {};
       #endif
    }

    PartFile::PartFile (const juce::File& t)
        : target (t)
    {
        const auto folder = target.getParentDirectory();
        auto& random = juce::Random::getSystemRandom();

        for (int attempt = 0; attempt < 100 && ! created; ++attempt)
        {
            file = folder.getChildFile (".lumoverb-" + juce::String::toHexString (random.nextInt()).paddedLeft ('0', 8) + ".part");
            const InterruptsHeldBack heldBack;

           #if JUCE_WINDOWS
            created = ! file.exists() && file.create().wasOk();
           #else
            // Made here and only here: a name that exists is never taken over.
            // 0666 lets the umask decide, as for any new file.
            const auto fd = open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);

            if (fd >= 0)
            {
                close (fd);
                created = true;
            }
            else if (errno != EEXIST)
            {
                break;
            }
           #endif

            if (created)
                slot = rememberPath (file);
        }
    }

    PartFile::~PartFile()
    {
        if (created)
        {
            const InterruptsHeldBack heldBack;
            file.deleteFile();
            forgetPath (slot);
        }
    }

    bool PartFile::replaceTarget()
    {
        if (! created)
            return false;

        const InterruptsHeldBack heldBack;

       #if JUCE_WINDOWS
        const auto replaced = file.moveFileTo (target);
       #else
        // rename() replaces an existing target atomically; juce::File::moveFileTo
        // would delete it first.
        const auto replaced = std::rename (file.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
       #endif

        if (replaced)
        {
            created = false;
            forgetPath (slot);
            slot = -1;
        }

        return replaced;
    }

    void PartFile::removeOnInterrupt()
    {
        for (const auto s : interruptSignals)
        {
           #if JUCE_WINDOWS
            std::signal (s, removePartsAndStop);
           #else
            // A signal ignored on purpose (nohup) stays ignored.
            struct sigaction previous {};

            if (sigaction (s, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
                continue;

            struct sigaction action {};
            action.sa_handler = removePartsAndStop;
            sigemptyset (&action.sa_mask);

            for (const auto other : interruptSignals)
                sigaddset (&action.sa_mask, other);

            sigaction (s, &action, nullptr);
           #endif
        }
    }
}
