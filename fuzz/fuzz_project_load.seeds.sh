#!/usr/bin/env bash
# Seeds for fuzz_project_load: small valid project files and bare manifests.
set -euo pipefail
out=$1

# "QUILLET1", the manifest's length as 8 little-endian bytes, the manifest, payload.
project() {
  local manifest=$1 payload=$2 file=$3 n
  n=${#manifest}
  {
    printf 'QUILLET1'
    printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x\\x00\\x00\\x00\\x00' \
      $((n & 255)) $(((n >> 8) & 255)) $(((n >> 16) & 255)) $(((n >> 24) & 255)))"
    printf '%s' "$manifest"
    printf "$payload"
  } >"$file"
}

fx='{"noise_reduction":{"enabled":false,"reduction_db":12.0,"sensitivity":2.0,"freq_smoothing_bins":2},"gate":{"enabled":false,"threshold_db":-42.0,"range_db":-36.0,"attack_ms":4.0,"hold_ms":90.0,"release_ms":160.0},"eq":{"enabled":false,"high_pass_hz":20.0,"low_freq_hz":120.0,"low_gain_db":0.0,"mid_freq_hz":1000.0,"mid_gain_db":0.0,"mid_q":1.0,"high_freq_hz":8000.0,"high_gain_db":0.0,"low_pass_hz":20000.0},"deesser":{"enabled":false,"freq_hz":6500.0,"threshold_db":-24.0,"max_reduction_db":9.0},"compressor":{"enabled":false,"threshold_db":-18.0,"ratio":4.0,"attack_ms":10.0,"release_ms":120.0,"knee_db":6.0,"makeup_gain_db":0.0},"au_plugins":[{"id":9,"component_type":1635083896,"component_subtype":1,"component_manufacturer":2,"name":"L","manufacturer_name":"M","enabled":true,"state_plist_b64":null,"state_revision":0}]}'
track='{"id":1,"name":"T","color":[66,165,245],"gain_db":0.0,"pan":0.0,"muted":false,"solo":false,"armed":false,"height":136.0,"view_mode":{"Split":null},"fx":'"$fx"',"volume_automation":[{"frame":0,"gain_db":-6.0},[100,0.0]],"show_automation":true,"clips":[{"id":2,"name":"c","asset_id":7,"timeline_start":0,"source_offset":0,"length":2,"gain_db":0.0,"fade_in_frames":1,"fade_out_frames":1,"muted":false}]}'
full='{"version":1,"name":"seed","sample_rate":48000,"master_gain_db":0.0,"master_fx":{},"loop_enabled":true,"loop_range":[0,10],"auto_crossfade":true,"snap_zero_crossing":true,"noise_profile":{"fft_size":4,"sample_rate":48000,"bin_floor":[0.1,0.2,0.3]},"markers":[{"id":3,"frame":5,"name":"m","color_idx":1}],"assets":[{"id":7,"name":"a","sample_rate":48000,"channels":2,"total_frames":2,"byte_len":16}],"tracks":['"$track"']}'
payload='\x00\x00\x80\x3e\x00\x00\x00\xbf\x00\x00\x40\x3f\x00\x00\x80\xbf'
project "$full" "$payload" "$out/full.quillet"
project '{"version":1,"name":"e","sample_rate":48000,"master_gain_db":0.0,"assets":[],"tracks":[]}' '' "$out/empty.quillet"
project '[1,"a",44100,-1.5,{},false,null,true,true,null,[],[],[]]' '' "$out/array.quillet"
printf '%s' "$full" >"$out/manifest.json"
