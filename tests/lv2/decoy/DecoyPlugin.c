// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
// A decoy: an LV2 plug-in with the plug-in's own URI that behaves differently (its outputs hold a
// constant 0.25 whatever comes in), installed where hosts look in the tests that make sure the
// build, the presets and the tools load exactly the bundle that was built and never an installed
// plug-in of the same URI. Its manifest declares a higher version than the real plug-in, which
// would make lilv prefer it.
#include <lv2/core/lv2.h>

#include <stdint.h>
#include <stdlib.h>

enum
{
    numPorts = 4 // audio in 1, audio in 2, audio out 1, audio out 2
};

typedef struct
{
    float* ports[numPorts];
} Decoy;

static LV2_Handle instantiate (const LV2_Descriptor* descriptor, double rate, const char* bundle,
                               const LV2_Feature* const* features)
{
    (void) descriptor;
    (void) rate;
    (void) bundle;
    (void) features;
    return calloc (1, sizeof (Decoy));
}

static void connectPort (LV2_Handle instance, uint32_t port, void* data)
{
    if (port < numPorts)
        ((Decoy*) instance)->ports[port] = (float*) data;
}

static void activate (LV2_Handle instance) { (void) instance; }

static void run (LV2_Handle instance, uint32_t numSamples)
{
    Decoy* decoy = (Decoy*) instance;

    for (uint32_t port = 2; port < numPorts; ++port)
        if (decoy->ports[port] != NULL)
            for (uint32_t i = 0; i < numSamples; ++i)
                decoy->ports[port][i] = 0.25f;
}

static void deactivate (LV2_Handle instance) { (void) instance; }

static void cleanup (LV2_Handle instance) { free (instance); }

static const void* extensionData (const char* uri)
{
    (void) uri;
    return NULL;
}

static const LV2_Descriptor descriptor = {BRINEFLUX_LV2_URI, instantiate, connectPort, activate, run,
                                          deactivate,        cleanup,     extensionData};

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index) { return index == 0 ? &descriptor : NULL; }
