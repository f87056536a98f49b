# quillet_window_tests(<test>...)
#
# Marks tests as window tests: scripts under ui/tests/window/ that drive the
# real program under an Xvfb display and a sound server of their own (both
# from testing/scripts/window_test_lib.sh), so they run side by side with every
# other test and need no RUN_SERIAL. Each draws with Mesa's software rasteriser
# under the sanitizers and keeps about a core busy, so each holds one slot of
# the resource `display`: scripts/test gives CTest a resource file with as many
# slots as the machine has cores to spare for them, and the other tests fill
# the rest of the machine (a plain `ctest` without that file counts no slots). The
# high COST starts these long tests before the many short ones, so none is left
# running alone at the end. They carry the labels `ui` and `window`, and find
# the tests' screen tool (testing/tools/screen_tool.cpp) in QUILLET_SCREEN_TOOL.
function(quillet_window_tests)
  set_tests_properties(${ARGN} PROPERTIES
    LABELS "ui;window"
    TIMEOUT 900
    RESOURCE_GROUPS "display:1"
    COST 1000)
  set_property(TEST ${ARGN} APPEND PROPERTY
    ENVIRONMENT "QUILLET_SCREEN_TOOL=$<TARGET_FILE:quillet_screen_tool>")
endfunction()
