/* A small LV2 plug-in the tests load through the real host, for what the
 * installed plug-ins cannot show:
 *   - gain:    output = input * gain / learned peak
 *   - capture: while on, the input's peak is learned; the peak is not a port
 *              but plug-in state, saved and restored through the state extension
 *   - nan:     while on, every output sample is NaN
 *   - latency: reports 64 frames (written by run(), as LV2 latency ports are)
 * It refuses sample rates above 200 kHz, and sleeps in instantiate() for
 * QUILLET_PROBE_SLEEP_MS milliseconds when that is set.
 * Threads: run() counts the calls that found another thread inside run() of the
 * same instance (a host must never do that) and the calls made on another
 * thread than the instance's previous one; quillet_probe_thread_record() reads
 * both. With QUILLET_PROBE_RUN_US set (read when instantiated), run() also
 * spins that many microseconds, so a run takes a measurable time. */
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <math.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#define PROBE_URI "urn:quillet:test:probe"
#define PROBE_MONO_URI "urn:quillet:test:probe-mono"
#define NEEDS_MIDI_URI "urn:quillet:test:needs-midi"
#define NEEDS_FEATURE_URI "urn:quillet:test:needs-feature"
#define PEAK_KEY "urn:quillet:test:probe#peak"
#define LATENCY_FRAMES 64.0f

enum { P_GAIN, P_CAPTURE, P_NAN, P_LATENCY, P_AUDIO };

typedef struct {
    int channels;
    const float* control[3];
    float* latency;
    const float* in[2];
    float* out[2];
    float peak;
    LV2_URID peak_key;
    LV2_URID atom_float;
    long run_us;
    int in_run;
    unsigned long last_thread;
} Probe;

static unsigned long overlapping_runs;
static unsigned long thread_moves;

LV2_SYMBOL_EXPORT void quillet_probe_thread_record(unsigned long* overlapping,
                                                   unsigned long* moves) {
    *overlapping = __atomic_load_n(&overlapping_runs, __ATOMIC_SEQ_CST);
    *moves = __atomic_load_n(&thread_moves, __ATOMIC_SEQ_CST);
}

static void spin_microseconds(long us) {
    struct timespec start, now;
    clock_gettime(CLOCK_MONOTONIC, &start);
    do {
        clock_gettime(CLOCK_MONOTONIC, &now);
    } while ((now.tv_sec - start.tv_sec) * 1000000L + (now.tv_nsec - start.tv_nsec) / 1000L < us);
}

/* save() may run on another thread while run() learns the peak. */
static float load_peak(Probe* p) {
    float v;
    __atomic_load(&p->peak, &v, __ATOMIC_RELAXED);
    return v;
}

static void store_peak(Probe* p, float v) {
    __atomic_store(&p->peak, &v, __ATOMIC_RELAXED);
}

static void sleep_if_asked(void) {
    const char* ms = getenv("QUILLET_PROBE_SLEEP_MS");
    if (ms == NULL)
        return;
    long v = strtol(ms, NULL, 10);
    if (v <= 0)
        return;
    struct timespec t = {v / 1000, (v % 1000) * 1000000L};
    nanosleep(&t, NULL);
}

static LV2_Handle instantiate_channels(double rate, const LV2_Feature* const* features,
                                       int channels) {
    const LV2_URID_Map* map = NULL;
    for (int i = 0; features && features[i]; ++i) {
        if (strcmp(features[i]->URI, LV2_URID__map) == 0)
            map = features[i]->data;
    }
    if (map == NULL || rate > 200000.0)
        return NULL;
    sleep_if_asked();
    Probe* p = calloc(1, sizeof(Probe));
    if (p == NULL)
        return NULL;
    p->channels = channels;
    const char* run_us = getenv("QUILLET_PROBE_RUN_US");
    p->run_us = run_us != NULL ? strtol(run_us, NULL, 10) : 0;
    p->peak_key = map->map(map->handle, PEAK_KEY);
    p->atom_float = map->map(map->handle, LV2_ATOM__Float);
    return p;
}

static LV2_Handle instantiate_stereo(const LV2_Descriptor* d, double rate, const char* bundle,
                                     const LV2_Feature* const* features) {
    (void)d;
    (void)bundle;
    return instantiate_channels(rate, features, 2);
}

static LV2_Handle instantiate_mono(const LV2_Descriptor* d, double rate, const char* bundle,
                                   const LV2_Feature* const* features) {
    (void)d;
    (void)bundle;
    return instantiate_channels(rate, features, 1);
}

static void connect_port(LV2_Handle h, uint32_t port, void* data) {
    Probe* p = h;
    if (port < P_LATENCY) {
        p->control[port] = data;
    } else if (port == P_LATENCY) {
        p->latency = data;
    } else {
        uint32_t k = port - P_AUDIO;
        if ((int)k < p->channels) {
            p->in[k] = data;
        } else {
            p->out[k - (uint32_t)p->channels] = data;
        }
    }
}

static void run(LV2_Handle h, uint32_t n) {
    Probe* p = h;
    if (__atomic_fetch_add(&p->in_run, 1, __ATOMIC_SEQ_CST) != 0)
        __atomic_fetch_add(&overlapping_runs, 1, __ATOMIC_SEQ_CST);
    const unsigned long self = (unsigned long)pthread_self();
    const unsigned long last = __atomic_exchange_n(&p->last_thread, self, __ATOMIC_SEQ_CST);
    if (last != 0 && last != self)
        __atomic_fetch_add(&thread_moves, 1, __ATOMIC_SEQ_CST);
    if (p->run_us > 0)
        spin_microseconds(p->run_us);
    const int capture = *p->control[P_CAPTURE] >= 0.5f;
    const int spew = *p->control[P_NAN] >= 0.5f;
    float peak = load_peak(p);
    for (int c = 0; c < p->channels; ++c) {
        for (uint32_t i = 0; i < n && capture; ++i) {
            const float a = fabsf(p->in[c][i]);
            if (a > peak)
                peak = a;
        }
    }
    store_peak(p, peak);
    const float scale = *p->control[P_GAIN] / (peak > 0.0f ? peak : 1.0f);
    for (int c = 0; c < p->channels; ++c) {
        for (uint32_t i = 0; i < n; ++i)
            p->out[c][i] = spew ? NAN : p->in[c][i] * scale;
    }
    if (p->latency)
        *p->latency = LATENCY_FRAMES;
    __atomic_fetch_sub(&p->in_run, 1, __ATOMIC_SEQ_CST);
}

static void cleanup(LV2_Handle h) {
    free(h);
}

static LV2_State_Status save(LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle handle,
                             uint32_t flags, const LV2_Feature* const* features) {
    (void)flags;
    (void)features;
    Probe* p = h;
    const float peak = load_peak(p);
    return store(handle, p->peak_key, &peak, sizeof(float), p->atom_float,
                 LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

static LV2_State_Status restore(LV2_Handle h, LV2_State_Retrieve_Function retrieve,
                                LV2_State_Handle handle, uint32_t flags,
                                const LV2_Feature* const* features) {
    (void)flags;
    (void)features;
    Probe* p = h;
    size_t size = 0;
    uint32_t type = 0;
    uint32_t vflags = 0;
    const void* value = retrieve(handle, p->peak_key, &size, &type, &vflags);
    if (value == NULL)
        return LV2_STATE_SUCCESS;
    if (type != p->atom_float || size != sizeof(float))
        return LV2_STATE_ERR_BAD_TYPE;
    float peak;
    memcpy(&peak, value, sizeof peak);
    if (!isfinite(peak) || peak < 0.0f)
        return LV2_STATE_ERR_UNKNOWN;
    store_peak(p, peak);
    return LV2_STATE_SUCCESS;
}

static const void* extension_data(const char* uri) {
    static const LV2_State_Interface state = {save, restore};
    if (strcmp(uri, LV2_STATE__interface) == 0)
        return &state;
    return NULL;
}

static const LV2_Descriptor descriptors[] = {
    {PROBE_URI, instantiate_stereo, connect_port, NULL, run, NULL, cleanup, extension_data},
    {PROBE_MONO_URI, instantiate_mono, connect_port, NULL, run, NULL, cleanup, extension_data},
    {NEEDS_MIDI_URI, instantiate_mono, connect_port, NULL, run, NULL, cleanup, NULL},
    {NEEDS_FEATURE_URI, instantiate_mono, connect_port, NULL, run, NULL, cleanup, NULL},
};

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    return index < sizeof descriptors / sizeof descriptors[0] ? &descriptors[index] : NULL;
}
