#pragma once

#include <juce_graphics/juce_graphics.h>

#include <iostream>

/** Writes an image as a PNG file in place of whatever was there; says on
    standard error when it cannot. */
inline bool writePngFile (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;

    if (! out.openedOk() || ! png.writeImageToStream (image, out))
    {
        std::cerr << "cannot write " << file.getFullPathName() << std::endl;
        return false;
    }

    return true;
}
