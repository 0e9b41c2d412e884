// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#pragma once

#include "RenderEngine.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <optional>

// The audio files that brineflux-render reads and writes. Every input is read through libsndfile,
// block by block: WAV (also WAVE_FORMAT_EXTENSIBLE, 8 to 32-bit integer, 32/64-bit float), AIFF and
// AIFF-C, FLAC, Ogg Vorbis, Opus, MP3, W64, RF64 and CAF. Outputs are written block by block too:
// WAV through JUCE's WAV writer (so that a WAV render keeps the bytes it always had, RF64 past
// 4 GiB included), every other format through libsndfile, with integer samples rounded exactly as
// the WAV writer rounds them.
namespace brineflux::render
{
enum class FileFormat
{
    wav,
    flac,
    ogg,
    opus,
    mp3,
    aiff,
    w64,
    caf
};

// What --bits asks for: integer samples of 16 or 24 bits, or 32-bit float. Lossy formats have none.
enum class SampleType
{
    int16,
    int24,
    float32
};

struct OutputFormat
{
    FileFormat format = FileFormat::wav;
    std::optional<SampleType> sampleType; // none: the format's default (24-bit for lossless formats)
    std::optional<double> quality;        // 0 to 10, for the lossy formats; none: 5

    SampleType sampleTypeOrDefault() const { return sampleType.value_or (SampleType::int24); }
};

// The format's name as --format takes it ("wav", "flac", ...), and its file extension.
juce::String formatName (FileFormat format);
juce::String extensionOf (FileFormat format);
juce::String allFormatNames(); // "wav, flac, ogg, ..."

// The format --format names, or that a file name's extension stands for (.wav, .flac, .ogg,
// .opus, .mp3, .aif/.aiff/.aifc, .w64, .caf).
std::optional<FileFormat> formatNamed (const juce::String& name);
std::optional<FileFormat> formatOfFile (const juce::File& file);

bool isLossy (FileFormat format);

// Whether a folder's file is an audio file that the tool reads, by its extension.
bool looksLikeAudioFile (const juce::File& file);

// Why the format cannot take these options at all ("FLAC holds 16 or 24-bit integer samples;
// choose --bits 16 or 24"), or empty.
juce::String whyOptionsDoNotFit (const OutputFormat& output);

// Why the format cannot carry a render of this rate, channel count and length (Opus at 44.1 kHz,
// AIFF past 4 GiB), saying what to choose instead; or empty.
juce::String whyRenderDoesNotFit (const OutputFormat& output, double sampleRate, int numChannels, juce::int64 maxFrames);

// "24-bit FLAC", "32-bit float WAV", "Ogg Vorbis (quality 5)": for the summary.
juce::String describe (const OutputFormat& output);

// An audio file read block by block through libsndfile. Opening it reads only its header; the
// constructor throws RenderError with a message that names the file and what is wrong with it.
class AudioFileReader
{
public:
    explicit AudioFileReader (const juce::File& file);
    ~AudioFileReader();

    AudioFileReader (const AudioFileReader&) = delete;
    AudioFileReader& operator= (const AudioFileReader&) = delete;

    double sampleRate = 0.0;
    int numChannels = 0;
    juce::int64 frames = 0;

    // Frames that a WAV or AIFF header promises beyond the end of the file (a recording that
    // stopped half-way, a copy that did not finish): those files are rendered as far as they go.
    juce::int64 missingFrames = 0;

    juce::String formatDescription; // libsndfile's name of the format, for example "FLAC (Free Lossless Audio Codec)"

    // Reads the next numFrames frames into the start of every channel of `block`. Throws
    // RenderError when the file ends early or cannot be decoded.
    void read (juce::AudioBuffer<float>& block, int numFrames);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
    const juce::File file;
};

// An output file written block by block into a temporary file beside it, which takes the output's
// name only on commit(). Destroyed without commit(), it deletes the temporary file and leaves the
// output as it was.
class AudioFileWriter
{
public:
    virtual ~AudioFileWriter() = default;

    // Throws RenderError when writing fails (a full disk).
    virtual void write (const juce::AudioBuffer<float>& block, int numFrames) = 0;

    // Completes the file and gives it the output's name. With replaceExisting false, an output that
    // has appeared since the render began is kept and RenderError thrown.
    virtual void commit (bool replaceExisting) = 0;
};

// Throws RenderError when the file cannot be created.
std::unique_ptr<AudioFileWriter> createWriter (const juce::File& target, const OutputFormat& output, double sampleRate, int numChannels);
} // namespace brineflux::render
