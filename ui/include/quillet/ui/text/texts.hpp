// The interface texts of the application shell, the status bar and the window
// chrome, in the order Vietnamese, English, Japanese, Chinese, Korean.
//
// Index:
//   [SECTION] Status line texts
//   [SECTION] Keymap presets
//   [SECTION] Status bar
//   [SECTION] Window chrome
//
// Key glyphs (⌘ ⌥ ⇧) stay in the tables as designed; `linux_key_text` turns them
// into the Linux form where they are drawn. Texts that name the audio system
// take its name as an argument (`kAudioSystemName`).
#pragma once

#include "quillet/ui/text/localized_text.hpp"

namespace quillet::ui::texts {

// [SECTION] Status line texts ---------------------------------------------------

inline constexpr LocalizedText kNewProjectCreated{"Đã tạo dự án mới.", "Created new project.",
                                                  "新規プロジェクトを作成しました。",
                                                  "已创建新项目。", "새 프로젝트를 생성했습니다."};

// Chosen by the new language, so each form confirms in its own language.
inline constexpr LocalizedText kLanguageSwitched{
    "Đã chuyển ngôn ngữ: Tiếng Việt.", "Language switched to English.",
    "表示言語を日本語に切り替えました。", "界面语言已切换为简体中文。",
    "언어가 한국어로 변경되었습니다."};

// The output device in the start-up status when the engine names none.
inline constexpr LocalizedText kDefaultDevice{"Mặc định", "Default", "既定", "默认", "기본"};

// "{audio system} · {device} · {rate:.1} kHz", the same in every language.
inline constexpr LocalizedTemplate kEngineStarted{"{} · {} · {:.1f} kHz"};
// "{audio system}: {error}".
inline constexpr LocalizedTemplate kEngineFailed{"{}: {}"};
// The device watch: "{audio system}", "{device}", "{rate:.1}".
inline constexpr LocalizedTemplate kEngineSwitched{
    "{} tự chuyển → {} · {:.1f} kHz", "{} switched to {} · {:.1f} kHz",
    "{} が {} に切り替わりました · {:.1f} kHz", "{} 已自动切换到 {} · {:.1f} kHz",
    "{} 출력이 {}(으)로 전환됨 · {:.1f} kHz"};
inline constexpr LocalizedTemplate kEngineConnected{
    "Đã kết nối {} · {} · {:.1f} kHz", "Connected to {} · {} · {:.1f} kHz",
    "{} に接続しました · {} · {:.1f} kHz", "已连接 {} · {} · {:.1f} kHz",
    "{} 연결됨 · {} · {:.1f} kHz"};
// The output device was suspended, or resumed: "{device}".
inline constexpr LocalizedTemplate kOutputSuspended{
    "Thiết bị ra {} đang bị tạm ngưng: không phát được âm thanh cho đến khi nó hoạt động lại.",
    "Output {} is suspended: nothing plays until it resumes.",
    "出力 {} が一時停止されています。再開されるまで音は出ません。",
    "输出设备 {} 已被挂起：恢复之前不会播放任何声音。",
    "출력 장치 {}이(가) 일시 중단되었습니다. 다시 시작될 때까지 소리가 나지 않습니다."};
inline constexpr LocalizedTemplate kOutputResumed{
    "Thiết bị ra {} đã hoạt động trở lại.", "Output {} resumed.", "出力 {} が再開しました。",
    "输出设备 {} 已恢复。", "출력 장치 {}이(가) 다시 시작되었습니다."};

// Recording start and end.
inline constexpr LocalizedText kRecordingStarted{
    "Đang ghi âm từ Micro xuống đĩa (.sf32)...", "Recording from Microphone to disk (.sf32)...",
    "マイクからディスクへ録音中 (.sf32)…", "正在将麦克风录音写入磁盘 (.sf32)…",
    "마이크에서 디스크로 녹음 중 (.sf32)…"};
// Recording start when the chosen input is gone: "{input recorded from}",
// "{chosen input}".
inline constexpr LocalizedTemplate kRecordingFromFallback{
    "Đang ghi âm từ {} xuống đĩa (.sf32): không thấy thiết bị vào đã chọn {}.",
    "Recording from {} to disk (.sf32): the chosen input {} is not connected.",
    "{} からディスクへ録音中 (.sf32)：選択した入力 {} が接続されていません。",
    "正在从 {} 录音写入磁盘 (.sf32)：所选输入 {} 未连接。",
    "{}에서 디스크로 녹음 중 (.sf32): 선택한 입력 {}이(가) 연결되어 있지 않습니다."};
// Added to the recording start when the take's file is in the temporary
// folder because the data folder could not hold it: "{temporary folder}".
inline constexpr LocalizedTemplate kRecordingInTemporaryFolder{
    "Thư mục dữ liệu không chứa được bản ghi nên bản ghi nằm trong thư mục tạm {}, nơi có thể bị "
    "xoá khi khởi động lại máy.",
    "The data folder cannot hold the take, so it is in the temporary folder {}, which a restart "
    "may empty.",
    "データフォルダーに録音を保存できないため、一時フォルダー {} に保存しています。"
    "再起動で消える可能性があります。",
    "数据文件夹无法存放录音，因此录音位于临时文件夹 {} 中，重启后可能被清空。",
    "데이터 폴더에 녹음을 저장할 수 없어 임시 폴더 {}에 저장합니다. 다시 시작하면 지워질 수 "
    "있습니다."};
// "{seconds:.2}".
inline constexpr LocalizedTemplate kRecordingFinished{
    "Hoàn tất bản ghi ({:.2f}s).", "Recording finished ({:.2f}s).", "録音完了 ({:.2f}s)",
    "录音完成 ({:.2f}s)。", "녹음 완료 ({:.2f}s)."};

// A take over the playback whose devices could not tell their timing: placed
// at the playhead, "{seconds}".
inline constexpr LocalizedTemplate kRecordingMayNotLineUp{
    "Hoàn tất bản ghi ({:.2f}s), nhưng bản ghi có thể lệch so với phần phát lại: không đọc được "
    "thời gian của thiết bị âm thanh nên bản ghi được đặt tại đầu phát.",
    "Recording finished ({:.2f}s), but it may not line up with the playback: the sound devices' "
    "timing could not be read, so it starts at the playhead.",
    "録音完了 ({:.2f}s)。ただし再生とずれている可能性があります: "
    "オーディオデバイスのタイミングを読み取れなかったため、再生ヘッドの位置に置きました。",
    "录音完成 ({:.2f}s)，但可能与回放没有对齐：无法读取音频设备的时序，因此录音放在了播放头处。",
    "녹음 완료 ({:.2f}s). 다만 재생과 어긋날 수 있습니다: 오디오 장치의 타이밍을 읽지 못해 재생 "
    "헤드 "
    "위치에 두었습니다."};

// Closes the sentence before another on the status line, where the sentence
// has no full stop of its own.
inline constexpr LocalizedText kFullStop{".", ".", "。", "。", "."};

// Appended to the end of a take whose input lost audio before it reached
// the take (the sound server dropped it): "{seconds lost:.2}", "{seconds into
// the take of the hole:.0}".
inline constexpr LocalizedTemplate kRecordingLostInput{
    " Đầu vào đã mất {:.2f}s âm thanh, ở khoảng giây thứ {:.0f} của bản ghi.",
    " The input lost {:.2f}s of audio, about {:.0f}s into the take.",
    " 入力で {:.2f}s 分の音声が失われました（録音開始から約 {:.0f} 秒の位置）。",
    " 输入丢失了 {:.2f}s 音频，约在录音第 {:.0f} 秒处。",
    " 입력에서 {:.2f}s 분량의 오디오가 손실되었습니다 (녹음 시작 후 약 {:.0f}초 지점)."};
// The same for several holes: "{seconds lost:.2}", "{holes}", "{seconds into
// the take of the first:.0}".
inline constexpr LocalizedTemplate kRecordingLostInputInPlaces{
    " Đầu vào đã mất {:.2f}s âm thanh ở {} chỗ, chỗ đầu tiên ở khoảng giây thứ {:.0f} của bản ghi.",
    " The input lost {:.2f}s of audio in {} places, the first about {:.0f}s into the take.",
    " 入力で計 {:.2f}s 分の音声が {} か所で失われました（最初は録音開始から約 {:.0f} 秒の位置）。",
    " 输入共丢失了 {:.2f}s 音频，分 {} 处，第一处约在录音第 {:.0f} 秒处。",
    " 입력에서 총 {:.2f}s 분량의 오디오가 {}곳에서 손실되었습니다 (첫 지점은 녹음 시작 후 약 "
    "{:.0f}초)."};

// Takes of an ended run saved at start-up: "{count}", "{folder}".
inline constexpr LocalizedTemplate kRecoveredTakes{
    "Đã khôi phục {} bản ghi của lần chạy trước thành tệp WAV trong {}",
    "Takes recovered from an earlier run: {}, saved as WAV files in {}",
    "前回の実行の録音 {} 件を WAV ファイルとして {} に復元しました",
    "已将上次运行的 {} 段录音恢复为 WAV 文件，位于 {}",
    "이전 실행의 녹음 {}개를 WAV 파일로 {}에 복구했습니다"};
// Takes that could not be saved: "{count}", "{error}", "{temporary folder}".
inline constexpr LocalizedTemplate kTakesNotRecovered{
    "Không khôi phục được {} bản ghi của lần chạy trước ({}); chúng vẫn nằm trong {}",
    "Takes of an earlier run not recovered: {} ({}); they stay in {}",
    "前回の実行の録音 {} 件を復元できませんでした（{}）。{} に残っています",
    "无法恢复上次运行的 {} 段录音（{}）；它们仍保留在 {}",
    "이전 실행의 녹음 {}개를 복구하지 못했습니다 ({}). {}에 남아 있습니다"};

// open_url when the browser could not be started.
inline constexpr LocalizedTemplate kVisitUrl{"Truy cập {}", "Visit {}", "{} を開いてください",
                                             "请访问 {}", "방문: {}"};

// [SECTION] Keymap presets ------------------------------------------------------

inline constexpr LocalizedText kKeymapDescriptions[4] = {
    {"Mặc định: tối ưu cắt audio/podcast (S tách · Q/W cắt gọn · I/O chọn · M marker · L loop)",
     "Default: speed-tuned audio/podcast layout (S split · Q/W trim · I/O range · M marker · L "
     "loop)",
     "標準: 音声・ポッドキャスト高速編集（S 分割・Q/W トリム・I/O 範囲・M マーカー・L ループ）",
     "默认：高效音频/播客剪辑方案（S 分割 · Q/W 修剪 · I/O 选区 · M 标记 · L 循环）",
     "기본: 고속 오디오/팟캐스트 편집 (S 분할 · Q/W 트림 · I/O 구간 · M 마커 · L 루프)"},
    {"Quen tay Premiere / Audition / Resolve (V/C công cụ · ⌘K tách · Q/W ripple · J/K/L tua)",
     "Premiere / Audition / Resolve layout (V/C tools · ⌘K split · Q/W ripple · J/K/L shuttle)",
     "Premiere / Audition / Resolve 風（V/C ツール・⌘K 分割・Q/W リップル・J/K/L シャトル）",
     "Premiere / Audition / Resolve 风格（V/C 工具 · ⌘K 分割 · Q/W 波纹 · J/K/L 穿梭）",
     "Premiere / Audition / Resolve 스타일 (V/C 도구 · ⌘K 분할 · Q/W 리플 · J/K/L 셔틀)"},
    {"Quen tay Logic Pro / GarageBand (M mute · S solo · C loop · ⌘T tách · I inspector · X "
     "master)",
     "Logic Pro / GarageBand layout (M mute · S solo · C cycle · ⌘T split · I inspector · X "
     "master)",
     "Logic Pro / GarageBand 風（M ミュート・S ソロ・C サイクル・⌘T 分割・I インスペクタ・X "
     "マスター）",
     "Logic Pro / GarageBand 风格（M 静音 · S 独奏 · C 循环 · ⌘T 分割 · I 检查器 · X 总线）",
     "Logic Pro / GarageBand 스타일 (M 뮤트 · S 솔로 · C 루프 · ⌘T 분할 · I 인스펙터 · X 마스터)"},
    {"Quen tay Audacity (⌘I tách · ⇧⌘I mở tệp · ⌘B marker · ⌘L silence · ⌘E zoom vùng · ⌘F fit)",
     "Audacity layout (⌘I split · ⇧⌘I import · ⌘B label · ⌘L silence · ⌘E zoom selection · ⌘F fit)",
     "Audacity 風（⌘I 分割・⇧⌘I 読み込み・⌘B ラベル・⌘L 無音化・⌘E 選択ズーム・⌘F 全体）",
     "Audacity 风格（⌘I 分割 · ⇧⌘I 导入 · ⌘B 标签 · ⌘L 静音 · ⌘E 缩放选区 · ⌘F 全局）",
     "Audacity 스타일 (⌘I 분할 · ⇧⌘I 가져오기 · ⌘B 라벨 · ⌘L 무음 · ⌘E 구간 확대 · ⌘F 맞춤)"},
};

// The status line after a keymap switch; the argument is the preset's name.
inline constexpr LocalizedTemplate kKeymapSwitched{
    "Đã chuyển bộ phím tắt: {}.", "Switched keymap preset: {}.",
    "ショートカット設定を変更しました: {}", "已切换快捷键方案：{}", "단축키 프리셋 변경됨: {}"};

// The Audio Units browser's line naming the receiving track.
inline constexpr LocalizedTemplate kTargetTrack{"Đích: Track \"{}\"", "Target: Track \"{}\"",
                                                "追加先: トラック「{}」", "目标：轨道「{}」",
                                                "대상: 트랙 \"{}\""};

// [SECTION] Status bar ----------------------------------------------------------

// The language chip shows the current language's short name.
inline constexpr LocalizedText kLanguageChip{"VI", "EN", "日本語", "中文", "한국어"};
inline constexpr LocalizedText kLanguageChipHover{
    "Đổi ngôn ngữ giao diện ngay (5 ngôn ngữ)", "Switch interface language instantly (5 languages)",
    "表示言語をすぐに切り替え（5言語）", "即时切换界面语言（5 种语言）",
    "인터페이스 언어 즉시 전환 (5개 언어)"};
// The language menu: Japanese, Chinese and Korean appear in their own script
// only while they are the interface language, so their fonts need not be loaded
// otherwise.
inline constexpr LocalizedText kLanguageMenuEntries[5] = {
    LocalizedText{"VI  ·  Tiếng Việt"},
    LocalizedText{"EN  ·  English"},
    {"JA  ·  Japanese", "JA  ·  Japanese", "JA  ·  日本語", "JA  ·  Japanese", "JA  ·  Japanese"},
    {"ZH  ·  Chinese (Simplified)", "ZH  ·  Chinese (Simplified)", "ZH  ·  Chinese (Simplified)",
     "ZH  ·  简体中文", "ZH  ·  Chinese (Simplified)"},
    {"KO  ·  Korean", "KO  ·  Korean", "KO  ·  Korean", "KO  ·  Korean", "KO  ·  한국어"},
};
inline constexpr LocalizedText kQuickSetupGuide{"Hướng dẫn thiết lập nhanh…", "Quick Setup Guide…",
                                                "クイックセットアップガイド…", "快速设置向导…",
                                                "빠른 설정 가이드…"};
inline constexpr LocalizedText kShortcutsButton{"⌘/ Phím tắt", "⌘/ Shortcuts", "⌘/ ショートカット",
                                                "⌘/ 快捷键", "⌘/ 단축키"};
inline constexpr LocalizedTemplate kActiveKeymapHover{
    "Bộ phím tắt đang dùng: {} (nhấn ? hoặc ⌘/ để đổi)",
    "Active keymap: {} (press ? or ⌘/ to switch)", "現在のキーマップ: {}（? または ⌘/ で切り替え）",
    "当前快捷键方案：{}（按 ? 或 ⌘/ 切换）", "현재 키맵: {} (? 또는 ⌘/ 로 전환)"};
inline constexpr LocalizedText kTourButton{"Tham quan", "Tour", "ツアー", "导览", "투어"};
inline constexpr LocalizedText kTourHover{
    "Bắt đầu tham quan nhanh Studio 6 bước", "Start 6-step interactive Studio Quick Tour",
    "6ステップのスタジオ・クイックツアーを開始", "开始 6 步交互式工作室快速导览",
    "6단계 인터랙티브 스튜디오 퀵 투어 시작"};
// Memory, start-up time, device rate, delay-compensation part, underruns.
inline constexpr LocalizedTemplate kFigures{
    "RAM {:.1f} MB  ·  Khởi động {:.0f}ms  ·  {:.1f} kHz{}  ·  {} lần hụt mẫu",
    "RAM {:.1f} MB  ·  Init {:.0f}ms  ·  {:.1f} kHz{}  ·  {} underruns",
    "RAM {:.1f} MB  ·  起動 {:.0f}ms  ·  {:.1f} kHz{}  ·  アンダーラン {}",
    "RAM {:.1f} MB  ·  启动 {:.0f}ms  ·  {:.1f} kHz{}  ·  欠载 {}",
    "RAM {:.1f} MB  ·  시작 {:.0f}ms  ·  {:.1f} kHz{}  ·  언더런 {}"};
inline constexpr LocalizedTemplate kFiguresDelayCompensation{"  ·  PDC {:.1f}ms"};

// [SECTION] Window chrome -------------------------------------------------------

inline constexpr LocalizedTemplate kWindowTitle{"Quillet — {}"};
inline constexpr LocalizedTemplate kWindowTitleUnsaved{"Quillet — {} •"};
inline constexpr LocalizedText kMinimize{"Thu nhỏ", "Minimize", "最小化", "最小化", "최소화"};
inline constexpr LocalizedText kMaximize{"Phóng to", "Maximize", "最大化", "最大化", "최대화"};
inline constexpr LocalizedText kRestore{"Khôi phục kích thước", "Restore", "元のサイズに戻す",
                                        "还原", "이전 크기로 복원"};
inline constexpr LocalizedText kClose{"Đóng", "Close", "閉じる", "关闭", "닫기"};

}  // namespace quillet::ui::texts

namespace quillet::ui {

// The one-line description of a keymap preset.
inline std::string_view keymap_description(KeymapPreset preset, Language language) {
    const auto i = static_cast<std::size_t>(preset);
    return texts::kKeymapDescriptions[i < 4 ? i : 0](language);
}

// The status line after a keymap switch; the Japanese, Chinese and Korean forms
// have no final full stop.
inline std::string keymap_switched_text(Language language, std::string_view preset_name) {
    return texts::kKeymapSwitched.format(language, preset_name);
}

// The track name is inserted unchanged, quotes and brackets included.
inline std::string target_track_text(Language language, std::string_view track_name) {
    return texts::kTargetTrack.format(language, track_name);
}

}  // namespace quillet::ui
