// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
// Plays a file of samples into JACK ports and records other JACK ports, sample for sample:
//
//   brineflux-jack-loopback IN.f32 CHANNELS PLAY_TO RECORD_FROM FRAMES OUT.f32
//
// IN.f32 holds interleaved 32-bit floats (native byte order), CHANNELS to a frame. PLAY_TO and
// RECORD_FROM are port name patterns with a %d for the channel number (from 1), such as
// "BRINEFLUX:in_%d". Two clients of the JACK server that JACK_DEFAULT_SERVER names (or the default
// one), a player and a recorder, are connected to those ports; from the first cycle after that,
// the player plays the file (then silence) and the recorder records FRAMES frames, which are
// written to OUT.f32 in the same form as IN.f32. The player and the recorder are two clients, so
// that JACK runs them before and after the ports' own client in every cycle. Samples move from
// and to memory only, with nothing in between: what is recorded is exactly what the ports held.
// Exits 0 when done; 1, with one message, on any failure (no server, a port missing, no cycle for
// 30 s). An xrun is reported, not failed: the test runs the server synchronously (jackd -S), where
// a late cycle delays the graph instead of dropping samples, and the recording is the judge.

#include <jack/jack.h>

#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#define MAX_CHANNELS 2

static float* input;
static size_t inputFrames;
static float* recording;
static size_t recordFrames;
static int channels;

static jack_port_t* playPorts[MAX_CHANNELS];
static jack_port_t* recordPorts[MAX_CHANNELS];
static atomic_int running;
static atomic_size_t played, recorded;
static atomic_int xruns;

static int playCycle (jack_nframes_t n, void* unused)
{
    (void) unused;
    const int go = atomic_load (&running);
    size_t position = atomic_load (&played);
    for (int ch = 0; ch < channels; ++ch)
    {
        float* out = jack_port_get_buffer (playPorts[ch], n);
        for (jack_nframes_t i = 0; i < n; ++i)
        {
            const size_t frame = position + i;
            out[i] = go && frame < inputFrames ? input[frame * (size_t) channels + (size_t) ch] : 0.0f;
        }
    }
    if (go)
        atomic_store (&played, position + n);
    return 0;
}

static int recordCycle (jack_nframes_t n, void* unused)
{
    (void) unused;
    if (!atomic_load (&running))
        return 0;

    size_t position = atomic_load (&recorded);
    for (int ch = 0; ch < channels; ++ch)
    {
        const float* in = jack_port_get_buffer (recordPorts[ch], n);
        for (jack_nframes_t i = 0; i < n && position + i < recordFrames; ++i)
            recording[(position + i) * (size_t) channels + (size_t) ch] = in[i];
    }
    position += n;
    atomic_store (&recorded, position < recordFrames ? position : recordFrames);
    return 0;
}

static int onXrun (void* unused)
{
    (void) unused;
    atomic_fetch_add (&xruns, 1);
    return 0;
}

static void fail (const char* what, const char* detail)
{
    fprintf (stderr, "brineflux-jack-loopback: %s%s%s\n", what, detail != NULL ? ": " : "", detail != NULL ? detail : "");
    exit (1);
}

static jack_client_t* openClient (const char* name, JackProcessCallback process, jack_port_t** ports, const char* prefix,
                                  unsigned long flags)
{
    jack_status_t status;
    jack_client_t* client = jack_client_open (name, JackNoStartServer, &status);
    if (client == NULL)
        fail ("cannot connect to the JACK server", NULL);

    for (int ch = 0; ch < channels; ++ch)
    {
        char portName[32];
        snprintf (portName, sizeof portName, "%s_%d", prefix, ch + 1);
        ports[ch] = jack_port_register (client, portName, JACK_DEFAULT_AUDIO_TYPE, flags, 0);
        if (ports[ch] == NULL)
            fail ("cannot register a port", portName);
    }
    jack_set_process_callback (client, process, NULL);
    jack_set_xrun_callback (client, onXrun, NULL);
    if (jack_activate (client) != 0)
        fail ("cannot activate the client", name);
    return client;
}

int main (int argc, char** argv)
{
    if (argc != 7)
    {
        fprintf (stderr, "usage: brineflux-jack-loopback IN.f32 CHANNELS PLAY_TO RECORD_FROM FRAMES OUT.f32\n");
        return 2;
    }

    channels = atoi (argv[2]);
    recordFrames = (size_t) strtoull (argv[5], NULL, 10);
    if (channels < 1 || channels > MAX_CHANNELS || recordFrames == 0)
        fail ("bad CHANNELS or FRAMES", NULL);

    FILE* file = fopen (argv[1], "rb");
    if (file == NULL)
        fail ("cannot read", argv[1]);
    fseek (file, 0, SEEK_END);
    const long bytes = ftell (file);
    fseek (file, 0, SEEK_SET);
    inputFrames = (size_t) bytes / (sizeof (float) * (size_t) channels);
    input = malloc (inputFrames * (size_t) channels * sizeof (float) + 1);
    recording = calloc (recordFrames * (size_t) channels, sizeof (float));
    if (input == NULL || recording == NULL || fread (input, sizeof (float) * (size_t) channels, inputFrames, file) != inputFrames)
        fail ("cannot read", argv[1]);
    fclose (file);

    jack_client_t* player = openClient ("brineflux-test-play", playCycle, playPorts, "out", JackPortIsOutput);
    jack_client_t* recorder = openClient ("brineflux-test-record", recordCycle, recordPorts, "in", JackPortIsInput);

    for (int ch = 0; ch < channels; ++ch)
    {
        char target[256];
        snprintf (target, sizeof target, argv[3], ch + 1);
        if (jack_connect (player, jack_port_name (playPorts[ch]), target) != 0)
            fail ("cannot connect to", target);
        snprintf (target, sizeof target, argv[4], ch + 1);
        if (jack_connect (recorder, target, jack_port_name (recordPorts[ch])) != 0)
            fail ("cannot connect from", target);
    }

    atomic_store (&running, 1);
    size_t last = 0;
    time_t lastProgress = time (NULL);
    while (atomic_load (&recorded) < recordFrames)
    {
        usleep (20000);
        const size_t now = atomic_load (&recorded);
        if (now != last)
        {
            last = now;
            lastProgress = time (NULL);
        }
        else if (time (NULL) - lastProgress > 30)
            fail ("no JACK cycle for 30 s", NULL);
    }
    atomic_store (&running, 0);

    jack_client_close (recorder);
    jack_client_close (player);
    if (atomic_load (&xruns) != 0)
        fprintf (stderr, "brineflux-jack-loopback: %d xrun(s) reported (the server runs synchronously: no sample lost)\n",
                 atomic_load (&xruns));

    file = fopen (argv[6], "wb");
    if (file == NULL || fwrite (recording, sizeof (float) * (size_t) channels, recordFrames, file) != recordFrames || fclose (file) != 0)
        fail ("cannot write", argv[6]);
    return 0;
}
