// soundgen: writes Ogg Vorbis files from a recipe, one file per line:
//
//   <path> <kind> key=value ...
//
// kinds: tone, chirp, noise, arpeggio, click, music. Keys: rate (Hz), channels, frames or
// seconds (length), freq and freq2 (Hz), amp (0..1 of full scale), seed, quality (-0.1..1),
// bpm (music). '#' starts a comment line.
//
// The same recipe always gives the same bytes: samples come from integer-seeded generators and
// plain double arithmetic, the stream serial from the path, and no time or host goes into the
// comment header.
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr double kPi = 3.14159265358979323846;

// One parsed recipe line. Values stay as text until a generator asks for them, so each kind can
// have its own defaults for the same key.
struct Recipe {
    std::string path;
    std::string kind;
    std::map<std::string, std::string> keys;
    int line = 0;

    // A missing key gives the fallback. A value that std::stod cannot convert throws, and main
    // catches that for each line, so the callers need no checks of their own.
    double Number(const char* key, double fallback) const {
        auto it = keys.find(key);
        return it == keys.end() ? fallback : std::stod(it->second);
    }
};

// splitmix64: a tiny generator whose output is fixed by its seed on every platform.
class Random {
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}
    // Each call advances the state by a fixed step and mixes a copy of it. The results depend on
    // the number and order of earlier calls, so adding a draw to a generator changes every later
    // value for the same seed.
    std::uint64_t Next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // -1..1
    double Signed() { return static_cast<double>(Next() >> 11) / 4503599627370496.0 - 1.0; }
    // Gives 0 to n - 1; n must be positive, since it is the divisor.
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }

private:
    std::uint64_t m_state;
};

// Planar samples, -1..1, one vector per channel.
using Planes = std::vector<std::vector<double>>;

double Sine(double freq, long frame, int rate, double phase = 0.0) {
    return std::sin(2.0 * kPi * freq * static_cast<double>(frame) / rate + phase);
}

// A short rise and fall so an effect starts and ends without a crack.
double Edge(long frame, long frames, int rate) {
    // The ramp lasts 4 ms, which is 88.2 frames at 22050 Hz. Gain is 0 at the first and last frame
    // and is capped at 1 between; when the two ramps overlap in a short sound, the smaller wins
    // and the peak stays below 1.
    const double ramp = 0.004 * rate;
    const double in = frame / ramp, out = (frames - 1 - frame) / ramp;
    return std::min(1.0, std::min(in, out));
}

// Channel c of a tone sounds freq x (c + 2) / 2: mono the note, stereo a fifth apart.
void Tone(const Recipe& r, int rate, long frames, Planes& out) {
    // No Edge is applied here, so the amplitude is constant over the whole length. With freq 440,
    // channel 0 sounds 440 Hz, channel 1 660 Hz and channel 2 880 Hz.
    const double freq = r.Number("freq", 440.0), amp = r.Number("amp", 0.5);
    for (std::size_t c = 0; c < out.size(); ++c)
        for (long i = 0; i < frames; ++i)
            out[c][i] = amp * Sine(freq * (c + 2) / 2.0, i, rate);
}

void Chirp(const Recipe& r, int rate, long frames, Planes& out) {
    const double f0 = r.Number("freq", 400.0), f1 = r.Number("freq2", 1600.0), amp = r.Number("amp", 0.5);
    const double seconds = static_cast<double>(frames) / rate;
    for (long i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        // The phase is the integral of a frequency moving linearly from f0 to f1, hence the
        // division by twice the length. Multiplying the momentary frequency by t instead would
        // overshoot f1. With the defaults the pitch passes 1000 Hz at the midpoint.
        const double v = amp * Edge(i, frames, rate) * std::sin(2.0 * kPi * (f0 * t + (f1 - f0) * t * t / (2.0 * seconds)));
        for (auto& plane : out)
            plane[i] = v;
    }
}

void Noise(const Recipe& r, int rate, long frames, Planes& out) {
    Random random(static_cast<std::uint64_t>(r.Number("seed", 1)));
    // The rate cancels out in the exponent below, leaving exp(-4 * i / frames): the noise fades to
    // about 0.018 of its level by the end, whatever its length or rate.
    const double amp = r.Number("amp", 0.4), decay = 4.0 * rate / static_cast<double>(frames);
    double low = 0.0;
    for (long i = 0; i < frames; ++i) {
        low += 0.3 * (random.Signed() - low);  // a gentle low-pass: a hiss, not a whistle
        // The low-pass lowers the RMS level to about 0.42 of its input, and the factor 2 brings it
        // back to about 0.84.
        const double v = amp * Edge(i, frames, rate) * std::exp(-decay * i / rate) * low * 2.0;
        for (auto& plane : out)
            plane[i] = v;
    }
}

void Arpeggio(const Recipe& r, int rate, long frames, Planes& out) {
    const double base = r.Number("freq", 523.25), amp = r.Number("amp", 0.4);
    const double steps[] = {1.0, 1.259921, 1.498307, 2.0};  // root, third, fifth, octave
    const long note = frames / 4;
    for (long i = 0; i < frames; ++i) {
        // The cap keeps frames left over from the division by four in the last note. For 22051
        // frames a note is 5512 long, and frame 22050 would otherwise give index 4, past the end
        // of steps.
        const long n = std::min<long>(i / note, 3), at = i - n * note;
        // Both the decay and the edge count from the note's own start, so each note is struck
        // afresh. The sine below also restarts at phase 0, and the edge brings the level to zero
        // around the joint.
        const double env = std::exp(-6.0 * at / static_cast<double>(note)) * Edge(at, note, rate);
        const double v = amp * env * Sine(base * steps[n], at, rate);
        for (auto& plane : out)
            plane[i] = v;
    }
}

void Click(const Recipe& r, int rate, long frames, Planes& out) {
    Random random(static_cast<std::uint64_t>(r.Number("seed", 7)));
    const double freq = r.Number("freq", 1800.0), amp = r.Number("amp", 0.6);
    for (long i = 0; i < frames; ++i) {
        // The level falls to 1/e in 1/60 of a second, about 17 ms, so the click sounds equally
        // short at any sample rate and a longer length mostly adds silence.
        const double env = std::exp(-60.0 * i / static_cast<double>(rate)) * Edge(i, frames, rate);
        const double v = amp * env * (0.8 * Sine(freq, i, rate) + 0.2 * random.Signed());
        for (auto& plane : out)
            plane[i] = v;
    }
}

// A seeded loop: a chord pad, a bass note and a melody per beat, chosen from one scale. Every
// note ends inside the loop, so the last frame runs into the first without a step.
void Music(const Recipe& r, int rate, long frames, Planes& out) {
    Random random(static_cast<std::uint64_t>(r.Number("seed", 1)));
    const double bpm = r.Number("bpm", 120.0), amp = r.Number("amp", 0.3);
    const double root = r.Number("freq", 220.0);
    const int scale[] = {0, 2, 4, 5, 7, 9, 11};
    const int chords[][3] = {{0, 4, 7}, {5, 9, 12}, {7, 11, 14}, {9, 12, 16}};
    // Beats are whole numbers of frames: 120 bpm at 22050 Hz gives 11025. Lengths shorter than one
    // beat still count as one beat, so the tables below have at least one element.
    const long beat = static_cast<long>(std::lround(60.0 * rate / bpm));
    const long beats = std::max<long>(1, frames / beat);
    auto pitch = [&](int semitones) { return root * std::pow(2.0, semitones / 12.0); };

    // The notes are drawn before any sample is computed, so the number of draws depends on the
    // beats and not on the frames within them.
    std::vector<int> melody(static_cast<std::size_t>(beats)), chord(static_cast<std::size_t>(beats));
    for (long b = 0; b < beats; ++b) {
        // The first four beats of every sixteen stay on the root chord without using a draw; the
        // others pick one of the four chords beat by beat.
        chord[b] = (b / 4) % 4 == 0 ? 0 : random.Below(4);
        // Semitones above the root: 12 to 23, with one note in three on average raised by a
        // further octave, so at most 35.
        melody[b] = 12 + scale[random.Below(7)] + (random.Below(3) == 0 ? 12 : 0);
    }
    for (long i = 0; i < frames; ++i) {
        // Frames after the last whole beat belong to that beat, whose length is stretched to the
        // loop's end. With 30000 frames and a beat of 11025 there are two beats, and the second
        // lasts 18975 frames, so its edge reaches zero exactly on the last frame.
        const long b = std::min(i / beat, beats - 1), at = i - b * beat;
        const long len = b == beats - 1 ? frames - b * beat : beat;
        const double edge = Edge(at, len, rate);
        const double pluck = std::exp(-5.0 * at / static_cast<double>(beat)) * edge;
        double pad = 0.0;
        // Pad and bass take their phase from the loop's start and the lead from the beat's start.
        // The edge, applied to all three, silences the phase jumps where a beat begins.
        for (int n : chords[chord[b]])
            pad += Sine(pitch(n), i, rate);
        const double bass = Sine(pitch(chords[chord[b]][0] - 12), i, rate) * pluck;
        const double lead = Sine(pitch(melody[b]), at, rate) * pluck;
        // Three pad voices at 0.25 plus 0.5 and 0.45 reach at most 1.7 times amp, or 0.51 at the
        // default amp. The sideways shift below leaves that bound unchanged.
        const double mix = amp * (0.25 * pad * edge + 0.5 * bass + 0.45 * lead);
        // The lead leans left, the bass right: a stereo image that still sums to mono.
        for (std::size_t c = 0; c < out.size(); ++c)
            out[c][i] = mix + amp * (c == 0 ? 0.1 * lead - 0.1 * bass : 0.1 * bass - 0.1 * lead);
    }
}

// An FNV-1a hash of the path as written in the recipe, not of the path on disk, so the output
// folder does not affect the bytes. The mask keeps 31 bits, so the conversion to int in Encode
// stays non-negative.
std::uint32_t Serial(const std::string& path) {
    std::uint32_t h = 2166136261u;
    for (unsigned char ch : path)
        h = (h ^ ch) * 16777619u;
    return h & 0x7FFFFFFFu;
}

// Without flush, pages come out only once libogg has gathered enough data; with it, whatever is
// pending is forced into pages. A page points into the stream's own memory, so it is written
// before the next call to libogg.
bool WritePages(std::ofstream& file, ogg_stream_state& stream, bool flush) {
    ogg_page page;
    while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
        file.write(reinterpret_cast<const char*>(page.header), page.header_len);
        file.write(reinterpret_cast<const char*>(page.body), page.body_len);
    }
    return static_cast<bool>(file);
}

// Runs the samples through libvorbis for packets and libogg for pages. After set-up, a failed
// write only clears ok: that stops the chunk loop and further writing, while control still reaches
// the clean-up at the end.
bool Encode(const Recipe& r, const Planes& planes, int rate, const fs::path& path) {
    const int channels = static_cast<int>(planes.size());
    const long frames = planes.empty() ? 0 : static_cast<long>(planes[0].size());
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, static_cast<float>(r.Number("quality", 0.4))) != 0) {
        std::fprintf(stderr, "soundgen: line %d: the encoder refuses %d channels at %d Hz\n", r.line, channels, rate);
        // Only info has been initialised at this point, so it is the only structure to clear.
        vorbis_info_clear(&info);
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, static_cast<int>(Serial(r.path)));

    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    bool ok = static_cast<bool>(file);
    ogg_packet id, comments, code;
    vorbis_analysis_headerout(&dsp, &comment, &id, &comments, &code);
    ogg_stream_packetin(&stream, &id);
    ogg_stream_packetin(&stream, &comments);
    ogg_stream_packetin(&stream, &code);
    ok = ok && WritePages(file, stream, true);  // audio starts on a page of its own

    const long chunk = 1024;
    // One pass more than there are chunks: 2500 frames go in as 1024, 1024 and 452, then a last
    // pass finds none left and ends the stream. An empty sound goes straight to that last pass.
    for (long at = 0; ok; at += chunk) {
        const long n = std::min(chunk, frames - at);
        if (n <= 0) {
            // Zero frames tells the encoder that the input has ended. The drain loop below must
            // still run after this, since it delivers the remaining blocks and the packet marked
            // as the stream's last.
            vorbis_analysis_wrote(&dsp, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            for (int c = 0; c < channels; ++c)
                for (long i = 0; i < n; ++i) {
                    // Quantised to 16 bits first, as a recording would be.
                    const double v = std::max(-1.0, std::min(1.0, planes[c][at + i]));
                    // Scaling by 32767 but dividing by 32768 keeps full scale just under 1: an
                    // input of 1.0 becomes 32767 / 32768. The clamp before it matters because
                    // generators can exceed 1 when amp is high.
                    buffer[c][i] = static_cast<float>(std::lround(v * 32767.0) / 32768.0);
                }
            vorbis_analysis_wrote(&dsp, static_cast<int>(n));
        }
        // One chunk may yield no block or several, so the blocks are drained after each
        // submission, and so are the packets each block gives.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                ok = ok && WritePages(file, stream, false);
            }
        }
        if (n <= 0)
            break;
    }
    // The last page is usually not full, so it has to be forced out.
    ok = ok && WritePages(file, stream, true);
    file.close();
    ok = ok && static_cast<bool>(file);

    // The block and the encoder state refer to info, so they are cleared first and info last.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    if (!ok)
        std::fprintf(stderr, "soundgen: cannot write %s\n", path.string().c_str());
    return ok;
}

bool Make(const Recipe& r, const fs::path& root) {
    const int rate = static_cast<int>(r.Number("rate", 22050));
    const int channels = static_cast<int>(r.Number("channels", 1));
    // An explicit frames key wins over seconds, for files that need an exact length. Otherwise 0.5
    // seconds at 22050 Hz gives 11025 frames, and with neither key the sound lasts one second.
    const long frames = r.keys.count("frames") ? static_cast<long>(r.Number("frames", 0))
                                               : std::lround(r.Number("seconds", 1.0) * rate);
    // Tested before the planes are allocated, because a negative count would turn into a huge size
    // there. Zero frames is allowed and gives a stream without samples.
    if (rate <= 0 || channels <= 0 || channels > 8 || frames < 0) {
        std::fprintf(stderr, "soundgen: line %d: bad rate, channels or length\n", r.line);
        return false;
    }
    Planes planes(static_cast<std::size_t>(channels), std::vector<double>(static_cast<std::size_t>(frames), 0.0));
    if (r.kind == "tone")
        Tone(r, rate, frames, planes);
    else if (r.kind == "chirp")
        Chirp(r, rate, frames, planes);
    else if (r.kind == "noise")
        Noise(r, rate, frames, planes);
    else if (r.kind == "arpeggio")
        Arpeggio(r, rate, frames, planes);
    else if (r.kind == "click")
        Click(r, rate, frames, planes);
    else if (r.kind == "music")
        Music(r, rate, frames, planes);
    else {
        std::fprintf(stderr, "soundgen: line %d: unknown kind '%s'\n", r.line, r.kind.c_str());
        return false;
    }
    const fs::path path = root / r.path;
    // The error is not read here: if the folder could not be made, Encode fails to open the file
    // and reports that.
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    return Encode(r, planes, rate, path);
}

// Words are split at white space, so neither a path nor a value can contain a space. On false,
// *out may be partly filled, and the caller drops it.
bool ParseLine(const std::string& text, int number, Recipe* out) {
    std::istringstream words(text);
    if (!(words >> out->path >> out->kind))
        return false;
    out->line = number;
    std::string word;
    while (words >> word) {
        // The split is at the first '=', so a value may itself contain one. A word with no '=' or
        // with nothing before it is refused; a repeated key keeps its last value.
        const auto eq = word.find('=');
        if (eq == std::string::npos || eq == 0)
            return false;
        out->keys[word.substr(0, eq)] = word.substr(eq + 1);
    }
    return true;
}

} // namespace

// Under the address sanitizer: libvorbisenc 1.3.7 loses one block of its set-up for streams of
// more than two channels (the six-channel test stream).
extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbisenc.so\n"; }
// The sanitizer's runtime finds this function by its plain C name. The option keeps the list of
// matched suppressions out of the tool's output.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: soundgen <recipe.txt> <output folder>\n");
        return 2;
    }
    std::ifstream recipe(argv[1]);
    if (!recipe) {
        std::fprintf(stderr, "soundgen: cannot read %s\n", argv[1]);
        return 1;
    }
    std::string line;
    int number = 0, failures = 0;
    while (std::getline(recipe, line)) {
        // Counted before comments and blank lines are skipped, so the messages give the line
        // number an editor shows.
        ++number;
        // A carriage return counts as blank, so empty lines in a file with Windows line ends are
        // skipped too.
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#')
            continue;
        Recipe r;
        // The try block sits inside the loop, so a bad value costs only its own line: the
        // remaining files are still made, and the failure shows in the exit status.
        try {
            if (!ParseLine(line, number, &r)) {
                std::fprintf(stderr, "soundgen: line %d: expected <path> <kind> key=value...\n", number);
                ++failures;
                continue;
            }
            if (!Make(r, argv[2]))
                ++failures;
        } catch (const std::exception&) {
            std::fprintf(stderr, "soundgen: line %d: a value is not a number\n", number);
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
