// The interface texts of the timeline panel, the track headers and the
// transport bar, in the order Vietnamese, English, Japanese, Chinese, Korean.
//
// Index:
//   [SECTION] Timeline panel
//   [SECTION] Canvas
//   [SECTION] Track headers
//   [SECTION] Transport bar
//   [SECTION] Clip drags and snapping
//   [SECTION] Footer
//
// Key glyphs (⌘ ⌥ ⇧) stay as designed; `linux_key_text` rewrites them where
// they are drawn.
#pragma once

#include "quillet/ui/text/localized_text.hpp"

namespace quillet::ui::texts {

// [SECTION] Timeline panel ------------------------------------------------------

inline constexpr LocalizedTemplate kTracksTitle{"TRACK ({})", "TRACKS ({})", "トラック ({})",
                                                "轨道 ({})", "트랙 ({})"};
inline constexpr LocalizedText kAddNewTrackHover{"Thêm track mới (⇧⌘N)", "Add New Track (⇧⌘N)",
                                                 "新規トラックを追加 (⇧⌘N)", "添加新轨道 (⇧⌘N)",
                                                 "새 트랙 추가 (⇧⌘N)"};
// The ⌘0 shortcut also appears in kFooterHover, so a new binding has to be written into both texts
// in all five languages.
inline constexpr LocalizedText kZoomFitAllHover{"Zoom vừa toàn bộ (⌘0)", "Zoom Fit All (⌘0)",
                                                "全体を表示 (⌘0)", "缩放以显示全部 (⌘0)",
                                                "전체 맞춤 확대/축소 (⌘0)"};
// This hover names the N toggle and the ⌥ bypass during a drag. kMagnetOffHover names N as well,
// so changing the key means editing both texts.
inline constexpr LocalizedText kMagnetOnHover{
    "Bám từ tính thông minh: BẬT (N · giữ ⌥ khi kéo để bỏ qua)",
    "Smart Magnetic Snap: ON (N · hold ⌥ while dragging to bypass)",
    "スマート・マグネットスナップ: オン (N · ドラッグ中に ⌥ で一時解除)",
    "智能磁性吸附：开 (N · 拖动时按住 ⌥ 可暂时忽略)",
    "스마트 자석 스냅: 켜짐 (N · 드래그 중 ⌥ 를 누르면 무시)"};
inline constexpr LocalizedText kMagnetOffHover{
    "Bám từ tính thông minh: TẮT (nhấn N để bật)", "Smart Magnetic Snap: OFF (press N to enable)",
    "スマート・マグネットスナップ: オフ (N で有効化)", "智能磁性吸附：关 (按 N 开启)",
    "스마트 자석 스냅: 꺼짐 (N 을 눌러 켜기)"};

// The Japanese and Korean entries move the verb to the end rather than keeping the English word
// order, so the line's length differs widely between languages.
inline constexpr LocalizedText kDropAudioHere{
    "Thả tệp âm thanh vào đây", "Drop audio files here", "ここにオーディオファイルをドロップ",
    "将音频文件拖放到此处", "여기에 오디오 파일을 놓으세요"};
// The format list is the same in every language, and only the trailing clause is translated. The
// canvas hint kDropToAddTracks names a shorter list of formats.
inline constexpr LocalizedText kDropAudioFormats{
    "WAV, MP3, FLAC, OGG, M4A, AAC, AIFF — đọc thẳng từ ổ đĩa qua mmap",
    "WAV, MP3, FLAC, OGG, M4A, AAC, AIFF — streamed directly from disk via mmap",
    "WAV, MP3, FLAC, OGG, M4A, AAC, AIFF — mmap でディスクから直接読み込み",
    "WAV, MP3, FLAC, OGG, M4A, AAC, AIFF — 通过 mmap 直接从磁盘读取",
    "WAV, MP3, FLAC, OGG, M4A, AAC, AIFF — mmap 으로 디스크에서 직접 읽기"};
// The empty timeline's hint: "key: label" pairs joined by "  ·  ", with the
// keys of the active keymap preset.
inline constexpr LocalizedText kHintPlayPause{"Phát/Dừng", "Play/Pause", "再生/一時停止",
                                              "播放/暂停", "재생/일시정지"};
// Japanese and Chinese hold the same characters here. Each still keeps its own slot, so either can
// change on its own.
inline constexpr LocalizedText kHintSplit{"Tách", "Split", "分割", "分割", "분할"};
inline constexpr LocalizedText kHintTrim{"Cắt gọn", "Trim", "トリム", "修剪", "트림"};
// The empty-state hint uses this label only when the active keymap preset has mark keys. Otherwise
// the whole range pair is left out.
inline constexpr LocalizedText kHintRange{"Vùng", "Range", "範囲", "选区", "구간"};
inline constexpr LocalizedText kHintPlugins{"Plugin", "Plugins", "プラグイン", "插件", "플러그인"};
// Like the other hint labels, this holds only the label. The key in front of it and the "  ·  "
// separators are added by empty_timeline_hint.
inline constexpr LocalizedText kHintShortcuts{"Phím tắt", "Shortcuts", "ショートカット", "快捷键",
                                              "단축키"};
inline constexpr LocalizedText kOpenAudioFile{"Mở tệp âm thanh…", "Open Audio File…",
                                              "オーディオファイルを開く…", "打开音频文件…",
                                              "오디오 파일 열기…"};
// The track count is written into each translation as text rather than passed as an argument, so a
// demo with a different number of tracks needs all five strings edited.
inline constexpr LocalizedText kLoadDemo{"Tải bản demo 3 track", "Load 3-Track Demo",
                                         "3トラックのデモを読み込む", "载入 3 轨演示",
                                         "3트랙 데모 불러오기"};
// This label is shorter than kRecordHover and carries no shortcut.
inline constexpr LocalizedText kRecordMic{"Thu micro", "Record Mic", "マイク録音", "录制麦克风",
                                          "마이크 녹음"};

// [SECTION] Canvas --------------------------------------------------------------

inline constexpr LocalizedText kDropToAddTracks{
    "Thả tệp WAV / FLAC / MP3 / M4A vào đây để thêm track",
    "Drop WAV / FLAC / MP3 / M4A files here to add tracks",
    "WAV / FLAC / MP3 / M4A ファイルをドロップしてトラックを追加",
    "拖放 WAV / FLAC / MP3 / M4A 文件到此处以添加轨道",
    "WAV / FLAC / MP3 / M4A 파일을 놓아 트랙 추가"};
// The "+ " prefix is part of every translation rather than being drawn separately.
inline constexpr LocalizedText kAddTrackButton{"+ Thêm track", "+ Add Track", "+ トラック追加",
                                               "+ 添加轨道", "+ 트랙 추가"};
inline constexpr LocalizedText kOpenFileButton{"+ Mở tệp…", "+ Open File…", "+ ファイルを開く…",
                                               "+ 打开文件…", "+ 파일 열기…"};

// [SECTION] Track headers -------------------------------------------------------

inline constexpr LocalizedText kDeleteTrack{"Xoá track", "Delete track", "トラックを削除",
                                            "删除轨道", "트랙 삭제"};
// These two exist in Vietnamese only.
inline constexpr LocalizedText kMoveTrackDown{"Đưa xuống"};
inline constexpr LocalizedText kMoveTrackUp{"Đưa lên"};
// Unlike the mute and solo hovers, this one carries no shortcut.
inline constexpr LocalizedText kRecordArmHover{
    "Sẵn sàng thu (thu vào track này)", "Record Arm (Record into this track)",
    "録音待機 (このトラックに録音)", "录音预备 (录制到此轨道)", "녹음 대기 (이 트랙에 녹음)"};
inline constexpr LocalizedText kMuteHover{"Tắt tiếng", "Mute", "ミュート", "静音", "음소거"};
inline constexpr LocalizedText kSoloHover{"Solo", "Solo", "ソロ", "独奏", "솔로"};
// This is the general inspector text. kFxChipSlotsHover takes an inspector text such as this as
// its first argument, then adds the slot count and the slot names.
inline constexpr LocalizedText kOpenInspector{
    "Mở DSP & Plugin Inspector", "Open DSP & Plug-ins Inspector",
    "DSP & プラグイン インスペクタを開く", "打开 DSP 与插件检查器", "DSP & 플러그인 인스펙터 열기"};
inline constexpr LocalizedText kOpenInspectorForTrack{
    "Mở DSP & Plugin Inspector cho track này", "Open DSP & Plug-ins Inspector for this track",
    "このトラックの DSP & プラグイン インスペクタを開く", "打开此轨道的 DSP 与插件检查器",
    "이 트랙의 DSP & 플러그인 인스펙터 열기"};
// "{inspector text} ({slot count}): {slot names}".
inline constexpr LocalizedTemplate kFxChipSlotsHover{"{} ({}): {}"};
inline constexpr LocalizedText kAutomationHover{
    "Bật/tắt đường âm lượng (A)", "Toggle Volume Automation (A)",
    "ボリュームオートメーションの切替 (A)", "切换音量自动化 (A)", "볼륨 오토메이션 전환 (A)"};
// This text starts with kAutomationHover and adds the keyframe note after " · ". Both contain the
// A key, so a changed key has to be edited in each.
inline constexpr LocalizedText kAutomationActiveHover{
    "Bật/tắt đường âm lượng (A) · Có điểm khoá", "Toggle Volume Automation (A) · Active keyframes",
    "ボリュームオートメーションの切替 (A) · キーフレームあり", "切换音量自动化 (A) · 已有关键帧",
    "볼륨 오토메이션 전환 (A) · 키프레임 있음"};
// This is one of three hover texts for the view-mode chip, one for each of the split, spectrogram
// and waveform views.
inline constexpr LocalizedText kViewSplitHover{"Tách đôi: Sóng + Phổ", "Split: Wave + Spec",
                                               "分割: 波形 + スペクトル", "分屏：波形 + 频谱",
                                               "분할: 파형 + 스펙트럼"};
inline constexpr LocalizedText kViewSpectrogramHover{"Phổ tần", "Spectrogram", "スペクトログラム",
                                                     "频谱图", "스펙트로그램"};
inline constexpr LocalizedText kViewWaveformHover{"Dạng sóng", "Waveform", "波形", "波形", "파형"};
// The unit in the caption matches gain_text, which formats the value with a sign and one decimal.
inline constexpr LocalizedText kGainCaption{"ĐỘ LỢI (dB)", "GAIN (dB)", "ゲイン (dB)", "增益 (dB)",
                                            "게인 (dB)"};

// [SECTION] Transport bar -------------------------------------------------------

inline constexpr LocalizedText kToolSelect{"Select", "Select", "選択", "选择", "선택"};
// In Vietnamese the tool names stay in English, while their hover texts are translated.
inline constexpr LocalizedText kToolMove{"Move", "Move", "移動", "移动", "이동"};
inline constexpr LocalizedText kToolRazor{"Razor", "Razor", "分割", "剪刀", "분할"};
// The adjacent literals are joined into one string with no separator, so the space at the end of
// each first piece is what keeps two words apart. The digits 1 to 3 in the tool hovers follow
// ToolMode's order: Select, Move, Razor.
inline constexpr LocalizedText kToolSelectHover{
    "Chọn thông minh — kéo mép để cắt gọn, chấm góc để fade, thanh tiêu đề clip để di chuyển, "
    "hoặc kéo đầu phát (1)",
    "Smart Select — drag edges to Trim, corner dots to Fade, clip title bar to Move, or drag "
    "Playhead (1)",
    "スマート選択 — 端をドラッグでトリム、角の点でフェード、タイトルバーで移動、"
    "または再生ヘッドをドラッグ (1)",
    "智能选择 — 拖动边缘修剪、角点淡变、标题栏移动，或拖动播放头 (1)",
    "스마트 선택 — 가장자리 드래그로 트림, 모서리 점으로 페이드, 제목 표시줄로 이동, "
    "또는 재생 헤드 드래그 (1)"};
// The (2) must stay in step with kToolSelectHover's (1) and kToolRazorHover's (3) if the tool keys
// change.
inline constexpr LocalizedText kToolMoveHover{
    "Di chuyển cả clip, cắt gọn mép & fade (2)", "Move whole clip, Trim edges & Fade (2)",
    "クリップ全体を移動、端のトリムとフェード (2)", "移动整个片段、修剪边缘与淡变 (2)",
    "클립 전체 이동, 가장자리 트림 및 페이드 (2)"};
inline constexpr LocalizedText kToolRazorHover{
    "Tách clip tại đường cắt (3)", "Split clip at cut line (3)", "カットラインでクリップを分割 (3)",
    "在切割线处分割片段 (3)", "절단선에서 클립 분할 (3)"};
inline constexpr LocalizedText kRewindHover{"Về đầu (Home)", "Rewind to Start (Home)",
                                            "先頭に戻る (Home)", "回到开头 (Home)",
                                            "처음으로 (Home)"};
inline constexpr LocalizedText kPlayPauseHover{"Phát / Tạm dừng (Space)", "Play / Pause (Space)",
                                               "再生 / 一時停止 (Space)", "播放 / 暂停 (Space)",
                                               "재생 / 일시정지 (Space)"};
// The time 00:00.000 is fixed text in each language, not a formatted value.
inline constexpr LocalizedText kStopHover{"Dừng & về 00:00.000", "Stop & Return to 00:00.000",
                                          "停止して 00:00.000 に戻る", "停止并回到 00:00.000",
                                          "정지 후 00:00.000 으로"};
inline constexpr LocalizedText kRecordHover{"Thu micro (R)", "Record Microphone (R)",
                                            "マイク録音 (R)", "录制麦克风 (R)", "마이크 녹음 (R)"};
// The key that toggles the loop in the active keymap preset.
inline constexpr LocalizedTemplate kLoopHover{
    "Bật/tắt lặp ({})", "Toggle Loop ({})", "ループの切替 ({})", "切换循环 ({})", "루프 전환 ({})"};
// "{kHz:.1} kHz · {tracks} trk", the same in every language.
inline constexpr LocalizedTemplate kRateAndTracks{"{:.1f} kHz · {} trk"};
// The selection length in seconds is shown to two decimals, so 3.456 gives "SEL 3.46s".
inline constexpr LocalizedTemplate kSelectionLength{"SEL {:.2f}s"};
// The project length is shown to one decimal, so 12.34 gives "LEN 12.3s". This is coarser than the
// selection read-out beside it.
inline constexpr LocalizedTemplate kProjectLength{"LEN {:.1f}s"};
inline constexpr LocalizedText kMonoHover{
    "Kiểm tra tương thích mono (chỉ gộp đầu ra nghe thành mono; không ảnh hưởng tệp xuất)",
    "Mono compatibility check (sums monitor output to Mono only; never affects exported files)",
    "モノラル互換チェック (モニター出力のみをモノラルに合成。書き出しには影響しません)",
    "单声道兼容检查 (仅将监听输出合为单声道；不影响导出文件)",
    "모노 호환성 확인 (모니터 출력만 모노로 합침, 내보내기 파일에는 영향 없음)"};
// The "\n" puts the click actions on a second line under the meter description. Here too the
// adjacent literals join into one string.
inline constexpr LocalizedText kLoudnessHover{
    "Độ lớn ITU-R BS.1770-4 (ST 3s / Tích hợp) & True Peak 4× (dBTP)\nNhấp: đặt lại đồng hồ · "
    "Nhấp phải: mở Master Bus",
    "ITU-R BS.1770-4 Loudness (ST 3s / Integrated) & 4× True Peak (dBTP)\nClick: reset meters · "
    "Right-click: open Master Bus",
    "ITU-R BS.1770-4 ラウドネス (ST 3秒 / 統合) & 4× トゥルーピーク (dBTP)\nクリック: "
    "メーターをリセット · 右クリック: マスターバスを開く",
    "ITU-R BS.1770-4 响度 (ST 3秒 / 综合) 与 4× 真峰值 (dBTP)\n单击：重置表 · 右键：打开主总线",
    "ITU-R BS.1770-4 라우드니스 (ST 3초 / 통합) & 4× 트루 피크 (dBTP)\n클릭: 미터 초기화 · "
    "우클릭: 마스터 버스 열기"};
// Unlike the hovers, this text is a full sentence ending in a full stop.
inline constexpr LocalizedText kMetersReset{
    "Đã đặt lại đồng hồ LUFS tích hợp & True Peak.", "Reset Integrated LUFS & True Peak meters.",
    "統合 LUFS とトゥルーピークのメーターをリセットしました。", "已重置综合 LUFS 与真峰值表。",
    "통합 LUFS 및 트루 피크 미터를 초기화했습니다."};

// [SECTION] Clip drags and snapping ----------------------------------------------

// What a snapped clip edge lines up with; the argument is the other clip's (or
// the marker's) name, already cut to its length.
inline constexpr LocalizedTemplate kSnapButtSplice{
    "Nối liền '{}'", "Butt-splice '{}'", "突き合わせ「{}」", "首尾相接「{}」", "맞붙이기 '{}'"};
// Japanese and Chinese wrap the name in 「」 rather than quotes.
inline constexpr LocalizedTemplate kSnapAlignStart{
    "Căn đầu '{}'", "Align start '{}'", "先頭を揃える「{}」", "起点对齐「{}」", "시작 맞춤 '{}'"};
inline constexpr LocalizedTemplate kSnapAlignEnd{
    "Căn cuối '{}'", "Align end '{}'", "末尾を揃える「{}」", "终点对齐「{}」", "끝 맞춤 '{}'"};
inline constexpr LocalizedTemplate kSnapMarker{"Bám marker '{}'", "Snap Marker '{}'",
                                               "マーカーにスナップ「{}」", "吸附标记「{}」",
                                               "마커에 스냅 '{}'"};
inline constexpr LocalizedTemplate kSnapExactMatch{
    "Khớp trọn '{}'", "Exact match '{}'", "完全一致「{}」", "完全重合「{}」", "완전 일치 '{}'"};
// This and kSnapZero take no argument, because their target has no name to show.
inline constexpr LocalizedText kSnapPlayhead{
    "Bám đầu phát", "Snap Playhead", "再生ヘッドにスナップ", "吸附播放头", "재생 헤드에 스냅"};
inline constexpr LocalizedText kSnapZero{"Bám 00:00", "Snap 00:00", "00:00 にスナップ",
                                         "吸附 00:00", "00:00에 스냅"};

// The drag badges read the same in every language. Times are `format_mm_ss`
// texts; lengths are seconds.
inline constexpr LocalizedTemplate kBadgeFadeIn{"Fade In · {:.2f}s"};
// The fade length is given in seconds to two decimals, so 1.234 gives "Fade Out · 1.23s".
inline constexpr LocalizedTemplate kBadgeFadeOut{"Fade Out · {:.2f}s"};
// The first argument is a format_mm_ss time and the second a length in seconds. For example, a
// time text and 0.5 give "Trim L · {time} (0.50s)".
inline constexpr LocalizedTemplate kBadgeTrimStart{"Trim L · {} ({:.2f}s)"};
inline constexpr LocalizedTemplate kBadgeTrimEnd{"Trim R · {} ({:.2f}s)"};
// Move and Cut show only the time, with no length.
inline constexpr LocalizedTemplate kBadgeMove{"Move · {}"};
inline constexpr LocalizedTemplate kBadgeCut{"Cut · {}"};
// A snapped move or trim: the gesture's text, then the first guide's label.
inline constexpr LocalizedTemplate kBadgeSnapped{"{}  ◆ {}"};

// The volume automation's read-out of a dragged point (gain, time) and its
// 0 dB line, the same in every language.
inline constexpr LocalizedTemplate kAutomationReadout{"{:+.1f} dB @ {}"};
// "-∞" is written where kAutomationReadout puts its signed gain, so only the time argument is
// filled in. kAutomationReadout's "{:+.1f}" turns 3 into "+3.0" and −6.02 into "-6.0".
inline constexpr LocalizedTemplate kAutomationReadoutSilent{"-∞ dB @ {}"};
// This labels the 0 dB line of the volume automation.
inline constexpr LocalizedText kZeroDbLabel{"0 dB"};

// [SECTION] Footer -----------------------------------------------------------------

inline constexpr LocalizedText kFooterHover{
    "Khoảng thời gian đang xem · Nhấp để zoom vừa toàn bộ (⌘0)",
    "Visible time range · Click to Zoom Fit All (⌘0)",
    "表示中の時間範囲 · クリックで全体を表示 (⌘0)", "可见时间范围 · 单击以缩放显示全部 (⌘0)",
    "보이는 시간 범위 · 클릭하면 전체 맞춤 (⌘0)"};
// The visible range ("{start} — {end}") and the zoom, the same in every language.
inline constexpr LocalizedTemplate kFooterRange{"{} — {}"};
// No decimals are shown, so 120.4 gives "120 px/s".
inline constexpr LocalizedTemplate kZoomPixelsPerSecond{"{:.0f} px/s"};
// The "k" is literal text, so the argument must already be in thousands: 2.5 gives "2.5k px/s".
inline constexpr LocalizedTemplate kZoomKiloPixelsPerSecond{"{:.1f}k px/s"};

}  // namespace quillet::ui::texts
