/*
 * Converts between the bytes of a WAV file and the samples of an AudioClip. read_wav() loads a
 * whole file and hands it to parse_wav(), which walks the chunks, takes the sample layout from the
 * format chunk and finishes at the first data chunk. encode_wav() goes the other way, writing a
 * 44-byte header and then the samples. The small helpers build and split little-endian numbers by
 * shifting, so the machine's byte order does not matter; the reading ones check no bounds and rely
 * on parse_wav() for that.
 */
#include "engine/audio/wav.h"

#include <fstream>

#include "engine/asset_files.h"

namespace rb {

namespace {

std::uint32_t read_u32(std::span<const unsigned char> b, std::size_t at) {
    // The bytes 44 AC 00 00 (hex) give 0xAC44, or 44100. Widening to unsigned before the shift
    // keeps a top byte of 0x80 or more out of the sign bit of an int.
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::uint16_t read_u16(std::span<const unsigned char> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// A four-letter literal is an array of five with its closing zero, which is not compared; a tag of
// another length does not compile.
bool tag_is(std::span<const unsigned char> b, std::size_t at, const char (&tag)[5]) {
    for (std::size_t i = 0; i < 4; ++i)
        if (b[at + i] != static_cast<unsigned char>(tag[i])) return false;
    return true;
}

void put_u32(std::vector<unsigned char>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

void put_u16(std::vector<unsigned char>& out, std::uint16_t v) {
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

void put_tag(std::vector<unsigned char>& out, const char (&tag)[5]) {
    for (std::size_t i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(tag[i]));
}

}  // namespace

bool parse_wav(std::span<const unsigned char> bytes, AudioClip& clip, std::string& problem) {
    // Emptied up front and filled only once a data chunk is accepted, so every failure leaves no
    // samples, rate or channels. The name is not touched.
    clip.samples.clear();
    clip.sample_rate = 0;
    clip.channels = 0;
    if (bytes.size() < 12 || !tag_is(bytes, 0, "RIFF") || !tag_is(bytes, 8, "WAVE")) {
        problem = "is not a WAV file (no RIFF/WAVE header)";
        return false;
    }
    bool have_format = false;
    int channels = 0;
    int rate = 0;
    // Chunks are walked with every size checked against what is left, so a truncated or lying
    // header cannot read past the end.
    std::size_t at = 12;
    // `at` never passes the end here, so the unsigned subtraction cannot wrap; the check at the
    // bottom of the loop keeps that true.
    while (bytes.size() - at >= 8) {
        const std::uint32_t size = read_u32(bytes, at + 4);
        const std::size_t body = at + 8;
        // Compared with what is left rather than by adding size to body, so a huge size cannot
        // overflow the sum.
        if (size > bytes.size() - body) {
            problem = "is truncated (a chunk runs past the end of the file)";
            return false;
        }
        if (tag_is(bytes, at, "fmt ")) {
            if (size < 16) {
                problem = "has a format chunk that is too short";
                return false;
            }
            const std::uint16_t format = read_u16(bytes, body);
            channels = read_u16(bytes, body + 2);
            rate = static_cast<int>(read_u32(bytes, body + 4));
            const std::uint16_t bits = read_u16(bytes, body + 14);
            // A rate too large for int turns negative in the cast and is refused here. Refusing 0
            // channels also keeps the division by frame_bytes below from dividing by zero.
            if (format != 1 || bits != 16 || (channels != 1 && channels != 2) || rate <= 0 || rate > 384000) {
                problem = "is not PCM 16-bit mono or stereo (format " + std::to_string(format) + ", " + std::to_string(bits) +
                          " bits, " + std::to_string(channels) + " channels, " + std::to_string(rate) + " Hz)";
                return false;
            }
            have_format = true;
        } else if (tag_is(bytes, at, "data")) {
            if (!have_format) {
                problem = "has its data before its format chunk";
                return false;
            }
            const std::size_t frame_bytes = 2 * static_cast<std::size_t>(channels);
            // Dividing first drops an incomplete last frame: 10 bytes of stereo hold 10 / 4 = 2
            // frames, so 4 samples, and the last 2 bytes are ignored.
            const std::size_t count = size / frame_bytes * static_cast<std::size_t>(channels);
            clip.samples.resize(count);
            for (std::size_t i = 0; i < count; ++i)
                clip.samples[i] = static_cast<std::int16_t>(read_u16(bytes, body + 2 * i));
            clip.channels = channels;
            clip.sample_rate = rate;
            return true;
        }
        // A 5-byte chunk whose body starts at 20 puts the next header at 26. If the file ends
        // without the padding byte, `at` lands one past the end and the loop stops.
        at = body + size + (size & 1u);  // chunks are padded to even sizes
        if (at > bytes.size()) break;
    }
    problem = have_format ? "has no data chunk" : "has no format chunk";
    return false;
}

bool read_wav(const std::filesystem::path& file, AudioClip& clip, std::string& problem) {
    // Measured before a byte is read: a pipe would block, a huge file fill the memory.
    if (!AssetFiles::fits(file, AssetKind::clip, problem)) return false;
    std::ifstream in(file, std::ios::binary);
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    std::vector<unsigned char> bytes(ec ? 0 : size);
    // A failed size query leaves an empty buffer and is caught through ec; a file that yields
    // fewer bytes than its size fails in read().
    if (!in || ec || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        problem = "cannot be read";
        return false;
    }
    return parse_wav(bytes, clip, problem);
}

std::vector<unsigned char> encode_wav(const AudioClip& clip) {
    const auto channels = static_cast<std::uint16_t>(clip.channels);
    const auto data_bytes = static_cast<std::uint32_t>(clip.samples.size() * 2);
    std::vector<unsigned char> out;
    out.reserve(44 + data_bytes);
    put_tag(out, "RIFF");
    // This size counts what follows it: 4 bytes for WAVE, 24 for the format chunk and 8 for the
    // data header make 36, plus the samples.
    put_u32(out, 36 + data_bytes);
    put_tag(out, "WAVE");
    put_tag(out, "fmt ");
    put_u32(out, 16);
    put_u16(out, 1);
    put_u16(out, channels);
    put_u32(out, static_cast<std::uint32_t>(clip.sample_rate));
    // Bytes per second, then bytes per frame: 48000 Hz stereo gives 192000 and 4.
    put_u32(out, static_cast<std::uint32_t>(clip.sample_rate) * channels * 2);
    put_u16(out, static_cast<std::uint16_t>(channels * 2));
    put_u16(out, 16);
    put_tag(out, "data");
    put_u32(out, data_bytes);
    for (std::int16_t s : clip.samples) put_u16(out, static_cast<std::uint16_t>(s));
    return out;
}

}  // namespace rb
