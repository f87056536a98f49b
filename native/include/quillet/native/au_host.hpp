// The plug-in host's C interface: the functions the rest of the program calls to
// list, create, run, save and restore hosted effect plug-ins, all working on an
// opaque instance handle. On Linux the hosted plug-ins are LV2 plug-ins loaded
// through lilv; each is presented as an effect unit of component type 'aufx' with
// a subtype and manufacturer code derived from its URI and maker.
//
// Contract shared by every function:
// - A null handle is accepted: the function then does nothing or returns its
//   failure value. Results are 0 for success and -1 for failure, except
//   processing, which returns the unit's render status (0 = success).
// - Texts cross the boundary as NUL-terminated UTF-8; texts handed to callbacks
//   are valid only during the call. Bytes handed out are freed through
//   quillet_au_free_bytes.
// - Callers serialise processing, rate changes, state restoration, preset
//   selection, reset and destruction of one instance (the instance lock of the
//   host side). State capture, preset listing, latency, the flags, the parameter
//   functions and the editor functions are safe alongside processing.
// - Processing never locks, allocates or logs; every other function may block
//   (creation for up to the instantiation time-out).
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#include <string>
#include <string_view>

namespace quillet::native {

// The hosted plug-in format's name, used wherever a text names the platform's
// plug-in facility.
inline constexpr std::string_view kPluginFormatName = "LV2";
// What the interface calls the platform's own effects (the manufacturer code
// 'appl'). LV2 has no such maker: every hosted plug-in is another maker's, so
// this group stays empty.
inline constexpr std::string_view kPlatformEffectsName = "Built-in";

// The folders the scan looks in: LV2_PATH when it is set, else lilv's default.
std::string plugin_search_path();

}  // namespace quillet::native

extern "C" {
#endif

typedef struct QuilletAuInstance QuilletAuInstance;

// Render status of a unit that has no render resources (its reconfiguration at a
// new sample rate failed): the block is passed through unprocessed.
#define QUILLET_AU_ERR_NO_RENDER_RESOURCES (-10867)

// (context, type, subtype, manufacturer, version, effect name, manufacturer name)
typedef void (*QuilletAuListCallback)(void* context, uint32_t type, uint32_t subtype,
                                      uint32_t manufacturer, uint32_t version, const char* name,
                                      const char* manufacturer_name);
// (context, preset number, preset name)
typedef void (*QuilletAuPresetCallback)(void* context, int32_t number, const char* name);

// Reports every listed effect once, in the host's enumeration order.
void quillet_au_list_effects(QuilletAuListCallback callback, void* context);

// Creates an instance for at most `max_frames` frames per render call (clamped to
// 256..8192) at `sample_rate` (below 8000 Hz: 48000 Hz). Null on failure, with
// the reason written into `error_buffer` (at most size - 1 bytes and a NUL).
QuilletAuInstance* quillet_au_create(uint32_t type, uint32_t subtype, uint32_t manufacturer,
                                     uint32_t max_frames, char* error_buffer,
                                     size_t error_buffer_size, double sample_rate);

// Why a creation failed, as the host knows it (the text says it to a person).
typedef enum QuilletAuCreateFailure {
    QUILLET_AU_CREATE_OK = 0,
    // No listed plug-in has these three codes.
    QUILLET_AU_CREATE_NOT_INSTALLED = 1,
    // The plug-in did not finish instantiating within the time-out.
    QUILLET_AU_CREATE_TIMED_OUT = 2,
    // The plug-in is there but could not be loaded, instantiated or configured.
    QUILLET_AU_CREATE_FAILED = 3,
} QuilletAuCreateFailure;

// quillet_au_create, also reporting the failure's kind into `out_failure`
// (when non-null): QUILLET_AU_CREATE_OK on success.
QuilletAuInstance* quillet_au_create_reporting(uint32_t type, uint32_t subtype,
                                               uint32_t manufacturer, uint32_t max_frames,
                                               char* error_buffer, size_t error_buffer_size,
                                               double sample_rate,
                                               QuilletAuCreateFailure* out_failure);
// quillet_au_create_reporting for a saved slot: the plug-in whose URI is
// `plugin_uri` (the identity its saved state names) when one is listed, else
// the one with the three codes. The codes are derived from the plug-in's maker
// and URI, so a maker's name that changed between versions changes them, while
// the URI stays. Null or empty `plugin_uri`: the codes alone.
QuilletAuInstance* quillet_au_create_for_plugin(const char* plugin_uri, uint32_t type,
                                                uint32_t subtype, uint32_t manufacturer,
                                                uint32_t max_frames, char* error_buffer,
                                                size_t error_buffer_size, double sample_rate,
                                                QuilletAuCreateFailure* out_failure);
void quillet_au_destroy(QuilletAuInstance* handle);
// Clears tails and delay lines (deactivate, then activate) and the sample time.
void quillet_au_reset(QuilletAuInstance* handle);
// Processes `frames` frames of both channels in place, in chunks of at most the
// instance's max frames. A non-zero status leaves that chunk and every later one
// dry. When any output sample is not finite, the whole processed block is
// written as silence and the instance's output fault is set.
int32_t quillet_au_process(QuilletAuInstance* handle, float* left, float* right, uint32_t frames);
// 1 when a block processed since the last call was muted for output that was
// not finite, else 0; reads and clears in one step. Real-time safe.
int32_t quillet_au_take_output_fault(QuilletAuInstance* handle);
int32_t quillet_au_set_sample_rate(QuilletAuInstance* handle, double sample_rate);
// The full state as a binary property list; 0 with no bytes when the unit has none.
int32_t quillet_au_get_state(QuilletAuInstance* handle, uint8_t** out_bytes, size_t* out_length);
void quillet_au_free_bytes(uint8_t* bytes);
// Accepts a property list (any format) whose root is a dictionary describing this
// unit's plug-in; anything else gives -1 and leaves the unit unchanged.
int32_t quillet_au_set_state(QuilletAuInstance* handle, const uint8_t* bytes, size_t length);
void quillet_au_list_presets(QuilletAuInstance* handle, QuilletAuPresetCallback callback,
                             void* context);
int32_t quillet_au_select_preset(QuilletAuInstance* handle, int32_t number);
double quillet_au_latency_secs(QuilletAuInstance* handle);
// 1 when the state changed since the last call (parameter change, preset
// selection, editor closed), else 0; reads and clears in one step.
int32_t quillet_au_take_state_dirty(QuilletAuInstance* handle);
bool quillet_au_is_window_open(QuilletAuInstance* handle);
// Opens the unit's editor (the in-app generic editor: the instance joins the list
// of open editors), or asks the interface to raise it when it is already open.
// Null or empty title: "LV2".
void quillet_au_open_window(QuilletAuInstance* handle, const char* title);
void quillet_au_close_window(QuilletAuInstance* handle);

// --- Parameters, for the in-app generic editor --------------------------------

// How an editor presents a parameter (QuilletAuParameterInfo::flags).
#define QUILLET_AU_PARAMETER_LOGARITHMIC 1u  // a slider over a logarithmic scale
#define QUILLET_AU_PARAMETER_TOGGLED 2u      // off (the minimum) or on (the maximum)
#define QUILLET_AU_PARAMETER_INTEGER 4u      // whole steps only
#define QUILLET_AU_PARAMETER_ENUMERATION 8u  // only its choices are meaningful

typedef struct QuilletAuParameterInfo {
    const char* name;    // valid while the instance exists
    const char* symbol;  // valid while the instance exists
    // In the parameter's own unit: a range the plug-in gives as fractions of
    // the sample rate (LV2's sampleRate property) comes scaled by the rate the
    // instance runs at.
    float min_value;  // not finite: unbounded
    float max_value;  // not finite: unbounded
    float default_value;
    uint32_t flags;         // QUILLET_AU_PARAMETER_*
    uint32_t choice_count;  // labelled values, see quillet_au_parameter_choice
} QuilletAuParameterInfo;

typedef struct QuilletAuParameterChoice {
    const char* label;  // valid while the instance exists
    float value;
} QuilletAuParameterChoice;

// Number of parameters (the plug-in's control inputs); null: 0.
uint32_t quillet_au_parameter_count(QuilletAuInstance* handle);
// 0 and `out` filled, or -1 for a null handle, null `out` or an index out of range.
int32_t quillet_au_parameter_info(QuilletAuInstance* handle, uint32_t index,
                                  QuilletAuParameterInfo* out);
// The parameter's labelled value number `choice` (ascending by value): 0 and
// `out` filled, or -1 for a null handle, null `out` or an index out of range.
int32_t quillet_au_parameter_choice(QuilletAuInstance* handle, uint32_t index, uint32_t choice,
                                    QuilletAuParameterChoice* out);
// The current value; 0 for a null handle or an index out of range.
float quillet_au_get_parameter(QuilletAuInstance* handle, uint32_t index);
// Sets a value, clamped into the parameter's range; reaches the plug-in at the
// start of the next processed block and marks the state dirty. -1 for a null
// handle, an index out of range or a value that is not finite.
int32_t quillet_au_set_parameter(QuilletAuInstance* handle, uint32_t index, float value);

// --- Open editors, polled by the interface every frame --------------------------

// (context, handle, window title, raise requested since the last poll). The handle
// stays valid during the call; the callback may call quillet_au_close_window and
// the parameter functions on it.
typedef void (*QuilletAuEditorCallback)(void* context, QuilletAuInstance* handle, const char* title,
                                        bool raise);
// Reports every open editor in opening order.
void quillet_au_list_open_editors(QuilletAuEditorCallback callback, void* context);

#ifdef __cplusplus
}  // extern "C"
#endif
