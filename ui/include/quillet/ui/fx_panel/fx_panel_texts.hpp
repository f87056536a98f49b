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

}  // namespace quillet::ui::texts
