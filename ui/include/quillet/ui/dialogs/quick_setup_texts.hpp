// The texts of the quick setup, in the order Vietnamese, English, Japanese,
// Chinese, Korean. The language names, the keymap names and the key chips are
// the same in every language and live with the wizard's layout.
#pragma once

#include "quillet/ui/text/localized_text.hpp"

namespace quillet::ui::texts {

inline constexpr LocalizedText kQsTagline{"Thiết lập studio nhanh trong 15 giây",
                                          "15-second studio quick setup",
                                          "15秒でできるスタジオのクイックセットアップ",
                                          "15 秒完成工作室快速设置", "15초 스튜디오 빠른 설정"};
// The platform chip beside the program's name, and the mark of the language
// the system's locale names.
inline constexpr LocalizedText kQsPlatform{"Linux"};
// The step shown, 1 to 3.
inline constexpr LocalizedTemplate kQsStepCounter{"{} / 3"};
// Indexed by the wizard's step, 0 to 2, the same value a StepTab click carries. Each label already
// holds its own number, so a tab does not need the step counter.
inline constexpr LocalizedText kQsTabs[3] = {
    {"1 · Ngôn ngữ & Giao diện", "1 · Language & Theme", "1 · 言語とテーマ", "1 · 语言与主题",
     "1 · 언어 및 테마"},
    {"2 · Phím tắt DAW", "2 · DAW Shortcuts", "2 · DAW ショートカット", "2 · DAW 快捷键",
     "2 · DAW 단축키"},
    {"3 · Bắt đầu chỉnh sửa", "3 · Start Editing", "3 · 編集を開始", "3 · 开始编辑",
     "3 · 편집 시작"},
};
// Heading above the language rows of step 0; the language names under it stay untranslated.
inline constexpr LocalizedText kQsLanguageHeading{"NGÔN NGỮ HIỂN THỊ", "DISPLAY LANGUAGE",
                                                  "表示言語", "显示语言", "표시 언어"};
// Heading above the two theme cards, which sit on the same step as the languages.
inline constexpr LocalizedText kQsAppearanceHeading{
    "GIAO DIỆN STUDIO", "STUDIO APPEARANCE", "スタジオの外観", "工作室外观", "스튜디오 외관"};
// Title of the first theme card; QuickSetupRects keeps the cards in the order light, dark.
inline constexpr LocalizedText kQsLightTitle{"Studio sáng", "Light Studio", "ライトスタジオ",
                                             "浅色工作室", "라이트 스튜디오"};
inline constexpr LocalizedText kQsLightText{"Sáng ấm như giấy dưới ánh ngày",
                                            "Crisp warm paper daylight", "暖かな紙のような明るさ",
                                            "温暖清爽的纸张日光", "따뜻하고 선명한 종이 같은 밝기"};
// Title of the second theme card, the dark one, paired with the description below it.
inline constexpr LocalizedText kQsDarkTitle{"Studio tối", "Dark Studio", "ダークスタジオ",
                                            "深色工作室", "다크 스튜디오"};
inline constexpr LocalizedText kQsDarkText{"Than chì mờ, ít chói", "Matte graphite low-glare",
                                           "マットなグラファイトで目に優しい", "哑光石墨，低眩光",
                                           "무광 그래파이트, 눈부심 최소"};
// Intro of step 1, above the four keymap cards that Up and Down cycle through with wrap-around.
inline constexpr LocalizedText kQsKeymapIntro{
    "Giữ nguyên thói quen phím từ trình chỉnh sửa âm thanh hoặc video bạn yêu thích.",
    "Keep your muscle memory from your favorite audio or video editor.",
    "お気に入りのオーディオ・ビデオ編集ソフトの操作感をそのまま使えます。",
    "沿用你最喜欢的音频或视频编辑器的操作习惯。",
    "즐겨 쓰던 오디오·비디오 편집기의 손에 익은 단축키를 그대로 쓰세요."};
// Badge text on a keymap card; which card carries it is decided by the layout, not here.
inline constexpr LocalizedText kQsRecommended{"Khuyên dùng", "Recommended", "おすすめ", "推荐",
                                              "추천"};
inline constexpr LocalizedText kQsStartIntro{
    "Chọn cách bắt đầu — sẵn sàng cắt, mix và master ngay.",
    "Pick how you want to start — ready to cut, mix, and master right away.",
    "始め方を選んでください — すぐにカット、ミックス、マスタリングできます。",
    "选择开始方式 — 立即剪辑、混音和母带处理。",
    "시작 방법을 고르세요 — 바로 편집, 믹스, 마스터링할 수 있습니다."};
// Title of start card 0. A StartCard click with value 0 stands for loading the demo.
inline constexpr LocalizedText kQsDemoTitle{
    "Mở bản demo studio 3 track", "Load 3-Track Studio Demo", "3トラックのスタジオデモを読み込む",
    "载入 3 轨工作室演示", "3트랙 스튜디오 데모 불러오기"};
inline constexpr LocalizedText kQsDemoText{
    "Chirp · Sine · Noise ở 48 kHz — nhấn Space để phát, tách và thử EQ.",
    "Chirp · Sine · Noise at 48 kHz — press Space to play, split & test EQ.",
    "Chirp · Sine · Noise（48 kHz）— Space で再生、分割や EQ を試せます。",
    "Chirp · Sine · Noise，48 kHz — 按 Space 播放、分割并试用 EQ。",
    "Chirp · Sine · Noise 48 kHz — Space로 재생하고 분할과 EQ를 시험해 보세요."};
// Title of start card 1, the card that opens audio files from disk.
inline constexpr LocalizedText kQsOpenTitle{
    "Mở tệp âm thanh từ máy tính của bạn…", "Open Audio File(s) from your computer…",
    "コンピュータからオーディオファイルを開く…", "从你的电脑打开音频文件…",
    "컴퓨터에서 오디오 파일 열기…"};
inline constexpr LocalizedText kQsOpenText{
    "WAV · FLAC · MP3 · M4A · AIFF — nạp tức thì bằng mmap không sao chép.",
    "WAV · FLAC · MP3 · M4A · AIFF — instant zero-copy mmap loading.",
    "WAV · FLAC · MP3 · M4A · AIFF — ゼロコピー mmap で即座に読み込み。",
    "WAV · FLAC · MP3 · M4A · AIFF — 零拷贝 mmap 即时载入。",
    "WAV · FLAC · MP3 · M4A · AIFF — 제로 카피 mmap으로 즉시 불러오기."};
// Title of start card 2, the blank studio. Finishing this way shows kQsReady on the status line.
inline constexpr LocalizedText kQsBlankTitle{"Bắt đầu với studio trống", "Start Blank Studio",
                                             "空のスタジオで始める", "从空白工作室开始",
                                             "빈 스튜디오로 시작"};
inline constexpr LocalizedText kQsBlankText{
    "Kéo thả âm thanh vào bất kỳ đâu hoặc nhấn R để ghi trực tiếp từ micro.",
    "Drag & drop audio anywhere or press R to record directly from your mic.",
    "オーディオをどこにでもドラッグ＆ドロップ、または R でマイクから直接録音。",
    "将音频拖放到任意位置，或按 R 直接从麦克风录音。",
    "오디오를 아무 곳에나 끌어 놓거나 R을 눌러 마이크로 바로 녹음하세요."};
// Label of the FollowTourBox. Each click flips follow_tour, and the tour starts only when a
// first-run setup finishes.
inline constexpr LocalizedText kQsFollowTour{
    "Sau đó tham quan nhanh Studio 6 bước", "Follow up with a 6-step interactive Studio Quick Tour",
    "続けて 6 ステップのスタジオ・クイックツアーを開始", "随后开始 6 步交互式工作室快速导览",
    "이어서 6단계 인터랙티브 스튜디오 퀵 투어 시작"};
// The five pair labels below fill the second half of quick_setup_shortcut_pairs in this order:
// play, split, record, undo, export. Only the split and export keys change with the keymap preset.
inline constexpr LocalizedText kQsPairPlay{"Phát", "Play", "再生", "播放", "재생"};
inline constexpr LocalizedText kQsPairSplit{"Tách", "Split", "分割", "分割", "분할"};
inline constexpr LocalizedText kQsPairRecord{"Ghi", "Rec", "録音", "录音", "녹음"};
inline constexpr LocalizedText kQsPairUndo{"Hoàn tác", "Undo", "取り消し", "撤销", "실행 취소"};
inline constexpr LocalizedText kQsPairExport{"Xuất", "Export", "書き出し", "导出", "내보내기"};
inline constexpr LocalizedText kQsPrivacy{
    "100% chạy trên máy tính của bạn · Dùng được khi offline · Không gửi dữ liệu ngầm",
    "100% local on your computer · Works offline · Zero background telemetry",
    "100% コンピュータ内で動作 · オフラインで使用可 · バックグラウンド送信なし",
    "100% 在你的电脑本地运行 · 离线可用 · 无后台遥测",
    "100% 컴퓨터에서 로컬 실행 · 오프라인 사용 · 백그라운드 원격 수집 없음"};
// Text of the left button on step 0. skip_or_cancel decides whether that button, and Escape, act
// as Skip or as this Cancel.
inline constexpr LocalizedText kQsSkip{"Bỏ qua", "Skip", "スキップ", "跳过", "건너뛰기"};
inline constexpr LocalizedText kQsCancel{"Hủy", "Cancel", "キャンセル", "取消", "취소"};
// Text of the left button on steps 1 and 2. Its arrow is part of the text in every language.
inline constexpr LocalizedText kQsBack{"← Quay lại", "← Back", "← 戻る", "← 返回", "← 뒤로"};
// Text of the Primary button before the last step. On the last step kQsOpenStudio replaces it, and
// Enter finishes.
inline constexpr LocalizedText kQsContinue{"Tiếp tục →", "Continue →", "次へ →", "继续 →",
                                           "계속 →"};
inline constexpr LocalizedText kQsOpenStudio{"Mở Studio", "Open Studio", "スタジオを開く",
                                             "打开工作室", "스튜디오 열기"};
// Text of the extra button shown only when the wizard was opened on request, and then only on
// steps 0 and 1.
inline constexpr LocalizedText kQsDone{"Xong", "Done", "完了", "完成", "완료"};
// The status line after the wizard finished with a blank studio.
inline constexpr LocalizedText kQsReady{
    "Sẵn sàng chỉnh sửa · Thả tệp âm thanh hoặc nhấn R để ghi âm.",
    "Ready to edit · Drop audio files or press R to record.",
    "編集の準備ができました · オーディオファイルをドロップするか R で録音。",
    "可以开始编辑 · 拖入音频文件或按 R 录音。",
    "편집 준비 완료 · 오디오 파일을 놓거나 R을 눌러 녹음하세요."};

}  // namespace quillet::ui::texts
