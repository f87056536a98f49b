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
