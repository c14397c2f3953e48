/*
 * Feeds a processor in blocks from a per-sample source callback and hands each output frame to a
 * sink. Within a frame the source is asked for channels in order from 0, and the sink gets channel
 * 0 and the last channel, which are the same channel for mono.
 */
#pragma once

namespace lumo::checks
{
    template <typename Source, typename Sink>
    void run (LumoVerbAudioProcessor& processor, juce::int64 numSamples, int blockSize, Source&& source, Sink&& sink)
    {
        const auto channels = processor.getTotalNumInputChannels();
        juce::AudioBuffer<float> buffer (channels, blockSize);
        juce::MidiBuffer midi;

        for (juce::int64 start = 0; start < numSamples; start += blockSize)
        {
            /* The last block is shorter when the total is not a multiple of the block size. */
            const auto n = (int) std::min ((juce::int64) blockSize, numSamples - start);
            buffer.setSize (channels, n, false, false, true);

            for (int i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer.setSample (c, i, source (c));

            processor.processBlock (buffer, midi);

            for (int i = 0; i < n; ++i)
                sink (start + i, buffer.getSample (0, i), buffer.getSample (channels - 1, i));
        }
    }
}
