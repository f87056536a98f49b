// The texts of the keyboard shortcuts: the status lines of the actions and the
// cheat sheet, in the order Vietnamese, English, Japanese, Chinese, Korean.
//
// Index:
//   [SECTION] Action status texts
//   [SECTION] Cheat sheet: frame
//   [SECTION] Cheat sheet: rows
//
// Key glyphs (⌘ ⌥ ⇧) stay in the tables; `linux_key_text` shows them in Linux
// form where they are drawn. A few status words are the same in every language
// by design (the mute and solo states, the view mode names, the fades).
#pragma once

#include "quillet/ui/text/localized_text.hpp"

namespace quillet::ui::texts {

// [SECTION] Action status texts -------------------------------------------------

inline constexpr LocalizedText kLoopEnabledForSelection{
    "Đã bật loop cho vùng chọn.", "Loop enabled for selection.",
    "選択範囲でループを有効にしました。", "已为选区启用循环。", "선택 영역에 루프를 켰습니다."};
// The playhead's time.
inline constexpr LocalizedTemplate kSetMarkIn{
    "Đã đặt điểm vào ({}) — nhấn O để đặt điểm ra.", "Set Mark In ({}) — press O for Mark Out.",
    "イン点を設定しました ({}) — O でアウト点を設定。", "已设置入点 ({}) — 按 O 设置出点。",
    "인 포인트 설정 ({}) — O를 눌러 아웃 포인트 설정."};
// Start time, end time, length in seconds.
inline constexpr LocalizedTemplate kSelectedRange{
    "Đã chọn {} → {} ({:.2f}s).", "Selected {} → {} ({:.2f}s).",
    "{} → {} を選択しました ({:.2f}s)。", "已选择 {} → {} ({:.2f}s)。",
    "{} → {} 선택됨 ({:.2f}s)."};
// The clip's name.
inline constexpr LocalizedTemplate kSelectedClip{
    "Đã chọn clip '{}'.", "Selected clip '{}'.", "クリップ '{}' を選択しました。",
    "已选择片段 '{}'。", "클립 '{}'을(를) 선택했습니다."};
// Paired with kRippleTrimmedEnd: the start trim cuts the clip's head up to the playhead, and the
// ripple wording tells the user that later material moved as well.
inline constexpr LocalizedText kRippleTrimmedStart{
    "Đã cắt đầu clip tới đầu phát (ripple).", "Ripple trimmed clip start to playhead.",
    "クリップの先頭を再生ヘッドまでリップルトリムしました。", "已将片段开头波纹修剪到播放头。",
    "클립 시작을 재생 헤드까지 리플 트림했습니다."};
// The end-side twin of kRippleTrimmedStart. It reads "at playhead" because the clip's tail is cut
// at that point rather than up to it.
inline constexpr LocalizedText kRippleTrimmedEnd{
    "Đã cắt cuối clip tại đầu phát (ripple).", "Ripple trimmed clip end at playhead.",
    "再生ヘッドでクリップの末尾をリップルトリムしました。", "已在播放头处波纹修剪片段结尾。",
    "재생 헤드에서 클립 끝을 리플 트림했습니다."};
// Signed milliseconds.
inline constexpr LocalizedTemplate kNudgedClip{
    "Đã dịch clip {:+}ms.", "Nudged clip {:+}ms.", "クリップを {:+}ms 移動しました。",
    "已将片段微移 {:+}ms。", "클립을 {:+}ms 이동했습니다."};
// Shown in place of kDeletedSelection when the delete action carries the ripple flag, which a
// delete test derives from the press through its RippleRule.
inline constexpr LocalizedText kRippleDeletedSelection{
    "Đã xóa vùng chọn (ripple).", "Ripple deleted selection.", "選択範囲をリップル削除しました。",
    "已波纹删除选区。", "선택 영역을 리플 삭제했습니다."};
// The plain delete message for a selected range. The ripple form is kRippleDeletedSelection.
inline constexpr LocalizedText kDeletedSelection{"Đã xóa vùng chọn.", "Deleted selection.",
                                                 "選択範囲を削除しました。", "已删除选区。",
                                                 "선택 영역을 삭제했습니다."};
// Used when the deletion removes a clip rather than a time range, so the message names no range.
inline constexpr LocalizedText kDeletedClip{"Đã xóa clip.", "Deleted clip.",
                                            "クリップを削除しました。", "已删除片段。",
                                            "클립을 삭제했습니다."};
// Track name, then its new state.
inline constexpr LocalizedTemplate kTrackState{"{}: {}"};
// Fills the second slot of kTrackState after the track name. For a track named Vocals it reads
// "Vocals: Muted".
inline constexpr LocalizedText kMuted{"Muted"};
// The opposite state to kMuted in the same kTrackState slot, for example "Vocals: Unmuted".
inline constexpr LocalizedText kUnmuted{"Unmuted"};
// Fills the kTrackState slot when solo turns on, for example "Drums: Solo ON". The capitals set
// the state apart from the track name.
inline constexpr LocalizedText kSoloOn{"Solo ON"};
// The solo-off counterpart to kSoloOn, which also goes into kTrackState.
inline constexpr LocalizedText kSoloOff{"Solo OFF"};
// The arm state is translated per language, unlike the mute and solo words beside it. The pair
// kRecordArmed and kRecordDisarmed reports both directions of the arm toggle.
inline constexpr LocalizedText kRecordArmed{"Sẵn sàng ghi âm", "Record Armed", "録音待機オン",
                                            "已准备录音", "녹음 대기 켬"};
// The disarm half of the record-arm pair.
inline constexpr LocalizedText kRecordDisarmed{"Đã hủy sẵn sàng ghi âm", "Record Disarmed",
                                               "録音待機オフ", "已取消录音准备", "녹음 대기 끔"};
// The mode's name.
inline constexpr LocalizedTemplate kTrackViewMode{"Chế độ hiển thị track: {}",
                                                  "Track view mode: {}", "トラック表示モード: {}",
                                                  "轨道视图模式：{}", "트랙 보기 모드: {}"};
// A mode name for kTrackViewMode's slot, for example "Track view mode: Waveform". It is the first
// of the three names the view cycle steps through.
inline constexpr LocalizedText kViewWaveform{"Waveform"};
// The second view mode name, the same in every language, inserted into kTrackViewMode.
inline constexpr LocalizedText kViewSpectrogram{"Spectrogram"};
// The third view mode name. Its parenthesis says the split view stacks both waveform and
// spectrogram.
inline constexpr LocalizedText kViewSplit{"Split (Wave + Spec)"};
// Reported when the master MONO check turns on. The parenthesis tells the user that phase problems
// now become audible.
inline constexpr LocalizedText kMonoCheckEnabled{
    "Đã bật kiểm tra MONO (theo dõi pha).", "MONO Check enabled (phase monitoring).",
    "MONO チェックを有効にしました（位相モニタリング）。", "已启用 MONO 检查（相位监听）。",
    "MONO 체크 켬 (위상 모니터링)."};
// Reported when the MONO check turns off. The parenthesis names the stereo monitoring that
// returns.
inline constexpr LocalizedText kMonoCheckDisabled{
    "Đã tắt kiểm tra MONO (Stereo).", "MONO Check disabled (Stereo).",
    "MONO チェックを無効にしました（ステレオ）。", "已关闭 MONO 检查（立体声）。",
    "MONO 체크 끔 (스테레오)."};
// The new track's number.
inline constexpr LocalizedTemplate kCreatedTrack{
    "Đã tạo track Audio {}.", "Created track Audio {}.", "トラック Audio {} を作成しました。",
    "已创建轨道 Audio {}。", "트랙 Audio {}을(를) 만들었습니다."};
// One of a pair of status lines for following the playhead. The sheet row for the same switch is
// kRowSnapFollow.
inline constexpr LocalizedText kAutoScrollEnabled{
    "Đã bật tự cuộn theo đầu phát.", "Auto-scroll with playhead enabled.",
    "再生ヘッド追従スクロールを有効にしました。", "已启用跟随播放头自动滚动。",
    "재생 헤드 자동 스크롤을 켰습니다."};
// The disabled half of the auto-scroll pair.
inline constexpr LocalizedText kAutoScrollDisabled{
    "Đã tắt tự cuộn theo đầu phát.", "Auto-scroll with playhead disabled.",
    "再生ヘッド追従スクロールを無効にしました。", "已关闭跟随播放头自动滚动。",
    "재생 헤드 자동 스크롤을 껐습니다."};
// Reported when snapping turns on. The snap toggle and kRowSnapFollow share this key row.
inline constexpr LocalizedText kSmartSnapEnabled{
    "Đã bật hít nam châm thông minh.", "Magnetic Smart Snap enabled.",
    "マグネット・スマートスナップを有効にしました。", "已启用磁性智能吸附。",
    "마그네틱 스마트 스냅을 켰습니다."};
// The disabled half of the smart snap pair.
inline constexpr LocalizedText kSmartSnapDisabled{
    "Đã tắt hít nam châm thông minh.", "Magnetic Smart Snap disabled.",
    "マグネット・スマートスナップを無効にしました。", "已关闭磁性智能吸附。",
    "마그네틱 스마트 스냅을 껐습니다."};

// [SECTION] Cheat sheet: frame --------------------------------------------------

inline constexpr LocalizedText kKeymapLabel{"Bộ phím:", "Keymap:", "キーマップ:", "快捷键方案：",
                                            "키맵:"};
// Unlike the rows, the tip describes mouse gestures on clips rather than keys, so it carries no
// key glyphs.
inline constexpr LocalizedText kSheetTip{
    "Mẹo: Rê chuột lên mép clip để cắt gọn, chấm góc để fade, thanh tiêu đề clip để di chuyển.",
    "Tip: Hover clip edges to Trim, corner dots to Fade, clip title bar to Move.",
    "ヒント: クリップの端でトリム、角の点でフェード、タイトルバーで移動。",
    "提示：悬停片段边缘可修剪，角点可淡入淡出，标题栏可移动。",
    "팁: 클립 가장자리로 트림, 모서리 점으로 페이드, 제목 표시줄로 이동."};
// The "(Esc)" in the label holds because the shortcut handler closes any open dialog on Escape,
// and the sheet is such a dialog.
inline constexpr LocalizedText kSheetClose{"Đóng (Esc)", "Close (Esc)", "閉じる (Esc)",
                                           "关闭 (Esc)", "닫기 (Esc)"};
// One heading for each of the four sections, so its size matches kSheetSections. The index is the
// same section number, 0 to 3, that sheet_rows takes.
inline constexpr LocalizedText kSheetHeadings[4] = {
    {"PHÁT & DI CHUYỂN", "TRANSPORT & NAVIGATION", "再生・ナビゲーション", "播放与导航",
     "재생 및 탐색"},
    {"TRACK & MIXER", "TRACK & MIXER", "トラック・ミキサー", "轨道与混音", "트랙 및 믹서"},
    {"CẮT GHÉP & CHỈNH SỬA", "EDITING & CLIPS", "編集・クリップ操作", "剪辑与片段编辑",
     "편집 및 클립"},
    {"PLUGIN, ZOOM & TỆP", "PLUGINS, ZOOM & FILE", "プラグイン・ズーム・ファイル",
     "插件、缩放与文件", "플러그인 · 줌 · 파일"},
};

// [SECTION] Cheat sheet: rows ---------------------------------------------------

inline constexpr LocalizedText kRowPlayPause{"Phát / Tạm dừng", "Play / Pause", "再生 / 一時停止",
                                             "播放 / 暂停", "재생 / 일시정지"};
// Play starts from the selection when there is one, otherwise from the clip's start, as the row
// text states.
inline constexpr LocalizedText kRowPlayFromSelection{
    "Phát từ vùng chọn hoặc đầu clip", "Play from selection or clip start",
    "選択範囲またはクリップ先頭から再生", "从选区或片段开头播放",
    "선택 영역 또는 클립 시작부터 재생"};
// Starts a microphone take. A take's failures read through the recording error texts.
inline constexpr LocalizedText kRowRecordMic{"Ghi âm micro", "Record Mic", "マイク録音",
                                             "麦克风录音", "마이크 녹음"};
// The time in the label is written in the same minutes:seconds.milliseconds form as a zero
// playhead position.
inline constexpr LocalizedText kRowJumpToStart{"Về đầu (00:00.000)", "Jump to Start (00:00.000)",
                                               "先頭へ移動 (00:00.000)", "跳到开头 (00:00.000)",
                                               "처음으로 이동 (00:00.000)"};
// A separate row for the end jump. kRowJumpStartEnd puts both jumps on one row.
inline constexpr LocalizedText kRowJumpToEnd{"Tới cuối dự án", "Jump to Project End",
                                             "プロジェクトの終端へ移動", "跳到项目结尾",
                                             "프로젝트 끝으로 이동"};
// The combined form of kRowJumpToStart and kRowJumpToEnd, for a preset that lists both jumps in a
// single row.
inline constexpr LocalizedText kRowJumpStartEnd{"Về đầu / Tới cuối", "Jump to Start / End",
                                                "先頭 / 終端へ移動", "跳到开头 / 结尾",
                                                "처음 / 끝으로 이동"};
// One row covers three step sizes: 1 s with no modifier, 5 s with ⇧ and 50 ms with ⌥. The key
// tests tell them apart by the held modifiers.
inline constexpr LocalizedText kRowScrub{
    "Tua ±1s (⇧ ±5s · ⌥ ±50ms)", "Scrub ±1s (⇧ ±5s · ⌥ ±50ms)", "±1秒移動 (⇧ ±5秒 · ⌥ ±50ms)",
    "移动 ±1 秒 (⇧ ±5 秒 · ⌥ ±50ms)", "±1초 이동 (⇧ ±5초 · ⌥ ±50ms)"};
// Moves to the nearest clip boundary before or after the playhead, whichever direction the key
// names.
inline constexpr LocalizedText kRowClipEdge{"Mép clip trước / sau", "Prev / Next Clip Edge",
                                            "前 / 次のクリップ境界", "上一个 / 下一个片段边缘",
                                            "이전 / 다음 클립 경계"};
inline constexpr LocalizedText kRowMarker{"Marker trước / sau", "Prev / Next Marker",
                                          "前 / 次のマーカー", "上一个 / 下一个标记",
                                          "이전 / 다음 마커"};
// This row and kRowCycle name the same two actions, toggling the loop and looping the selection,
// with different wording for different presets.
inline constexpr LocalizedText kRowLoop{
    "Bật/tắt loop / Loop vùng chọn", "Toggle Loop / Loop Selection",
    "ループ切替 / 選択範囲をループ", "切换循环 / 循环选区", "루프 전환 / 선택 영역 루프"};
// The "cycle" wording of kRowLoop, with the same second action, loop selection.
inline constexpr LocalizedText kRowCycle{
    "Bật/tắt cycle / Loop vùng chọn", "Toggle Cycle / Loop Selection",
    "サイクル切替 / 選択範囲をループ", "切换循环区 / 循环选区", "사이클 전환 / 선택 영역 루프"};
// One row holds two switches, snap and following the playhead. Their status lines are
// kSmartSnapEnabled and kAutoScrollEnabled.
inline constexpr LocalizedText kRowSnapFollow{
    "Bật/tắt hít / Theo đầu phát", "Toggle Snap / Follow Playhead", "スナップ切替 / 再生ヘッド追従",
    "切换吸附 / 跟随播放头", "스냅 전환 / 재생 헤드 따라가기"};
// Three transport keys share this row: rewind, stop and forward.
inline constexpr LocalizedText kRowShuttle{
    "Tua lùi / Dừng / Tua tới", "Shuttle Rewind / Stop / Forward",
    "シャトル巻き戻し / 停止 / 早送り", "穿梭倒退 / 停止 / 前进", "셔틀 되감기 / 정지 / 빨리 감기"};
// Moves the active track up or down. The mute, solo and arm rows below act on that track.
inline constexpr LocalizedText kRowSelectTrack{
    "Chọn track trước / sau", "Select Previous / Next Track", "前 / 次のトラックを選択",
    "选择上一个 / 下一个轨道", "이전 / 다음 트랙 선택"};
// Its result reads through kTrackState with kMuted or kUnmuted.
inline constexpr LocalizedText kRowMute{"Tắt tiếng track đang chọn", "Mute Active Track",
                                        "選択中のトラックをミュート", "静音当前轨道",
                                        "현재 트랙 뮤트"};
// Its result reads through kTrackState with kSoloOn or kSoloOff.
inline constexpr LocalizedText kRowSolo{"Solo track đang chọn", "Solo Active Track",
                                        "選択中のトラックをソロ", "独奏当前轨道", "현재 트랙 솔로"};
// Arms the active track. The status line is kRecordArmed or kRecordDisarmed.
inline constexpr LocalizedText kRowArm{"Bật ghi âm cho track", "Arm Track for Recording",
                                       "トラックを録音待機", "轨道准备录音", "트랙 녹음 대기"};
// Steps through the three modes in the order kViewWaveform, kViewSpectrogram, kViewSplit.
inline constexpr LocalizedText kRowCycleView{
    "Đổi Wave / Spec / Split", "Cycle Wave / Spec / Split", "波形 / スペクトル / 分割 を切替",
    "切换 波形 / 频谱 / 分屏", "파형 / 스펙트럼 / 분할 전환"};
inline constexpr LocalizedText kRowAutomation{
    "Bật/tắt automation âm lượng", "Toggle Volume Automation", "音量オートメーション切替",
    "切换音量自动化", "볼륨 오토메이션 전환"};
// Toggles the check that kMonoCheckEnabled and kMonoCheckDisabled report.
inline constexpr LocalizedText kRowMonoCheck{
    "Bật/tắt kiểm tra MONO master", "Toggle Master MONO Check", "マスター MONO チェック切替",
    "切换总线 MONO 检查", "마스터 MONO 체크 전환"};
// Brings the master bus tab forward, which kRowSwitchTab can also reach.
inline constexpr LocalizedText kRowFocusMaster{"Mở tab Master Bus", "Focus Master Bus Tab",
                                               "マスターバスタブを表示", "聚焦总线标签页",
                                               "마스터 버스 탭 보기"};
// The variant of kRowTools that lists the single-letter keys beside the tool names.
inline constexpr LocalizedText kRowToolsLettered{
    "Chọn (V) / Di chuyển / Razor (C)", "Select (V) / Move / Razor (C)",
    "選択 (V) / 移動 / 分割 (C)", "选择 (V) / 移动 / 剪刀 (C)", "선택 (V) / 이동 / 분할 (C)"};
inline constexpr LocalizedText kRowTools{"Công cụ Chọn / Di chuyển / Razor",
                                         "Select / Move / Razor Tools", "選択 / 移動 / 分割 ツール",
                                         "选择 / 移动 / 剪刀 工具", "선택 / 이동 / 분할 도구"};
// Cuts the clip under the playhead into two parts.
inline constexpr LocalizedText kRowSplit{"Tách clip tại đầu phát", "Split Clip at Playhead",
                                         "再生ヘッドでクリップを分割", "在播放头处分割片段",
                                         "재생 헤드에서 클립 분할"};
// The ⇧ in this row is the ripple switch, which is the case RippleRule::WithShift decides from the
// press. Without ⇧ the trim does not ripple.
inline constexpr LocalizedText kRowTrim{
    "Cắt đầu / cuối (⇧: Ripple)", "Trim Start / End (⇧: Ripple)",
    "先頭 / 末尾をトリム (⇧: リップル)", "修剪开头 / 结尾 (⇧: 波纹)", "시작 / 끝 트림 (⇧: 리플)"};
// Names the ripple trim on its own row. kRowNonRippleTrim carries the non-ripple form.
inline constexpr LocalizedText kRowRippleTrim{"Cắt ripple đầu / cuối", "Ripple Trim Start / End",
                                              "先頭 / 末尾をリップルトリム", "波纹修剪开头 / 结尾",
                                              "시작 / 끝 리플 트림"};
// The counterpart of kRowRippleTrim, for a preset whose trim keys give a non-ripple trim.
inline constexpr LocalizedText kRowNonRippleTrim{
    "Cắt đầu / cuối (không ripple)", "Non-Ripple Trim Start / End",
    "先頭 / 末尾をトリム (リップルなし)", "非波纹修剪开头 / 结尾", "시작 / 끝 트림 (리플 없음)"};
// Setting the In point reports kSetMarkIn, whose text tells the user to press O for the Out point.
inline constexpr LocalizedText kRowMarkInOut{"Đặt điểm vào / ra của vùng chọn",
                                             "Mark Selection In / Out", "選択範囲のイン / アウト点",
                                             "设置选区入点 / 出点", "선택 영역 인 / 아웃 지정"};
inline constexpr LocalizedText kRowSelectClip{"Chọn clip tại đầu phát", "Select Clip at Playhead",
                                              "再生ヘッド位置のクリップを選択",
                                              "选择播放头处的片段", "재생 헤드 위치의 클립 선택"};
// The fade runs from the clip edge to the playhead, as the "to Playhead" wording says.
inline constexpr LocalizedText kRowFade{"Fade vào / ra tới đầu phát", "Fade In / Out to Playhead",
                                        "再生ヘッドまでフェードイン / アウト",
                                        "淡入 / 淡出到播放头", "재생 헤드까지 페이드 인 / 아웃"};
// Silences the selected range in place.
inline constexpr LocalizedText kRowSilence{"Làm im vùng chọn", "Silence Selection",
                                           "選択範囲を無音化", "静音选区", "선택 영역 무음화"};
// The signed status line follows the step: a ⇧ press moving forward reads "Nudged clip +500ms.",
// and one moving back without ⇧ reads "Nudged clip -100ms.", because the {:+} format always prints
// the sign.
inline constexpr LocalizedText kRowNudge{
    "Dịch clip ±100ms (⇧: ±500ms)", "Nudge Clip ±100ms (⇧: ±500ms)",
    "クリップを ±100ms 移動 (⇧: ±500ms)", "微移片段 ±100ms (⇧: ±500ms)",
    "클립 ±100ms 이동 (⇧: ±500ms)"};
// Delete reports kDeletedSelection or kDeletedClip. The ripple form reports
// kRippleDeletedSelection.
inline constexpr LocalizedText kRowDelete{"Xóa / Xóa ripple", "Delete / Ripple Delete",
                                          "削除 / リップル削除", "删除 / 波纹删除",
                                          "삭제 / 리플 삭제"};
// Places a marker at the playhead, where kRowMarker's jumps can then land.
inline constexpr LocalizedText kRowAddMarker{"Thêm marker tại đầu phát", "Add Marker at Playhead",
                                             "再生ヘッドにマーカーを追加", "在播放头处添加标记",
                                             "재생 헤드에 마커 추가"};
inline constexpr LocalizedText kRowUndoRedo{"Hoàn tác / Làm lại", "Undo / Redo",
                                            "取り消す / やり直す", "撤销 / 重做",
                                            "실행 취소 / 다시 실행"};
// Carries the duplicate key inside the copy row. kRowCopyCutPaste and kRowDuplicate spread the
// same keys over two rows.
inline constexpr LocalizedText kRowCopyCutPasteDup{
    "Sao chép / Cắt / Dán · ⌘D Nhân bản", "Copy / Cut / Paste · ⌘D Dup",
    "コピー / カット / ペースト · ⌘D 複製", "复制 / 剪切 / 粘贴 · ⌘D 复制片段",
    "복사 / 잘라내기 / 붙여넣기 · ⌘D 복제"};
// The copy row without the duplicate key, used alongside kRowDuplicate.
inline constexpr LocalizedText kRowCopyCutPaste{"Sao chép / Cắt / Dán", "Copy / Cut / Paste",
                                                "コピー / カット / ペースト", "复制 / 剪切 / 粘贴",
                                                "복사 / 잘라내기 / 붙여넣기"};
// Duplicates the selected clip only, not a selected range.
inline constexpr LocalizedText kRowDuplicate{"Nhân bản clip đang chọn", "Duplicate Selected Clip",
                                             "選択中のクリップを複製", "复制所选片段",
                                             "선택한 클립 복제"};
// Both directions share the row: select all, and deselect all.
inline constexpr LocalizedText kRowSelectAll{"Chọn tất cả / Bỏ chọn", "Select All / Deselect All",
                                             "すべて選択 / 選択解除", "全选 / 取消全选",
                                             "모두 선택 / 선택 해제"};
// The plug-in format's name.
inline constexpr LocalizedTemplate kRowPluginBrowser{
    "Mở trình duyệt plugin {}…", "Open {} Plug-in Browser…", "{} プラグインブラウザを開く…",
    "打开 {} 插件浏览器…", "{} 플러그인 브라우저 열기…"};
// Switches the effects panel between the active track and the master bus.
inline constexpr LocalizedText kRowSwitchTab{
    "Chuyển FX track / Master Bus", "Switch Track FX / Master Bus",
    "トラック FX / マスターバス 切替", "切换轨道效果 / 总线", "트랙 FX / 마스터 버스 전환"};
// Shows or hides the inspector panel.
inline constexpr LocalizedText kRowInspector{"Ẩn/hiện bảng Inspector", "Toggle Inspector Panel",
                                             "インスペクタパネル切替", "切换检查器面板",
                                             "인스펙터 패널 전환"};
// Pairs zoom to the selection with fitting the whole project. kRowZoomFitAll is the fit action
// alone.
inline constexpr LocalizedText kRowZoomSelectionFit{
    "Zoom vùng chọn / Vừa toàn bộ", "Zoom to Selection / Fit All", "選択範囲にズーム / 全体表示",
    "缩放到选区 / 全部适配", "선택 영역 확대 / 전체 맞춤"};
// Zoom in and out step the timeline scale in opposite directions.
inline constexpr LocalizedText kRowZoomInOut{"Phóng to / Thu nhỏ", "Zoom In / Zoom Out",
                                             "ズームイン / ズームアウト", "放大 / 缩小",
                                             "확대 / 축소"};
// Fitting on its own row, where kRowZoomSelectionFit combines it with zooming to the selection.
inline constexpr LocalizedText kRowZoomFitAll{"Vừa toàn bộ", "Zoom Fit All", "全体表示", "全部适配",
                                              "전체 맞춤"};
// One row for two keys: import audio, and create a track. Creating a track reports kCreatedTrack.
inline constexpr LocalizedText kRowImportNewTrack{
    "Nhập audio / Track mới", "Import Audio / New Track", "オーディオ読み込み / 新規トラック",
    "导入音频 / 新建轨道", "오디오 가져오기 / 새 트랙"};
// Two export formats on one row. kRowExportWavMixdown names only the WAV mixdown.
inline constexpr LocalizedText kRowExport{
    "Xuất WAV 24-bit / M4A 256k", "Export WAV 24-bit / M4A 256k", "WAV 24-bit / M4A 256k 書き出し",
    "导出 WAV 24-bit / M4A 256k", "WAV 24-bit / M4A 256k 내보내기"};
// The WAV-only export row. The ellipsis marks that a dialog follows before anything is written.
inline constexpr LocalizedText kRowExportWavMixdown{
    "Xuất mixdown WAV 24-bit…", "Export WAV 24-bit Mixdown…",
    "WAV 24-bit ミックスダウンを書き出し…", "导出 WAV 24-bit 混音…",
    "WAV 24-bit 믹스다운 내보내기…"};
// Besides saving, the row carries ⌘, which opens the audio device settings.
inline constexpr LocalizedText kRowSave{
    "Lưu / Lưu thành · ⌘, Thiết bị âm thanh", "Save / Save As · ⌘, Audio Devices",
    "保存 / 別名で保存 · ⌘, オーディオデバイス", "保存 / 另存为 · ⌘, 音频设备",
    "저장 / 다른 이름으로 저장 · ⌘, 오디오 장치"};
// The row for the sheet itself. Its keys are the ones is_sheet_toggle and typed_sheet_toggle
// accept.
inline constexpr LocalizedText kRowToggleSheet{
    "Ẩn/hiện bảng phím tắt", "Toggle Shortcuts Cheat Sheet", "ショートカット一覧の表示切替",
    "切换快捷键速查表", "단축키 치트 시트 전환"};

}  // namespace quillet::ui::texts
