#pragma once

#include "AbstractAlgorithm.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

/** The switch from one algorithm to another while audio runs, without a cut:
    for `fadeSeconds` the old algorithm keeps processing the same input while
    its output fades out (raised cosine), and the new one's input fades in over
    the same time when sound is arriving, so that it starts without a jump.

    It works on the algorithms' fixed blocks, and knows the fading algorithm by
    its slot in the owner's list.
*/
class AlgorithmCrossfade
{
public:
    using Algorithm = AbstractAlgorithm;

    static constexpr size_t blockLength = Algorithm::internalBlockLength;
    static constexpr size_t noSlot = std::numeric_limits<size_t>::max();
    static constexpr double fadeSeconds = 0.01;

    /** Any fade in progress ends. */
    void prepare (double sampleRate) noexcept
    {
        fadeLength = std::max (1, (int) std::round (fadeSeconds * sampleRate));
        cancel();
    }

    /** The algorithm in `slot` starts fading out; the new one's input fades
        in when `inputIsSounding`, and starts at full level otherwise. */
    void begin (size_t slot, bool inputIsSounding) noexcept
    {
        fadingSlot = slot;
        fadePosition = 0;
        inputFadePosition = inputIsSounding ? 0 : fadeLength;
    }

    /** Drops the fading algorithm at once. */
    void cancel() noexcept { fadingSlot = noSlot; }

    bool isActive() const noexcept { return fadingSlot != noSlot; }

    /** The slot of the algorithm fading out; `noSlot` when none is. */
    size_t getFadingSlot() const noexcept { return fadingSlot; }

    /** One fixed block, in place: the new algorithm's output with what
        remains of the old one's added. */
    void process (juce::dsp::AudioBlock<float>& block, Algorithm& active, Algorithm& fading) noexcept
    {
        const auto numChannels = std::min (block.getNumChannels(), scratch.size());

        std::array<float*, 2> scratchChannels { scratch[0].data(), scratch[1].data() };
        juce::dsp::AudioBlock<float> old (scratchChannels.data(), numChannels, blockLength);
        old.copyFrom (block);
        fading.process (old);

        if (inputFadePosition < fadeLength)
        {
            for (size_t i = 0; i < blockLength; ++i)
            {
                const auto g = gainAt (inputFadePosition + (int) i);

                for (size_t c = 0; c < numChannels; ++c)
                    block.getChannelPointer (c)[i] *= g;
            }

            inputFadePosition += (int) blockLength;
        }

        active.process (block);

        for (size_t i = 0; i < blockLength; ++i)
        {
            const auto g = 1.0f - gainAt (fadePosition + (int) i);

            for (size_t c = 0; c < numChannels; ++c)
                block.getChannelPointer (c)[i] += g * scratch[c][i];
        }

        advance();
    }

    /** One fixed block of silence that the fading algorithm does not process
        (the owner moves the active one on itself). */
    void skipSilence (Algorithm& fading) noexcept
    {
        fading.skipSilence (blockLength);

        if (inputFadePosition < fadeLength)
            inputFadePosition += (int) blockLength;

        advance();
    }

private:
    /** The raised cosine, 0 to 1 over the fade. */
    float gainAt (int position) const noexcept
    {
        const auto x = juce::jlimit (0.0, 1.0, (double) position / (double) fadeLength);
        return (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * x));
    }

    void advance() noexcept
    {
        fadePosition += (int) blockLength;

        if (fadePosition >= fadeLength)
            cancel();
    }

    size_t fadingSlot = noSlot;
    int fadeLength = 1;
    int fadePosition = 0;
    int inputFadePosition = 0;
    std::array<std::array<float, blockLength>, 2> scratch {};
};
