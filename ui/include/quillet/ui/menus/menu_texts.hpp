// The texts of the menu bar, the commands' status lines and the dialog windows,
// in the order Vietnamese, English, Japanese, Chinese, Korean.
//
// Index:
//   [SECTION] Menu titles
//   [SECTION] Application menu
//   [SECTION] File
//   [SECTION] Edit
//   [SECTION] Effect
//   [SECTION] Generate
//   [SECTION] Audio
//   [SECTION] View and Window
//   [SECTION] Command status texts
//   [SECTION] Dialog windows and their results
//
// Texts that name the sound server or the plug-in format take the name as an
// argument. The language items and the keymap presets' names are the same in
// every language (texts.hpp and preferences.hpp).
#pragma once

#include "quillet/ui/text/localized_text.hpp"

namespace quillet::ui::texts {

// [SECTION] Menu titles ---------------------------------------------------------

inline constexpr LocalizedText kMenuApplication{"Quillet"};
// Vietnamese and English share "File"; each title is a plain word with no access-key marker in it.
inline constexpr LocalizedText kMenuFile{"File", "File", "ファイル", "文件", "파일"};
// Same Latin word in Vietnamese and English, as with most titles here.
inline constexpr LocalizedText kMenuEdit{"Edit", "Edit", "編集", "编辑", "편집"};
// A bare title, no punctuation.
inline constexpr LocalizedText kMenuEffect{"Effect", "Effect", "エフェクト", "效果", "이펙트"};
// Japanese and Chinese share the same characters.
inline constexpr LocalizedText kMenuGenerate{"Generate", "Generate", "生成", "生成", "생성"};
// Same spelling as kAudioFilterName in every language.
inline constexpr LocalizedText kMenuAudio{"Audio", "Audio", "オーディオ", "音频", "오디오"};
// A bare title, no punctuation.
inline constexpr LocalizedText kMenuView{"View", "View", "表示", "视图", "보기"};
// A bare title, no punctuation.
inline constexpr LocalizedText kMenuWindow{"Window", "Window", "ウインドウ", "窗口", "윈도우"};

// [SECTION] Application menu ----------------------------------------------------

inline constexpr LocalizedText kAboutQuillet{"Giới thiệu Quillet", "About Quillet",
                                             "Quillet について", "关于 Quillet", "Quillet 정보"};
// Ends with the single "…" character in every language, like the other items here that end in one.
inline constexpr LocalizedText kCheckForUpdates{"Kiểm tra cập nhật…", "Check for Updates…",
                                                "アップデートを確認…", "检查更新…",
                                                "업데이트 확인…"};
// The argument names the sound server.
inline constexpr LocalizedTemplate kAudioDevicesItem{
    "Thiết bị âm thanh ({})…", "Audio Devices ({})…", "オーディオデバイス ({})…", "音频设备（{}）…",
    "오디오 장치 ({})…"};
// A submenu title, so no ellipsis.
inline constexpr LocalizedText kLanguageMenu{"Ngôn ngữ", "Language", "言語", "语言", "언어"};
// Submenu title for the keymap presets, whose own names are the same in every language.
inline constexpr LocalizedText kKeymapMenu{"Bộ phím tắt", "Keymap Preset", "キーマップ",
                                           "快捷键方案", "키맵 프리셋"};
// Ends with "…" in all five strings.
inline constexpr LocalizedText kKeyboardShortcutsItem{"Phím tắt…", "Keyboard Shortcuts…",
                                                      "キーボードショートカット…", "键盘快捷键…",
                                                      "키보드 단축키…"};
// Ends with "…" in all five strings.
inline constexpr LocalizedText kQuickTourItem{
    "Tham quan nhanh tương tác…", "Interactive Quick Tour…", "インタラクティブ・クイックツアー…",
    "交互式快速导览…", "인터랙티브 퀵 투어…"};
// Carries the product name in every language; no ellipsis.
inline constexpr LocalizedText kQuitQuillet{"Thoát Quillet", "Quit Quillet", "Quillet を終了",
                                            "退出 Quillet", "Quillet 종료"};

// [SECTION] File ----------------------------------------------------------------

inline constexpr LocalizedText kNewProject{"Dự án mới", "New Project", "新規プロジェクト",
                                           "新建项目", "새 프로젝트"};
// No ellipsis in any language.
inline constexpr LocalizedText kNewAudioTrack{"Track audio mới", "New Audio Track",
                                              "新規オーディオトラック", "新建音频轨道",
                                              "새 오디오 트랙"};
// The ".quillet" extension is shown in the item itself, as in the dialog titles.
inline constexpr LocalizedText kOpenProject{"Mở dự án (.quillet)…", "Open Project (.quillet)…",
                                            "プロジェクトを開く (.quillet)…",
                                            "打开项目 (.quillet)…", "프로젝트 열기 (.quillet)…"};
// Names no formats, unlike kImportDialogTitle, which lists them.
inline constexpr LocalizedText kImportAudio{"Nhập tệp âm thanh…", "Import Audio Files…",
                                            "オーディオファイルを読み込む…", "导入音频文件…",
                                            "오디오 파일 가져오기…"};
// The count of three tracks is fixed in every string, not an argument.
inline constexpr LocalizedText kLoadDemoSession{
    "Mở phiên demo 3 track", "Load 3-Track Demo Session", "3トラックのデモセッションを読み込む",
    "加载 3 轨演示工程", "3트랙 데모 세션 불러오기"};
// No ellipsis, unlike kSaveProjectAs below.
inline constexpr LocalizedText kSaveProject{"Lưu dự án", "Save Project", "プロジェクトを保存",
                                            "保存项目", "프로젝트 저장"};
// Ends with "…" and shows the extension, like kOpenProject.
inline constexpr LocalizedText kSaveProjectAs{
    "Lưu dự án thành (.quillet)…", "Save Project As (.quillet)…",
    "名前を付けてプロジェクトを保存 (.quillet)…", "项目另存为 (.quillet)…",
    "다른 이름으로 프로젝트 저장 (.quillet)…"};
// The format is written into the item, so each format has its own constant rather than a template.
inline constexpr LocalizedText kExportMixWav24{
    "Xuất bản mix WAV 24-bit…", "Export Mixdown WAV 24-bit…",
    "ミックスダウンを書き出す WAV 24-bit…", "导出混音 WAV 24-bit…",
    "믹스다운 내보내기 WAV 24-bit…"};
// The bitrate "256k" is fixed text, not an argument.
inline constexpr LocalizedText kExportMixM4a{
    "Xuất bản mix M4A / AAC 256k…", "Export Mixdown M4A / AAC 256k…",
    "ミックスダウンを書き出す M4A / AAC 256k…", "导出混音 M4A / AAC 256k…",
    "믹스다운 내보내기 M4A / AAC 256k…"};
// A submenu title; no ellipsis, unlike the format items after it.
inline constexpr LocalizedText kExportOtherFormats{"Xuất định dạng khác", "Export Other Formats",
                                                   "その他の形式で書き出す", "导出其他格式",
                                                   "다른 형식으로 내보내기"};
// Each format item ends with "…" in every language.
inline constexpr LocalizedText kExportWav16Item{
    "WAV 16-bit (chuẩn CD)…", "WAV 16-bit (CD Standard)…", "WAV 16-bit (CD 標準)…",
    "WAV 16-bit（CD 标准）…", "WAV 16-bit (CD 표준)…"};
// Bit depth and "Float" stay in Latin letters in every string.
inline constexpr LocalizedText kExportWav32fItem{
    "WAV 32-bit Float (mastering)…", "WAV 32-bit Float (Mastering)…",
    "WAV 32-bit Float (マスタリング)…", "WAV 32-bit 浮点（母带）…", "WAV 32-bit Float (마스터링)…"};
// Same label form as kExportMixWav24, with FLAC named.
inline constexpr LocalizedText kExportFlacItem{"FLAC 24-bit (lossless)…", "FLAC 24-bit (Lossless)…",
                                               "FLAC 24-bit (ロスレス)…", "FLAC 24-bit（无损）…",
                                               "FLAC 24-bit (무손실)…"};
// A submenu title; no ellipsis.
inline constexpr LocalizedText kExportSelection{
    "Xuất vùng chọn", "Export Selection", "選択範囲を書き出す", "导出选区", "선택 영역 내보내기"};
// Only one string is given: the item is the format's label alone.
inline constexpr LocalizedText kSelWav24Item{"WAV 24-bit…"};
// One string only, as with kSelWav24Item.
inline constexpr LocalizedText kSelFlacItem{"FLAC 24-bit…"};
// One string only; same label as the mixdown and stem M4A items.
inline constexpr LocalizedText kSelM4aItem{"M4A / AAC 256k…"};
// A submenu title; no ellipsis.
inline constexpr LocalizedText kExportStems{"Xuất stem từng track", "Export Track Stems",
                                            "トラックごとのステムを書き出す", "导出分轨",
                                            "트랙 스템 내보내기"};
// Vietnamese writes "Stem" in the singular, the other strings as given.
inline constexpr LocalizedText kStemsWav24Item{"Stem → WAV 24-bit…", "Stems → WAV 24-bit…",
                                               "ステム → WAV 24-bit…", "分轨 → WAV 24-bit…",
                                               "스템 → WAV 24-bit…"};
// Same form as kStemsWav24Item with FLAC named.
inline constexpr LocalizedText kStemsFlacItem{"Stem → FLAC 24-bit…", "Stems → FLAC 24-bit…",
                                              "ステム → FLAC 24-bit…", "分轨 → FLAC 24-bit…",
                                              "스템 → FLAC 24-bit…"};
// Same form, with the M4A label.
inline constexpr LocalizedText kStemsM4aItem{"Stem → M4A / AAC 256k…", "Stems → M4A / AAC 256k…",
                                             "ステム → M4A / AAC 256k…", "分轨 → M4A / AAC 256k…",
                                             "스템 → M4A / AAC 256k…"};
// The plain form; kExportByMarkersCountItem is the same wording with the marker count added.
inline constexpr LocalizedText kExportByMarkersItem{
    "Xuất nhiều tệp theo marker…", "Export Multiple by Markers…", "マーカーで分割して書き出す…",
    "按标记导出多个文件…", "마커별로 여러 파일 내보내기…"};
// The argument is the number of markers.
inline constexpr LocalizedTemplate kExportByMarkersCountItem{
    "Xuất nhiều tệp theo marker ({})…", "Export Multiple by Markers ({})…",
    "マーカーで分割して書き出す ({})…", "按标记导出多个文件（{}）…",
    "마커별로 여러 파일 내보내기 ({})…"};

// [SECTION] Edit ----------------------------------------------------------------

inline constexpr LocalizedText kUndo{"Hoàn tác", "Undo", "取り消す", "撤销", "실행 취소"};
// A bare verb in every language.
inline constexpr LocalizedText kRedo{"Làm lại", "Redo", "やり直す", "重做", "다시 실행"};
// A bare verb in every language.
inline constexpr LocalizedText kCut{"Cắt", "Cut", "カット", "剪切", "잘라내기"};
// A bare verb in every language.
inline constexpr LocalizedText kCopy{"Sao chép", "Copy", "コピー", "复制", "복사"};
// Pastes at the playhead, as the text says, not at a selection.
inline constexpr LocalizedText kPasteAtPlayhead{"Dán tại đầu phát", "Paste at Playhead",
                                                "再生ヘッド位置に貼り付け", "在播放头处粘贴",
                                                "재생 헤드 위치에 붙여넣기"};
// No ellipsis in any language.
inline constexpr LocalizedText kDuplicateClip{"Nhân đôi clip", "Duplicate Clip", "クリップを複製",
                                              "复制片段", "클립 복제"};
// Covers both targets, selection or clip, in one label.
inline constexpr LocalizedText kDeleteSelection{"Xoá vùng chọn / clip", "Delete Selection / Clip",
                                                "選択範囲 / クリップを削除", "删除选区 / 片段",
                                                "선택 영역 / 클립 삭제"};
// The ripple form of kDeleteSelection; Vietnamese keeps "ripple" in parentheses.
inline constexpr LocalizedText kRippleDelete{"Xoá vùng chọn và dồn (ripple)",
                                             "Ripple Delete Selection", "選択範囲をリップル削除",
                                             "波纹删除选区", "선택 영역 리플 삭제"};
// A bare label in every language.
inline constexpr LocalizedText kSelectAll{"Chọn tất cả", "Select All", "すべてを選択", "全选",
                                          "모두 선택"};
// No key in the text, unlike the trim items after it.
inline constexpr LocalizedText kSplitAtPlayhead{
    "Tách clip tại đầu phát", "Split Clip at Playhead", "再生ヘッド位置でクリップを分割",
    "在播放头处分割片段", "재생 헤드 위치에서 클립 분할"};
// The key that trims so in the active keymap preset.
inline constexpr LocalizedTemplate kTrimStartItem{
    "Cắt đầu clip tới đầu phát ({})", "Trim Clip Start to Playhead ({})",
    "クリップの先頭を再生ヘッドまでトリム ({})", "将片段开头修剪到播放头 ({})",
    "클립 시작을 재생 헤드까지 트림 ({})"};
// Takes the active preset's key like kTrimStartItem, shown in the parentheses.
inline constexpr LocalizedTemplate kTrimEndItem{
    "Cắt cuối clip tại đầu phát ({})", "Trim Clip End at Playhead ({})",
    "クリップの末尾を再生ヘッドでトリム ({})", "在播放头处修剪片段结尾 ({})",
    "재생 헤드에서 클립 끝 트림 ({})"};
// Unlike kTrimStartItem, the key letter G is written into every string, not passed as an argument.
inline constexpr LocalizedText kQuickFadeInItem{
    "Fade in nhanh tới đầu phát (G)", "Quick Fade In to Playhead (G)",
    "再生ヘッドまでクイックフェードイン (G)", "快速淡入到播放头 (G)",
    "재생 헤드까지 빠른 페이드 인 (G)"};
// Likewise H is fixed in the text.
inline constexpr LocalizedText kQuickFadeOutItem{
    "Fade out nhanh từ đầu phát (H)", "Quick Fade Out from Playhead (H)",
    "再生ヘッドからクイックフェードアウト (H)", "从播放头快速淡出 (H)",
    "재생 헤드부터 빠른 페이드 아웃 (H)"};
// No key letter in the text.
inline constexpr LocalizedText kAddMarkerItem{"Thêm marker tại đầu phát", "Add Marker at Playhead",
                                              "再生ヘッド位置にマーカーを追加",
                                              "在播放头处添加标记", "재생 헤드 위치에 마커 추가"};
// The letter A is fixed in the text, as G and H are above.
inline constexpr LocalizedText kToggleAutomationItem{
    "Bật/tắt automation âm lượng track (A)", "Toggle Track Volume Automation (A)",
    "トラック音量オートメーションの表示切替 (A)", "切换轨道音量自动化 (A)",
    "트랙 볼륨 오토메이션 전환 (A)"};
// No ellipsis and no key letter.
inline constexpr LocalizedText kAutoCrossfadeItem{
    "Tự động crossfade clip chồng lấn", "Auto-Crossfade Overlapping Clips",
    "重なったクリップを自動クロスフェード", "重叠片段自动交叉淡化", "겹친 클립 자동 크로스페이드"};
// The aim of the setting is given in parentheses in every language.
inline constexpr LocalizedText kZeroCrossingItem{
    "Bám điểm cắt vào zero-crossing (chống click)", "Snap Edits to Zero-Crossing (De-Click)",
    "編集点をゼロクロスにスナップ (クリック防止)", "编辑点吸附到过零点（去咔嗒声）",
    "편집점을 제로 크로싱에 스냅 (클릭 방지)"};

// [SECTION] Effect --------------------------------------------------------------

// The argument names the plug-in format.
inline constexpr LocalizedTemplate kAudioUnitsItem{"Plugin {}…", "{} Plug-ins…", "{} プラグイン…",
                                                   "{} 插件…", "{} 플러그인…"};
// Ends with "…"; "true-peak" stays in Latin letters in Vietnamese.
inline constexpr LocalizedText kMasterBusItem{
    "Master bus & limiter true-peak (mastering)…", "Master Bus & True-Peak Limiter (Mastering)…",
    "マスターバス & トゥルーピーク・リミッター (マスタリング)…", "主总线与真峰值限制器（母带）…",
    "마스터 버스 & 트루 피크 리미터 (마스터링)…"};
// "LUFS" and "YouTube" stay unchanged in every string.
inline constexpr LocalizedText kLoudnessNormalizeItem{
    "Chuẩn hoá độ to (LUFS YouTube / Podcast)…", "Loudness Normalize (LUFS YouTube / Podcast)…",
    "ラウドネス正規化 (LUFS YouTube / ポッドキャスト)…", "响度标准化（LUFS YouTube / 播客）…",
    "라우드니스 노멀라이즈 (LUFS YouTube / 팟캐스트)…"};
// Ends with "…", as do the other effect items that take settings.
inline constexpr LocalizedText kTruncateSilenceItem{
    "Rút ngắn khoảng lặng (bỏ đoạn im)…", "Truncate Silence (Remove Dead Air)…",
    "無音を短縮 (デッドエア除去)…", "截短静音（去除空白）…", "무음 줄이기 (데드 에어 제거)…"};
// Tempo changes while pitch is kept, the reverse of kChangePitchItem.
inline constexpr LocalizedText kChangeTempoItem{
    "Đổi tempo (giữ cao độ)…", "Change Tempo (Keep Pitch)…", "テンポを変更 (ピッチ維持)…",
    "改变速度（保持音高）…", "템포 변경 (피치 유지)…"};
// Pitch changes while tempo is kept.
inline constexpr LocalizedText kChangePitchItem{
    "Đổi cao độ (giữ tempo)…", "Change Pitch (Keep Tempo)…", "ピッチを変更 (テンポ維持)…",
    "改变音高（保持速度）…", "피치 변경 (템포 유지)…"};
// Changes tempo and pitch together, as its text says.
inline constexpr LocalizedText kChangeSpeedItem{
    "Đổi tốc độ (tempo + cao độ · varispeed)…", "Change Speed (Tempo + Pitch · Varispeed)…",
    "速度を変更 (テンポ + ピッチ · バリスピード)…", "改变播放速率（速度 + 音高 · 变速）…",
    "속도 변경 (템포 + 피치 · 배리스피드)…"};
// The unit dB is part of the text.
inline constexpr LocalizedText kAmplifyItem{"Khuếch đại (dB)…", "Amplify (dB)…", "増幅 (dB)…",
                                            "放大 (dB)…", "증폭 (dB)…"};
// The unit dBFS is part of the text.
inline constexpr LocalizedText kPeakNormalizeItem{"Chuẩn hoá đỉnh (dBFS)…",
                                                  "Peak Normalize (dBFS)…", "ピーク正規化 (dBFS)…",
                                                  "峰值标准化 (dBFS)…", "피크 노멀라이즈 (dBFS)…"};
// No ellipsis, unlike the effects above that take settings.
inline constexpr LocalizedText kFadeInItem{"Fade in (công suất đều)", "Fade In (Equal Power)",
                                           "フェードイン (イコールパワー)", "淡入（等功率）",
                                           "페이드 인 (이퀄 파워)"};
// The counterpart of kFadeInItem, also marked equal power.
inline constexpr LocalizedText kFadeOutItem{"Fade out (công suất đều)", "Fade Out (Equal Power)",
                                            "フェードアウト (イコールパワー)", "淡出（等功率）",
                                            "페이드 아웃 (이퀄 파워)"};
// A bare word in every language.
inline constexpr LocalizedText kReverseItem{"Đảo ngược", "Reverse", "リバース", "反转", "리버스"};
// Acts on a selection, as kSelectRangeForSilence's text asks for one.
inline constexpr LocalizedText kSilenceSelectionItem{
    "Làm im vùng chọn", "Silence Selection", "選択範囲を無音化", "静音选区", "선택 영역 무음화"};
// A bare label, no ellipsis.
inline constexpr LocalizedText kInvertPolarityItem{"Đảo cực tính", "Invert Polarity", "極性を反転",
                                                   "反转极性", "극성 반전"};
// "DC" stays in Latin letters in every string.
inline constexpr LocalizedText kRemoveDcOffsetItem{"Loại bỏ DC offset", "Remove DC Offset",
                                                   "DC オフセットを除去", "去除直流偏移",
                                                   "DC 오프셋 제거"};
// The numbers "1." and "2." in this item and kReduceNoiseItem give the user's order: capture the
// profile first, then reduce.
inline constexpr LocalizedText kCaptureNoiseItem{
    "Giảm ồn: 1. Lấy mẫu tiếng ồn", "Noise Reduction: 1. Capture Noise Profile",
    "ノイズ除去: 1. ノイズプロファイルを取得", "降噪：1. 采集噪声样本",
    "노이즈 제거: 1. 노이즈 프로파일 캡처"};
// Step two of the pair begun by kCaptureNoiseItem.
inline constexpr LocalizedText kReduceNoiseItem{
    "Giảm ồn: 2. Giảm ồn trong vùng chọn", "Noise Reduction: 2. Reduce Noise in Selection",
    "ノイズ除去: 2. 選択範囲のノイズを低減", "降噪：2. 对选区降噪",
    "노이즈 제거: 2. 선택 영역 노이즈 감소"};

// [SECTION] Generate ------------------------------------------------------------

inline constexpr LocalizedText kToneItem{
    "Âm đơn (Sine / Square / Saw / Triangle)…", "Tone (Sine / Square / Saw / Triangle)…",
    "トーン (サイン / 矩形 / ノコギリ / 三角)…", "音调（正弦 / 方波 / 锯齿 / 三角）…",
    "톤 (사인 / 사각 / 톱니 / 삼각)…"};
// Ends with "…" like kToneItem.
inline constexpr LocalizedText kChirpItem{"Quét tần số (chirp)…", "Chirp Sweep…",
                                          "チャープスイープ…", "扫频（Chirp）…", "처프 스윕…"};
// Ends with "…".
inline constexpr LocalizedText kNoiseItem{"Nhiễu trắng…", "White Noise…", "ホワイトノイズ…",
                                          "白噪声…", "화이트 노이즈…"};
// The length of two seconds is fixed in the text, and the item has no ellipsis.
inline constexpr LocalizedText kSilenceItem{"Khoảng lặng (2 giây)", "Silence (2 sec)",
                                            "無音 (2 秒)", "静音（2 秒）", "무음 (2초)"};

// [SECTION] Audio ---------------------------------------------------------------

inline constexpr LocalizedText kDeviceSettingsItem{
    "Cài đặt thiết bị âm thanh (vào / ra)…", "Audio Devices Settings (Input / Output)…",
    "オーディオデバイス設定 (入力 / 出力)…", "音频设备设置（输入 / 输出）…",
    "오디오 장치 설정 (입력 / 출력)…"};
// The "L → R" arrow is the same in every language.
inline constexpr LocalizedText kPlayTestSoundItem{
    "Phát âm thử (L → R stereo)", "Play Test Sound (L → R Stereo)",
    "テスト音を再生 (L → R ステレオ)", "播放测试音（L → R 立体声）",
    "테스트 사운드 재생 (L → R 스테레오)"};
// No ellipsis in any language.
inline constexpr LocalizedText kRefreshDevicesItem{
    "Làm mới thiết bị âm thanh", "Refresh Audio Devices", "オーディオデバイスを更新",
    "刷新音频设备", "오디오 장치 새로고침"};
// "Output: " is the same in every language; the argument names the sound server.
inline constexpr LocalizedTemplate kFollowDefaultOutputItem{
    "Output: Theo mặc định của {} (tự động)", "Output: Follow {} Default (Auto)",
    "Output: {} の既定に従う (自動)", "Output: 跟随 {} 默认设备（自动）",
    "Output: {} 기본 장치 따르기 (자동)"};
// A device name as the system gives it.
inline constexpr LocalizedTemplate kOutputDeviceItem{"Output: {}"};
// A submenu title naming both microphone and interface.
inline constexpr LocalizedText kInputMenu{
    "Đầu vào (micro / soundcard)", "Input (Microphone / Interface)",
    "入力 (マイク / インターフェイス)", "输入（麦克风 / 音频接口）", "입력 (마이크 / 인터페이스)"};
// A full label with no punctuation.
inline constexpr LocalizedText kNoMicrophone{"Chưa kết nối micro", "No Microphone Connected",
                                             "マイクが接続されていません", "未连接麦克风",
                                             "연결된 마이크 없음"};
// "(MONO)" stays in capitals in every string.
inline constexpr LocalizedText kMonoCheckItem{
    "Kiểm tra tương thích mono (MONO)", "Mono Compatibility Check (MONO)",
    "モノラル互換チェック (MONO)", "单声道兼容检查 (MONO)", "모노 호환성 체크 (MONO)"};

// [SECTION] View and Window -----------------------------------------------------

inline constexpr LocalizedText kZoomIn{"Phóng to", "Zoom In", "ズームイン", "放大", "확대"};
// A bare label in every language.
inline constexpr LocalizedText kZoomOut{"Thu nhỏ", "Zoom Out", "ズームアウト", "缩小", "축소"};
// The letter Z is fixed in the text, as F and N are below.
inline constexpr LocalizedText kZoomToSelectionItem{
    "Zoom vùng chọn / vừa khung (Z)", "Zoom to Selection / Fit (Z)",
    "選択範囲にズーム / 全体表示 (Z)", "缩放到选区 / 适合窗口 (Z)", "선택 영역 확대 / 맞춤 (Z)"};
// No key letter in the text.
inline constexpr LocalizedText kZoomFitAll{"Zoom toàn bộ", "Zoom Fit All", "全体を表示",
                                           "缩放以显示全部", "전체 맞춤"};
// "Inspector" and "FX" stay in Latin letters in Vietnamese.
inline constexpr LocalizedText kShowInspectorItem{
    "Hiện bảng Inspector & FX", "Show Inspector & FX Panel", "インスペクタ & FX パネルを表示",
    "显示检查器与效果面板", "인스펙터 & FX 패널 표시"};
// The letter F is fixed in the text.
inline constexpr LocalizedText kAutoScrollItem{
    "Tự cuộn theo đầu phát (F)", "Auto-Scroll with Playhead (F)",
    "再生ヘッドに合わせて自動スクロール (F)", "跟随播放头自动滚动 (F)",
    "재생 헤드 자동 스크롤 (F)"};
// The letter N is fixed in the text.
inline constexpr LocalizedText kSmartSnapItem{
    "Bám từ tính thông minh (N)", "Magnetic Smart Snap (N)", "マグネティック・スマートスナップ (N)",
    "智能磁性吸附 (N)", "마그네틱 스마트 스냅 (N)"};
// A bare label, no ellipsis.
inline constexpr LocalizedText kDarkModeItem{"Chế độ tối", "Dark Mode", "ダークモード", "深色模式",
                                             "다크 모드"};
// The Vietnamese names both actions, zoom and restore.
inline constexpr LocalizedText kWindowZoomItem{"Phóng to / khôi phục", "Zoom", "ズーム", "缩放",
                                               "확대/축소"};
// No ellipsis in any language.
inline constexpr LocalizedText kFullScreenItem{
    "Toàn màn hình", "Enter Full Screen", "フルスクリーンにする", "进入全屏", "전체 화면 시작"};
// No ellipsis in any language.
inline constexpr LocalizedText kBringAllToFrontItem{"Đưa tất cả lên trước", "Bring All to Front",
                                                    "すべてを手前に移動", "前置全部窗口",
                                                    "모두 앞으로 가져오기"};

// [SECTION] Command status texts ------------------------------------------------

inline constexpr LocalizedText kCutSelection{"Đã cắt vùng chọn.", "Cut selection.",
                                             "選択範囲をカットしました。", "已剪切选区。",
                                             "선택 영역을 잘라냈습니다."};
// A full sentence with its own full stop, like the other command status texts.
inline constexpr LocalizedText kCopiedSelection{"Đã sao chép vùng chọn.", "Copied selection.",
                                                "選択範囲をコピーしました。", "已复制选区。",
                                                "선택 영역을 복사했습니다."};
// A full sentence, ending in a full stop.
inline constexpr LocalizedText kPastedAtPlayhead{
    "Đã dán tại đầu phát.", "Pasted at playhead.", "再生ヘッド位置に貼り付けました。",
    "已在播放头处粘贴。", "재생 헤드 위치에 붙여넣었습니다."};
// A full sentence, ending in a full stop.
inline constexpr LocalizedText kDuplicatedClip{"Đã nhân đôi clip.", "Duplicated clip.",
                                               "クリップを複製しました。", "已复制片段。",
                                               "클립을 복제했습니다."};
// A full sentence; it names the playhead as where the split fell.
inline constexpr LocalizedText kSplitClip{"Đã tách clip tại đầu phát.", "Split clip at playhead.",
                                          "再生ヘッド位置でクリップを分割しました。",
                                          "已在播放头处分割片段。",
                                          "재생 헤드 위치에서 클립을 분할했습니다."};
// A full sentence; the trim is to the playhead.
inline constexpr LocalizedText kTrimmedStart{
    "Đã cắt đầu clip tới đầu phát.", "Trimmed clip start to playhead.",
    "クリップの先頭を再生ヘッドまでトリムしました。", "已将片段开头修剪到播放头。",
    "클립 시작을 재생 헤드까지 트림했습니다."};
// A full sentence; the trim is at the playhead.
inline constexpr LocalizedText kTrimmedEnd{
    "Đã cắt cuối clip tại đầu phát.", "Trimmed clip end at playhead.",
    "クリップの末尾を再生ヘッドでトリムしました。", "已在播放头处修剪片段结尾。",
    "재생 헤드에서 클립 끝을 트림했습니다."};
// Not localised.
inline constexpr LocalizedTemplate kFadeInStatus{"Fade In · {:.2f}s"};
// {:.2f} keeps two decimals: 1.5 seconds reads "Fade Out · 1.50s"; kFadeInStatus formats the same
// way.
inline constexpr LocalizedTemplate kFadeOutStatus{"Fade Out · {:.2f}s"};
// A full sentence, ending in a full stop.
inline constexpr LocalizedText kCapturedNoiseProfile{
    "Đã lấy mẫu tiếng ồn.", "Captured Noise Profile.", "ノイズプロファイルを取得しました。",
    "已采集噪声样本。", "노이즈 프로파일을 캡처했습니다."};
// A full sentence asking for a range before Silence is applied.
inline constexpr LocalizedText kSelectRangeForSilence{
    "Hãy chọn một vùng audio trước khi làm im.", "Select an audio range before applying Silence.",
    "無音化の前にオーディオ範囲を選択してください。", "请先选择一段音频范围再应用静音。",
    "무음화를 적용하기 전에 오디오 범위를 선택하세요."};
// The argument is the output device's name.
inline constexpr LocalizedTemplate kPlayingTestChime{
    "Đang phát âm thử L → R trên {}…", "Playing L → R test chime on {}…",
    "テスト音 (L → R) を再生中: {}…", "正在播放 L → R 测试音：{}…",
    "L → R 테스트 차임 재생 중: {}…"};
// The sound server's name, then the numbers of outputs and inputs.
inline constexpr LocalizedTemplate kRefreshedDevices{
    "Đã làm mới {}: {} đầu ra, {} đầu vào.", "Refreshed {}: {} Output, {} Input.",
    "{} を更新しました: 出力 {}、入力 {}。", "已刷新 {}：{} 个输出，{} 个输入。",
    "{} 새로고침: 출력 {}개, 입력 {}개."};
// Not localised; the argument is the device's name.
inline constexpr LocalizedTemplate kInputChosen{"Input → {}"};
// The marker's name, then its time.
inline constexpr LocalizedTemplate kAddedMarker{
    "Đã thêm marker '{}' tại {} (nhấp đúp vào cờ để đổi tên).",
    "Added marker '{}' at {} (double-click flag to rename).",
    "マーカー '{}' を {} に追加しました (フラグをダブルクリックで名前を変更)。",
    "已添加标记 '{}'，位置 {}（双击旗标可重命名）。",
    "마커 '{}'를 {}에 추가했습니다 (플래그를 더블클릭하여 이름 변경)."};
// "enabled" or "hidden", then the track's name.
inline constexpr LocalizedTemplate kVolumeAutomationToggled{
    "Automation âm lượng {} cho '{}' (nhấp để thêm điểm, kéo để chỉnh dB).",
    "Volume Automation {} for '{}' (click to add node, drag to adjust dB).",
    "音量オートメーション{}: '{}' (クリックでノードを追加、ドラッグで dB を調整)。",
    "音量自动化{}：'{}'（点击添加节点，拖动调整 dB）。",
    "볼륨 오토메이션 {}: '{}' (클릭하여 노드 추가, 드래그하여 dB 조정)."};
// One of the two words for kVolumeAutomationToggled's first argument; lowercase in Vietnamese and
// English because it falls mid-sentence there.
inline constexpr LocalizedText kAutomationEnabled{"đã bật", "enabled", "表示", "已启用", "활성화"};
// The other word: with a track named Vocals the English reads "Volume Automation hidden for
// 'Vocals' (click to add node, drag to adjust dB)."
inline constexpr LocalizedText kAutomationHidden{"đã ẩn", "hidden", "非表示", "已隐藏", "숨김"};

// [SECTION] Dialog windows and their results ------------------------------------

inline constexpr LocalizedText kGenerateToneTitle{"Tạo âm đơn", "Generate Tone", "トーンを生成",
                                                  "生成音调", "톤 생성"};
// A window title, so no ellipsis.
inline constexpr LocalizedText kGenerateChirpTitle{"Tạo quét tần số", "Generate Chirp Sweep",
                                                   "チャープスイープを生成", "生成扫频",
                                                   "처프 스윕 생성"};
// A window title, so no ellipsis.
inline constexpr LocalizedText kGenerateNoiseTitle{"Tạo nhiễu trắng", "Generate White Noise",
                                                   "ホワイトノイズを生成", "生成白噪声",
                                                   "화이트 노이즈 생성"};
// Names the selection as what is amplified.
inline constexpr LocalizedText kAmplifyTitle{"Khuếch đại vùng chọn", "Amplify Selection",
                                             "選択範囲を増幅", "放大选区", "선택 영역 증폭"};
// A window title, so no ellipsis.
inline constexpr LocalizedText kPeakNormalizeTitle{"Chuẩn hoá đỉnh", "Peak Normalize",
                                                   "ピーク正規化", "峰值标准化", "피크 노멀라이즈"};
// The standard's name ITU-R BS.1770 and "LUFS" stay the same in every string.
inline constexpr LocalizedText kLoudnessNormalizeTitle{
    "Chuẩn hoá độ to (ITU-R BS.1770 LUFS)", "Loudness Normalize (ITU-R BS.1770 LUFS)",
    "ラウドネス正規化 (ITU-R BS.1770 LUFS)", "响度标准化（ITU-R BS.1770 LUFS）",
    "라우드니스 노멀라이즈 (ITU-R BS.1770 LUFS)"};
// The same wording as kTruncateSilenceItem without its parenthesis or ellipsis.
inline constexpr LocalizedText kTruncateSilenceTitle{"Rút ngắn khoảng lặng", "Truncate Silence",
                                                     "無音を短縮", "截短静音", "무음 줄이기"};
// The argument names the sound server.
inline constexpr LocalizedTemplate kAudioDevicesTitle{"Thiết bị {} (Linux)", "{} Devices (Linux)",
                                                      "{} デバイス (Linux)", "{} 设备（Linux）",
                                                      "{} 장치 (Linux)"};
// A window title, so no ellipsis.
inline constexpr LocalizedText kEditMarkerTitle{"Sửa marker", "Edit Marker", "マーカーを編集",
                                                "编辑标记", "마커 편집"};
// The same words as kExportByMarkersItem without the trailing "…".
inline constexpr LocalizedText kExportByMarkersTitle{
    "Xuất nhiều tệp theo marker", "Export Multiple by Markers", "マーカーで分割して書き出す",
    "按标记导出多个文件", "마커별로 여러 파일 내보내기"};
// "WSOLA" stays the same in every string.
inline constexpr LocalizedText kTimePitchTitle{
    "Tempo & cao độ (WSOLA / Resample)", "Time & Pitch (WSOLA / Resample)",
    "タイム & ピッチ (WSOLA / リサンプル)", "时间与音高（WSOLA / 重采样）",
    "타임 & 피치 (WSOLA / 리샘플)"};
// The argument names the plug-in format.
inline constexpr LocalizedTemplate kAudioUnitsTitle{"Plugin studio {}", "{} Studio Plug-ins",
                                                    "{} スタジオプラグイン", "{} 工作室插件",
                                                    "{} 스튜디오 플러그인"};
// "Quillet Studio" stays the same after the dash in every language.
inline constexpr LocalizedText kShortcutSheetTitle{
    "Phím tắt — Quillet Studio", "Keyboard Shortcuts — Quillet Studio",
    "キーボードショートカット — Quillet Studio", "键盘快捷键 — Quillet Studio",
    "키보드 단축키 — Quillet Studio"};
// A window title, so no ellipsis.
inline constexpr LocalizedText kQuickSetupTitle{"Thiết lập nhanh", "Quick Setup",
                                                "クイックセットアップ", "快速设置", "빠른 설정"};
// A window title naming the product.
inline constexpr LocalizedText kSoftwareUpdateTitle{
    "Cập nhật phần mềm Quillet", "Quillet Software Update", "Quillet ソフトウェア・アップデート",
    "Quillet 软件更新", "Quillet 소프트웨어 업데이트"};
// The About box: the program's version.
inline constexpr LocalizedTemplate kVersion{"Phiên bản {}", "Version {}", "バージョン {}",
                                            "版本 {}", "버전 {}"};

// Names of generated clips and of effects in their status texts, the same in
// every language.
inline constexpr LocalizedTemplate kToneClipName{"Tone {:.0f}Hz"};
// Two numbers rounded to whole hertz: 440.4 and 880.6 give "Chirp 440-881Hz".
inline constexpr LocalizedTemplate kChirpClipName{"Chirp {:.0f}-{:.0f}Hz"};
// One decimal: -14 gives "Loudness Normalize (-14.0 LUFS)".
inline constexpr LocalizedTemplate kLoudnessEffectName{"Loudness Normalize ({:.1f} LUFS)"};

// The error text of a failed silence truncation.
inline constexpr LocalizedTemplate kTruncateSilenceFailed{"Rút ngắn khoảng lặng: {}",
                                                          "Truncate Silence: {}", "無音を短縮: {}",
                                                          "截短静音：{}", "무음 줄이기: {}"};
// Gaps, seconds saved, seconds before, seconds after.
inline constexpr LocalizedTemplate kTruncatedSilence{
    "Đã rút ngắn {} khoảng lặng — tiết kiệm {:.2f}s ({:.1f}s → {:.1f}s).",
    "Truncated {} silent gaps — saved {:.2f}s ({:.1f}s → {:.1f}s).",
    "{} 箇所の無音を短縮 — {:.2f}s 短縮 ({:.1f}s → {:.1f}s)。",
    "已截短 {} 处静音 — 节省 {:.2f}s（{:.1f}s → {:.1f}s）。",
    "무음 구간 {}개 단축 — {:.2f}s 절약 ({:.1f}s → {:.1f}s)."};
// The new name after the arrow, quoted.
inline constexpr LocalizedTemplate kRenamedMarker{
    "Đã đổi tên marker → '{}'.", "Renamed marker → '{}'.", "マーカー名を変更 → '{}'。",
    "已重命名标记 → '{}'。", "마커 이름 변경 → '{}'."};
// Two decimals and a × sign: 1.25 reads "Change Tempo (1.25×)".
inline constexpr LocalizedTemplate kChangeTempoLabel{
    "Đổi tempo ({:.2f}×)", "Change Tempo ({:.2f}×)", "テンポ変更 ({:.2f}×)", "改变速度（{:.2f}×）",
    "템포 변경 ({:.2f}×)"};
// The + flag always shows the sign: 2 reads "+2.0 st", -3.5 reads "-3.5 st", 0 reads "+0.0 st".
inline constexpr LocalizedTemplate kChangePitchLabel{
    "Đổi cao độ ({:+.1f} st)", "Change Pitch ({:+.1f} st)", "ピッチ変更 ({:+.1f} st)",
    "改变音高（{:+.1f} st）", "피치 변경 ({:+.1f} st)"};
// Same form as kChangeTempoLabel: 0.5 reads "Change Speed (0.50×)".
inline constexpr LocalizedTemplate kChangeSpeedLabel{
    "Đổi tốc độ ({:.2f}×)", "Change Speed ({:.2f}×)", "速度変更 ({:.2f}×)",
    "改变播放速率（{:.2f}×）", "속도 변경 ({:.2f}×)"};
// The label, then the new duration in seconds.
inline constexpr LocalizedTemplate kAppliedTimePitch{
    "Đã áp dụng {} · thời lượng mới {:.2f}s.", "Applied {} · new duration {:.2f}s.",
    "{} を適用 · 新しい長さ {:.2f}s。", "已应用 {} · 新时长 {:.2f}s。",
    "{} 적용 · 새 길이 {:.2f}s."};
// The label, then the error text.
inline constexpr LocalizedTemplate kTimePitchFailed{"{}: {}"};
// The plug-in format's name, the plug-in's name, its maker, the chain's owner.
inline constexpr LocalizedTemplate kAddedAudioUnit{
    "Đã thêm plugin {} '{}' ({}) vào '{}'.", "Added {} plug-in '{}' ({}) to '{}'.",
    "{} プラグイン '{}' ({}) を '{}' に追加しました。", "已将 {} 插件 '{}'（{}）添加到 '{}'。",
    "{} 플러그인 '{}' ({})를 '{}'에 추가했습니다."};
// One string only, with no translations given.
inline constexpr LocalizedText kMasterBusName{"Master Bus"};
// The plug-in window's title: the chain's owner, then the plug-in's name.
inline constexpr LocalizedTemplate kPluginWindowTitle{"{} — {}"};

}  // namespace quillet::ui::texts
