#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <vector>

/** Turns host blocks of any length into blocks of exactly `blockLength`
    samples for a stage that only works in those (the algorithms), at the price
    of `blockLength` samples of delay whatever the host's block size.

    The input goes into a ring; whenever a fixed block is complete, it is
    handed to the stage, processed in place and then played out while the next
    one fills. One or two channels.
*/
template <size_t blockLength>
class BlockAdapter
{
public:
    /** Sizes the ring for host blocks up to `maximumHostBlock` samples and
        starts from silence. Allocates. */
    void prepare (size_t maximumHostBlock, size_t numChannels)
    {
        ringSize = juce::nextPowerOfTwo ((int) maximumHostBlock + (int) blockLength);
        readPosition = (int) blockLength;
        numReadable = 0;

        for (size_t c = 0; c < ring.size(); ++c)
            ring[c].assign (c < numChannels ? (size_t) ringSize : 0, 0.0f);

        currentBlockStart = 0;
        positionInBlock = 0;
    }

    /** Zeros what the ring holds; the positions stay, so that the pace of the
        fixed blocks against the host's blocks does not change. */
    void clear() noexcept
    {
        for (auto& channel : ring)
            std::fill (channel.begin(), channel.end(), 0.0f);
    }

    /** Takes a host block in and replaces it, in place, with the output of
        the fixed blocks, calling `processFixedBlock (juce::dsp::AudioBlock<float>&)`
        for each fixed block that is complete. Without `playOut` the block
        keeps what it holds (a caller that clears it saves the copies). */
    template <typename ProcessFixedBlock>
    void process (juce::dsp::AudioBlock<float>& block, ProcessFixedBlock&& processFixedBlock, bool playOut = true)
    {
        const auto numSamples = (int) block.getNumSamples();
        const auto numChannels = block.getNumChannels();
        const auto mask = ringSize - 1;

        // Append the input to the ring, never more than it has room for.
        const auto toWrite = std::min (numSamples, ringSize - numReadable);
        const auto writeStart = (readPosition + numReadable) & mask;

        for (size_t c = 0; c < numChannels; ++c)
        {
            const auto* input = block.getChannelPointer (c);
            auto* ringData = ring[c].data();
            const auto firstPart = std::min (toWrite, ringSize - writeStart);

            std::copy (input, input + firstPart, ringData + writeStart);
            std::copy (input + firstPart, input + toWrite, ringData);
        }

        numReadable += toWrite;

        // Play out the processed fixed blocks, processing the next one
        // whenever the current one is used up.
        std::array<float*, 2> channels {};

        for (int done = 0; done < numSamples;)
        {
            const auto n = std::min (numSamples - done, (int) blockLength - (int) positionInBlock);

            if (playOut)
                for (size_t c = 0; c < numChannels; ++c)
                    std::copy_n (ring[c].data() + currentBlockStart + (int) positionInBlock, n, block.getChannelPointer (c) + done);

            positionInBlock += (size_t) n;
            done += n;

            if (positionInBlock == blockLength && numReadable >= (int) blockLength)
            {
                currentBlockStart = readPosition;
                readPosition = (readPosition + (int) blockLength) & mask;
                numReadable -= (int) blockLength;

                for (size_t c = 0; c < numChannels; ++c)
                    channels[c] = ring[c].data() + currentBlockStart;

                juce::dsp::AudioBlock<float> fixedBlock (channels.data(), numChannels, blockLength);
                processFixedBlock (fixedBlock);
                positionInBlock = 0;
            }
            else if (positionInBlock == blockLength)
            {
                // Only reachable if more was asked for than was written; output
                // silence rather than waiting for samples that never came.
                for (size_t c = 0; c < numChannels; ++c)
                    std::fill_n (block.getChannelPointer (c) + done, numSamples - done, 0.0f);

                break;
            }
        }
    }

    /** False until `prepare` has sized the ring. */
    bool isPrepared() const noexcept { return ringSize > 0; }

private:
    std::array<std::vector<float>, 2> ring;
    int ringSize = 0;
    int readPosition = 0;
    int numReadable = 0;
    int currentBlockStart = 0;
    size_t positionInBlock = 0;
};
