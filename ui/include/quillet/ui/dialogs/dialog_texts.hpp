// Texts of the dialogs' bodies, in the five interface languages (Vietnamese,
// English, Japanese, Chinese, Korean). The dialogs' window titles are in
// menus/menu_texts.hpp beside the commands that open them.
#pragma once

#include "quillet/ui/text/localized_text.hpp"

namespace quillet::ui::texts {

// [SECTION] Unsaved changes -------------------------------------------------------

// The argument is the project's name.
inline constexpr LocalizedTemplate kSaveChangesQuestion{
    "Lưu thay đổi của “{}” trước khi đóng?", "Save changes to “{}” before closing?",
    "閉じる前に “{}” の変更を保存しますか?", "关闭前是否保存对“{}”的更改？",
    "닫기 전에 “{}”의 변경 사항을 저장할까요?"};
inline constexpr LocalizedText kSaveChangesDetail{
    "Nếu không lưu, các thay đổi sẽ mất.", "Your changes will be lost if you don't save them.",
    "保存しないと変更は失われます。", "如果不保存，您的更改将会丢失。",
    "저장하지 않으면 변경 사항이 사라집니다."};
inline constexpr LocalizedText kSaveButton{"Lưu", "Save", "保存", "保存", "저장"};
inline constexpr LocalizedText kDontSaveButton{"Không lưu", "Don't Save", "保存しない", "不保存",
                                               "저장 안 함"};
inline constexpr LocalizedText kCancelButton{"Huỷ", "Cancel", "キャンセル", "取消", "취소"};

}  // namespace quillet::ui::texts

namespace quillet::ui::texts {

// [SECTION] Effects and generators ----------------------------------------------

// The effect's name, then the error's text.
inline constexpr LocalizedTemplate kEffectFailed{"{}: {}"};
inline constexpr LocalizedTemplate kAppliedEffect{"Đã áp dụng '{}'.", "Applied '{}'.",
                                                  "'{}' を適用しました。", "已应用“{}”。",
                                                  "'{}'을(를) 적용했습니다."};
inline constexpr LocalizedText kNoiseProfileDoesNotFit{
    "Mẫu nhiễu không dùng được (kích thước FFT khác); hãy thu lại mẫu nhiễu.",
    "The noise profile does not fit (another FFT size); capture the noise profile again.",
    "ノイズプロファイルが合いません (FFT "
    "サイズが異なります)。ノイズプロファイルを取り直してください。",
    "噪声样本不匹配（FFT 大小不同）；请重新采集噪声样本。",
    "노이즈 프로파일이 맞지 않습니다 (FFT 크기가 다름). 노이즈 프로파일을 다시 캡처하세요."};
// The clip's name, then its length in seconds.
inline constexpr LocalizedTemplate kGenerated{"Đã tạo '{}' ({:.2f}s)", "Generated '{}' ({:.2f}s)",
                                              "'{}' を生成しました ({:.2f}s)",
                                              "已生成“{}”（{:.2f}s）", "'{}' 생성됨 ({:.2f}s)"};
// The generator's error text; the same in every language.
inline constexpr LocalizedTemplate kGenerateError{"Generate error: {}"};
inline constexpr LocalizedText kDemoLoaded{
    "Đã nạp bản demo 3 track. Nhấn Space để phát.", "Loaded 3-Track Demo. Press Space to play.",
    "3 トラックのデモを読み込みました。Space で再生します。", "已载入三轨演示。按 Space 播放。",
    "3트랙 데모를 불러왔습니다. Space를 눌러 재생하세요."};

}  // namespace quillet::ui::texts

namespace quillet::ui::texts {

// [SECTION] Generator and level dialogs -----------------------------------------
//
// The slider labels of one dialog have equal character counts in each language
// (blanks included), so the sliders line up.

inline constexpr LocalizedText kWaveLabel{"Dạng sóng", "Wave", "波形", "波形", "파형"};
inline constexpr LocalizedText kFrequencyLabel{"Tần số     ", "Frequency ", "周波数   ", "频率    ",
                                               "주파수   "};
inline constexpr LocalizedText kAmplitudeLabel{"Biên độ    ", "Amplitude ", "振幅    ", "振幅    ",
                                               "진폭    "};
inline constexpr LocalizedText kDurationLabel{"Thời lượng ", "Duration  ", "長さ    ", "时长    ",
                                              "길이    "};
inline constexpr LocalizedText kStartHzLabel{"Hz đầu     ", "Start Hz  ", "開始 Hz ", "起始 Hz ",
                                             "시작 Hz "};
inline constexpr LocalizedText kEndHzLabel{"Hz cuối    ", "End Hz    ", "終了 Hz ", "结束 Hz ",
                                           "끝 Hz  "};
inline constexpr LocalizedText kGenerateToneButton{"Tạo âm đơn", "Generate Tone", "トーンを生成",
                                                   "生成音调", "톤 생성"};
inline constexpr LocalizedText kGenerateChirpButton{"Tạo quét tần số", "Generate Chirp",
                                                    "チャープを生成", "生成扫频", "처프 생성"};
inline constexpr LocalizedText kGenerateNoiseButton{"Tạo nhiễu trắng", "Generate White Noise",
                                                    "ホワイトノイズを生成", "生成白噪声",
                                                    "화이트 노이즈 생성"};

inline constexpr LocalizedText kGainLabel{"Độ lợi", "Gain", "ゲイン", "增益", "게인"};
inline constexpr LocalizedText kPeakLabel{"Đỉnh", "Peak", "ピーク", "峰值", "피크"};
inline constexpr LocalizedText kTargetLabel{"Mục tiêu    ", "Target   ", "目標    ", "目标   ",
                                            "목표    "};
inline constexpr LocalizedText kMaxPeakLabel{"Đỉnh tối đa ", "Max Peak ", "最大ピーク ",
                                             "最大峰值 ", "최대 피크 "};
inline constexpr LocalizedText kPresetLabel{"Mẫu đặt sẵn", "Preset", "プリセット", "预设",
                                            "프리셋"};
inline constexpr LocalizedText kApplyAmplifyButton{"Áp dụng khuếch đại", "Apply Amplify",
                                                   "増幅を適用", "应用放大", "증폭 적용"};
inline constexpr LocalizedText kApplyPeakNormalizeButton{
    "Áp dụng chuẩn hoá đỉnh", "Apply Peak Normalize", "ピーク正規化を適用", "应用峰值标准化",
    "피크 노멀라이즈 적용"};
inline constexpr LocalizedText kApplyLoudnessNormalizeButton{
    "Áp dụng chuẩn hoá độ to", "Apply Loudness Normalize", "ラウドネス正規化を適用",
    "应用响度标准化", "라우드니스 노멀라이즈 적용"};
// Integrated loudness, then sample peak; each language orders its words.
inline constexpr LocalizedTemplate kMeasuredLoudness{
    "Đo được: {:.1f} LUFS  ·  Đỉnh: {:.1f} dBFS", "Measured: {:.1f} LUFS  ·  Peak: {:.1f} dBFS",
    "測定値: {:.1f} LUFS  ·  ピーク: {:.1f} dBFS", "测得：{:.1f} LUFS  ·  峰值：{:.1f} dBFS",
    "측정값: {:.1f} LUFS  ·  피크: {:.1f} dBFS"};

}  // namespace quillet::ui::texts
