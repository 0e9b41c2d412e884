// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#include "AudioFiles.h"

#include <sndfile.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace brineflux::render
{
namespace
{
// One row of the format table. The lookups below scan the rows in table order, so when two rows
// would both match, the earlier one wins.
struct FormatEntry
{
    FileFormat format;
    const char* name;
    const char* extensions; // the first is the one written
    bool lossy;
    int sndfileMajor;
};

// Ogg Vorbis and Opus share the Ogg container major. The writer tells them apart by the subtype it
// ORs in, and the reader by their extensions.
const std::array<FormatEntry, 8> formats{{
    {FileFormat::wav, "wav", "wav;wave", false, SF_FORMAT_WAV},
    {FileFormat::flac, "flac", "flac", false, SF_FORMAT_FLAC},
    {FileFormat::ogg, "ogg", "ogg;oga", true, SF_FORMAT_OGG},
    {FileFormat::opus, "opus", "opus", true, SF_FORMAT_OGG},
    {FileFormat::mp3, "mp3", "mp3", true, SF_FORMAT_MPEG},
    {FileFormat::aiff, "aiff", "aiff;aif;aifc", false, SF_FORMAT_AIFF},
    {FileFormat::w64, "w64", "w64", false, SF_FORMAT_W64},
    {FileFormat::caf, "caf", "caf", false, SF_FORMAT_CAF},
}};

// Linear search over the eight rows. Every enumerator has a row, so the fallback below is reached
// only for a value outside the enum.
const FormatEntry& entryOf (FileFormat format)
{
    for (const auto& entry : formats)
        if (entry.format == format)
            return entry;

    // In a debug build this stops here. In a release build the WAV row is returned, so the caller
    // still gets a usable entry.
    jassertfalse;
    return formats[0];
}

// What the name of a format reads as in messages.
juce::String displayName (FileFormat format)
{
    switch (format)
    {
        case FileFormat::wav:
            return "WAV";
        case FileFormat::flac:
            return "FLAC";
        case FileFormat::ogg:
            return "Ogg Vorbis";
        case FileFormat::opus:
            return "Opus";
        case FileFormat::mp3:
            return "MP3";
        case FileFormat::aiff:
            return "AIFF";
        case FileFormat::w64:
            return "W64";
        case FileFormat::caf:
            return "CAF";
    }
    // Reached only for a value that matches none of the enumerators; the caller then gets an empty
    // name.
    return {};
}

// Drops trailing zeros and then a bare point. For example, 44100 gives "44.100", then "44.1", so
// "44.1 kHz". 48000 gives "48.000", then "48.", then "48 kHz". The point stops the zero trimming,
// so 100000 gives "100 kHz".
juce::String rateText (double sampleRate)
{
    return juce::String (sampleRate / 1000.0, 3).trimCharactersAtEnd ("0").trimCharactersAtEnd (".") + " kHz";
}

// Each rate loses its " kHz" suffix, and the unit is added once at the end.
juce::String ratesText (std::initializer_list<int> rates)
{
    juce::StringArray texts;
    for (const auto rate : rates)
        texts.add (rateText (rate).upToFirstOccurrenceOf (" ", false, false));
    // joinIntoString's third argument is a count, so every rate but the last is joined with
    // commas. For the Opus rates this gives "8, 12, 16, 24 or 48 kHz".
    return texts.joinIntoString (", ", 0, texts.size() - 1) + " or " + texts[texts.size() - 1] + " kHz";
}

// The comparison is exact, so 44100.0 matches the entry 44100 but 44099.99 does not.
bool contains (std::initializer_list<int> rates, double sampleRate)
{
    for (const auto rate : rates)
        if (juce::exactlyEqual ((double) rate, sampleRate))
            return true;
    return false;
}

// Opus is written only at these rates; a render at any other rate is refused before a writer is
// made.
constexpr std::initializer_list<int> opusRates{8000, 12000, 16000, 24000, 48000};
constexpr std::initializer_list<int> mp3Rates{8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
// The same value as the "655.35 kHz" that the FLAC message quotes.
constexpr double largestFlacRate = 655350.0;

// libsndfile reading and writing through JUCE's file streams, which open a file by its name as
// the platform needs (UTF-8 here, UTF-16 on Windows), so that names in any script work alike.
struct StreamIo
{
    // Exactly one of these is set: input by AudioFileReader, output by SndfileWriter. Every
    // callback picks its stream by testing input for null first.
    juce::InputStream* input = nullptr;
    juce::FileOutputStream* output = nullptr;

    // libsndfile passes back the user pointer given to sf_open_virtual, which is the StreamIo
    // member of the reader or writer. That object must outlive the SNDFILE handle.
    static StreamIo& of (void* user) { return *static_cast<StreamIo*> (user); }

    // The length of an input comes from the stream. For an output, the stream's buffered bytes are
    // flushed first, so the size on disk counts everything written so far.
    static sf_count_t length (void* user)
    {
        auto& io = of (user);
        if (io.input != nullptr)
            return io.input->getTotalLength();

        io.output->flush();
        return io.output->getFile().getSize();
    }

    // The target is computed for each libsndfile whence value. SEEK_END goes through length(), so
    // a seek from the end of an output also flushes it.
    static sf_count_t seek (sf_count_t offset, int whence, void* user)
    {
        auto& io = of (user);
        const auto position = io.input != nullptr ? io.input->getPosition() : io.output->getPosition();
        // Example: with the position at 100 and offset -4, SEEK_CUR gives 96. On a 1000-byte file,
        // SEEK_END with -4 gives 996.
        const auto target = whence == SEEK_SET ? offset : whence == SEEK_CUR ? position + offset : length (user) + offset;

        if (io.input != nullptr)
        {
            io.input->setPosition (target);
            // The position actually reached is returned, so a seek that the stream refused shows
            // as a different offset.
            return io.input->getPosition();
        }

        io.output->setPosition (target);
        return io.output->getPosition();
    }

    // A writer has no input, so a read on it reports 0 bytes.
    static sf_count_t read (void* destination, sf_count_t count, void* user)
    {
        auto& io = of (user);
        if (io.input == nullptr)
            return 0;

        sf_count_t done = 0;
        while (done < count)
        {
            // Each call asks for at most 2^30 bytes, so the count fits the int that
            // InputStream::read takes. The loop keeps reading because one call may return fewer
            // bytes than asked.
            const auto chunk = (int) juce::jmin (count - done, (sf_count_t) (1 << 30));
            const auto got = io.input->read (static_cast<char*> (destination) + done, chunk);
            // At the end of the stream or on an error the loop stops, and the short count tells
            // libsndfile how far it got.
            if (got <= 0)
                break;
            done += got;
        }
        return done;
    }

    // Either everything is written or 0 is reported. A partial write never shows a partial count.
    static sf_count_t write (const void* source, sf_count_t count, void* user)
    {
        auto& io = of (user);
        return io.output != nullptr && io.output->write (source, (size_t) count) ? count : 0;
    }

    static sf_count_t tell (void* user)
    {
        auto& io = of (user);
        return io.input != nullptr ? io.input->getPosition() : io.output->getPosition();
    }

    // The order follows SF_VIRTUAL_IO's fields: file length, seek, read, write, tell.
    static SF_VIRTUAL_IO callbacks() { return {length, seek, read, write, tell}; }
};

juce::String secondsText (double seconds) { return juce::String (seconds, 2) + " s"; }

// plural (1, "channel") gives "1 channel", and plural (3, "channel") gives "3 channels".
juce::String plural (juce::int64 count, const char* noun) { return juce::String (count) + " " + noun + (count == 1 ? "" : "s"); }

// The header of a WAV or AIFF file as JUCE reads it. libsndfile takes a header that promises more
// than the file holds for what the file holds and does not say what was promised; JUCE's readers
// say it, for the warning about a file that is cut short, and name what a header that libsndfile
// refuses gets wrong.
std::unique_ptr<juce::AudioFormatReader> headerOf (const juce::File& file)
{
    juce::AudioFormatManager manager;
    // WAV is registered as the default format. createReaderFor returns null for a file that is
    // neither WAV nor AIFF, and the caller then skips the length comparison.
    manager.registerFormat (new juce::WavAudioFormat(), true);
    manager.registerFormat (new juce::AiffAudioFormat(), false);
    return std::unique_ptr<juce::AudioFormatReader> (manager.createReaderFor (file));
}

// The channel count and sample rate in a WAV file's fmt chunk, read directly: for a header that
// libsndfile and JUCE both refuse, to say which of the two is unusable.
std::optional<std::pair<int, juce::uint32>> wavFormatFields (const juce::File& file)
{
    // RIFF layout: a 4-byte tag, a 4-byte size that is read and ignored, then "WAVE", then chunks.
    // RF64 is accepted with the same layout.
    juce::FileInputStream stream (file);
    char riff[4]{}, wave[4]{};
    if (stream.failedToOpen() || stream.read (riff, 4) != 4)
        return std::nullopt;
    stream.readInt();
    if (stream.read (wave, 4) != 4 || (std::memcmp (riff, "RIFF", 4) != 0 && std::memcmp (riff, "RF64", 4) != 0) ||
        std::memcmp (wave, "WAVE", 4) != 0)
        return std::nullopt;

    // The loop walks the chunks until "fmt " is found. It stops at the end of the stream, on a
    // short chunk id, or when a seek fails.
    while (!stream.isExhausted())
    {
        char id[4]{};
        if (stream.read (id, 4) != 4)
            break;
        // JUCE's readInt is little-endian, as RIFF sizes are.
        const auto size = (juce::uint32) stream.readInt();
        // Chunks are padded to an even length. For example, a 17-byte chunk is followed by 1 pad
        // byte, so the next chunk starts 18 bytes on.
        const auto next = stream.getPosition() + size + (size & 1);
        // At least 8 bytes are needed to hold the format tag, channel count and sample rate read
        // below. A smaller fmt chunk is skipped like any other chunk.
        if (std::memcmp (id, "fmt ", 4) == 0 && size >= 8)
        {
            stream.readShort(); // the format tag
            const auto channels = (int) (juce::uint16) stream.readShort();
            // Read straight after the channel count, the next field is the sample rate.
            return std::make_pair (channels, (juce::uint32) stream.readInt());
        }
        if (!stream.setPosition (next))
            break;
    }
    return std::nullopt;
}

// Float samples to integers exactly as JUCE's WAV writer rounds them (to 32 bits, then the top
// bits kept), so that every lossless format holds the samples a WAV of the same bits holds.
// libsndfile takes 32-bit integers and keeps their top bits.
inline int toInt32AsTheWavWriterDoes (float sample)
{
    // Values of -1 and below clamp to INT_MIN, and values of 1 and above clamp to INT_MAX.
    // Anything in between is scaled by INT_MAX and rounded; for example, 0.25 gives 536870911.75,
    // which rounds to 536870912.
    const double value = sample;
    if (value <= -1.0)
        return std::numeric_limits<int>::min();
    if (value >= 1.0)
        return std::numeric_limits<int>::max();
    return juce::roundToInt (std::numeric_limits<int>::max() * value);
}

// Writes WAV through JUCE, into the temporary file, so the bytes match those of a JUCE WAV render.
class WavWriter final : public AudioFileWriter
{
public:
    WavWriter (const juce::File& target, SampleType type, double sampleRate, int numChannels) : temporary (target)
    {
        auto stream = temporary.getFile().createOutputStream();
        if (stream == nullptr)
            throw RenderError ("cannot write " + target.getFullPathName());

        // float32 falls through to 32 bits. JUCE's WAV writer writes 32 bits as float.
        const auto bits = type == SampleType::int16 ? 16 : type == SampleType::int24 ? 24 : 32;
        juce::WavAudioFormat wav;
        // The writer is given the raw stream pointer. If creation fails, the unique_ptr still owns
        // the stream and deletes it when the constructor throws.
        writer.reset (wav.createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, bits, {}, 0));
        if (writer == nullptr)
            throw RenderError ("cannot write a " + juce::String (sampleRate) + " Hz WAV file");

        stream.release(); // the writer owns it now
    }

    // The block must hold at least numChannels channels of numFrames samples.
    void write (const juce::AudioBuffer<float>& block, int numFrames) override
    {
        if (!writer->writeFromAudioSampleBuffer (block, 0, numFrames))
            throw RenderError ("writing " + temporary.getTargetFile().getFullPathName() + " failed (is the disk full?)");
    }

    void commit (bool replaceExisting) override
    {
        writer.reset(); // completes the header and closes the file

        // The target existed before the render only when overwriting was already allowed. Without
        // that, its presence now means another process created it during the render.
        if (!replaceExisting && temporary.getTargetFile().exists())
            throw RenderError (temporary.getTargetFile().getFullPathName() +
                               " appeared while rendering; it is kept (--overwrite replaces it)");

        // Without commit, the TemporaryFile destructor deletes the temporary file and the target
        // is left as it was.
        if (!temporary.overwriteTargetFileWithTemporary())
            throw RenderError ("cannot replace " + temporary.getTargetFile().getFullPathName());
    }

private:
    juce::TemporaryFile temporary;
    // Declared after temporary, so it is destroyed first. That closes the stream before the
    // temporary file is deleted.
    std::unique_ptr<juce::AudioFormatWriter> writer;
};

class SndfileWriter final : public AudioFileWriter
{
public:
    // A lossy format is always fed floats, whatever --bits says. A lossless one gets the requested
    // type, 24-bit by default.
    SndfileWriter (const juce::File& target, const OutputFormat& output, double sampleRate, int numChannelsToUse) :
        temporary (target), numChannels (numChannelsToUse),
        sampleType (isLossy (output.format) ? SampleType::float32 : output.sampleTypeOrDefault())
    {
        stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());
        if (stream->failedToOpen())
            throw RenderError ("cannot write " + target.getFullPathName());
        // Set before sf_open_virtual, which already writes the header through these callbacks.
        io.output = stream.get();

        SF_INFO info{};
        // The cast truncates, so a fractional rate such as 44100.5 is written as 44100.
        info.samplerate = (int) sampleRate;
        info.channels = numChannels;
        info.format = entryOf (output.format).sndfileMajor;
        if (output.format == FileFormat::ogg)
            info.format |= SF_FORMAT_VORBIS;
        else if (output.format == FileFormat::opus)
            info.format |= SF_FORMAT_OPUS;
        else if (output.format == FileFormat::mp3)
            info.format |= SF_FORMAT_MPEG_LAYER_III;
        else
            info.format |= sampleType == SampleType::int16   ? SF_FORMAT_PCM_16
                           : sampleType == SampleType::int24 ? SF_FORMAT_PCM_24
                                                             : SF_FORMAT_FLOAT;

        auto callbacks = StreamIo::callbacks();
        // On failure sf_strerror (nullptr) reports the error of this last failed open.
        file = sf_open_virtual (&callbacks, SFM_WRITE, &info, &io);
        if (file == nullptr)
            throw RenderError ("cannot write " + describe (output) + " to " + target.getFullPathName() +
                               " (libsndfile: " + juce::String (sf_strerror (nullptr)) + ")");

        // No PEAK chunk: it carries the time of writing, and a render is the same bytes every time.
        sf_command (file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);

        if (isLossy (output.format))
        {
            // The --quality scale of 0 to 10 maps onto libsndfile's 0 to 1. The default 5 gives
            // 0.5.
            double quality = output.quality.value_or (5.0) / 10.0;
            sf_command (file, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof (quality));
        }
    }

    // Without commit, this closes the SNDFILE first. The stream and then the temporary file go
    // with the members, so the target is untouched.
    ~SndfileWriter() override { close(); }

    void write (const juce::AudioBuffer<float>& block, int numFrames) override
    {
        // libsndfile takes interleaved frames. Frame i of channel c goes to index i * numChannels
        // + c; for example, frame 3 of the right channel in stereo lands at 7.
        const auto samples = (size_t) numFrames * (size_t) numChannels;
        sf_count_t written = 0;

        if (sampleType == SampleType::float32)
        {
            floats.resize (samples);
            for (int channel = 0; channel < numChannels; ++channel)
            {
                const auto* source = block.getReadPointer (channel);
                for (int i = 0; i < numFrames; ++i)
                    floats[(size_t) (i * numChannels + channel)] = source[i];
            }
            written = sf_writef_float (file, floats.data(), numFrames);
        }
        else
        {
            ints.resize (samples);
            for (int channel = 0; channel < numChannels; ++channel)
            {
                const auto* source = block.getReadPointer (channel);
                for (int i = 0; i < numFrames; ++i)
                    ints[(size_t) (i * numChannels + channel)] = toInt32AsTheWavWriterDoes (source[i]);
            }
            written = sf_writef_int (file, ints.data(), numFrames);
        }

        // A short frame count or a failed stream status is treated alike. A failed write callback
        // shows in either one.
        if (written != numFrames || stream->getStatus().failed())
            throw RenderError ("writing " + temporary.getTargetFile().getFullPathName() + " failed (is the disk full?)");
    }

    void commit (bool replaceExisting) override
    {
        // sf_close must run before the flush, because closing can still write header fields
        // through the stream.
        const auto closed = close();
        stream->flush();
        const auto streamFailed = stream->getStatus().failed();
        // The file is closed here, before the temporary file is renamed over the target.
        stream.reset();

        if (closed != 0 || streamFailed)
            throw RenderError ("writing " + temporary.getTargetFile().getFullPathName() + " failed (is the disk full?)");

        if (!replaceExisting && temporary.getTargetFile().exists())
            throw RenderError (temporary.getTargetFile().getFullPathName() +
                               " appeared while rendering; it is kept (--overwrite replaces it)");

        if (!temporary.overwriteTargetFileWithTemporary())
            throw RenderError ("cannot replace " + temporary.getTargetFile().getFullPathName());
    }

private:
    // Safe to call twice: the second call finds a null handle and returns 0.
    int close()
    {
        const auto result = file != nullptr ? sf_close (file) : 0;
        file = nullptr;
        return result;
    }

    juce::TemporaryFile temporary; // declared first: deleted after the stream that writes it is gone
    std::unique_ptr<juce::FileOutputStream> stream;
    // Its address is held by libsndfile for as long as the file is open.
    StreamIo io;
    SNDFILE* file = nullptr;
    const int numChannels;
    const SampleType sampleType;
    // Scratch buffers that keep their capacity between blocks; only the one matching sampleType is
    // used.
    std::vector<float> floats;
    std::vector<int> ints;
};
} // namespace

juce::String formatName (FileFormat format) { return entryOf (format).name; }

juce::String extensionOf (FileFormat format)
{
    // The first name in the semicolon list is the one written; for example, "aiff;aif;aifc" gives
    // "aiff".
    return juce::String (entryOf (format).extensions).upToFirstOccurrenceOf (";", false, false);
}

juce::String allFormatNames()
{
    juce::StringArray names;
    for (const auto& entry : formats)
        names.add (entry.name);
    return names.joinIntoString (", ");
}

// The match ignores case, so "FLAC" and "flac" both give flac.
std::optional<FileFormat> formatNamed (const juce::String& name)
{
    for (const auto& entry : formats)
        if (name.equalsIgnoreCase (entry.name))
            return entry.format;
    return std::nullopt;
}

// hasFileExtension takes the semicolon list, so ".aif" and ".aifc" both map to aiff.
std::optional<FileFormat> formatOfFile (const juce::File& file)
{
    for (const auto& entry : formats)
        if (file.hasFileExtension (entry.extensions))
            return entry.format;
    return std::nullopt;
}

bool isLossy (FileFormat format) { return entryOf (format).lossy; }

// .rf64 files are read, but have no table row because they are never written.
bool looksLikeAudioFile (const juce::File& file) { return formatOfFile (file).has_value() || file.hasFileExtension ("rf64"); }

juce::String whyOptionsDoNotFit (const OutputFormat& output)
{
    const auto name = displayName (output.format);

    // For a lossy format, only --bits is wrong; --quality is its own option.
    if (isLossy (output.format))
    {
        if (output.sampleType.has_value())
            return "--bits does not apply to " + name + ", which is lossy; --quality (0 to 10) sets how good it sounds";
        return {};
    }

    if (output.quality.has_value())
        return "--quality applies to the lossy formats (ogg, opus, mp3); " + name + " is lossless, and --bits sets its samples";

    // The other lossless formats take all three sample types, so only FLAC is checked here.
    if (output.format == FileFormat::flac && output.sampleType == SampleType::float32)
        return "FLAC holds 16 or 24-bit integer samples, not float; choose --bits 16 or 24, or a format that holds float (wav, aiff, w64, "
               "caf)";

    return {};
}

juce::String whyRenderDoesNotFit (const OutputFormat& output, double sampleRate, int numChannels, juce::int64 maxFrames)
{
    switch (output.format)
    {
        case FileFormat::opus:
            // The rate must equal one of the list exactly; for example, 44100 is refused for Opus
            // but accepted for MP3.
            if (!contains (opusRates, sampleRate))
                return "Opus is written at " + ratesText (opusRates) + ", not " + rateText (sampleRate) +
                       "; choose --format ogg (Ogg Vorbis takes any rate) or mp3, or resample the input";
            break;
        case FileFormat::mp3:
            if (!contains (mp3Rates, sampleRate))
                return "MP3 is written at " + ratesText (mp3Rates) + ", not " + rateText (sampleRate) +
                       "; choose --format ogg (Ogg Vorbis takes any rate), or resample the input";
            break;
        case FileFormat::flac:
            if (sampleRate > largestFlacRate)
                return "FLAC is written at up to 655.35 kHz, not " + rateText (sampleRate) + "; choose --format wav, w64 or caf";
            break;
        case FileFormat::aiff:
        {
            // The AIFF size is estimated from the largest frame count, with bytes per sample taken
            // from the sample type.
            const auto bytesPerSample = output.sampleTypeOrDefault() == SampleType::int16   ? 2
                                        : output.sampleTypeOrDefault() == SampleType::int24 ? 3
                                                                                            : 4;
            // The sum is done in double so it cannot overflow. For example, stereo 24-bit uses 6
            // bytes a frame, so about 715.8 million frames fit, which is roughly 4.1 hours at 48
            // kHz.
            if ((double) maxFrames * numChannels * bytesPerSample > (double) std::numeric_limits<juce::uint32>::max() - 1024.0)
                return "an AIFF file holds at most 4 GiB and this render could pass it; choose --format wav (written as RF64 past 4 GiB), "
                       "w64 or caf";
            break;
        }
        case FileFormat::wav:
        case FileFormat::ogg:
        case FileFormat::w64:
        case FileFormat::caf:
            break;
    }
    return {};
}

juce::String describe (const OutputFormat& output)
{
    const auto name = displayName (output.format);
    if (isLossy (output.format))
        return name + " (quality " + juce::String (output.quality.value_or (5.0)) + ")";

    // An absent --bits is described as 24-bit, matching what the writers use.
    const auto type = output.sampleTypeOrDefault();
    return juce::String (type == SampleType::int16 ? "16-bit " : type == SampleType::int24 ? "24-bit " : "32-bit float ") + name;
}

struct AudioFileReader::Impl
{
    std::unique_ptr<juce::FileInputStream> stream;
    StreamIo io;
    SNDFILE* file = nullptr;
    std::vector<float> interleaved;

    // This runs before the members are destroyed, so sf_close still has the stream it reads
    // through.
    ~Impl()
    {
        if (file != nullptr)
            sf_close (file);
    }
};

AudioFileReader::AudioFileReader (const juce::File& fileToRead) : impl (std::make_unique<Impl>()), file (fileToRead)
{
    const auto path = file.getFullPathName();

    // These checks come before libsndfile, so a missing path, a folder or an empty file each get
    // their own message rather than a decoder error.
    if (!file.exists())
        throw RenderError ("no such file: " + path);

    if (file.isDirectory())
        throw RenderError (path + " is a folder, not an audio file");

    if (file.getSize() == 0)
        throw RenderError (path + " is empty: it holds no audio");

    impl->stream = std::make_unique<juce::FileInputStream> (file);
    if (impl->stream->failedToOpen())
        throw RenderError ("cannot open " + path + ": " + impl->stream->getStatus().getErrorMessage());

    impl->io.input = impl->stream.get();
    auto callbacks = StreamIo::callbacks();
    SF_INFO info{};
    // On success, info holds the format, rate, channel count and frame count from the header.
    impl->file = sf_open_virtual (&callbacks, SFM_READ, &info, &impl->io);

    if (impl->file == nullptr)
    {
        // The reason is taken first, because the fallback below does its own file reading.
        const juce::String reason (sf_strerror (nullptr));

        // A WAV header that libsndfile refuses: say which of its fields is unusable.
        if (const auto fields = wavFormatFields (file))
        {
            // Only a zero channel count or a zero rate gets a specific message. Any other WAV that
            // libsndfile refused falls through to the general one.
            if (fields->first == 0)
                throw RenderError (path + " has no audio channels (its header says 0)");
            if (fields->second == 0)
                throw RenderError (path + " has an unusable sample rate (0 Hz)");
        }

        throw RenderError ("cannot read " + path +
                           ": not a WAV or AIFF file, nor FLAC, Ogg Vorbis, Opus, MP3, W64, RF64 or CAF, or damaged (libsndfile: " +
                           reason.trimCharactersAtEnd (".") + ")");
    }

    SF_FORMAT_INFO formatInfo{};
    // Only the major container part is kept for the name lookup. SFC_GET_FORMAT_INFO returns 0
    // when it finds the format.
    formatInfo.format = info.format & SF_FORMAT_TYPEMASK;
    if (sf_command (impl->file, SFC_GET_FORMAT_INFO, &formatInfo, sizeof (formatInfo)) == 0 && formatInfo.name != nullptr)
        formatDescription = formatInfo.name;

    sampleRate = info.samplerate;
    numChannels = info.channels;
    frames = info.frames;

    // Every later step reads into a block of one or two channels, so other counts are refused
    // here.
    if (numChannels < 1 || numChannels > 2)
        throw RenderError (path + " has " + plural (numChannels, "channel") + "; only mono and stereo are supported");

    // The negated form also refuses a NaN rate, which fails both comparisons.
    if (!(sampleRate >= 1000.0 && sampleRate <= 768000.0))
        throw RenderError (path + " has an unusable sample rate (" + juce::String (sampleRate) + " Hz)");

    // libsndfile gives the largest count for a stream whose end it cannot find.
    if (frames < 0 || frames >= std::numeric_limits<sf_count_t>::max() / 2)
        throw RenderError ("cannot tell how long " + path + " is: it is damaged or cut short");

    // libsndfile counts only the frames that are present. For example, a WAV header of 480000
    // frames over 240000 present gives 240000 missing, and rendering continues.
    if (const auto header = headerOf (file); header != nullptr && header->lengthInSamples > frames)
    {
        if (frames == 0)
            throw RenderError (path + " holds no audio: its header promises " +
                               secondsText ((double) header->lengthInSamples / sampleRate) + " but the file ends before the first sample");
        missingFrames = header->lengthInSamples - frames;
    }

    // Reached when both the header and libsndfile agree on zero frames, or when no WAV or AIFF
    // header was found.
    if (frames == 0)
        throw RenderError (path + " holds no audio");
}

AudioFileReader::~AudioFileReader() = default;

void AudioFileReader::read (juce::AudioBuffer<float>& block, int numFrames)
{
    // The interleaved buffer grows to the largest block asked for and keeps that size.
    impl->interleaved.resize ((size_t) numFrames * (size_t) numChannels);
    const auto got = sf_readf_float (impl->file, impl->interleaved.data(), numFrames);

    // A short read throws even on the last block, so the caller must not ask for more than the
    // frames that remain. The libsndfile reason is added only when it reports an error, not for a
    // plain early end.
    if (got != numFrames)
    {
        const juce::String reason (sf_strerror (impl->file));
        throw RenderError (
            file.getFullPathName() + " ends early: it is damaged or cut short" +
            (sf_error (impl->file) != SF_ERR_NO_ERROR ? " (libsndfile: " + reason.trimCharactersAtEnd (".") + ")" : juce::String()));
    }

    // De-interleaves: the sample at i * numChannels + channel goes to sample i of that channel.
    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* destination = block.getWritePointer (channel);
        for (int i = 0; i < numFrames; ++i)
            destination[i] = impl->interleaved[(size_t) (i * numChannels + channel)];
    }
}

std::unique_ptr<AudioFileWriter> createWriter (const juce::File& target, const OutputFormat& output, double sampleRate, int numChannels)
{
    // WAV alone goes through JUCE's writer. Every other format, lossless or lossy, goes through
    // libsndfile.
    if (output.format == FileFormat::wav)
        return std::make_unique<WavWriter> (target, output.sampleTypeOrDefault(), sampleRate, numChannels);

    return std::make_unique<SndfileWriter> (target, output, sampleRate, numChannels);
}
} // namespace brineflux::render
