// The texts of the file operations, their background jobs and the results that
// come back from them, in the order Vietnamese, English, Japanese, Chinese,
// Korean.
//
// Index:
//   [SECTION] Progress and refusals
//   [SECTION] File dialogs
//   [SECTION] Job results
//   [SECTION] Applied results
#pragma once

#include "quillet/ui/text/localized_text.hpp"

namespace quillet::ui::texts {

// [SECTION] Progress and refusals ----------------------------------------------

inline constexpr LocalizedTemplate kDecodingFile{
    "Đang giải mã '{}' vào mmap...", "Decoding '{}' to mmap...", "'{}' を mmap にデコード中...",
    "正在将 '{}' 解码到 mmap...", "'{}' mmap으로 디코딩 중..."};
// One argument, quoted in every language; like the other progress texts it ends in three ASCII
// dots, not the single "…" character the menu items use.
inline constexpr LocalizedTemplate kOpeningProject{
    "Đang mở dự án '{}'...", "Opening project '{}'...", "プロジェクト '{}' を開いています...",
    "正在打开项目 '{}'...", "프로젝트 '{}' 여는 중..."};
// One argument, quoted; Korean puts it first, but a single placeholder takes the same value
// wherever it sits.
inline constexpr LocalizedTemplate kSavingProject{"Đang lưu '{}'...", "Saving '{}'...",
                                                  "'{}' を保存中...", "正在保存 '{}'...",
                                                  "'{}' 저장 중..."};
// The argument is the format's label.
inline constexpr LocalizedTemplate kExportingMix{"Đang xuất {}...", "Exporting {}...",
                                                 "{} で書き出し中...", "正在导出 {}...",
                                                 "{} 내보내는 중..."};
// One argument, set in parentheses at the end of every language's text, as kExportingSegments does
// with its second argument.
inline constexpr LocalizedTemplate kExportingStems{
    "Đang xuất từng Track Stem ({})...", "Exporting individual Track Stems ({})...",
    "トラックステムを個別に書き出し中 ({})...", "正在导出各轨道分轨 ({})...",
    "트랙 스템 개별 내보내는 중 ({})..."};
// The segment count, then the format's label.
inline constexpr LocalizedTemplate kExportingSegments{
    "Đang xuất {} đoạn marker ({})...", "Exporting {} marker segments ({})...",
    "マーカー区間 {} 個を書き出し中 ({})...", "正在导出 {} 个标记片段 ({})...",
    "마커 구간 {}개 내보내는 중 ({})..."};

// No arguments: a whole sentence with its own closing punctuation, unlike the progress texts
// above.
inline constexpr LocalizedText kSelectRangeBeforeExport{
    "Hãy chọn một vùng trên timeline trước khi xuất vùng chọn.",
    "Select a range on the timeline before exporting selection.",
    "選択範囲を書き出す前にタイムラインで範囲を選択してください。",
    "导出选区前请先在时间线上选择范围。",
    "선택 영역을 내보내기 전에 타임라인에서 구간을 선택하세요."};
// The refusal for a mix; kNoAudioForStems below is the same refusal worded for stems, so the
// status line tells the two exports apart.
inline constexpr LocalizedText kNoAudioToExport{
    "Không có nội dung audio để xuất.", "No audio content to export.",
    "書き出すオーディオがありません。", "没有可导出的音频内容。", "내보낼 오디오가 없습니다."};
// Differs from kNoAudioToExport only by naming stems.
inline constexpr LocalizedText kNoAudioForStems{
    "Không có nội dung audio để xuất stem.", "No audio content to export stems.",
    "ステムとして書き出すオーディオがありません。", "没有可导出分轨的音频内容。",
    "스템으로 내보낼 오디오가 없습니다."};
// Names both conditions a marker must meet here: it is valid and it lies inside the audio's
// bounds.
inline constexpr LocalizedText kNoMarkersForExport{
    "Không có marker hợp lệ trong phạm vi audio để xuất hàng loạt.",
    "No valid markers inside audio bounds for batch export.",
    "一括書き出しに使えるマーカーがオーディオの範囲内にありません。",
    "音频范围内没有可用于批量导出的有效标记。",
    "일괄 내보내기에 사용할 유효한 마커가 오디오 범위 안에 없습니다."};
// An export longer than the limit; the argument is its length in hours.
inline constexpr LocalizedTemplate kExportTooLong{
    "Bản xuất sẽ dài {:.1f} giờ; chỉ xuất được tối đa 24 giờ.",
    "The export would last {:.1f} hours; at most 24 hours can be exported.",
    "書き出しは {:.1f} 時間になります。書き出せるのは 24 時間までです。",
    "导出时长将为 {:.1f} 小时；最多只能导出 24 小时。",
    "내보내기 길이가 {:.1f}시간입니다. 최대 24시간까지만 내보낼 수 있습니다."};

// [SECTION] File dialogs ------------------------------------------------------------

inline constexpr LocalizedText kImportDialogTitle{
    "Nhập tệp audio (WAV, MP3, FLAC, OGG, M4A, AAC, AIFF)",
    "Import Audio Files (WAV, MP3, FLAC, OGG, M4A, AAC, AIFF)",
    "オーディオファイルを読み込む (WAV, MP3, FLAC, OGG, M4A, AAC, AIFF)",
    "导入音频文件 (WAV, MP3, FLAC, OGG, M4A, AAC, AIFF)",
    "오디오 파일 가져오기 (WAV, MP3, FLAC, OGG, M4A, AAC, AIFF)"};
// The extension ".quillet" is written into all five strings, as in kSaveProjectDialogTitle and the
// File menu's items.
inline constexpr LocalizedText kOpenProjectDialogTitle{
    "Mở dự án Quillet (.quillet)", "Open Quillet Project (.quillet)",
    "Quillet プロジェクトを開く (.quillet)", "打开 Quillet 项目 (.quillet)",
    "Quillet 프로젝트 열기 (.quillet)"};
// Same form as kOpenProjectDialogTitle; only the verb differs.
inline constexpr LocalizedText kSaveProjectDialogTitle{
    "Lưu dự án Quillet (.quillet)", "Save Quillet Project (.quillet)",
    "Quillet プロジェクトを保存 (.quillet)", "保存 Quillet 项目 (.quillet)",
    "Quillet 프로젝트 저장 (.quillet)"};
// The argument is the format's label.
inline constexpr LocalizedTemplate kExportMixdownDialogTitle{
    "Xuất bản mix ({})", "Export Mixdown ({})", "ミックスダウンを書き出す ({})", "导出混音 ({})",
    "믹스다운 내보내기 ({})"};
// One argument in parentheses, as in kExportMixdownDialogTitle above.
inline constexpr LocalizedTemplate kExportSelectionDialogTitle{
    "Xuất vùng chọn ({})", "Export Selection ({})", "選択範囲を書き出す ({})", "导出选区 ({})",
    "선택 영역 내보내기 ({})"};
// One argument, in parentheses at the end of every language's text.
inline constexpr LocalizedTemplate kStemsFolderDialogTitle{
    "Chọn thư mục cho Track Stems ({})", "Choose folder for Track Stems ({})",
    "トラックステムの保存先フォルダを選択 ({})", "选择分轨的导出文件夹 ({})",
    "트랙 스템을 저장할 폴더 선택 ({})"};
// The segment count, then the format's label.
inline constexpr LocalizedTemplate kSegmentsFolderDialogTitle{
    "Chọn thư mục để xuất {} đoạn ({})", "Choose folder to export {} segments ({})",
    "{} 個の区間を書き出すフォルダを選択 ({})", "选择导出 {} 个片段的文件夹 ({})",
    "{}개 구간을 내보낼 폴더 선택 ({})"};
// A filter's name only, with no extension pattern in it; Vietnamese and English share the word
// "Audio".
inline constexpr LocalizedText kAudioFilterName{"Audio", "Audio", "オーディオ", "音频", "오디오"};
// The product name stays in Latin letters in all five strings.
inline constexpr LocalizedText kProjectFilterName{
    "Dự án Quillet", "Quillet Project", "Quillet プロジェクト", "Quillet 项目", "Quillet 프로젝트"};

// The in-app dialog, shown when the desktop's file dialog tool is missing.
inline constexpr LocalizedText kDialogOpen{"Mở", "Open", "開く", "打开", "열기"};
// One of the in-app dialog's buttons, beside kDialogOpen and kDialogChooseFolder; the Japanese and
// Chinese strings are the same characters.
inline constexpr LocalizedText kDialogSave{"Lưu", "Save", "保存", "保存", "저장"};
// The confirm button when a folder rather than a file is picked.
inline constexpr LocalizedText kDialogChooseFolder{
    "Chọn thư mục này", "Choose This Folder", "このフォルダを選択", "选择此文件夹", "이 폴더 선택"};
// A bare button label with no punctuation, like the other button texts here.
inline constexpr LocalizedText kDialogCancel{"Huỷ", "Cancel", "キャンセル", "取消", "취소"};
// A bare label; the dialog's listing moves one level up from it.
inline constexpr LocalizedText kDialogParentFolder{"Thư mục cha", "Parent Folder", "上のフォルダ",
                                                   "上级文件夹", "상위 폴더"};
// A single word in every language, with no colon in the text.
inline constexpr LocalizedText kDialogFolder{"Thư mục", "Folder", "フォルダ", "文件夹", "폴더"};
// No colon or separator is part of the text.
inline constexpr LocalizedText kDialogFileName{"Tên tệp", "File name", "ファイル名", "文件名",
                                               "파일 이름"};
// A full sentence with closing punctuation, unlike the button labels above it.
inline constexpr LocalizedText kDialogUnreadableFolder{
    "Không đọc được thư mục này.", "This folder cannot be read.", "このフォルダを読み込めません。",
    "无法读取此文件夹。", "이 폴더를 읽을 수 없습니다."};
// A save over an existing file asks once more; the argument is the file name.
inline constexpr LocalizedTemplate kDialogReplaceFile{
    "'{}' đã tồn tại. Bấm Lưu lần nữa để ghi đè.",
    "'{}' already exists. Press Save again to replace it.",
    "'{}' は既に存在します。置き換えるにはもう一度「保存」を押してください。",
    "'{}' 已存在。再次点击“保存”即可替换。",
    "'{}' 파일이 이미 있습니다. 바꾸려면 저장을 한 번 더 누르세요."};

// [SECTION] Job results ----------------------------------------------------------

inline constexpr LocalizedTemplate kExportedFile{
    "Đã xuất '{}'", "Exported '{}'", "'{}' を書き出しました", "已导出 '{}'", "'{}' 내보냄"};
// One count: 3 reads "Exported 3 track stems".
inline constexpr LocalizedTemplate kExportedStems{
    "Đã xuất {} track stem", "Exported {} track stems", "トラックステムを {} 個書き出しました",
    "已导出 {} 个轨道分轨", "트랙 스템 {}개 내보냄"};
// One count, as in kExportedStems: 12 reads "Exported 12 marker segments".
inline constexpr LocalizedTemplate kExportedSegments{
    "Đã xuất {} đoạn marker", "Exported {} marker segments", "マーカー区間を {} 個書き出しました",
    "已导出 {} 个标记片段", "마커 구간 {}개 내보냄"};

// [SECTION] Applied results ------------------------------------------------------

inline constexpr LocalizedTemplate kImportError{
    "Lỗi nhập: {}", "Import error: {}", "読み込みエラー: {}", "导入错误：{}", "가져오기 오류: {}"};
// One file that failed: its name, then what went wrong (a cause below, or the
// core's own text when no plainer word fits). Several of one import are joined
// by kFailuresJoiner.
inline constexpr LocalizedTemplate kFileFailure{"'{}': {}", "'{}': {}", "「{}」: {}", "“{}”：{}",
                                                "'{}': {}"};
// Japanese and Chinese joiners are single full-width marks with no spaces; two English failures
// read "'a.wav': not an audio file · 'b.mp3': the file is damaged".
inline constexpr LocalizedText kFailuresJoiner{" · ", " · ", "・", "；", " · "};
// What went wrong with a file, whatever the core's own words.
inline constexpr LocalizedText kCauseNotProjectFile{
    "không phải file dự án Quillet", "not a Quillet project file",
    "Quillet のプロジェクトファイルではありません", "不是 Quillet 项目文件",
    "Quillet 프로젝트 파일이 아닙니다"};
// Vietnamese and English start in lowercase because the text follows "'name': " inside
// kFileFailure.
inline constexpr LocalizedText kCauseDamaged{"file bị hỏng", "the file is damaged",
                                             "ファイルが破損しています", "文件已损坏",
                                             "파일이 손상되었습니다"};
// Reads after a file's name, as in "'Mix.quillet': saved by a newer version of Quillet".
inline constexpr LocalizedText kCauseNewerVersion{
    "được lưu bởi phiên bản Quillet mới hơn", "saved by a newer version of Quillet",
    "新しいバージョンの Quillet で保存されています", "由更新版本的 Quillet 保存",
    "더 새로운 버전의 Quillet으로 저장되었습니다"};
// Paired with kCauseNoAudio: this one for a file that is not audio at all, the next for one that
// holds none.
inline constexpr LocalizedText kCauseNotAudio{"không phải file âm thanh", "not an audio file",
                                              "音声ファイルではありません", "不是音频文件",
                                              "오디오 파일이 아닙니다"};
// Reads after the name like the others: "'empty.wav': holds no audio".
inline constexpr LocalizedText kCauseNoAudio{"không chứa âm thanh", "holds no audio",
                                             "音声が含まれていません", "不含音频",
                                             "오디오가 없습니다"};
// No argument: the format itself is not named, unlike the encoder causes further down that take a
// name.
inline constexpr LocalizedText kCauseUnsupportedFormat{
    "định dạng âm thanh không được hỗ trợ", "audio format not supported",
    "対応していない音声形式です", "不支持的音频格式", "지원하지 않는 오디오 형식입니다"};
// The reading failure; kCauseUnwritable further down is its counterpart for writing.
inline constexpr LocalizedText kCauseUnreadable{"không đọc được file", "the file cannot be read",
                                                "ファイルを読み込めません", "无法读取文件",
                                                "파일을 읽을 수 없습니다"};
// No argument; the file's name comes from kFileFailure around it.
inline constexpr LocalizedText kCauseDiskFull{"ổ đĩa đã đầy", "the disk is full",
                                              "ディスクの空き容量がありません", "磁盘已满",
                                              "디스크가 가득 찼습니다"};
// Lowercase in Vietnamese and English, like the other causes that follow a file's name.
inline constexpr LocalizedText kCausePermission{"không có quyền truy cập", "permission denied",
                                                "アクセス権がありません", "没有访问权限",
                                                "접근 권한이 없습니다"};
// A cause with no file in it; with an empty path file_failure_text gives the reason alone.
inline constexpr LocalizedText kCauseOutOfMemory{"không đủ bộ nhớ", "not enough memory",
                                                 "メモリが足りません", "内存不足",
                                                 "메모리가 부족합니다"};
// The range is not described; the text names no bounds.
inline constexpr LocalizedText kCauseNoAudioInRange{
    "không có audio trong vùng này", "there is no audio in the range",
    "範囲内にオーディオがありません", "范围内没有音频", "구간에 오디오가 없습니다"};
// Unlike the lowercase causes above, a full sentence with a capital and an exclamation mark, so it
// reads alone rather than after a file's name.
inline constexpr LocalizedText kCauseNoNoiseSelection{
    "Hãy bôi đen một vùng nhiễu trước!", "Select a stretch of noise first!",
    "先にノイズの範囲を選択してください!", "请先选择一段噪声区域！",
    "먼저 노이즈 구간을 선택하세요!"};
// Also a full sentence; the figure of about 25 ms is fixed in each string, not an argument.
inline constexpr LocalizedText kCauseSelectionTooShort{
    "Vùng chọn quá ngắn (cần tối thiểu ~25ms)",
    "The selection is too short (at least about 25 ms is needed)",
    "選択範囲が短すぎます (25ms 程度以上が必要です)", "选区太短（至少需要约 25ms）",
    "선택 구간이 너무 짧습니다 (약 25ms 이상 필요)"};
// Ends with its own full stop in every language, like the two selection causes above it.
inline constexpr LocalizedText kCauseTrackNotFound{
    "Không tìm thấy track.", "The track was not found.", "トラックが見つかりません。",
    "找不到轨道。", "트랙을 찾을 수 없습니다."};
// Back to the lowercase form that follows a file's name.
inline constexpr LocalizedText kCauseUnsavable{
    "dự án chứa dữ liệu không lưu được vào file",
    "the project holds data a project file cannot store",
    "プロジェクトにファイルへ保存できないデータが含まれています", "项目包含无法保存到文件的数据",
    "프로젝트에 파일로 저장할 수 없는 데이터가 있습니다"};
// The writing counterpart of kCauseUnreadable.
inline constexpr LocalizedText kCauseUnwritable{"không ghi được file", "the file cannot be written",
                                                "ファイルに書き込めません", "无法写入文件",
                                                "파일에 쓸 수 없습니다"};
// The 4 GiB ceiling follows from the 32-bit size fields of a RIFF WAV file; the text offers a
// shorter range or FLAC instead.
inline constexpr LocalizedText kCauseWavTooLarge{
    "file WAV không chứa được quá 4 GiB; hãy xuất vùng ngắn hơn hoặc dùng FLAC",
    "a WAV file cannot hold more than 4 GiB; export a shorter range or use FLAC",
    "WAV ファイルは 4 GiB を超えられません。範囲を短くするか FLAC を使ってください",
    "WAV 文件不能超过 4 GiB；请导出更短的范围或使用 FLAC",
    "WAV 파일은 4 GiB를 넘을 수 없습니다. 더 짧은 구간을 내보내거나 FLAC을 사용하세요"};
// The plug-in format's name.
inline constexpr LocalizedTemplate kCauseNoPluginToRender{
    "Track chưa có plugin {} nào đang bật để Render.",
    "The track has no enabled {} plug-in to render.",
    "トラックにレンダリングできる有効な {} プラグインがありません。",
    "轨道上没有可渲染的已启用 {} 插件。", "트랙에 렌더링할 활성화된 {} 플러그인이 없습니다."};
// The encoder's name.
inline constexpr LocalizedTemplate kCauseEncoderMissing{
    "không khởi động được bộ mã hoá {}", "the {} encoder could not be started",
    "{} エンコーダーを起動できません", "无法启动 {} 编码器", "{} 인코더를 시작할 수 없습니다"};
// Takes the encoder's name like kCauseEncoderMissing: that one for an encoder that could not
// start, this one for an encoder that started and then failed.
inline constexpr LocalizedTemplate kCauseEncoderFailed{
    "bộ mã hoá {} gặp lỗi", "the {} encoder failed", "{} エンコーダーでエラーが発生しました",
    "{} 编码器出错", "{} 인코더에서 오류가 발생했습니다"};
// The project's sample rate in Hz.
inline constexpr LocalizedTemplate kCauseAacRateTooHigh{
    "AAC chỉ hỗ trợ tần số lấy mẫu tới 96000 Hz, dự án đang ở {} Hz",
    "AAC takes sample rates up to 96000 Hz; the project is at {} Hz",
    "AAC は 96000 Hz までのサンプルレートにのみ対応しています (プロジェクトは {} Hz)",
    "AAC 仅支持最高 96000 Hz 的采样率，项目为 {} Hz",
    "AAC는 96000 Hz까지의 샘플레이트만 지원합니다 (프로젝트: {} Hz)"};
// What went wrong, by the error's kind, where no cause says more.
inline constexpr LocalizedText kKindIo{"lỗi đọc/ghi dữ liệu", "a read or write error occurred",
                                       "読み書きエラーが発生しました", "发生读写错误",
                                       "읽기/쓰기 오류가 발생했습니다"};
// A kind text, lowercase like the causes; kKindEncode below is its counterpart.
inline constexpr LocalizedText kKindDecode{
    "không giải mã được audio", "the audio could not be decoded", "オーディオをデコードできません",
    "无法解码音频", "오디오를 디코딩할 수 없습니다"};
// The counterpart of kKindDecode for writing audio out.
inline constexpr LocalizedText kKindEncode{
    "không mã hoá được audio", "the audio could not be encoded", "オーディオをエンコードできません",
    "无法编码音频", "오디오를 인코딩할 수 없습니다"};
// The kind text for an edit, worded without any file.
inline constexpr LocalizedText kKindInvalidEdit{
    "không thực hiện được thao tác chỉnh sửa", "the edit could not be made", "編集を実行できません",
    "无法执行编辑", "편집을 실행할 수 없습니다"};
// Covers both directions, reading and writing, in one text.
inline constexpr LocalizedText kKindSerialization{
    "dữ liệu dự án không đọc/ghi được", "the project data could not be read or written",
    "プロジェクトデータを読み書きできません", "无法读写项目数据",
    "프로젝트 데이터를 읽거나 쓸 수 없습니다"};
// The asset's name, its length in seconds, the job's milliseconds.
inline constexpr LocalizedTemplate kImported{
    "Đã nhập '{}' ({:.2f}s) trong {:.0f}ms", "Imported '{}' ({:.2f}s) in {:.0f}ms",
    "'{}' を読み込みました ({:.2f}s・{:.0f}ms)", "已导入 '{}'（{:.2f}s，用时 {:.0f}ms）",
    "'{}' 가져옴 ({:.2f}s, {:.0f}ms)"};
// Its argument is a failure's text; for exports failed_job_answer has already worded that text in
// the job's own language through core_error_text.
inline constexpr LocalizedTemplate kExportError{
    "Lỗi xuất: {}", "Export error: {}", "書き出しエラー: {}", "导出错误：{}", "내보내기 오류: {}"};
// The job's text, then its milliseconds.
inline constexpr LocalizedTemplate kExportFinished{
    "{} trong {:.0f}ms", "{} in {:.0f}ms", "{} ({:.0f}ms)", "{}（用时 {:.0f}ms）", "{} ({:.0f}ms)"};
// One argument after a colon; Chinese uses a full-width colon with no space, as do the other error
// templates here.
inline constexpr LocalizedTemplate kSaveError{"Lỗi lưu: {}", "Save error: {}", "保存エラー: {}",
                                              "保存错误：{}", "저장 오류: {}"};
// The template adds ".quillet" itself, so the name must come without it, as saved_display_name
// gives it: for Song.quillet that is Song, and 119.6 ms rounds by {:.0f} to read "Saved project
// 'Song.quillet' in 120ms".
inline constexpr LocalizedTemplate kSavedProject{
    "Đã lưu dự án '{}.quillet' trong {:.0f}ms", "Saved project '{}.quillet' in {:.0f}ms",
    "プロジェクト '{}.quillet' を保存しました ({:.0f}ms)",
    "已保存项目 '{}.quillet'（用时 {:.0f}ms）", "프로젝트 '{}.quillet' 저장됨 ({:.0f}ms)"};
// One argument after the colon, like kSaveError and kExportError.
inline constexpr LocalizedTemplate kOpenProjectError{"Lỗi mở dự án: {}", "Open project error: {}",
                                                     "プロジェクトを開くエラー: {}",
                                                     "打开项目错误：{}", "프로젝트 열기 오류: {}"};
// The project's name, its track and marker counts, the job's milliseconds.
inline constexpr LocalizedTemplate kOpenedProject{
    "Đã mở '{}' ({} track, {} marker) trong {:.0f}ms",
    "Opened '{}' ({} tracks, {} markers) in {:.0f}ms",
    "'{}' を開きました (トラック {}・マーカー {}・{:.0f}ms)",
    "已打开 '{}'（{} 条轨道，{} 个标记，用时 {:.0f}ms）",
    "'{}' 열림 (트랙 {}개, 마커 {}개, {:.0f}ms)"};
// The count, the plug-in format's name, the other makers' count, the platform
// maker's count, the name of the platform's own effects, the milliseconds.
inline constexpr LocalizedTemplate kPluginsFound{
    "Tìm thấy {} plugin {} ({} bên thứ ba + {} {}) trong {:.0f}ms",
    "Found {} {} plug-ins ({} 3rd-party + {} {}) in {:.0f}ms",
    "{0} 個の {1} プラグインを検出 (サードパーティ {2} + {4} {3}・{5:.0f}ms)",
    "找到 {0} 个 {1} 插件（第三方 {2} + {4} {3}，用时 {5:.0f}ms）",
    "{0}개의 {1} 플러그인 발견 (서드파티 {2} + {4} {3}, {5:.0f}ms)"};
// The version follows a literal "v", so it must be passed without one of its own.
inline constexpr LocalizedTemplate kUpdateAvailable{
    "Đã có phiên bản Quillet v{} mới!", "Quillet v{} update is available!",
    "Quillet v{} のアップデートが利用可能です。", "发现新版本 Quillet v{}！",
    "Quillet v{} 업데이트를 사용할 수 있습니다!"};
// The same version argument; Vietnamese puts it in parentheses at the end.
inline constexpr LocalizedTemplate kUpToDate{
    "Bạn đang dùng bản mới nhất (v{}).", "Quillet v{} is up to date.", "Quillet v{} は最新です。",
    "当前已是最新版本 (v{})。", "현재 최신 버전(v{})을 사용 중입니다."};
// Ends with the single "…" character, unlike the three-dot progress texts above.
inline constexpr LocalizedTemplate kUpdatedRestarting{
    "Đã cập nhật lên Quillet v{}. Đang khởi động lại…", "Updated to Quillet v{}. Restarting…",
    "Quillet v{} に更新しました。再起動しています…", "已更新至 Quillet v{}，正在重启…",
    "Quillet v{} 업데이트 완료. 다시 시작하는 중…"};
// The version, then where the package was saved.
inline constexpr LocalizedTemplate kUpdateDownloaded{
    "Đã tải và xác thực Quillet v{} ({}).", "Downloaded & verified Quillet v{} ({}).",
    "Quillet v{} をダウンロード・検証しました ({})。", "已下载并校验 Quillet v{} ({})。",
    "Quillet v{} 다운로드 및 검증 완료 ({})."};
// Under it in the update window: the package's file name, the version, and the
// shell command that installs it.
inline constexpr LocalizedTemplate kUpdatePackageHint{
    "{} là gói chương trình Quillet v{}. Cài đặt bằng lệnh: {}",
    "{} is the Quillet v{} program package. Install it with: {}",
    "{} は Quillet v{} のプログラムパッケージです。インストールするには次を実行します: {}",
    "{} 是 Quillet v{} 的程序包。安装命令：{}",
    "{}은(는) Quillet v{} 프로그램 패키지입니다. 설치 명령: {}"};

}  // namespace quillet::ui::texts
