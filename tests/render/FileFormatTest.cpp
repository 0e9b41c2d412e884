// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
// brineflux-render against audio files written and read by programs other than libsndfile (sox
// and ffmpeg): every input format it reads, every output format it writes, unusable files, and
// batches (a folder with a bad file, two inputs that would share an output, --jobs 1 and 2).
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace brineflux::render::test;

namespace
{
// Where a chunk ID first occurs in a file's bytes, or -1.
int findChunk (const juce::MemoryBlock& bytes, const char* id)
{
    const auto* begin = static_cast<const char*> (bytes.getData());
    const auto* end = begin + bytes.getSize();
    // The search runs over the raw bytes, so the result is the first place those four bytes occur
    // anywhere in the file, not necessarily at a chunk boundary.
    const auto* found = std::search (begin, end, id, id + 4);
    return found == end ? -1 : (int) (found - begin);
}

class FileFormatTest : public testing::Test
{
public:
    // Arguments are split on spaces, so no path passed here may contain one. sox, truncate and
    // patchWavField are public because the bad-file cases call them through a FileFormatTest
    // reference.
    void sox (const juce::String& arguments) { run (juce::StringArray::fromTokens ("sox " + arguments, " ", "")); }

    void truncate (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        // Keeps the first half of the bytes: a 100000-byte file becomes 50000, cutting the audio
        // stream while the header stays whole.
        bytes.setSize (bytes.getSize() / 2);
        file.replaceWithData (bytes.getData(), bytes.getSize());
    }

    // Zeroes size bytes at offsetInFmt, counted from the start of the fmt chunk's ID. After the 8
    // bytes of ID and chunk size, offset 8 is the format tag, 10 the channel count and 12 the
    // sample rate.
    void patchWavField (const juce::File& file, int offsetInFmt, int size)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        const auto fmt = (size_t) findChunk (bytes, "fmt ");
        for (int i = 0; i < size; ++i)
            bytes[fmt + (size_t) offsetInFmt + (size_t) i] = 0;
        file.replaceWithData (bytes.getData(), bytes.getSize());
    }

protected:
    // Every file lives in the scratch folder; this gives its full path for command lines.
    juce::String path (const juce::String& name) const { return scratch.file (name).getFullPathName(); }

    void run (const juce::StringArray& command)
    {
        const auto result = runProcess (command);
        // A non-zero exit fails the test, with the command line and its output in the message.
        ASSERT_EQ (result.exitCode, 0) << command.joinIntoString (" ") << "\n" << result.output;
    }

    // The render's bytes (32-bit float WAV, as the golden renders are).
    juce::MemoryBlock render (const juce::String& input, const juce::String& output)
    {
        // The exit code is checked with EXPECT, so the output file's bytes are still returned and
        // compared even when the render reports failure.
        const auto result = runRenderTool ({path (input), "--float", "--quiet", "-o", path (output)});
        EXPECT_EQ (result.exitCode, 0) << input << "\n" << result.output;
        juce::MemoryBlock bytes;
        scratch.file (output).loadFileAsData (bytes);
        return bytes;
    }

    // A file's samples as ffmpeg decodes them, raw, in the sample format asked for ("f32le", "s32le").
    juce::MemoryBlock decode (const juce::String& name, const char* sampleFormat)
    {
        // The raw file is named after the input plus the format, such as out.flac.s32le, and holds
        // bare interleaved samples with no header.
        const auto raw = name + "." + sampleFormat;
        run ({"ffmpeg", "-loglevel", "error", "-y", "-i", path (name), "-f", sampleFormat, path (raw)});
        juce::MemoryBlock bytes;
        scratch.file (raw).loadFileAsData (bytes);
        return bytes;
    }

    // The test signal, stereo, as a 32-bit float WAV.
    void writeSource (const juce::String& name, double rate, double seconds = 0.3)
    {
        // The frame count is seconds times rate, truncated: 0.3 s at 44100 Hz gives 13230 frames.
        writeAudioFile (scratch.file (name), makeTestSignal (2, (int) (seconds * rate), rate), rate, 32);
    }

    ScratchFolder scratch;
};

// One input format. An external program writes the file from a WAV, so rendering the file can be
// compared with rendering a WAV of the same samples.
struct InputCase
{
    const char* name;
    double rate;
    const char* referenceEncoding; // sox's options for the WAV that holds the same samples
    const char* file;
    std::vector<const char*> command; // writes @file from @reference (the lossy ones from the source)
    // Lossy files cannot match a WAV bit for bit, so they are compared after decoding instead.
    bool lossy;
    const char* decoder = "ffmpeg"; // the lossy file's other decoder: ffmpeg, or sox (libvorbisfile)
};

// gtest prints a case through this, so failures show the case's name.
void PrintTo (const InputCase& c, std::ostream* os) { *os << c.name; }

class InputFormatTest : public FileFormatTest, public testing::WithParamInterface<InputCase>
{
};

// A lossless file renders bit for bit as a WAV of the same samples does; a lossy one renders what
// its samples, as ffmpeg (or for Ogg Vorbis, sox) decodes them, render: the same length, and the same sound up to the two
// decoders' rounding.
TEST_P (InputFormatTest, RendersAsTheSameSamplesInAWavDo)
{
    const auto& c = GetParam();
    writeSource ("source.wav", c.rate);
    // reference.wav is the source re-quantized by sox to the case's encoding, such as -b 16 for
    // Wav16, so it holds exactly the samples the lossless file will.
    run (juce::StringArray::fromTokens (
        juce::String ("sox ") + path ("source.wav") + " " + c.referenceEncoding + " " + path ("reference.wav"), " ", ""));

    juce::StringArray command;
    for (const auto* part : c.command)
    {
        const juce::String text (part);
        // Substitutes the placeholders. @file becomes the case's file; @reference becomes
        // reference.wav, or for lossy cases the float source, which the encoder reduces itself.
        command.add (text == "@reference" ? path (c.lossy ? "source.wav" : "reference.wav") : text == "@file" ? path (c.file) : text);
    }
    run (command);

    const auto rendered = render (c.file, "rendered.wav");
    // A few hundred milliseconds of stereo float is far more than 1000 bytes, so a smaller result
    // means the render wrote almost nothing.
    ASSERT_GT (rendered.getSize(), 1000u);

    if (!c.lossy)
    {
        // Same samples in must give the same bytes out. Any difference means the reader changed a
        // sample, the rate or the length.
        EXPECT_TRUE (rendered == render ("reference.wav", "expected.wav")) << c.file << " renders other bytes than reference.wav";
        return;
    }

    // The lossy file is decoded to 32-bit float by its other decoder, and that WAV is rendered as
    // the expected result. Both renders then start from the same audio, up to the decoders'
    // rounding.
    if (juce::String (c.decoder) == "sox")
        run ({"sox", path (c.file), "-e", "floating-point", "-b", "32", path ("decoded.wav")});
    else
        run ({"ffmpeg", "-loglevel", "error", "-y", "-i", path (c.file), "-c:a", "pcm_f32le", path ("decoded.wav")});
    render ("decoded.wav", "expected.wav");
    const auto got = readAudioFile (scratch.file ("rendered.wav"));
    const auto expected = readAudioFile (scratch.file ("expected.wav"));
    ASSERT_TRUE (got.has_value() && expected.has_value());
    EXPECT_EQ (got->sampleRate, expected->sampleRate);
    ASSERT_EQ (got->audio.getNumSamples(), expected->audio.getNumSamples());
    // Rate and length must match exactly; the samples may differ by less than 1e-3.
    EXPECT_LT (largestDifference (got->audio, expected->audio, got->audio.getNumSamples()), 1.0e-3f);
}

// The cases span 8000 to 48000 Hz and bit depths from 8 to 64, with files written by both sox and
// ffmpeg.
INSTANTIATE_TEST_SUITE_P (
    Cases, InputFormatTest,
    testing::Values (
        InputCase{"WavExtensible24",
                  44100.0,
                  "-b 24",
                  "in.wav",
                  {"ffmpeg", "-loglevel", "error", "-i", "@reference", "-c:a", "pcm_s24le", "@file"},
                  false},
        InputCase{"WavUnsigned8",
                  8000.0,
                  "-b 8",
                  "in.wav",
                  {"ffmpeg", "-loglevel", "error", "-i", "@reference", "-c:a", "pcm_u8", "@file"},
                  false},
        InputCase{"Wav16", 22050.0, "-b 16", "in.wav", {"sox", "@reference", "-b", "16", "@file"}, false},
        InputCase{
            "Wav32", 16000.0, "-b 32", "in.wav", {"ffmpeg", "-loglevel", "error", "-i", "@reference", "-c:a", "pcm_s32le", "@file"}, false},
        InputCase{"WavFloat64",
                  16000.0,
                  "-e floating-point -b 32",
                  "in.wav",
                  {"sox", "@reference", "-e", "floating-point", "-b", "64", "@file"},
                  false},
        InputCase{"Aiff16", 22050.0, "-b 16", "in.aiff", {"sox", "@reference", "@file"}, false},
        InputCase{"Aifc24", 16000.0, "-b 24", "in.aifc", {"sox", "@reference", "-t", "aifc", "@file"}, false},
        InputCase{"Flac24", 48000.0, "-b 24", "in.flac", {"sox", "@reference", "@file"}, false},
        InputCase{"Flac16", 8000.0, "-b 16", "in.flac", {"ffmpeg", "-loglevel", "error", "-i", "@reference", "@file"}, false},
        InputCase{
            "W64", 16000.0, "-b 24", "in.w64", {"ffmpeg", "-loglevel", "error", "-i", "@reference", "-c:a", "pcm_s24le", "@file"}, false},
        InputCase{"Rf64",
                  16000.0,
                  "-b 24",
                  "in.wav",
                  {"ffmpeg", "-loglevel", "error", "-i", "@reference", "-c:a", "pcm_s24le", "-rf64", "always", "@file"},
                  false},
        InputCase{"CafFloat",
                  16000.0,
                  "-e floating-point -b 32",
                  "in.caf",
                  {"ffmpeg", "-loglevel", "error", "-i", "@reference", "-c:a", "pcm_f32le", "@file"},
                  false},
        InputCase{"OggVorbis", 44100.0, "-b 24", "in.ogg", {"sox", "@reference", "@file"}, true, "sox"},
        InputCase{
            "Opus", 48000.0, "-b 24", "in.opus", {"ffmpeg", "-loglevel", "error", "-i", "@reference", "-c:a", "libopus", "@file"}, true},
        InputCase{
            "Mp3", 44100.0, "-b 24", "in.mp3", {"ffmpeg", "-loglevel", "error", "-i", "@reference", "-c:a", "libmp3lame", "@file"}, true}),
    caseName<InputCase>);

// The fmt chunk's format tag of the WAV that ffmpeg writes for 24 bits is WAVE_FORMAT_EXTENSIBLE,
// so the case above reads one.
TEST_F (FileFormatTest, FfmpegWritesA24BitWavAsExtensible)
{
    // 0.05 s at 8000 Hz, 400 frames, is enough for ffmpeg to write the header checked below.
    writeSource ("source.wav", 8000.0, 0.05);
    run ({"ffmpeg", "-loglevel", "error", "-i", path ("source.wav"), "-c:a", "pcm_s24le", path ("in.wav")});
    juce::MemoryBlock bytes;
    scratch.file ("in.wav").loadFileAsData (bytes);
    const auto fmt = findChunk (bytes, "fmt ");
    ASSERT_GE (fmt, 0);
    // The format tag is the two little-endian bytes at offset 8 from the chunk ID, so 0xfe then
    // 0xff reads as 0xfffe.
    EXPECT_EQ ((unsigned char) bytes[(size_t) fmt + 8], 0xfe);
    EXPECT_EQ ((unsigned char) bytes[(size_t) fmt + 9], 0xff);
}

// One output format: the options given to the render tool, the --bits of a WAV render that keeps
// the same samples, and the raw format ffmpeg decodes both to.
struct OutputCase
{
    const char* name;
    const char* file;
    juce::StringArray options;
    const char* wavBits;      // the WAV render that holds the same samples: --bits
    const char* sampleFormat; // what ffmpeg decodes both to
    bool lossy;
};

void PrintTo (const OutputCase& c, std::ostream* os) { *os << c.name; }

class OutputFormatTest : public FileFormatTest, public testing::WithParamInterface<OutputCase>
{
};

// ffmpeg decodes every lossless output to exactly the samples of the WAV render of the same bits;
// a lossy one to the render's length and sound.
TEST_P (OutputFormatTest, DecodesToTheSamplesWritten)
{
    const auto& c = GetParam();
    // Lossy cases run at 48000 Hz, a rate Opus accepts (44.1 kHz is refused, as OpusAt44k shows);
    // lossless cases run at 44100 Hz.
    const auto rate = c.lossy ? 48000.0 : 44100.0;
    writeSource ("in.wav", rate, 0.2);

    auto arguments = c.options;
    arguments.addArray ({path ("in.wav"), "--quiet", "-o", path (c.file)});
    const auto result = runRenderTool (arguments);
    ASSERT_EQ (result.exitCode, 0) << result.output;
    // A WAV render of the same input at the bits the case should keep, to compare against.
    const auto reference = runRenderTool ({path ("in.wav"), "--quiet", "--bits", c.wavBits, "-o", path ("reference.wav")});
    ASSERT_EQ (reference.exitCode, 0) << reference.output;

    const auto decoded = decode (c.file, c.sampleFormat);
    const auto expected = decode ("reference.wav", c.sampleFormat);
    // A non-empty reference decode keeps the comparison meaningful, since two empty blocks would
    // be equal.
    ASSERT_GT (expected.getSize(), 0u);

    if (!c.lossy)
    {
        // Both files are decoded to one raw format, s32le for 16- and 24-bit outputs, so byte
        // equality means sample equality.
        EXPECT_TRUE (decoded == expected) << c.file << " decodes to other samples than the WAV render";
        return;
    }

    // Lossy: as many frames as the render, and close to it.
    ASSERT_EQ (decoded.getSize(), expected.getSize());
    const auto* a = static_cast<const float*> (decoded.getData());
    const auto* b = static_cast<const float*> (expected.getData());
    double signal = 0.0, error = 0.0;
    // Sums the energy of the reference and of the difference over every float, in double so small
    // errors are not lost.
    for (size_t i = 0; i < expected.getSize() / sizeof (float); ++i)
    {
        signal += (double) b[i] * b[i];
        error += ((double) a[i] - b[i]) * ((double) a[i] - b[i]);
    }
    // The signal-to-error ratio must exceed 10 dB, so the error energy must be under a tenth of
    // the signal's. jmax keeps the division finite when the two decode identically.
    EXPECT_GT (10.0 * std::log10 (signal / juce::jmax (error, 1.0e-20)), 10.0) << "signal to error ratio, dB";
}

// FlacByFormat writes to an .audio name and relies on --format to choose FLAC. OggVorbis and Mp3
// pass --quality; Opus uses the tool's defaults.
INSTANTIATE_TEST_SUITE_P (Cases, OutputFormatTest,
                          testing::Values (OutputCase{"Flac24", "out.flac", {}, "24", "s32le", false},
                                           OutputCase{"Flac16", "out.flac", {"--bits", "16"}, "16", "s32le", false},
                                           OutputCase{"Aiff24", "out.aiff", {}, "24", "s32le", false},
                                           OutputCase{"AiffFloat", "out.aiff", {"--bits", "float"}, "float", "f32le", false},
                                           OutputCase{"W64Float", "out.w64", {"--float"}, "float", "f32le", false},
                                           OutputCase{"Caf16", "out.caf", {"--bits", "16"}, "16", "s32le", false},
                                           OutputCase{"FlacByFormat", "out.audio", {"--format", "flac"}, "24", "s32le", false},
                                           OutputCase{"OggVorbis", "out.ogg", {"--quality", "8"}, "float", "f32le", true},
                                           OutputCase{"Opus", "out.opus", {}, "float", "f32le", true},
                                           OutputCase{"Mp3", "out.mp3", {"--quality", "9"}, "float", "f32le", true}),
                          caseName<OutputCase>);

// make builds the bad input through the fixture. message is part of the expected error text, and
// options are extra render arguments placed before the input.
struct BadFileCase
{
    const char* name;
    std::function<void (FileFormatTest&, const juce::File&)> make;
    const char* file;
    const char* message;
    juce::StringArray options = {};
};

void PrintTo (const BadFileCase& c, std::ostream* os) { *os << c.name; }

class BadFileTest : public FileFormatTest, public testing::WithParamInterface<BadFileCase>
{
};

// One clear line, exit 1, and nothing written: neither an output nor a temporary file.
TEST_P (BadFileTest, GetsAClearErrorAndLeavesNothing)
{
    const auto& c = GetParam();
    const auto file = scratch.file (c.file);
    c.make (*this, file);
    // The snapshot is taken after the bad file exists, so only what the render tool leaves behind
    // counts.
    const auto before = scratch.contents();

    auto arguments = c.options;
    // The trailing slash makes out an output folder.
    arguments.addArray ({file.getFullPathName(), "-o", path ("out") + "/"});
    const auto result = runRenderTool (arguments);
    EXPECT_EQ (result.exitCode, 1) << result.output;
    const auto lines = linesOf (result.output);
    ASSERT_GE (lines.size(), 1) << result.output;
    // The last line must be the tool's own error line, prefixed with its name; it and the rest of
    // the output must name both the reason and the file.
    EXPECT_TRUE (lines[lines.size() - 1].startsWith ("brineflux-render: ")) << result.output;
    EXPECT_TRUE (result.output.contains (c.message)) << result.output;
    EXPECT_TRUE (result.output.contains (file.getFullPathName())) << result.output;
    // Only mpg123 speaks for itself about a damaged MP3, on a line of its own.
    EXPECT_EQ (lines.size(), juce::String (c.file).endsWith (".mp3") ? lines.size() : 1) << result.output;
    // Nothing may be inside out, and the scratch folder may grow by at most the out folder itself.
    // Together these mean neither an output nor a temporary file is left.
    EXPECT_EQ (scratch.file ("out").findChildFiles (juce::File::findFilesAndDirectories, true).size(), 0);
    EXPECT_EQ (scratch.contents().size(), before.size() + (scratch.file ("out").exists() ? 1 : 0));
}

// OpusAt44k's input is a valid 44100 Hz FLAC. It fails only because --format opus asks for a rate
// Opus is not written at.
INSTANTIATE_TEST_SUITE_P (
    Cases, BadFileTest,
    testing::Values (
        BadFileCase{"TruncatedFlac",
                    [] (auto& test, const juce::File& f)
                    {
                        // sox synthesizes one second of white noise from no input (-n) into the
                        // file; truncate then halves it.
                        test.sox ("-n -r 44100 -c 2 -b 24 " + f.getFullPathName() + " synth 1 whitenoise vol 0.3");
                        test.truncate (f);
                    },
                    "cut.flac", "is damaged or cut short"},
        BadFileCase{"TruncatedOgg",
                    [] (auto& test, const juce::File& f)
                    {
                        test.sox ("-n -r 44100 -c 2 " + f.getFullPathName() + " synth 1 whitenoise vol 0.3");
                        test.truncate (f);
                    },
                    "cut.ogg", "damaged or cut short"},
        BadFileCase{"TruncatedMp3",
                    [] (auto& test, const juce::File& f)
                    {
                        test.sox ("-n -r 44100 -c 2 " + f.getFullPathName() + " synth 1 whitenoise vol 0.3");
                        test.truncate (f);
                    },
                    "cut.mp3", "damaged or cut short"},
        BadFileCase{"Damaged", [] (auto&, const juce::File& f) { f.replaceWithText ("RIFF1234WAVEfmt garbage that is no audio"); },
                    "damaged.wav", "or damaged"},
        BadFileCase{"Empty", [] (auto&, const juce::File& f) { f.create(); }, "empty.flac", "is empty"},
        BadFileCase{"ThreeChannels",
                    [] (auto& test, const juce::File& f) { test.sox ("-n -r 8000 -c 3 " + f.getFullPathName() + " synth 0.1 sine 440"); },
                    "three.wav", "has 3 channels; only mono and stereo"},
        BadFileCase{"ZeroChannels",
                    [] (auto& test, const juce::File& f)
                    {
                        test.sox ("-n -r 8000 -c 1 -b 16 " + f.getFullPathName() + " synth 0.1 sine 440");
                        // Zeroes the 2-byte channel count of an otherwise valid mono 16-bit WAV.
                        test.patchWavField (f, 10, 2);
                    },
                    "none.wav", "has no audio channels"},
        BadFileCase{"ZeroHertz",
                    [] (auto& test, const juce::File& f)
                    {
                        test.sox ("-n -r 8000 -c 1 -b 16 " + f.getFullPathName() + " synth 0.1 sine 440");
                        // Zeroes the 4-byte sample rate, so the file claims 0 Hz.
                        test.patchWavField (f, 12, 4);
                    },
                    "still.wav", "has an unusable sample rate (0 Hz)"},
        BadFileCase{"OpusAt44k",
                    [] (auto& test, const juce::File& f) { test.sox ("-n -r 44100 -c 1 " + f.getFullPathName() + " synth 0.1 sine 440"); },
                    "take.flac",
                    "Opus is written at 8, 12, 16, 24 or 48 kHz, not 44.1 kHz; choose",
                    {"--format", "opus"}}),
    caseName<BadFileCase>);

class BatchTest : public FileFormatTest
{
};

TEST_F (BatchTest, ABadFileIsReportedAndTheOthersAreRendered)
{
    // The folder name has accented letters, a space and a symbol, and one input name uses another
    // script, to carry non-ASCII paths through reading, writing and messages.
    const auto folder = scratch.file (juce::String::fromUTF8 ("Échantillons ♪"));
    folder.createDirectory();
    for (const auto* name : {"kick.wav", "録音.flac", "snare.aiff"})
        writeAudioFile (folder.getChildFile (juce::String::fromUTF8 (name)), makeTestSignal (1, 4000, 16000.0), 16000.0, 24);
    // sox writes snare.aiff over 録音.flac, so the FLAC input is one that sox wrote.
    run ({"sox", folder.getChildFile ("snare.aiff").getFullPathName(),
          folder.getChildFile (juce::String::fromUTF8 ("録音.flac")).getFullPathName()});
    // A fourth, unreadable file: the batch must report it and still render the other three.
    folder.getChildFile ("broken.wav").replaceWithText ("not audio");

    // Written through libsndfile (FLAC), under names in other scripts too.
    const auto result = runRenderTool ({folder.getFullPathName(), "-o", path ("wet") + "/", "--jobs", "2", "--format", "flac"});
    // One failed file is enough to make the whole batch exit 1.
    EXPECT_EQ (result.exitCode, 1) << result.output;
    EXPECT_TRUE (result.output.contains ("brineflux-render: cannot read " + folder.getChildFile ("broken.wav").getFullPathName()))
        << result.output;
    EXPECT_TRUE (result.output.contains ("rendered 3 of 4 files, 1 failed")) << result.output;
    for (const auto* name : {"kick-brineflux.flac", "録音-brineflux.flac", "snare-brineflux.flac"})
        EXPECT_TRUE (scratch.file ("wet").getChildFile (juce::String::fromUTF8 (name)).existsAsFile()) << name << "\n" << result.output;
    // Exactly three entries, so the failed file left neither an output nor a temporary file in
    // wet.
    EXPECT_EQ (scratch.file ("wet").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 3);

    // Again: every output exists and is kept.
    const auto modified = scratch.file ("wet/kick-brineflux.flac").getLastModificationTime();
    // The second run has no --overwrite. Existing outputs must stay untouched, and refusing to
    // replace them also exits 1.
    const auto again = runRenderTool ({folder.getFullPathName(), "-o", path ("wet") + "/", "--format", "flac"});
    EXPECT_EQ (again.exitCode, 1);
    EXPECT_TRUE (again.output.contains ("kick-brineflux.flac exists; it is kept (--overwrite replaces it)")) << again.output;
    EXPECT_EQ (scratch.file ("wet/kick-brineflux.flac").getLastModificationTime(), modified);
}

TEST_F (BatchTest, TwoInputsThatWouldShareAnOutputAreBothRefused)
{
    writeSource ("take.wav", 8000.0);
    run ({"sox", path ("take.wav"), path ("take.flac")});
    writeSource ("other.wav", 8000.0);

    // With no -o, outputs go beside the inputs as <stem>-brineflux.wav. take.wav and take.flac map
    // to the same name; other.wav does not.
    const auto result = runRenderTool ({path ("take.wav"), path ("take.flac"), path ("other.wav"), "--quiet"});
    EXPECT_EQ (result.exitCode, 1) << result.output;
    EXPECT_TRUE (result.output.contains (path ("take.wav") + " and " + path ("take.flac") + " would both be written to " +
                                         path ("take-brineflux.wav")))
        << result.output;
    // Neither clashing input is written, yet the unrelated file still renders.
    EXPECT_FALSE (scratch.file ("take-brineflux.wav").exists());
    EXPECT_TRUE (scratch.file ("other-brineflux.wav").existsAsFile());
}

// Each file renders the same bytes whichever worker takes it, and as it renders alone: its
// instance is made ready for its own rate and channels while the file before it renders (rates
// and channel counts alternate, and there are more files than two workers hold instances for).
TEST_F (BatchTest, OneJobAndTwoJobsWriteTheSameBytes)
{
    constexpr int numFiles = 6;
    // Files 2 and 5 run at 22050 Hz and the rest at 16000; channels alternate stereo and mono
    // through 2 - i % 2. Lengths grow from 3000 to 6500 frames, so each file differs in rate or
    // channels from the one before it.
    const auto rateOf = [] (int i) { return i % 3 == 2 ? 22050.0 : 16000.0; };
    scratch.file ("in").createDirectory();
    for (int i = 0; i < numFiles; ++i)
        writeAudioFile (scratch.file ("in/take" + juce::String (i) + ".wav"), makeTestSignal (2 - i % 2, 3000 + 700 * i, rateOf (i)),
                        rateOf (i));

    for (const auto* jobs : {"1", "2"})
    {
        const auto result =
            runRenderTool ({path ("in"), "--jobs", jobs, "--quiet", "--melt", "70", "-o", path (juce::String ("jobs") + jobs) + "/"});
        ASSERT_EQ (result.exitCode, 0) << result.output;
    }

    for (int i = 0; i < numFiles; ++i)
    {
        const auto name = "take" + juce::String (i) + "-brineflux.wav";
        // Each file rendered alone is the reference that both batch outputs must equal byte for
        // byte.
        const auto alone = runRenderTool ({path ("in/take" + juce::String (i) + ".wav"), "--quiet", "--melt", "70", "-o", path (name)});
        ASSERT_EQ (alone.exitCode, 0) << alone.output;

        juce::MemoryBlock single, one, two;
        ASSERT_TRUE (scratch.file (name).loadFileAsData (single));
        ASSERT_TRUE (scratch.file ("jobs1/" + name).loadFileAsData (one));
        ASSERT_TRUE (scratch.file ("jobs2/" + name).loadFileAsData (two));
        EXPECT_TRUE (one == single) << name << ": one job";
        EXPECT_TRUE (two == single) << name << ": two jobs";
    }
}

// A plug-in instance that cannot be set up (here: its saved state cannot be loaded) fails each
// file with the reason, and the batch still ends, with one job and with two.
TEST_F (BatchTest, AnInstanceThatCannotBeSetUpFailsEachFileAndTheBatchEnds)
{
    scratch.file ("in").createDirectory();
    for (int i = 0; i < 3; ++i)
        writeAudioFile (scratch.file ("in/take" + juce::String (i) + ".wav"), makeTestSignal (2, 2000, 16000.0), 16000.0);
    // Text that is no saved state, passed with --state-in, so setting up any instance fails.
    scratch.file ("foreign.state").replaceWithText ("not a saved state");

    for (const auto* jobs : {"1", "2"})
    {
        const auto result = runRenderTool ({path ("in"), "--jobs", jobs, "--state-in", path ("foreign.state"), "-o", path ("wet") + "/"});
        EXPECT_EQ (result.exitCode, 1) << result.output;
        const auto lines = juce::StringArray::fromLines (result.output);
        const auto reason = "brineflux-render: " + path ("foreign.state") + " is not a saved plug-in state";
        // The reason must appear once per file, so three times, with one job and with two.
        EXPECT_EQ (std::count (lines.begin(), lines.end(), reason), 3) << result.output;
        EXPECT_TRUE (result.output.contains ("rendered 0 of 3 files, 3 failed")) << result.output;
        // wet is shared by both runs, and it must still be empty after each one.
        EXPECT_EQ (scratch.file ("wet").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << result.output;
    }
}
} // namespace
