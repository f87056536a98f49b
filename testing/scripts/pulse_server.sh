# Sourced by scripts/test and by tests that need a sound server of their own.
# start_pulse_server starts a private PulseAudio daemon (with real-time
# scheduling where the machine allows it) in its own runtime folder
# with float null sinks at 48 kHz and 44.1 kHz, a stereo microphone fed from a
# sink (q_mic_feed -> q_mic), one at 44.1 kHz (q_out44 -> q_mic44) and a four-channel source (q_quad_feed -> q_quad),
# and exports PULSE_SERVER. stop_pulse_server stops it by its process id.

# pulse_daemon_exec DIR [EXIT_IDLE_SECONDS] replaces the calling shell with a
# PulseAudio daemon that keeps its runtime files in DIR and listens on
# DIR/pulse.sock, with the test devices below. start_pulse_server runs it in the
# background; a test that needs a server of its own (because it changes the
# default device) runs it directly, so the daemon is its child and can be stopped
# and reaped by its process id, and gives an idle time after which the daemon
# leaves by itself should the test die without stopping it.
pulse_daemon_exec() {
  local rt=$1 exit_idle=${2:--1}
  # The daemon wants HOME and XDG_RUNTIME_DIR of its own; tests keep theirs.
  export XDG_RUNTIME_DIR=$rt HOME=$rt
  # Real-time scheduling where the machine allows it (root, or a sufficient
  # RLIMIT_RTPRIO), as a desktop's sound server has for its audio, so the tests
  # measure our client and not a starved server: the daemon gives its device
  # threads SCHED_RR 5 itself, and its main thread, which carries every
  # client's data to them, gets the same from a helper once the daemon runs
  # (the daemon resets its own main thread when it starts).
  if command -v chrt >/dev/null && chrt -r 5 true 2>/dev/null; then
    local daemon=$BASHPID
    (
      for _ in $(seq 1 100); do
        [ -S "$rt/pulse.sock" ] && break
        sleep 0.05
      done
      sleep 0.2
      # Only the daemon itself, never whatever process might hold its id.
      if [ -S "$rt/pulse.sock" ] && [ "$(cat "/proc/$daemon/comm" 2>/dev/null)" = pulseaudio ]; then
        chrt -r -p 5 "$daemon" >/dev/null 2>&1
      fi
    ) </dev/null >/dev/null 2>&1 &
  fi
  exec pulseaudio --daemonize=no --realtime=yes --high-priority=yes \
    --exit-idle-time=$exit_idle -n --use-pid-file=no --disable-shm=yes \
    --system=false --log-target=file:$rt/pa.log \
    --load="module-native-protocol-unix socket=$rt/pulse.sock auth-anonymous=1" \
    --load="module-null-sink sink_name=q_out48 format=float32le rate=48000 channels=2 sink_properties=device.description=Quillet_Test_Out_48k" \
    --load="module-null-sink sink_name=q_out44 format=float32le rate=44100 channels=2 sink_properties=device.description=Quillet_Test_Out_44k" \
    --load="module-null-sink sink_name=q_mic_feed format=float32le rate=48000 channels=2" \
    --load="module-remap-source master=q_mic_feed.monitor source_name=q_mic source_properties=device.description=Quillet_Test_Mic" \
    --load="module-remap-source master=q_out44.monitor source_name=q_mic44 source_properties=device.description=Quillet_Test_Mic_44k" \
    --load="module-null-sink sink_name=q_quad_feed format=float32le rate=48000 channels=4 channel_map=front-left,front-right,rear-left,rear-right" \
    --load="module-remap-source master=q_quad_feed.monitor source_name=q_quad channels=4 channel_map=front-left,front-right,rear-left,rear-right source_properties=device.description=Quillet_Test_Quad"
}

start_pulse_server() {
  if ! command -v pulseaudio >/dev/null; then
    echo "pulse: pulseaudio not installed" >&2
    return 1
  fi
  QUILLET_PULSE_DIR=$(mktemp -d)
  local rt=$QUILLET_PULSE_DIR
  pulse_daemon_exec "$rt" >/dev/null 2>&1 &
  QUILLET_PULSE_PID=$!
  export PULSE_SERVER=unix:$rt/pulse.sock
  local i
  for i in $(seq 1 100); do
    if pactl info >/dev/null 2>&1; then
      pactl set-default-sink q_out48 >/dev/null 2>&1 || true
      pactl set-default-source q_mic >/dev/null 2>&1 || true
      echo "pulse: private server up (pid $QUILLET_PULSE_PID, $PULSE_SERVER)"
      return 0
    fi
    sleep 0.1
  done
  echo "pulse: server did not start; log:" >&2
  cat "$rt/pa.log" >&2 || true
  return 1
}

stop_pulse_server() {
  if [ -n "${QUILLET_PULSE_PID:-}" ]; then
    kill "$QUILLET_PULSE_PID" 2>/dev/null || true
    wait "$QUILLET_PULSE_PID" 2>/dev/null || true
    QUILLET_PULSE_PID=
  fi
  if [ -n "${QUILLET_PULSE_DIR:-}" ]; then
    rm -rf "$QUILLET_PULSE_DIR"
    QUILLET_PULSE_DIR=
  fi
}
