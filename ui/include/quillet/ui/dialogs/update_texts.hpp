// The texts of the software update dialog and of the restart after an install,
// in the five interface languages. The updater's error texts are English only
// and come from the update module.
#pragma once

#include "quillet/ui/text/localized_text.hpp"

namespace quillet::ui::texts {

inline constexpr LocalizedText kUpdateInstalling{
    "Đang tải & xác minh chữ ký SHA-256…", "Downloading & verifying SHA-256 signature…",
    "ダウンロードして SHA-256 署名を検証しています…", "正在下载并校验 SHA-256 签名…",
    "다운로드 및 SHA-256 서명 확인 중…"};
inline constexpr LocalizedText kUpdateInstallingHint{
    "Quillet sẽ cài bản cập nhật và tự khởi động lại.",
    "Quillet will install the update and restart automatically.",
    "Quillet はアップデートをインストールして自動的に再起動します。",
    "Quillet 将安装更新并自动重启。", "Quillet이 업데이트를 설치하고 자동으로 다시 시작합니다."};
// The maker's host; Japanese, Chinese and Korean name none.
inline constexpr LocalizedTemplate kUpdateChecking{
    "Đang kiểm tra cập nhật trên {}…", "Checking {} for updates…", "アップデートを確認しています…",
    "正在检查更新…", "업데이트 확인 중…"};
inline constexpr LocalizedText kUpdateTryAgain{"Thử lại", "Try Again", "再試行", "重试",
                                               "다시 시도"};
inline constexpr LocalizedText kUpdateClose{"Đóng", "Close", "閉じる", "关闭", "닫기"};
inline constexpr LocalizedText kUpdateRequiredBanner{
    "Bản cập nhật bắt buộc — vui lòng cập nhật để tiếp tục dùng Quillet.",
    "Required update — please update to continue using Quillet.",
    "必須のアップデート — Quillet を引き続き使うにはアップデートしてください。",
    "必需的更新 — 请更新以继续使用 Quillet。",
    "필수 업데이트 — Quillet을 계속 사용하려면 업데이트하세요."};
inline constexpr LocalizedTemplate kUpdateLatestVersion{"Quillet v{}"};
// The running version, then the size text (empty, or kUpdateSize).
inline constexpr LocalizedTemplate kUpdateCurrentVersion{"v{}{}"};
inline constexpr LocalizedTemplate kUpdateSize{" · {:.1f} MB"};
// Shown in every language when the manifest has no notes.
inline constexpr LocalizedText kUpdateDefaultNotes{
    "Performance improvements and workflow refinements."};
inline constexpr LocalizedTemplate kUpdateChecksum{"SHA-256: {}…"};
inline constexpr LocalizedText kUpdateAndRestart{"Cập nhật & khởi động lại", "Update & Restart",
                                                 "アップデートして再起動", "更新并重启",
                                                 "업데이트 후 다시 시작"};
inline constexpr LocalizedText kUpdateSaveAndRestart{
    "Lưu & khởi động lại", "Save & Restart", "保存して再起動", "保存并重启", "저장 후 다시 시작"};
inline constexpr LocalizedText kUpdateLater{"Để sau", "Later", "後で", "稍后", "나중에"};
inline constexpr LocalizedText kUpToDateHeading{"Bạn đang dùng bản mới nhất", "You’re up to date",
                                                "最新の状態です", "已是最新版本",
                                                "최신 버전입니다"};
inline constexpr LocalizedTemplate kUpToDateVersion{"Quillet v{}"};
inline constexpr LocalizedText kUpdateCheckAgain{"Kiểm tra lại", "Check Again", "再確認",
                                                 "再次检查", "다시 확인"};
// A build whose maker's address is still the placeholder asks no server.
inline constexpr LocalizedText kNoUpdateAddress{
    "Bản Quillet này không có địa chỉ cập nhật nên không thể kiểm tra bản mới.",
    "This build of Quillet has no update address, so it cannot check for updates.",
    "この Quillet のビルドには更新用のアドレスがないため、アップデートを確認できません。",
    "此版本的 Quillet 没有更新地址，无法检查更新。",
    "이 Quillet 빌드에는 업데이트 주소가 없어 업데이트를 확인할 수 없습니다."};
// An installed update waits for the user's work to be saved before the restart.
inline constexpr LocalizedTemplate kUpdatedSaveToRestart{
    "Đã cập nhật lên Quillet v{}. Hãy lưu công việc để khởi động lại.",
    "Updated to Quillet v{}. Save your work to restart.",
    "Quillet v{} に更新しました。再起動するには作業を保存してください。",
    "已更新至 Quillet v{}。请保存您的工作以重启。",
    "Quillet v{} 업데이트 완료. 다시 시작하려면 작업을 저장하세요."};

}  // namespace quillet::ui::texts
