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
// The plain follow-up line to kSaveChangesQuestion; it has no placeholder, so the project's name
// appears only in the question above it.
inline constexpr LocalizedText kSaveChangesDetail{
    "Nếu không lưu, các thay đổi sẽ mất.", "Your changes will be lost if you don't save them.",
    "保存しないと変更は失われます。", "如果不保存，您的更改将会丢失。",
    "저장하지 않으면 변경 사항이 사라집니다."};
// The three answers to the unsaved-changes question; the Vietnamese, English, Japanese, Chinese
// and Korean texts go in that order, as in every five-text entry of this file.
inline constexpr LocalizedText kSaveButton{"Lưu", "Save", "保存", "保存", "저장"};
inline constexpr LocalizedText kDontSaveButton{"Không lưu", "Don't Save", "保存しない", "不保存",
                                               "저장 안 함"};
// Kept apart from kDontSaveButton so that "Don't Save" and "Cancel" stay separate choices in every
// language.
inline constexpr LocalizedText kCancelButton{"Huỷ", "Cancel", "キャンセル", "取消", "취소"};

}  // namespace quillet::ui::texts

namespace quillet::ui::texts {

// [SECTION] Effects and generators ----------------------------------------------

// The effect's name, then the error's text.
inline constexpr LocalizedTemplate kEffectFailed{"{}: {}"};
// The Chinese text quotes the name with “” rather than '', and the Korean one writes 을(를) because
// the particle cannot follow the name's unknown last sound.
inline constexpr LocalizedTemplate kAppliedEffect{"Đã áp dụng '{}'.", "Applied '{}'.",
                                                  "'{}' を適用しました。", "已应用“{}”。",
                                                  "'{}'을(를) 적용했습니다."};
// A plain message with no placeholder. The Japanese text is two adjacent string literals, which
// the compiler joins into one string.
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
// No placeholder: the three tracks and the Space key are fixed words in each of the five texts.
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
// Each slider label below is padded with trailing blanks to one length per language: English
// "Frequency " is 10 characters, the same as "Amplitude ", "Duration  ", "Start Hz  " and "End Hz
// ".
inline constexpr LocalizedText kFrequencyLabel{"Tần số     ", "Frequency ", "周波数   ", "频率    ",
                                               "주파수   "};
// Vietnamese "Biên độ    " is 7 letters and blank plus 4 blanks, 11 characters, the same as "Tần
// số     ".
inline constexpr LocalizedText kAmplitudeLabel{"Biên độ    ", "Amplitude ", "振幅    ", "振幅    ",
                                               "진폭    "};
// Japanese "長さ    " is 2 + 4 = 6 characters, matching "周波数   " at 3 + 3.
inline constexpr LocalizedText kDurationLabel{"Thời lượng ", "Duration  ", "長さ    ", "时长    ",
                                              "길이    "};
// The blank between the word and "Hz" counts: "開始 Hz " is 6 characters in Japanese, as is "起始 Hz "
// in Chinese.
inline constexpr LocalizedText kStartHzLabel{"Hz đầu     ", "Start Hz  ", "開始 Hz ", "起始 Hz ",
                                             "시작 Hz "};
// Korean "끝 Hz  " reaches 6 characters with two trailing blanks, matching "주파수   " at 3 + 3.
inline constexpr LocalizedText kEndHzLabel{"Hz cuối    ", "End Hz    ", "終了 Hz ", "结束 Hz ",
                                           "끝 Hz  "};
// The three generate buttons; unlike the slider labels they carry no padding.
inline constexpr LocalizedText kGenerateToneButton{"Tạo âm đơn", "Generate Tone", "トーンを生成",
                                                   "生成音调", "톤 생성"};
inline constexpr LocalizedText kGenerateChirpButton{"Tạo quét tần số", "Generate Chirp",
                                                    "チャープを生成", "生成扫频", "처프 생성"};
inline constexpr LocalizedText kGenerateNoiseButton{"Tạo nhiễu trắng", "Generate White Noise",
                                                    "ホワイトノイズを生成", "生成白噪声",
                                                    "화이트 노이즈 생성"};

// Gain and Peak carry no trailing blanks, unlike the padded Target and Max Peak labels below.
inline constexpr LocalizedText kGainLabel{"Độ lợi", "Gain", "ゲイン", "增益", "게인"};
inline constexpr LocalizedText kPeakLabel{"Đỉnh", "Peak", "ピーク", "峰值", "피크"};
// Padded to match kMaxPeakLabel: English "Target   " and "Max Peak " are both 9 characters,
// Vietnamese both 12, Chinese both 5.
inline constexpr LocalizedText kTargetLabel{"Mục tiêu    ", "Target   ", "目標    ", "目标   ",
                                            "목표    "};
// Japanese "最大ピーク " is 5 characters and a blank, the 6 of "目標    ".
inline constexpr LocalizedText kMaxPeakLabel{"Đỉnh tối đa ", "Max Peak ", "最大ピーク ",
                                             "最大峰值 ", "최대 피크 "};
// Singular here; the tempo and pitch dialog uses the plural kPresetsLabel instead.
inline constexpr LocalizedText kPresetLabel{"Mẫu đặt sẵn", "Preset", "プリセット", "预设",
                                            "프리셋"};
// One button per kind of level change; the loudness one pairs with the measured line of
// kMeasuredLoudness.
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

namespace quillet::ui::texts {

// [SECTION] Silence and tempo/pitch dialogs --------------------------------------

inline constexpr LocalizedText kThresholdLabel{"Ngưỡng        ", "Threshold  ", "しきい値    ",
                                               "阈值     ", "임계값    "};
// Padded like the labels around it: English "Threshold  ", "Min Silence" and "Keep Gap   " are all
// 11 characters, and Vietnamese all 14, "Lặng tối thiểu" needing no blank.
inline constexpr LocalizedText kMinSilenceLabel{"Lặng tối thiểu", "Min Silence", "最短の無音   ",
                                                "最短静音   ", "최소 무음  "};
// Japanese "残す間隔    " is 4 + 4 = 8, like "最短の無音   " at 5 + 3; Korean "남길 간격  " is 5 + 2 = 7.
inline constexpr LocalizedText kKeepGapLabel{"Giữ lại       ", "Keep Gap   ", "残す間隔    ",
                                             "保留间隔   ", "남길 간격  "};
// Gaps, seconds saved, seconds before, seconds after.
inline constexpr LocalizedTemplate kSilenceSummary{
    "Tìm thấy {} khoảng lặng  ·  Tiết kiệm {:.2f}s ({:.1f}s → {:.1f}s)",
    "Detected {} silent gaps  ·  Saves {:.2f}s ({:.1f}s → {:.1f}s)",
    "無音区間 {} 個を検出  ·  {:.2f}s 短縮 ({:.1f}s → {:.1f}s)",
    "检测到 {} 段静音  ·  节省 {:.2f}s（{:.1f}s → {:.1f}s）",
    "무음 구간 {}개 감지  ·  {:.2f}s 절약 ({:.1f}s → {:.1f}s)"};

// The three mode names, matched one to one by the three Apply buttons and the three preview
// templates further down.
inline constexpr LocalizedText kChangeTempoMode{"Change Tempo", "Change Tempo", "テンポを変更",
                                                "更改速度", "템포 변경"};
inline constexpr LocalizedText kChangePitchMode{"Change Pitch", "Change Pitch", "ピッチを変更",
                                                "更改音高", "피치 변경"};
inline constexpr LocalizedText kChangeSpeedMode{"Change Speed", "Change Speed", "速度を変更",
                                                "更改播放速度", "속도 변경"};
// Plural, unlike kPresetLabel of the level dialogs.
inline constexpr LocalizedText kPresetsLabel{"Mẫu", "Presets", "プリセット", "预设", "프리셋"};
inline constexpr LocalizedText kSemitonesLabel{"Bán cung", "Semitones", "半音", "半音", "반음"};
inline constexpr LocalizedText kRatioLabel{"Tỉ lệ", "Ratio", "比率", "比率", "비율"};
// Trailing blanks pad the label: Japanese "テンポ " is 4 characters, as is "ピッチ " on the next line.
inline constexpr LocalizedText kTempoLabel{"Tempo  ", "Tempo  ", "テンポ ", "速度   ", "템포   "};
inline constexpr LocalizedText kPitchLabel{"Cao độ ", "Pitch   ", "ピッチ ", "音高   ", "피치   "};
// One text only, as with kGenerateError, which its comment gives as the same in every language.
inline constexpr LocalizedText kVarispeedLabel{"Varispeed"};
// The two scope names; one of them fills the leading "{}" of the tempo, pitch and speed previews,
// such as "Selection: …".
inline constexpr LocalizedText kScopeSelection{"Vùng chọn", "Selection", "選択範囲", "选区",
                                               "선택 영역"};
inline constexpr LocalizedText kScopeWholeProject{"Toàn dự án", "Whole Project", "プロジェクト全体",
                                                  "整个项目", "프로젝트 전체"};
// The method name WSOLA stays untranslated in all five texts.
inline constexpr LocalizedText kPreservePitch{"Giữ cao độ (WSOLA)", "Preserve pitch (WSOLA)",
                                              "ピッチを保持 (WSOLA)", "保持音高（WSOLA）",
                                              "피치 유지 (WSOLA)"};
// Lower case because it goes inside kPitchPreview's parentheses: "Selection: 3.50s (keep duration)
// ·  Freq ×1.122" for a ratio of 1.1225 printed with three decimals.
inline constexpr LocalizedText kKeepDuration{"giữ độ dài", "keep duration", "長さを保持",
                                             "保持时长", "길이 유지"};
// Fills the fourth placeholder of kPitchPreview, in front of the "×" ratio.
inline constexpr LocalizedText kFreq{"Tần số", "Freq", "周波数", "频率", "주파수"};
// Scope, seconds before, seconds after, what is kept.
inline constexpr LocalizedTemplate kTempoPreview{"{}: {:.2f}s → {:.2f}s  ·  {}"};
// Scope, seconds, "keep duration", "Freq", frequency ratio.
inline constexpr LocalizedTemplate kPitchPreview{"{}: {:.2f}s ({})  ·  {} ×{:.3f}"};
// Scope, seconds before and after: "Whole Project: 10.00s → 12.50s  ·  Tape Varispeed (Sinc)", the
// ending being fixed text.
inline constexpr LocalizedTemplate kSpeedPreview{"{}: {:.2f}s → {:.2f}s  ·  Tape Varispeed (Sinc)"};
// The three Apply buttons, one per mode name above.
inline constexpr LocalizedText kApplyChangeTempo{"Áp dụng đổi tempo", "Apply Change Tempo",
                                                 "テンポ変更を適用", "应用速度更改",
                                                 "템포 변경 적용"};
inline constexpr LocalizedText kApplyChangePitch{"Áp dụng đổi cao độ", "Apply Change Pitch",
                                                 "ピッチ変更を適用", "应用音高更改",
                                                 "피치 변경 적용"};
inline constexpr LocalizedText kApplyChangeSpeed{"Áp dụng đổi tốc độ", "Apply Change Speed",
                                                 "速度変更を適用", "应用播放速度更改",
                                                 "속도 변경 적용"};

// [SECTION] Marker dialogs --------------------------------------------------------

inline constexpr LocalizedText kPositionLabel{"Vị trí", "Position", "位置", "位置", "위치"};
// The label above the text field whose empty hint is kMarkerNameHint.
inline constexpr LocalizedText kMarkerNameLabel{"Tên marker", "Marker Name", "マーカー名",
                                                "标记名称", "마커 이름"};
// The example names Intro, Verse 1 and Outro stay in English in every language; only the lead-in
// words change.
inline constexpr LocalizedText kMarkerNameHint{
    "vd. Intro, Verse 1, Outro…", "e.g. Intro, Verse 1, Outro…", "例: Intro、Verse 1、Outro…",
    "例如 Intro、Verse 1、Outro…", "예: Intro, Verse 1, Outro…"};
inline constexpr LocalizedText kJumpToPosition{"Đến vị trí", "Jump to Position", "位置へ移動",
                                               "跳到该位置", "위치로 이동"};
inline constexpr LocalizedText kDeleteMarker{"Xoá marker", "Delete Marker", "マーカーを削除",
                                             "删除标记", "마커 삭제"};
// A complete sentence with a full stop, unlike the button text kDeleteMarker.
inline constexpr LocalizedText kDeletedMarker{"Đã xoá marker.", "Deleted marker.",
                                              "マーカーを削除しました。", "已删除标记。",
                                              "마커를 삭제했습니다."};
// Upper case in the Latin-script languages, like the other headings in this file.
inline constexpr LocalizedText kExportFormatHeading{"ĐỊNH DẠNG XUẤT", "EXPORT FORMAT",
                                                    "書き出し形式", "导出格式", "내보내기 형식"};
// "00:00 → Marker 1" stays the same in every language, naming the span from the project's start to
// the first marker.
inline constexpr LocalizedText kIncludeIntro{"Gồm phần trước marker đầu (00:00 → Marker 1)",
                                             "Include audio before first marker (00:00 → Marker 1)",
                                             "最初のマーカーより前も含める (00:00 → Marker 1)",
                                             "包含第一个标记之前的音频（00:00 → Marker 1）",
                                             "첫 마커 이전 오디오 포함 (00:00 → Marker 1)"};
// The number of files.
inline constexpr LocalizedTemplate kWillExportFiles{
    "SẼ XUẤT {} TỆP RIÊNG:", "WILL EXPORT {} SEPARATE FILES:",
    "{} 個のファイルに分けて書き出します:", "将导出 {} 个单独的文件：",
    "{}개의 파일로 나누어 내보냅니다:"};
// The file name, the start and end times, the length in seconds.
inline constexpr LocalizedTemplate kSegmentLine{"{}  ({} → {}, {:.2f}s)"};
// The ellipsis marks that a folder has to be chosen before the export runs.
inline constexpr LocalizedText kChooseFolderAndExport{
    "Chọn thư mục & xuất tất cả…", "Choose Folder & Export All…", "フォルダを選んですべて書き出す…",
    "选择文件夹并全部导出…", "폴더 선택 후 모두 내보내기…"};

}  // namespace quillet::ui::texts

namespace quillet::ui::texts {

// [SECTION] Audio devices ---------------------------------------------------------

// The device in force.
inline constexpr LocalizedTemplate kOutputChosen{"Output → {}"};
// The device in force, or "Default".
inline constexpr LocalizedTemplate kOutputSystemDefault{
    "Output → Mặc định hệ thống ({})", "Output → System Default ({})", "Output → システム既定 ({})",
    "Output → 系统默认（{}）", "Output → 시스템 기본 ({})"};
// The audio system's name, the requested device, the error.
inline constexpr LocalizedTemplate kOutputDeviceError{"{} ({}): {}"};
// The audio system's name, the error.
inline constexpr LocalizedTemplate kAudioSystemError{"{}: {}"};
// "Mono · Input 1", "Stereo · Input 1–2".
inline constexpr LocalizedTemplate kInputChannelChosen{"Input: {}"};
// Text for kInputChannelChosen's placeholder: channel 2 gives "Mono · Input 2", and so "Input:
// Mono · Input 2".
inline constexpr LocalizedTemplate kMonoInputStatus{"Mono · Input {}"};
// Two numbers, the pair's first and second channel: "Stereo · Input 1–2".
inline constexpr LocalizedTemplate kStereoInputStatus{"Stereo · Input {}–{}"};
// The first chip, for the Auto mode, which has no status line.
inline constexpr LocalizedText kAutoChip{"Auto"};
// One chip per channel k from 1 to n, where n is at most 8: twelve channels still give "Mono In 1"
// up to "Mono In 8".
inline constexpr LocalizedTemplate kMonoChip{"Mono In {}"};
// The two channels of a pair, joined by an en dash: "Stereo 1–2".
inline constexpr LocalizedTemplate kStereoChip{"Stereo {}–{}"};
// "Active", the device, its rate in kHz.
inline constexpr LocalizedTemplate kActiveDevice{"{}: {} · {:.1f} kHz"};
// Fills the first placeholder of kActiveDevice: "Active: Speakers · 48.0 kHz" for a rate given as
// 48.0.
inline constexpr LocalizedText kActiveLabel{"Đang dùng", "Active", "使用中", "当前", "사용 중"};
// Shown in place of a device name.
inline constexpr LocalizedText kNoDevice{"Không có", "None", "なし", "无", "없음"};
inline constexpr LocalizedText kRefreshButton{"Làm mới", "Refresh", "更新", "刷新", "새로고침"};
// One placeholder, which each language puts in its own word order.
inline constexpr LocalizedTemplate kRefreshHover{
    "Làm mới các thiết bị {} đang nối", "Refresh connected {} devices",
    "接続中の {} デバイスを更新", "刷新已连接的 {} 设备", "연결된 {} 장치 새로고침"};
inline constexpr LocalizedText kTestSoundButton{"Âm thử", "Test Sound", "テスト音", "测试音",
                                                "테스트 사운드"};
// Describes the sound itself (left to right, stereo), in line with kTestSoundEntry's "(L → R)".
inline constexpr LocalizedText kTestSoundHover{
    "Phát một tiếng chuông stereo nhẹ Trái → Phải trên đầu ra đang dùng",
    "Play a gentle Left → Right stereo chime on the active output device",
    "使用中の出力で左 → 右の穏やかなステレオ音を鳴らします",
    "在当前输出设备上播放柔和的左 → 右立体声提示音",
    "사용 중인 출력 장치에서 왼쪽 → 오른쪽 스테레오 차임 재생"};
// Heading above the output list, as kInputHeading is above the inputs.
inline constexpr LocalizedText kOutputHeading{
    "ĐẦU RA (LOA / TAI NGHE / DAC)", "OUTPUT (SPEAKERS / HEADPHONES / DAC)",
    "出力 (スピーカー / ヘッドホン / DAC)", "输出（扬声器 / 耳机 / DAC）",
    "출력 (스피커 / 헤드폰 / DAC)"};
// "Linux", the default device's name, its rate in kHz.
inline constexpr LocalizedTemplate kFollowSystemDefault{
    "Theo mặc định hệ thống {} (tự chuyển) · {} ({:.1f} kHz)",
    "Follow {} System Default (Auto-Switch) · {} ({:.1f} kHz)",
    "{} のシステム既定に従う (自動切替) · {} ({:.1f} kHz)",
    "跟随 {} 系统默认（自动切换）· {}（{:.1f} kHz）",
    "{} 시스템 기본값 따르기 (자동 전환) · {} ({:.1f} kHz)"};
// The name shown for following the default output rather than one named device.
inline constexpr LocalizedText kSystemDefaultName{"Mặc định hệ thống", "System Default",
                                                  "システム既定", "系统默认", "시스템 기본"};
// Name, rate in kHz, channels, the default mark.
inline constexpr LocalizedTemplate kDeviceEntry{"{}  ({:.1f} kHz, {}ch){}"};
// Fills kDeviceEntry's last placeholder with its leading " · " and a name in its own: "Speakers
// (48.0 kHz, 2ch) · PulseAudio Default" when given "PulseAudio".
inline constexpr LocalizedTemplate kSystemDefaultMark{" · Mặc định {}", " · {} Default",
                                                      " · {} 既定", " · {} 默认", " · {} 기본"};
// The same mark without a name; its leading " · " joins it straight to the closing parenthesis of
// kDeviceEntry or kOutputMenuEntry.
inline constexpr LocalizedText kDefaultMark{" · Mặc định", " · Default", " · 既定", " · 默认",
                                            " · 기본"};
inline constexpr LocalizedText kInputHeading{
    "ĐẦU VÀO (MICRO / CARD ÂM THANH)", "INPUT (MICROPHONE / AUDIO INTERFACE)",
    "入力 (マイク / オーディオインターフェイス)", "输入（麦克风 / 音频接口）",
    "입력 (마이크 / 오디오 인터페이스)"};
// Tells the user to click Refresh, the button named in kRefreshButton.
inline constexpr LocalizedText kNoInputNotice{
    "Không thấy micro hay card âm thanh. Hãy nối micro rồi bấm Làm mới.",
    "No Microphone or Audio Interface detected. Connect a mic and click Refresh.",
    "マイクもオーディオインターフェイスも見つかりません。マイクを接続して更新を押してください。",
    "未检测到麦克风或音频接口。请连接麦克风后点击刷新。",
    "마이크나 오디오 인터페이스가 없습니다. 마이크를 연결하고 새로고침을 누르세요."};
// Advises mono for an XLR microphone on input 1 or 2, in line with the "Mono In k" chips.
inline constexpr LocalizedText kRecordingChannelHeading{
    "KÊNH THU (DÙNG MONO CHO MICRO XLR NGÕ 1/2)",
    "RECORDING CHANNEL (USE MONO FOR XLR MIC INPUT 1/2)",
    "録音チャンネル (XLR マイク入力 1/2 にはモノラル)", "录音声道（XLR 麦克风输入 1/2 请用单声道）",
    "녹음 채널 (XLR 마이크 입력 1/2에는 모노)"};

}  // namespace quillet::ui::texts

namespace quillet::ui::texts {

// [SECTION] Title bar and the device menu ---------------------------------------
// Key glyphs are shown through linux_key_text.

inline constexpr LocalizedText kUndoHover{"Hoàn tác (⌘Z)", "Undo (⌘Z)", "取り消す (⌘Z)",
                                          "撤销 (⌘Z)", "실행 취소 (⌘Z)"};
// The shortcut is shown in macOS glyphs here; the section's note says how they are turned into
// Linux form.
inline constexpr LocalizedText kRedoHover{"Làm lại (⇧⌘Z)", "Redo (⇧⌘Z)", "やり直す (⇧⌘Z)",
                                          "重做 (⇧⌘Z)", "다시 실행 (⇧⌘Z)"};
// In C++ the "\\" is a single backslash, so the shortcut shows as ⌘\.
inline constexpr LocalizedText kInspectorHover{
    "Bật/tắt DSP Inspector (⌘\\)", "Toggle DSP Inspector (⌘\\)", "DSP インスペクタの表示切替 (⌘\\)",
    "显示/隐藏 DSP 检查器 (⌘\\)", "DSP 인스펙터 표시 전환 (⌘\\)"};
// This and kLightModeHover each name the mode the theme switch would turn to.
inline constexpr LocalizedText kDarkModeHover{"Chuyển sang giao diện tối", "Switch to Dark Mode",
                                              "ダークモードに切替", "切换到深色模式",
                                              "다크 모드로 전환"};
inline constexpr LocalizedText kLightModeHover{"Chuyển sang giao diện sáng", "Switch to Light Mode",
                                               "ライトモードに切替", "切换到浅色模式",
                                               "라이트 모드로 전환"};
// The audio system's name.
inline constexpr LocalizedTemplate kDeviceSwitchHover{
    "Đổi nhanh đầu ra / đầu vào hoặc mở cài đặt {} (⌘,)",
    "Quick-switch Output / Input or open {} Settings (⌘,)",
    "出力 / 入力の切替、または {} 設定を開く (⌘,)", "快速切换输出 / 输入或打开 {} 设置 (⌘,)",
    "출력 / 입력 빠른 전환 또는 {} 설정 열기 (⌘,)"};
// The top bar's button that opens the plug-in browser: the format's name.
inline constexpr LocalizedTemplate kAddPluginsButton{"+ {}"};
// The plug-in format's name.
inline constexpr LocalizedTemplate kAudioUnitsHover{
    "Mở trình duyệt plugin {} (⌘P)", "Open {} Plug-in Browser (⌘P)",
    "{} プラグインブラウザを開く (⌘P)", "打开 {} 插件浏览器 (⌘P)",
    "{} 플러그인 브라우저 열기 (⌘P)"};
// Hover of the update button, whose own text is kUpdateButton with the latest version.
inline constexpr LocalizedText kUpdateHover{
    "Có bản cập nhật mới · Bấm để cập nhật & khởi động lại",
    "New update available · Click to update & restart",
    "新しいアップデートがあります · クリックで更新して再起動", "有新的更新 · 点击更新并重启",
    "새 업데이트가 있습니다 · 클릭하면 업데이트 후 다시 시작"};
// One text, the label the device group falls back to when no output device name is known.
inline constexpr LocalizedText kAudioLabel{"Audio"};
// The update button: the latest version.
inline constexpr LocalizedTemplate kUpdateButton{"↑ v{}"};

// The shortcut is written into the entry itself after two blanks, not in parentheses as in the
// hovers.
inline constexpr LocalizedText kDeviceSettingsEntry{
    "Cài đặt thiết bị âm thanh (Vào / Ra)…  ⌘,", "Audio Devices Settings (Input / Output)…  ⌘,",
    "オーディオデバイス設定 (入力 / 出力)…  ⌘,", "音频设备设置（输入 / 输出）…  ⌘,",
    "오디오 장치 설정 (입력 / 출력)…  ⌘,"};
// A menu entry that, per the device menu, plays the sound without closing the menu.
inline constexpr LocalizedText kTestSoundEntry{"Âm thử (L → R)", "Test Sound (L → R)",
                                               "テスト音 (L → R)", "测试音 (L → R)",
                                               "테스트 사운드 (L → R)"};
// The device menu lists its outputs under this heading before the inputs under kInputMenuHeading.
inline constexpr LocalizedText kOutputMenuHeading{"ĐẦU RA", "OUTPUT", "出力", "输出", "출력"};
inline constexpr LocalizedText kInputMenuHeading{"ĐẦU VÀO", "INPUT", "入力", "输入", "입력"};
// "Linux".
inline constexpr LocalizedTemplate kFollowDefaultEntry{
    "Theo mặc định {} (tự động)", "Follow {} Default (Auto)", "{} の既定に従う (自動)",
    "跟随 {} 默认（自动）", "{} 기본값 따르기 (자동)"};
// Name, rate in kHz, the default mark.
inline constexpr LocalizedTemplate kOutputMenuEntry{"{} ({:.1f} kHz){}"};
// Name, rate in kHz, channels.
inline constexpr LocalizedTemplate kInputMenuEntry{"{} ({:.1f} kHz, {}ch)"};
// A plain line with no action, unlike the dialog's kNoInputNotice, which asks for a Refresh.
inline constexpr LocalizedText kNoMicrophoneConnected{"Chưa nối micro", "No Microphone connected",
                                                      "マイクが接続されていません", "未连接麦克风",
                                                      "마이크가 연결되지 않음"};

}  // namespace quillet::ui::texts
