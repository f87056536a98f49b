// The texts of the quick tour, in the order Vietnamese, English, Japanese,
// Chinese, Korean. The step bodies are long, so they are templates (the
// templates carry no length limit); those that name the audio system, the
// plug-in format or a key that differs between the keymap presets take it as
// an argument.
#pragma once

#include "quillet/ui/text/localized_text.hpp"

namespace quillet::ui::texts {

// Six titles, as many as kTourSteps, in the order of the areas quick_tour.hpp lists: tools,
// transport, track headers, timeline, effects inspector, meters. They are plain LocalizedText, so
// a title takes no argument. If a step is added or removed, keep this array's length equal to
// kTourSteps.
inline constexpr LocalizedText kTourTitles[6] = {
    {"Công cụ Chọn thông minh, Di chuyển & Razor", "Smart Select, Move & Razor Tools",
     "スマート選択・移動・分割ツール", "智能选择、移动与剪刀工具",
     "스마트 선택, 이동 및 분할 도구"},
    {"Transport phần cứng, ghi micro & timecode", "Hardware Transport, Mic Rec & Timecode",
     "トランスポート・マイク録音・タイムコード", "硬件走带、麦克风录音与时间码",
     "하드웨어 트랜스포트, 마이크 녹음 및 타임코드"},
    {"Mixer track, phổ tần & automation", "Track Mixer, Spectrogram & Automation",
     "トラックミキサー・スペクトログラム・オートメーション", "轨道混音、频谱图与自动化",
     "트랙 믹서, 스펙트로그램 및 오토메이션"},
    {"Timeline OpenGL 120fps & mmap tức thì", "120fps OpenGL Timeline & Instant mmap",
     "120fps OpenGL タイムラインと即時 mmap", "120fps OpenGL 时间线与即时 mmap",
     "120fps OpenGL 타임라인과 즉시 mmap"},
    {"DSP thời gian thực, plugin & Master Bus", "Real-Time DSP, Plug-ins & Master Bus",
     "リアルタイム DSP・プラグイン・マスターバス", "实时 DSP、插件与主总线",
     "실시간 DSP, 플러그인 및 마스터 버스"},
    {"LUFS / True-Peak chuẩn phát sóng, MONO & xuất", "Broadcast LUFS / True-Peak, MONO & Export",
     "放送用 LUFS / トゥルーピーク・MONO・書き出し", "广播级 LUFS / 真峰值、MONO 与导出",
     "방송용 LUFS / 트루 피크, MONO 및 내보내기"},
};

// This body has no {} placeholder. The Razor key is written as a fixed 3 in all five languages, so
// it does not follow the keymap preset. Naming a key that differs between presets would need a
// placeholder here, as in kTourBody1.
inline constexpr LocalizedTemplate kTourBody0{
    "Chọn thông minh gộp chọn vùng, cắt mép và fade góc trong một công cụ. Chuyển sang Razor "
    "(3) để bấm là tách, kèm crossfade tự động không gây tiếng click.",
    "Smart Select handles range selection, edge trims, and corner fades in one tool. Switch to "
    "Razor (3) for direct click-to-split with automatic click-free crossfades.",
    "スマート選択は範囲選択、端のトリム、角のフェードを1つのツールでこなします。分割（3）に"
    "切り替えるとクリックで分割でき、クリックノイズのないクロスフェードが自動で付きます。",
    "智能选择在一个工具中完成选区、边缘修剪和角点淡化。切换到剪刀 (3) "
    "即可单击分割，并自动加入无爆音的交叉淡化。",
    "스마트 선택 하나로 구간 선택, 가장자리 트림, 모서리 페이드를 모두 처리합니다. 분할(3)로 "
    "바꾸면 클릭 한 번으로 분할되고 잡음 없는 크로스페이드가 자동으로 들어갑니다."};
// The audio system's name and the key that toggles the loop.
inline constexpr LocalizedTemplate kTourBody1{
    "Nhấn Space để phát qua {} với độ trễ cực thấp, R để ghi trực tiếp từ micro của máy tính hoặc "
    "audio interface, và {} để loop vùng đang chỉnh.",
    "Press Space for ultra-low-latency {} playback, R to record straight from your computer's mic "
    "or audio interface, and {} to loop your active edit region.",
    "Space で {} による超低遅延再生、R "
    "でコンピュータのマイクやオーディオインターフェースから直接録音、{} "
    "で編集中の範囲をループ。",
    "按 Space 通过 {} 超低延迟播放，按 R 直接从电脑麦克风或音频接口录音，按 {} 循环当前编辑区域。",
    "Space로 {} 초저지연 재생, R로 컴퓨터 마이크나 오디오 인터페이스에서 바로 녹음, {}로 편집 "
    "중인 구간을 반복합니다."};
// Mute, Solo and Arm are named by the fixed letters M, S and R in every language, so this body has
// no placeholder.
inline constexpr LocalizedTemplate kTourBody2{
    "Chỉnh gain (dB), pan stereo và Mute (M) / Solo (S) / Arm (R) cho từng track. Đổi giữa "
    "Waveform / phổ STFT / Split hoặc bật ENV để vẽ đường âm lượng.",
    "Dial in per-track gain (dB), stereo pan, and Mute (M) / Solo (S) / Arm (R). Toggle Waveform / "
    "STFT Spectrogram / Split view or enable ENV to draw volume curves.",
    "トラックごとにゲイン (dB)、ステレオパン、ミュート (M) / ソロ (S) / 録音待機 (R) "
    "を調整。波形 / STFT スペクトログラム / 分割表示を切り替えたり、ENV "
    "で音量カーブを描けます。",
    "为每条轨道调节增益 (dB)、立体声声像以及静音 (M) / 独奏 (S) / 录音准备 (R)。切换波形 / STFT "
    "频谱 / 分屏视图，或开启 ENV 绘制音量曲线。",
    "트랙마다 게인(dB), 스테레오 팬, 뮤트(M) / 솔로(S) / 녹음 대기(R)를 조절하세요. 파형 / STFT "
    "스펙트로그램 / 분할 보기를 전환하거나 ENV를 켜서 볼륨 곡선을 그립니다."};
// No placeholder. The five file formats appear in the same order in each language, so a format
// added to one string belongs in all five.
inline constexpr LocalizedTemplate kTourBody3{
    "Thả tệp WAV, FLAC, MP3, M4A hoặc AIFF vào bất kỳ đâu để nạp tức thì qua ánh xạ bộ nhớ. Kéo "
    "mép clip để cắt không phá hủy hoặc nhấp đúp thước thời gian để đặt marker.",
    "Drop WAV, FLAC, MP3, M4A, or AIFF files anywhere for instant memory-mapped loading. Drag clip "
    "edges for non-destructive trims or double-click the ruler to place Markers.",
    "WAV、FLAC、MP3、M4A、AIFF "
    "をどこにでもドロップすると、メモリマップで即座に読み込みます。クリップの端をドラッグして非"
    "破壊トリム、ルーラーをダブルクリックでマーカーを配置。",
    "将 WAV、FLAC、MP3、M4A 或 AIFF "
    "文件拖放到任意位置，即可通过内存映射即时载入。拖动片段边缘进行无损修剪，或双击标尺放置标"
    "记。",
    "WAV, FLAC, MP3, M4A, AIFF 파일을 아무 곳에나 놓으면 메모리 매핑으로 즉시 불러옵니다. 클립 "
    "가장자리를 끌어 비파괴 트림하거나 눈금자를 더블클릭해 마커를 놓으세요."};
// The plug-in format's name twice: on the top bar's button, then in the text.
inline constexpr LocalizedTemplate kTourBody4{
    "Nắn âm sắc ngay trên EQ tham số 5 băng, bật Vocal Polish 1 chạm, Compressor & khử nhiễu phổ, "
    "hoặc nhấn ⌘P (+ {}) để dùng plugin {} gốc.",
    "Sculpt tone directly on the 5-band Parametric EQ, trigger 1-Click Vocal Polish, Compressor & "
    "Spectral Denoise, or press ⌘P (+ {}) to host native {} plugins.",
    "5 バンドのパラメトリック EQ "
    "で音を直接整え、ワンクリックのボーカルポリッシュ、コンプレッサー、スペクトルノイズ除去を使う"
    "か、⌘P (+ {}) でネイティブの {} プラグインを読み込めます。",
    "直接在 5 段参数均衡器上雕琢音色，一键启用人声润色、压缩器与频谱降噪，或按 ⌘P (+ {}) "
    "加载原生 {} 插件。",
    "5밴드 파라메트릭 EQ로 음색을 바로 다듬고, 원클릭 보컬 폴리시·컴프레서·스펙트럴 노이즈 "
    "제거를 켜거나 ⌘P (+ {})로 네이티브 {} 플러그인을 불러오세요."};
// The key that exports the WAV 24-bit mixdown.
inline constexpr LocalizedTemplate kTourBody5{
    "Theo dõi trực tiếp độ lớn ITU-R BS.1770-4 (LUFS), True-Peak 4×, VU stereo và tổng MONO. "
    "Nhấn {} hoặc mở menu Tệp để xuất WAV 24-bit, M4A/AAC, FLAC, stem hoặc tách theo marker.",
    "Monitor ITU-R BS.1770-4 Loudness (LUFS), 4× True-Peak, Stereo VU, and MONO sum live. Press "
    "{} or open File to export 24-bit WAV, M4A/AAC, FLAC, Stems, or Marker splits.",
    "ITU-R BS.1770-4 ラウドネス (LUFS)、4× トゥルーピーク、ステレオ VU、MONO "
    "合成をリアルタイムで監視。{} またはファイルメニューから 24-bit WAV、M4A/AAC、FLAC、"
    "ステム、マーカー分割を書き出せます。",
    "实时监看 ITU-R BS.1770-4 响度 (LUFS)、4× 真峰值、立体声 VU 与 MONO 合并。按 {} "
    "或打开文件菜单，导出 24-bit WAV、M4A/AAC、FLAC、分轨或按标记分段。",
    "ITU-R BS.1770-4 라우드니스(LUFS), 4× 트루 피크, 스테레오 VU, MONO 합을 실시간으로 "
    "확인하세요. {}를 누르거나 파일 메뉴에서 24-bit WAV, M4A/AAC, FLAC, 스템, 마커별 분할로 "
    "내보냅니다."};

// The labels beside the key chips.
inline constexpr LocalizedText kTourSwitchTool{"Đổi công cụ", "Switch tool", "ツール切替",
                                               "切换工具", "도구 전환"};
// These labels are plain LocalizedText. None of them names a key, because the key chip beside the
// label shows the key.
inline constexpr LocalizedText kTourSplitClip{"Tách clip", "Split clip", "クリップ分割", "分割片段",
                                              "클립 분할"};
inline constexpr LocalizedText kTourSnap{"Hít", "Snap", "スナップ", "吸附", "스냅"};
// Vietnamese and English both read Loop, yet both slots are still filled. Each LocalizedText holds
// one string per language in the file's order.
inline constexpr LocalizedText kTourLoop{"Loop", "Loop", "ループ", "循环", "루프"};
// One label covers two actions, joined by a slash in every language, as in kTourTrim and
// kTourFade.
inline constexpr LocalizedText kTourMuteSolo{"Tắt tiếng / Solo", "Mute / Solo", "ミュート / ソロ",
                                             "静音 / 独奏", "뮤트 / 솔로"};
inline constexpr LocalizedText kTourResetGain{"Về 0 dB", "Reset 0 dB", "0 dB にリセット",
                                              "重置为 0 dB", "0 dB로 초기화"};
// Start and end share one label, separated by a slash in each of the five strings.
inline constexpr LocalizedText kTourTrim{"Cắt đầu / cuối", "Trim Start / End",
                                         "先頭 / 末尾をトリム", "修剪开头 / 结尾",
                                         "시작 / 끝 트림"};
inline constexpr LocalizedText kTourFade{"Fade vào / ra", "Fade In / Out", "フェードイン / アウト",
                                         "淡入 / 淡出", "페이드 인 / 아웃"};
inline constexpr LocalizedText kTourZoom{"Thu phóng", "Zoom", "ズーム", "缩放", "확대/축소"};
inline constexpr LocalizedText kTourToggleFx{"Ẩn/hiện FX", "Toggle FX", "FX 表示切替", "切换效果器",
                                             "FX 전환"};
// The plug-in format's name.
inline constexpr LocalizedTemplate kTourPluginBrowser{"Plugin {}", "{} Plug-ins", "{} プラグイン",
                                                      "{} 插件", "{} 플러그인"};
// The English wording also serves as the Vietnamese one.
inline constexpr LocalizedText kTourBusLimiter{"Bus & Limiter", "Bus & Limiter", "バスとリミッター",
                                               "总线与限制器", "버스 & 리미터"};
// This is the export that kTourBody5 describes; that body's placeholder takes the key for it.
inline constexpr LocalizedText kTourExportWav{"Xuất WAV 24-bit", "Export WAV 24-bit",
                                              "WAV 24-bit 書き出し", "导出 WAV 24-bit",
                                              "WAV 24-bit 내보내기"};
// The .quillet extension stays the same in every language.
inline constexpr LocalizedText kTourSave{"Lưu .quillet", "Save .quillet", ".quillet を保存",
                                         "保存 .quillet", ".quillet 저장"};
// The one key chip that reads differently by language.
inline constexpr LocalizedText kTourDoubleClick{"2×Click", "2×Click", "2×Click", "双击",
                                                "더블클릭"};

// The card.
inline constexpr LocalizedText kTourName{"Tham quan nhanh", "Quick Tour", "クイックツアー",
                                         "快速导览", "퀵 투어"};
// The tour's name, the step (1-based) and the number of steps.
inline constexpr LocalizedTemplate kTourChip{"{} · {}/{}"};
// This is the label of the card's end button, whose rectangle TourCardRects keeps as `end`.
inline constexpr LocalizedText kTourEnd{"Kết thúc", "End tour", "ツアー終了", "结束导览",
                                        "투어 종료"};
// This is the label of the forward button; the arrow follows the text in all five languages.
inline constexpr LocalizedText kTourNext{"Tiếp →", "Next →", "次へ →", "下一步 →", "다음 →"};
// Each language starts this label with a check mark, where kTourNext ends with an arrow.
inline constexpr LocalizedText kTourStartEditing{"✓ Bắt đầu chỉnh sửa!", "✓ Start Editing!",
                                                 "✓ 編集を始めよう！", "✓ 开始编辑！",
                                                 "✓ 편집 시작!"};
// This hint sums up the keys tour_keys reads: Left and Right move between steps, and Escape ends
// the tour.
inline constexpr LocalizedText kTourHint{"← / → chuyển bước · Esc đóng",
                                         "← / → navigate · Esc close", "← / → 移動 · Esc 閉じる",
                                         "← / → 切换 · Esc 关闭", "← / → 이동 · Esc 닫기"};

}  // namespace quillet::ui::texts
