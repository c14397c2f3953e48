#pragma once

#include "SimdFloat4.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <vector>

/** Doubles the sample rate of one or two channels through a polyphase IIR
    half-band filter: two chains of first-order allpass sections, the direct
    one giving the even output samples and the delayed one the odd ones. The
    sections are the framework's design for one stage of
    `juce::dsp::Oversampling` at its highest quality (transition 0.05 of the
    rate, 90 dB down), and every sample is worked out with the framework's own
    arithmetic, so the output is the framework's to the bit; but one four-lane
    register carries both channels through both chains at once (left and right
    of the direct chain, then of the delayed one).
*/
class HalfBandUpsampler
{
public:
    static constexpr float transitionWidth = 0.10f * 0.5f;
    static constexpr float stopBandDb = -90.0f;

    /** Designs the sections (allocates). */
    void prepare()
    {
        auto structure = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionWidth, stopBandDb);
        std::vector<float> direct, delayed;

        for (int i = 0; i < structure.directPath.size(); ++i)
            direct.push_back (structure.directPath.getObjectPointer (i)->coefficients[0]);

        // The delayed chain's first element is the delay itself.
        for (int i = 1; i < structure.delayedPath.size(); ++i)
            delayed.push_back (structure.delayedPath.getObjectPointer (i)->coefficients[0]);

        // Sections side by side; a chain shorter than the other passes its lanes through the rest.
        const auto count = std::min (maxSections, std::max (direct.size(), delayed.size()));
        jassert (count == std::max (direct.size(), delayed.size()));
        coefficients.assign (count, {});
        sharedSections = std::min (direct.size(), delayed.size());
        directIsLonger = direct.size() > delayed.size();

        for (size_t j = 0; j < count; ++j)
        {
            const auto d = j < direct.size() ? direct[j] : 0.0f;
            const auto e = j < delayed.size() ? delayed[j] : 0.0f;
            coefficients[j] = { d, d, e, e };
        }

        states.assign (count, {});
        reset();
    }

    void reset() noexcept
    {
        for (auto& s : states)
            s.fill (0.0f);
    }

    /** `n` samples of `left` and `right` (the same pointer for mono) to 2n
        samples each of `outLeft` and `outRight` (`outRight` may be null). An
        output may be its input: a run is read before it is written. */
    void process (const float* left, const float* right, float* outLeft, float* outRight, size_t n) noexcept
    {
        // The sections in local registers and arrays, which no store of a sample can touch.
        const auto shared = sharedSections, total = coefficients.size();
        std::array<SimdFloat4, maxSections> alpha, v;

        for (size_t j = 0; j < total; ++j)
        {
            alpha[j] = SimdFloat4::load (coefficients[j].data());
            v[j] = SimdFloat4::load (states[j].data());
        }

        for (size_t start = 0; start < n; start += runLength)
        {
            const auto count = std::min (runLength, n - start);
            std::array<float, runLength> inLeft, inRight;
            std::copy (left + start, left + start + count, inLeft.begin());
            std::copy (right + start, right + start + count, inRight.begin());

            std::array<float, 4 * runLength> frames; // per input sample: direct L, R, delayed L, R

            for (size_t i = 0; i < count; ++i)
            {
                const float in[4] { inLeft[i], inRight[i], inLeft[i], inRight[i] };
                auto x = SimdFloat4::load (in);

                for (size_t j = 0; j < shared; ++j)
                    x = section (alpha[j], v[j], x);

                // The longer chain's last section; the other chain's lanes pass.
                for (size_t j = shared; j < total; ++j)
                    x = directIsLonger ? lanes01From (section (alpha[j], v[j], x), x) : lanes01From (x, section (alpha[j], v[j], x));

                x.store (frames.data() + 4 * i);
            }

            // Even outputs from the direct chain, odd ones from the delayed chain.
            for (size_t i = 0; i < count; ++i)
            {
                outLeft[2 * (start + i)] = frames[4 * i];
                outLeft[2 * (start + i) + 1] = frames[4 * i + 2];

                if (outRight != nullptr)
                {
                    outRight[2 * (start + i)] = frames[4 * i + 1];
                    outRight[2 * (start + i) + 1] = frames[4 * i + 3];
                }
            }
        }

        // As the framework does after every call: states this small become zero.
        for (size_t j = 0; j < total; ++j)
        {
            v[j].store (states[j].data());

            for (auto& state : states[j])
                if (! (state < -1.0e-8f || state > 1.0e-8f))
                    state = 0.0f;
        }
    }

private:
    /** One allpass section on all four lanes: the framework's arithmetic, lane by lane. */
    static SimdFloat4 section (SimdFloat4 alpha, SimdFloat4& v, SimdFloat4 x) noexcept
    {
        const auto output = alpha * x + v;
        v = x - alpha * output;
        return output;
    }

    static constexpr size_t runLength = 64;
    static constexpr size_t maxSections = 16; // the design has far fewer

    std::vector<std::array<float, 4>> coefficients, states; // per section: direct L, R, delayed L, R
    size_t sharedSections = 0;  // sections both chains have; the longer one has one more
    bool directIsLonger = false;
};
