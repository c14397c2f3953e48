#include "PartFile.h"

#include <cerrno>
#include <cstdio>

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <unistd.h>
#endif

namespace lumo::render
{
    PartFile::PartFile (const juce::File& t)
        : target (t)
    {
        const auto folder = target.getParentDirectory();
        auto& random = juce::Random::getSystemRandom();

        for (int attempt = 0; attempt < 100 && ! created; ++attempt)
        {
            file = folder.getChildFile (".lumoverb-" + juce::String::toHexString (random.nextInt()).paddedLeft ('0', 8) + ".part");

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
        }
    }

    PartFile::~PartFile()
    {
        if (created)
            file.deleteFile();
    }

    bool PartFile::replaceTarget()
    {
        if (! created)
            return false;

       #if JUCE_WINDOWS
        const auto replaced = file.moveFileTo (target);
       #else
        // rename() replaces an existing target atomically; juce::File::moveFileTo
        // would delete it first.
        const auto replaced = std::rename (file.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
       #endif

        if (replaced)
            created = false;

        return replaced;
    }
}
