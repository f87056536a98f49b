# Unity builds (QUILLET_UNITY, which scripts/test turns on for its builds).
#
# Most of a sanitizer build's time goes into what every translation unit
# repeats: parsing the same standard, fmt and project headers, and generating
# the instrumented code of the same inline functions and templates. A module
# compiled in batches of QUILLET_UNITY_BATCH sources, each batch one
# translation unit, does that once a batch. Batches of sixteen compile the
# interface module's sources under the sanitizers in 30% less CPU time than
# batches of eight, the whole sanitizer build in 4% less (the test programs
# already share a precompiled header, and some sources are kept apart). A
# developer's own build keeps one translation unit per source (QUILLET_UNITY
# off): an edit recompiles one file, and a source that leans on another's
# includes still fails to compile there.
#
# Sources in one batch share one translation unit, so two of them must not
# define the same file-local name (a constant or helper in an anonymous
# namespace, a test fixture). The sources listed in quillet_unity_apart are
# compiled on their own for that reason; a new clash shows as a redefinition
# error in a unity build and is settled by adding one of the two files here.
set(QUILLET_UNITY_BATCH 16 CACHE STRING "Sources per translation unit in unity builds")

set(quillet_unity_apart
  base/tests/utf8_test.cpp
  dsp/src/de_esser.cpp
  dsp/src/reverb.cpp
  dsp/src/spectrum_analyzer.cpp
  dsp/src/true_peak_limiter.cpp
  dsp/tests/delay_reverb_test.cpp
  dsp/tests/loudness_test.cpp
  native/tests/http_test.cpp
  gui/src/keyboard_layout.cpp
  au/src/au_registry.cpp
  au/src/au_registry_threads.cpp
  core/src/assets/recording_sink.cpp
  core/src/export/wav_file_encoder.cpp
  core/src/model/clip_edits.cpp
  core/tests/cut_seams_test.cpp
  core/tests/mix_export_test.cpp
  core/tests/offline_effect_test.cpp
  core/tests/offline_mix_test.cpp
  core/tests/project_model_test.cpp
  engine/src/audio_workers.cpp
  engine/src/input_callback.cpp
  engine/src/mixer_thread.cpp
  engine/src/output_callback.cpp
  engine/src/recorder_thread.cpp
  engine/src/recording_writer.cpp
  engine/src/transport.cpp
  # Replaces the global operator new and delete: batched with code that
  # allocates, g++ inlines the replacements into it and then takes a
  # make_shared's free for a mismatched one (-Wmismatched-new-delete).
  engine/tests/allocation_counting.cpp
  engine/tests/live_offline_test.cpp
  engine/tests/mixer_pass_test.cpp
  engine/tests/mixer_thread_test.cpp
  engine/tests/spsc_ring_test.cpp
  ui/src/timeline/clip_gestures.cpp
  ui/src/widgets/widgets.cpp
  ui/tests/au_browser_test.cpp
  ui/tests/ended_runs_test.cpp
  ui/tests/fx_panel_actions_test.cpp
  ui/tests/menus_test.cpp
  ui/tests/named_keys_test.cpp
  ui/tests/plugin_editor_test.cpp
  ui/tests/shortcut_keys_test.cpp
  ui/tests/snapping_test.cpp
  ui/tests/user_names_test.cpp
)

# quillet_unity(<target>): compiles the target's sources in batches, except
# the ones kept apart.
function(quillet_unity target)
  set_target_properties(${target} PROPERTIES
    UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QUILLET_UNITY_BATCH})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # A batch includes its sources as if they were headers, so g++ reports a
    # test fixture in an anonymous namespace as a header's type with internal
    # linkage; the warning means something only for real headers.
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
  endif()
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
    if(relative IN_LIST quillet_unity_apart)
      set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()
