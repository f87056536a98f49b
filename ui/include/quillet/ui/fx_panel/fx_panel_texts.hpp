// The FX side panel's texts, in the order Vietnamese, English, Japanese,
// Chinese, Korean. Section titles, knob labels, summaries and most chip labels
// are the same in every language and live with the sections' tables; the
// texts here either change with the language or hold characters the fonts
// must bake. Texts that name the plug-in facility take it as an argument
// (`native::kPluginFormatName`).
//
// Index:
//   [SECTION] Tabs and section headers
//   [SECTION] Track page
//   [SECTION] Master page
//   [SECTION] Status texts of the panel's actions
#pragma once

#include "quillet/ui/text/localized_text.hpp"

namespace quillet::ui::texts {

// [SECTION] Tabs and section headers ---------------------------------------------

inline constexpr LocalizedText kTrackFxTab{"Track FX"};
// "{count} {facility}".
inline constexpr LocalizedTemplate kTrackFxTabCount{"Track FX ({} {})"};
inline constexpr LocalizedTemplate kMasterBusTabCount{"Master Bus ({} {})"};

// A section switched off, in its closed header.
inline constexpr LocalizedText kFxOff{"Tắt", "Off", "オフ", "关", "끔"};
// The chip that sets a module's default values.
inline constexpr LocalizedText kFxDefault{"Mặc định", "Default", "初期値", "默认", "기본값"};

// [SECTION] Track page ---------------------------------------------------------------

inline constexpr LocalizedText kNoTrackSelected{"Chưa chọn track", "No track selected",
                                                "トラックが選択されていません", "未选择轨道",
                                                "선택된 트랙 없음"};
// "{facility}".
inline constexpr LocalizedTemplate kNoTrackHint{
    "Mở một file audio hoặc tạo track để thêm plugin {}, EQ, Compressor và Noise Reduction.",
    "Open an audio file or create a track to add {} plugins, EQ, Compressor, and Noise "
    "Reduction.",
    "オーディオファイルを開くかトラックを作成すると、{} プラグイン、EQ、コンプレッサー、"
    "ノイズリダクションを追加できます。",
    "打开音频文件或新建轨道，即可添加 {} 插件、EQ、压缩器和降噪。",
    "오디오 파일을 열거나 트랙을 만들어 {} 플러그인, EQ, 컴프레서, 노이즈 리덕션을 "
    "추가하세요."};

inline constexpr LocalizedText kTrackBypassChip{"Tắt FX", "Bypass", "全オフ", "全关", "전체 끔"};
inline constexpr LocalizedText kVocalChainChip{"Vocal 1-click", "Vocal Chain", "ボーカル",
                                               "一键人声", "보컬 프리셋"};

// The track's plug-in chain: "{facility}" in the title and the hint.
inline constexpr LocalizedTemplate kTrackPluginsTitle{"Plugins ({})"};
inline constexpr LocalizedTemplate kTrackPluginsHint{
    "Chèn plugin {} phòng thu (Multiband, EQ, Reverb, FabFilter, Waves…).",
    "Insert studio {} plugins (Multiband, EQ, Reverb, FabFilter, Waves…).",
    "スタジオ品質の {} プラグインを挿入 (Multiband、EQ、Reverb、FabFilter、Waves…)。",
    "插入录音室级 {} 插件（Multiband、EQ、Reverb、FabFilter、Waves…）。",
    "스튜디오 {} 플러그인 삽입 (Multiband, EQ, Reverb, FabFilter, Waves…)."};

// Noise reduction switched off while the project holds a noise profile.
inline constexpr LocalizedText kFxProfiled{"Đã lấy mẫu", "Profiled", "プロファイル済み", "已采样",
                                           "프로파일 있음"};
inline constexpr LocalizedText kNoiseProfileHint{
    "Chọn một đoạn chỉ có tiếng ồn, rồi bấm Lấy mẫu Noise Profile.",
    "Select a noise-only region, then click Capture Noise Profile.",
    "ノイズだけの区間を選択してから「ノイズプロファイル取得」をクリックします。",
    "先选择只有噪声的区域，再点击“采集噪声样本”。",
    "노이즈만 있는 구간을 선택한 뒤 노이즈 프로필 캡처를 클릭하세요."};
inline constexpr LocalizedText kCaptureNoiseProfileButton{
    "1. Lấy mẫu Noise Profile", "1. Capture Noise Profile", "1. ノイズプロファイル取得",
    "1. 采集噪声样本", "1. 노이즈 프로필 캡처"};
inline constexpr LocalizedText kApplyChip{"Áp dụng", "Apply", "適用", "应用", "적용"};

// [SECTION] Master page ------------------------------------------------------------

inline constexpr LocalizedText kMasterBypassChip{"Tắt hết", "Bypass", "全オフ", "全关", "전체 끔"};
// The master plug-in chain: "{facility}" in the title and the hint.
inline constexpr LocalizedTemplate kMasterPluginsTitle{"Master Plugins ({})"};
inline constexpr LocalizedTemplate kMasterPluginsHint{
    "Chèn plugin {} mastering lên bus stereo tổng (vd. Ozone…).",
    "Insert Mastering {} plugins on the stereo mix bus (e.g. Ozone…).",
    "ステレオのミックスバスにマスタリング用 {} プラグインを挿入 (例: Ozone…)。",
    "在立体声总线上插入母带处理 {} 插件（例如 Ozone…）。",
    "스테레오 믹스 버스에 마스터링 {} 플러그인 삽입 (예: Ozone…)."};
// The phase-correlation bar's tooltip: one text for every language.
inline constexpr LocalizedText kPhaseCorrelationHover{
    "Phase Correlation (-1.0 lệch pha ngược .. +1.0 đồng pha / Mono)\nVùng đỏ (< 0) có nguy cơ "
    "triệt tiêu âm thanh khi nghe trên loa Mono."};
inline constexpr LocalizedText kResetMetersChip{"Đặt lại đo", "Reset Meters", "リセット",
                                                "重置表头", "미터 초기화"};
inline constexpr LocalizedText kMonoOnButton{"MONO BẬT", "MONO ON", "MONO オン", "MONO 开",
                                             "MONO 켜짐"};
inline constexpr LocalizedText kMonoOnHover{
    "Đang kiểm âm Mono — Click để quay về Stereo", "Mono Check active — Click to return to Stereo",
    "モノラル監視中 — クリックでステレオへ戻す", "正在单声道监听 — 点击恢复立体声",
    "모노 체크 켜짐 — 클릭하여 스테레오로 복귀"};
inline constexpr LocalizedText kPdcHover{
    "Plugin Delay Compensation: tự động bù độ trễ giữa các track & Master Limiter.",
    "Plugin Delay Compensation: auto-aligns track & Master Limiter latencies.",
    "プラグイン遅延補正 (PDC): トラックとマスターリミッターの遅延を自動補正します。",
    "插件延迟补偿 (PDC)：自动对齐各轨道与母带限制器延迟。",
    "플러그인 지연 보정 (PDC): 트랙과 마스터 리미터 지연을 자동 정렬합니다."};

// [SECTION] Status texts of the panel's actions ----------------------------------------

// "{preset}", "{slot}": the slot's name comes first in Japanese, Chinese and
// Korean.
inline constexpr LocalizedTemplate kLoadedPreset{
    "Đã nạp preset '{0}' cho {1}.", "Loaded preset '{0}' for {1}.",
    "{1} にプリセット '{0}' を読み込みました。", "已为 {1} 载入预设 '{0}'。",
    "{1}에 프리셋 '{0}'을(를) 불러왔습니다."};
// "{facility}", "{slot}".
inline constexpr LocalizedTemplate kRemovedPlugin{
    "Đã gỡ plugin {} '{}'.", "Removed {} plugin '{}'.", "{} プラグイン '{}' を削除しました。",
    "已移除 {} 插件 '{}'。", "{} 플러그인 '{}'을(를) 제거했습니다."};
// "{facility}".
inline constexpr LocalizedTemplate kRenderedPluginChain{
    "Đã render chuỗi plugin {} vào clip.", "Rendered {} chain to clip.",
    "{} チェーンをクリップにレンダリングしました。", "已将 {} 插件链渲染为片段。",
    "{} 체인을 클립으로 렌더링했습니다."};
// "{facility}", "{error}", the same in every language.
inline constexpr LocalizedTemplate kRenderPluginsFailed{"Render {}: {}"};
// "{facility}", "{slot}": a live plug-in's output stopped being a number.
inline constexpr LocalizedTemplate kPluginOutputMuted{
    "Plugin {} '{}' xuất ra âm thanh không hợp lệ (không phải số); đã tắt tiếng đầu ra của nó.",
    "{} plugin '{}' produced invalid audio (not a number); its output is muted.",
    "{} プラグイン '{}' が無効なオーディオ (数値以外) を出力したため、出力をミュートしました。",
    "{} 插件 '{}' 输出了无效音频（非数值），已将其输出静音。",
    "{} 플러그인 '{}'이(가) 잘못된 오디오(숫자가 아님)를 출력하여 출력을 음소거했습니다."};
inline constexpr LocalizedText kHoldMetersReset{
    "Đã đặt lại đồng hồ LUFS & True Peak Hold.", "Reset LUFS & True Peak Hold meters.",
    "LUFS とトゥルーピークホールドをリセットしました。", "已重置 LUFS 与真峰值保持表。",
    "LUFS 및 트루 피크 홀드 미터를 초기화했습니다."};

}  // namespace quillet::ui::texts
