// Texts of the plug-in browser, the insert chain panel and the plug-in editor
// windows, in the five interface languages. Texts that name the platform's
// plug-in facility take `native::kPluginFormatName` ("LV2") as an argument, and
// the platform's own group of effects is `kBuiltInEffects`.
//
// Index:
//   [SECTION] Scan
//   [SECTION] Browser
//   [SECTION] Descriptions of the platform's effects
//   [SECTION] Insert chain panel
//   [SECTION] Editor windows
#pragma once

#include <array>

#include "quillet/ui/text/localized_text.hpp"

namespace quillet::ui::texts {

// [SECTION] Scan ---------------------------------------------------------------

// The status line while a scan runs, and the browser's notice; the argument
// names the plug-in format.
inline constexpr LocalizedTemplate kScanningPlugins{
    "Đang quét các plugin {} đã cài...", "Scanning installed {} plug-ins...",
    "インストール済みの {} プラグインをスキャン中...", "正在扫描已安装的 {} 插件...",
    "설치된 {} 플러그인을 검색하는 중..."};

// [SECTION] Browser ------------------------------------------------------------

inline constexpr LocalizedText kBrowserSearchHint{
    "Tìm theo tên plugin hoặc công dụng (vd. voice, comp, EQ, reverb, FabFilter…)",
    "Search by plugin name or purpose (e.g. voice, comp, EQ, reverb, FabFilter…)",
    "プラグイン名や用途で検索（例: voice, comp, EQ, reverb, FabFilter…）",
    "按插件名称或用途搜索（例如 voice、comp、EQ、reverb、FabFilter…）",
    "플러그인 이름이나 용도로 검색 (예: voice, comp, EQ, reverb, FabFilter…)"};
inline constexpr LocalizedText kBrowserClear{"×"};
inline constexpr LocalizedText kBrowserClearHover{"Xoá tìm kiếm", "Clear search", "検索をクリア",
                                                  "清除搜索", "검색 지우기"};
inline constexpr LocalizedText kBrowserRescan{"Quét lại", "Rescan", "再スキャン", "重新扫描",
                                              "다시 검색"};
// The argument names the plug-in format.
inline constexpr LocalizedTemplate kBrowserRescanHover{
    "Quét lại các plugin {} mới cài", "Rescan newly installed {} plugins",
    "新しくインストールした {} プラグインを再スキャン", "重新扫描新安装的 {} 插件",
    "새로 설치한 {} 플러그인 다시 검색"};

// Source tabs, each with its count.
inline constexpr LocalizedTemplate kSourceAll{"Tất cả ({})", "All ({})", "すべて ({})", "全部 ({})",
                                              "전체 ({})"};
inline constexpr LocalizedTemplate kSourceThirdParty{
    "Bên thứ ba ({})", "3rd-Party ({})", "サードパーティ ({})", "第三方 ({})", "서드파티 ({})"};
// The platform's own effects: its group's name, then the count.
inline constexpr LocalizedTemplate kSourcePlatform{"{} ({})"};
// The name of that group (the effects of the platform's own maker).
inline constexpr LocalizedText kBuiltInEffects{"Tích hợp sẵn", "Built-in", "内蔵", "内置", "내장"};

// Group tabs. "All" has its own wording, apart from the source tab's.
inline constexpr LocalizedText kGroupAll{"Mọi loại", "All", "全種類", "全部类别", "모든 종류"};
inline constexpr LocalizedText kGroupEq{"EQ"};
inline constexpr LocalizedText kGroupDynamics{"Dynamics"};
inline constexpr LocalizedText kGroupReverb{"Reverb"};
inline constexpr LocalizedText kGroupVoiceFx{"Voice/FX"};

// The plug-in format, then the folders the scan looks in.
inline constexpr LocalizedTemplate kNoThirdPartyPlugins{
    "Không tìm thấy plugin {0} bên thứ ba nào trong {1}", "No 3rd-party {0} plugins found in {1}",
    "{1} にサードパーティの {0} プラグインが見つかりません", "在 {1} 中未找到第三方 {0} 插件",
    "{1}에서 서드파티 {0} 플러그인을 찾지 못했습니다"};
inline constexpr LocalizedText kNoPluginsMatch{
    "Không có plugin nào khớp với bộ lọc hiện tại.", "No plugins match your current filter.",
    "現在のフィルターに一致するプラグインはありません。", "没有与当前筛选条件匹配的插件。",
    "현재 필터와 일치하는 플러그인이 없습니다."};

// A card's second line: the maker, then the description or the format's name.
inline constexpr LocalizedTemplate kCardDetail{"{} · {}"};
inline constexpr LocalizedText kAddBadge{"+ Thêm", "+ Add", "+ 追加", "+ 添加", "+ 추가"};
inline constexpr LocalizedText kLoaded{"Đã nạp", "Loaded", "読み込み済み", "已加载", "로드됨"};
// Name, maker, the format's name, the component key, the click hint.
inline constexpr LocalizedTemplate kCardHover{"{} ({})\n{} ID: {}\n{}"};
inline constexpr LocalizedText kClickToInsert{"Bấm để chèn plugin", "Click to insert plugin",
                                              "クリックしてプラグインを挿入", "点击插入插件",
                                              "클릭하여 플러그인 삽입"};

inline constexpr LocalizedText kTargetMasterBus{"Đích: Master Bus", "Target: Master Bus",
                                                "追加先: マスターバス", "目标：主总线",
                                                "대상: 마스터 버스"};
// Stands in for the name of a target track that is gone.
inline constexpr LocalizedText kMissingTrackName{"Track", "Track", "トラック", "轨道", "트랙"};
inline constexpr LocalizedText kOpenUiOnAdd{"Mở giao diện plugin khi thêm", "Open plugin UI on add",
                                            "追加時にプラグイン画面を開く", "添加时打开插件界面",
                                            "추가할 때 플러그인 UI 열기"};
inline constexpr LocalizedText kBrowserKeyHint{
    "↑↓ chọn · Enter thêm · Esc đóng", "↑↓ select · Enter add · Esc close",
    "↑↓ 選択 · Enter 追加 · Esc 閉じる", "↑↓ 选择 · Enter 添加 · Esc 关闭",
    "↑↓ 선택 · Enter 추가 · Esc 닫기"};

// [SECTION] Descriptions of the platform's effects -----------------------------

// Indexed by `au::AuDescription`, the last (`Generic`) excepted: its text is
// kGenericDescription. Vietnamese shows the distortion's English text.
inline constexpr std::array<LocalizedText, 23> kPlatformDescriptions{{
    {"Bộ lọc thông dải (hiệu ứng radio / điện thoại)", "Band-Pass Filter (Radio / Telephone FX)",
     "バンドパスフィルター（ラジオ / 電話風エフェクト）", "带通滤波器（收音机 / 电话效果）",
     "밴드패스 필터 (라디오 / 전화 효과)"},
    {"Nén & giãn động học chuẩn phòng thu", "Studio Dynamics Compressor & Expander",
     "スタジオ品質のダイナミクス・コンプレッサー & エキスパンダー", "录音室级动态压缩器与扩展器",
     "스튜디오 다이내믹스 컴프레서 & 익스팬더"},
    {"Tiếng vọng / delay stereo có bộ lọc thông thấp chỉnh âm sắc",
     "Echo / Stereo Delay with low-pass tone filter",
     "エコー / ステレオディレイ（ローパス・トーンフィルター付き）",
     "回声 / 立体声延迟，带低通音色滤波器", "에코 / 스테레오 딜레이 (로우패스 톤 필터 포함)"},
    {"Distortion / Overdrive / Bitcrush / Decimator",
     "Distortion / Overdrive / Bitcrush / Decimator",
     "ディストーション / オーバードライブ / ビットクラッシュ / デシメーター",
     "失真 / 过载 / 比特粉碎 / 降采样", "디스토션 / 오버드라이브 / 비트크러시 / 데시메이터"},
    {"Bộ lọc đa chế độ (Shelf / cắt trầm / cắt cao)",
     "Multi-Mode Filter (Shelf / Low-Cut / High-Cut)",
     "マルチモードフィルター（シェルフ / ローカット / ハイカット）",
     "多模式滤波器（搁架 / 低切 / 高切）", "멀티 모드 필터 (셸프 / 로우컷 / 하이컷)"},
    {"EQ đồ thị cổ điển 10 / 31 băng", "Classic 10 / 31-Band Graphic EQ",
     "クラシック 10 / 31 バンド・グラフィック EQ", "经典 10 / 31 段图示均衡器",
     "클래식 10 / 31밴드 그래픽 EQ"},
    {"Bộ lọc thông cao (cắt trầm)", "High-Pass Filter (Low Cut)",
     "ハイパスフィルター（ローカット）", "高通滤波器（低切）", "하이패스 필터 (로우컷)"},
    {"EQ high-shelf (độ thoáng dải cao)", "High-Shelf EQ (Treble Air)",
     "ハイシェルフ EQ（高域のエア感）", "高架均衡器（高频空气感）", "하이 셸프 EQ (고역 공기감)"},
    {"Limiter đỉnh chống vỡ tiếng", "Peak Limiter for clipping protection",
     "クリップを防ぐピークリミッター", "防削波峰值限制器", "클리핑 방지 피크 리미터"},
    {"Bộ lọc thông thấp (cắt cao)", "Low-Pass Filter (High Cut)",
     "ローパスフィルター（ハイカット）", "低通滤波器（高切）", "로우패스 필터 (하이컷)"},
    {"EQ low-shelf (độ dày dải trầm)", "Low-Shelf EQ (Bass Weight)",
     "ローシェルフ EQ（低域の厚み）", "低架均衡器（低频厚度）", "로우 셸프 EQ (저역 무게감)"},
    {"Động học đa băng 4 dải · Mastering & giọng hát",
     "4-Band Multiband Dynamics · Mastering & Vocal",
     "4 バンド・マルチバンドダイナミクス · マスタリング & ボーカル",
     "4 段多频段动态处理 · 母带与人声", "4밴드 멀티밴드 다이내믹스 · 마스터링 & 보컬"},
    {"Reverb ma trận (hội trường / chamber / phòng)", "Matrix Reverb (Hall / Chamber / Room)",
     "マトリックスリバーブ（ホール / チェンバー / ルーム）", "矩阵混响（大厅 / 混响室 / 房间）",
     "매트릭스 리버브 (홀 / 체임버 / 룸)"},
    {"EQ tham số đa băng với đường cong tương tác",
     "Multi-Band Parametric EQ with interactive curve",
     "インタラクティブカーブ付きマルチバンド・パラメトリック EQ", "带交互曲线的多频段参数均衡器",
     "인터랙티브 커브 멀티밴드 파라메트릭 EQ"},
    {"Truyền âm thanh qua mạng nội bộ (AUNetSend)", "Stream Audio over Local Network (AUNetSend)",
     "ローカルネットワークでオーディオを送信（AUNetSend）", "通过局域网传输音频（AUNetSend）",
     "로컬 네트워크로 오디오 스트리밍 (AUNetSend)"},
    {"Bộ đổi cao độ chất lượng cao", "High-Quality Pitch Shifter", "高品質ピッチシフター",
     "高品质变调器", "고품질 피치 시프터"},
    {"EQ tham số một băng chính xác", "Precision Single-Band Parametric EQ",
     "高精度シングルバンド・パラメトリック EQ", "精密单频段参数均衡器",
     "정밀 싱글 밴드 파라메트릭 EQ"},
    {"Nghe thử codec AAC trực tiếp (kiểm tra mastering)",
     "Live AAC Codec Preview (Mastering Check)",
     "AAC コーデックのリアルタイム試聴（マスタリング確認）", "实时 AAC 编解码预览（母带检查）",
     "실시간 AAC 코덱 미리 듣기 (마스터링 점검)"},
    {"Tạo âm bộ đàm (Roger Beep)", "Walkie-Talkie Tone Generator (Roger Beep)",
     "トランシーバー風トーン生成（ロジャービープ）", "对讲机提示音生成器（Roger Beep）",
     "무전기 톤 생성기 (로저 비프)"},
    {"Reverb đa không gian phòng thu (AUReverb2)", "Studio Multi-Space Reverb (AUReverb2)",
     "スタジオ・マルチスペースリバーブ（AUReverb2）", "录音室多空间混响（AUReverb2）",
     "스튜디오 멀티 스페이스 리버브 (AUReverb2)"},
    {"Micro delay chính xác từng mẫu (căn pha L/R)",
     "Sample-Accurate Micro Delay (L/R Phase Align)",
     "サンプル精度のマイクロディレイ（L/R 位相合わせ）", "采样级精确微延迟（左右相位对齐）",
     "샘플 단위 마이크로 딜레이 (L/R 위상 정렬)"},
    {"Đổi cao độ & formant thời gian thực", "Real-Time Pitch & Formant Shifter",
     "リアルタイム・ピッチ & フォルマントシフター", "实时音高与共振峰变换器",
     "실시간 피치 & 포먼트 시프터"},
    {"Tách giọng AI · Loại bỏ tạp âm nền (Apple Neural)",
     "AI Voice Isolation · Remove background noise (Apple Neural)",
     "AI ボイス分離 · 背景ノイズを除去（Apple Neural）",
     "AI 人声分离 · 去除背景噪声（Apple Neural）",
     "AI 보이스 분리 · 배경 소음 제거 (Apple Neural)"},
}};
// Any other subtype of the platform's: its group's name, then the format's name,
// the same in every language.
inline constexpr LocalizedTemplate kGenericDescription{"{} {}"};

// [SECTION] Insert chain panel -------------------------------------------------

inline constexpr LocalizedText kAddPluginButton{"+ Thêm plugin", "+ Add Plugin", "+ プラグイン追加",
                                                "+ 添加插件", "+ 플러그인 추가"};
inline constexpr LocalizedText kRenderChip{"Render", "Render", "レンダー", "渲染", "렌더"};
inline constexpr LocalizedTemplate kSlotCount{"({})"};
inline constexpr LocalizedText kSlotError{"Lỗi", "Error", "エラー", "错误", "오류"};
// Name, maker, the word "Error", the failure text.
inline constexpr LocalizedTemplate kFailedSlotHover{"{} ({})\n{}: {}"};
// Maker, name, latency in milliseconds.
inline constexpr LocalizedTemplate kSlotLatencyHover{"{} · {} · {:.1f} ms (PDC)"};
inline constexpr LocalizedTemplate kSlotNameHover{"{} · {}"};
// Maker, latency in milliseconds.
inline constexpr LocalizedTemplate kSlotLatencyDetail{"{} · {:.1f}ms"};
// A failed slot's details; the argument names the plug-in format. Only a
// plug-in the host did not find is "not installed".
inline constexpr LocalizedTemplate kSlotNotInstalled{
    "Plugin {} chưa được cài trên máy này", "{} plugin not installed on this computer",
    "このコンピューターには {} プラグインがインストールされていません", "此电脑上未安装该 {} 插件",
    "이 컴퓨터에 {} 플러그인이 설치되어 있지 않습니다"};
inline constexpr LocalizedTemplate kSlotNotLoaded{
    "Không thể nạp plugin {}", "{} plugin could not be loaded",
    "{} プラグインを読み込めませんでした", "无法加载该 {} 插件",
    "{} 플러그인을 불러올 수 없습니다"};
inline constexpr LocalizedTemplate kSlotTimedOut{
    "Plugin {} khởi tạo quá lâu (quá 8 giây)", "{} plugin took too long to load (over 8 s)",
    "{} プラグインの読み込みに時間がかかりすぎました (8 秒超)", "该 {} 插件加载超时（超过 8 秒）",
    "{} 플러그인을 불러오는 데 너무 오래 걸렸습니다 (8초 초과)"};
inline constexpr LocalizedText kPresetMenu{"Preset"};
inline constexpr LocalizedText kChipUi{"UI"};
inline constexpr LocalizedText kChipUp{"↑"};
inline constexpr LocalizedText kChipDown{"↓"};

// [SECTION] Editor windows -----------------------------------------------------

inline constexpr LocalizedText kEditorNoControls{
    "Plugin này không có nút điều khiển.", "This plug-in has no controls.",
    "このプラグインには操作項目がありません。", "此插件没有可调参数。",
    "이 플러그인에는 조절 항목이 없습니다."};

}  // namespace quillet::ui::texts
