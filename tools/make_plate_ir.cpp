// make_plate_ir.cpp - synthesizes LumoVerb's embedded steel-plate impulse response.
//
// How the response is made
// -------------------------
// A thin, simply supported steel plate is modelled by modal synthesis:
//
//   plate      2.00 m x 0.97 m x 0.5 mm steel, E = 200 GPa, rho = 7850 kg/m^3, nu = 0.30
//              (the sides are slightly off 2:1 so modes (2a,b) and (2b,a) do not coincide)
//   stiffness  D = E h^3 / (12 (1 - nu^2))                      ~ 2.29 N m
//   modes      f_mn = (pi/2) sqrt(D / (rho h)) ((m/Lx)^2 + (n/Ly)^2)
//              every mode from ~1.6 Hz up to 20 kHz is summed (~25 000 modes; a plate's
//              mode density is constant in frequency, ~1.3 modes per Hz here)
//   shapes     phi_mn(x, y) = sin(m pi x / Lx) sin(n pi y / Ly)
//   coupling   one driver point excites the plate, two pickup points (left, right) sense
//              its velocity; each mode's weight is phi(driver) * phi(pickup), so the two
//              channels share the same modes with independent signs and levels and come
//              out decorrelated.
//   response   velocity impulse response of each damped mode,
//                v(t) = exp(-s t) (cos(w t) - (s / w) sin(w t)),
//              run as a complex recursive oscillator in double precision.
//   losses     decay rate s(f) = (ln 1000 / T0) (1 + (f / fc)^1.5), i.e. a frequency-
//              independent part (damping pad, clamping; T60 = 4.5 s at low frequencies)
//              plus thermoelastic / radiation losses rising as f^1.5 (fc = 5.2 kHz),
//              giving T60 ~ 4.1 s at 1 kHz, ~1.5 s at 8 kHz, ~0.7 s at 16 kHz.
//   colour     2nd-order high-pass weighting at 60 Hz (the slow plate-bending modes
//              carry no useful signal), +5 dB high shelf around 3 kHz for brightness, and
//              a raised-cosine taper from 17 to 20 kHz so truncating the mode sum does
//              not ring before the first arrival.
//   output     48 kHz, 11915 frames (~248 ms), 16-sample raised-cosine fade-in, 64-sample
//              fade-out, peak normalised to -1 dBFS, 24-bit PCM stereo WAV with a JUNK
//              chunk before "fmt " and an iXML chunk after "data".
//
// Everything is deterministic (no random numbers), so the output is reproducible.
//
// Rebuild:
//   g++ -O2 -std=c++17 tools/make_plate_ir.cpp -o /tmp/make_plate_ir && /tmp/make_plate_ir resources/SynthesizedPlateResponse.wav

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
constexpr double kPi = 3.14159265358979323846;

// Output format.
constexpr int kSampleRate = 48000;
constexpr int kNumChannels = 2;
constexpr int kBitsPerSample = 24;
constexpr int kBytesPerSample = kBitsPerSample / 8;
constexpr int kNumFrames = 11915;
constexpr uint32_t kJunkSize = 28;
constexpr uint32_t kFmtSize = 16;
constexpr uint32_t kDataSize = uint32_t(kNumFrames) * kNumChannels * kBytesPerSample;
constexpr uint32_t kIxmlSize = 2024;
constexpr uint32_t kRiffSize = 4 + (8 + kJunkSize) + (8 + kFmtSize) + (8 + kDataSize) + (8 + kIxmlSize);
static_assert(kDataSize == 71490, "data chunk size");
static_assert(kRiffSize + 8 == 73602, "total file size");

// Plate material and geometry.
constexpr double kYoungModulus = 200.0e9; // Pa
constexpr double kDensity = 7850.0;       // kg/m^3
constexpr double kPoisson = 0.30;
constexpr double kThickness = 0.5e-3;     // m
constexpr double kLengthX = 2.00;         // m
constexpr double kLengthY = 0.97;         // m

// Losses.
constexpr double kT60Low = 4.5;           // s, frequency-independent part
constexpr double kLossCorner = 5200.0;    // Hz, where the rising losses equal the flat part
constexpr double kLossExponent = 1.5;

// Colour.
constexpr double kMaxModeFrequency = 20000.0; // Hz
constexpr double kTaperStart = 17000.0;       // Hz
constexpr double kHighPassCorner = 60.0;      // Hz
constexpr double kShelfCorner = 3000.0;       // Hz
constexpr double kShelfGainDb = 5.0;

// Envelope and level.
constexpr int kFadeInSamples = 16;
constexpr int kFadeOutSamples = 64;
constexpr double kPeakDbfs = -1.0;

struct Point
{
    double x, y; // m
};

// Driver roughly mid-plate but off every symmetry line; pickups about 0.57 m away
// from it in different directions.
constexpr Point kDriver {0.93, 0.41};
constexpr Point kPickupLeft {0.44, 0.71};
constexpr Point kPickupRight {1.47, 0.23};

double modeShape(int m, int n, Point p)
{
    return std::sin(m * kPi * p.x / kLengthX) * std::sin(n * kPi * p.y / kLengthY);
}

// Decay rate (1/s) of the amplitude envelope exp(-s t).
double decayRate(double f)
{
    const double flat = std::log(1000.0) / kT60Low;
    return flat * (1.0 + std::pow(f / kLossCorner, kLossExponent));
}

// Spectral weighting applied to each mode's amplitude.
double modeWeight(double f)
{
    const double hp = (f / kHighPassCorner) * (f / kHighPassCorner);
    const double highPass = hp / (1.0 + hp);

    const double g = std::pow(10.0, kShelfGainDb / 20.0);
    const double r = (f / kShelfCorner) * (f / kShelfCorner);
    const double shelf = std::sqrt((1.0 + g * g * r) / (1.0 + r));

    double taper = 1.0;
    if (f > kTaperStart)
        taper = 0.5 * (1.0 + std::cos(kPi * (f - kTaperStart) / (kMaxModeFrequency - kTaperStart)));

    return highPass * shelf * taper;
}

void putU16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v & 0xff));
    out.push_back(uint8_t((v >> 8) & 0xff));
}

void putU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t((v >> (8 * i)) & 0xff));
}

void putId(std::vector<uint8_t>& out, const char* id)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(id[i]));
}

void putS24(std::vector<uint8_t>& out, int32_t v)
{
    const uint32_t u = uint32_t(v);
    out.push_back(uint8_t(u & 0xff));
    out.push_back(uint8_t((u >> 8) & 0xff));
    out.push_back(uint8_t((u >> 16) & 0xff));
}
} // namespace

int main(int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : "resources/SynthesizedPlateResponse.wav";

    const double bendingStiffness = kYoungModulus * kThickness * kThickness * kThickness
                                    / (12.0 * (1.0 - kPoisson * kPoisson));
    const double kappa = 0.5 * kPi * std::sqrt(bendingStiffness / (kDensity * kThickness)); // Hz m^2

    std::vector<double> left(kNumFrames, 0.0), right(kNumFrames, 0.0);
    int numModes = 0;

    for (int m = 1;; ++m)
    {
        const double kx = m / kLengthX;
        if (kappa * (kx * kx + 1.0 / (kLengthY * kLengthY)) >= kMaxModeFrequency)
            break;

        for (int n = 1;; ++n)
        {
            const double ky = n / kLengthY;
            const double f = kappa * (kx * kx + ky * ky);
            if (f >= kMaxModeFrequency)
                break;

            const double drive = modeShape(m, n, kDriver) * modeWeight(f);
            const double ampL = drive * modeShape(m, n, kPickupLeft);
            const double ampR = drive * modeShape(m, n, kPickupRight);
            ++numModes;

            const double s = decayRate(f);
            const double w0 = 2.0 * kPi * f;
            const double w = std::sqrt(std::max(w0 * w0 - s * s, 1.0e-9));
            const double q = s / w;

            // z = exp((-s + i w) / fs); p = z^k tracks exp(-s t) (cos wt + i sin wt).
            const double mag = std::exp(-s / kSampleRate);
            const double zr = mag * std::cos(w / kSampleRate);
            const double zi = mag * std::sin(w / kSampleRate);
            double pr = 1.0, pi = 0.0;

            for (int k = 0; k < kNumFrames; ++k)
            {
                const double v = pr - q * pi;
                left[size_t(k)] += ampL * v;
                right[size_t(k)] += ampR * v;
                const double nr = pr * zr - pi * zi;
                pi = pr * zi + pi * zr;
                pr = nr;
            }
        }
    }

    // Fade-in (well before the first high-frequency arrival, ~1 ms) and fade-out.
    for (int k = 0; k < kFadeInSamples; ++k)
    {
        const double g = 0.5 * (1.0 - std::cos(kPi * k / kFadeInSamples));
        left[size_t(k)] *= g;
        right[size_t(k)] *= g;
    }
    for (int k = 0; k < kFadeOutSamples; ++k)
    {
        const double g = 0.5 * (1.0 - std::cos(kPi * (k + 1) / (kFadeOutSamples + 1)));
        const size_t idx = size_t(kNumFrames - 1 - k);
        left[idx] *= g;
        right[idx] *= g;
    }

    double peak = 0.0;
    for (int k = 0; k < kNumFrames; ++k)
        peak = std::max({peak, std::fabs(left[size_t(k)]), std::fabs(right[size_t(k)])});
    if (!(peak > 0.0))
    {
        std::fprintf(stderr, "make_plate_ir: silent response\n");
        return 1;
    }

    const double fullScale = 8388607.0;
    const double scale = std::pow(10.0, kPeakDbfs / 20.0) * fullScale / peak;
    auto quantise = [&](double x) {
        const long v = std::lround(x * scale);
        return int32_t(std::clamp(v, -8388608L, 8388607L));
    };

    std::vector<uint8_t> file;
    file.reserve(kRiffSize + 8);

    putId(file, "RIFF");
    putU32(file, kRiffSize);
    putId(file, "WAVE");

    putId(file, "JUNK");
    putU32(file, kJunkSize);
    file.insert(file.end(), kJunkSize, uint8_t(0));

    putId(file, "fmt ");
    putU32(file, kFmtSize);
    putU16(file, 1); // integer PCM
    putU16(file, kNumChannels);
    putU32(file, kSampleRate);
    putU32(file, uint32_t(kSampleRate * kNumChannels * kBytesPerSample));
    putU16(file, kNumChannels * kBytesPerSample);
    putU16(file, kBitsPerSample);

    putId(file, "data");
    putU32(file, kDataSize);
    for (int k = 0; k < kNumFrames; ++k)
    {
        putS24(file, quantise(left[size_t(k)]));
        putS24(file, quantise(right[size_t(k)]));
    }

    std::string xml = "<?xml version=\"1.0\"?><BWFXML><PROJECT>LumoVerb</PROJECT>"
                      "<NOTE>Synthesized steel plate, modal synthesis, generated by "
                      "tools/make_plate_ir.cpp</NOTE></BWFXML>";
    if (xml.size() > kIxmlSize)
    {
        std::fprintf(stderr, "make_plate_ir: iXML text too long\n");
        return 1;
    }
    xml.resize(kIxmlSize, ' ');
    putId(file, "iXML");
    putU32(file, kIxmlSize);
    file.insert(file.end(), xml.begin(), xml.end());

    if (file.size() != size_t(kRiffSize) + 8)
    {
        std::fprintf(stderr, "make_plate_ir: internal size error (%zu bytes)\n", file.size());
        return 1;
    }

    std::FILE* fp = std::fopen(path, "wb");
    if (!fp)
    {
        std::fprintf(stderr, "make_plate_ir: cannot open %s\n", path);
        return 1;
    }
    const bool ok = std::fwrite(file.data(), 1, file.size(), fp) == file.size();
    if (std::fclose(fp) != 0 || !ok)
    {
        std::fprintf(stderr, "make_plate_ir: write failed for %s\n", path);
        return 1;
    }

    std::printf("%s: %d modes, %d frames, %zu bytes\n", path, numModes, kNumFrames, file.size());
    return 0;
}
