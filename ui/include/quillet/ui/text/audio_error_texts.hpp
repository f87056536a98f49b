// The texts of the audio engine's failures: what went wrong with a device, a
// stream or a take, in the order Vietnamese, English, Japanese, Chinese,
// Korean.
#pragma once

#include "quillet/ui/text/localized_text.hpp"

namespace quillet::ui::texts {

// What went wrong with a take.
inline constexpr LocalizedTemplate kRecordingError{
    "Lỗi ghi âm: {}", "Recording error: {}", "録音エラー: {}", "录音错误：{}", "녹음 오류: {}"};
inline constexpr LocalizedTemplate kRecordingStopError{
    "Lỗi khi dừng ghi âm: {}", "Recording stop error: {}", "録音停止エラー: {}", "停止录音错误：{}",
    "녹음 중지 오류: {}"};
// The sound system's name.
inline constexpr LocalizedTemplate kNoOutputDevice{
    "không có thiết bị phát {} nào", "no {} output device is available",
    "{} の出力デバイスがありません", "没有可用的 {} 输出设备",
    "사용 가능한 {} 출력 장치가 없습니다"};
inline constexpr LocalizedTemplate kNoInputDevice{
    "không có thiết bị thu {} nào", "no {} input device is available",
    "{} の入力デバイスがありません", "没有可用的 {} 输入设备",
    "사용 가능한 {} 입력 장치가 없습니다"};
// The input device's name.
inline constexpr LocalizedTemplate kInputDeviceLost{
    "thiết bị thu '{}' đã bị rút ra hoặc ngừng hoạt động",
    "the input device '{}' was removed or stopped",
    "入力デバイス「{}」が取り外されたか停止しました", "输入设备“{}”已被移除或停止",
    "입력 장치 '{}'이(가) 제거되었거나 중지되었습니다"};
// How many input frames were lost.
inline constexpr LocalizedTemplate kInputFramesLost{
    "mất {} khung âm thanh đầu vào: bộ ghi âm không theo kịp",
    "{} input frames were lost: the recorder fell behind",
    "入力フレームが {} 個失われました: 録音処理が追いつきませんでした",
    "丢失了 {} 个输入帧：录音处理跟不上",
    "입력 프레임 {}개가 손실되었습니다: 녹음 처리가 따라가지 못했습니다"};
// The device's name.
inline constexpr LocalizedTemplate kStreamFailedOn{
    "luồng âm thanh trên '{}' gặp lỗi", "the audio stream on '{}' failed",
    "「{}」のオーディオストリームでエラーが発生しました", "“{}”上的音频流出错",
    "'{}'의 오디오 스트림에 오류가 발생했습니다"};
inline constexpr LocalizedText kStreamFailed{"luồng âm thanh gặp lỗi", "the audio stream failed",
                                             "オーディオストリームでエラーが発生しました",
                                             "音频流出错", "오디오 스트림에 오류가 발생했습니다"};

}  // namespace quillet::ui::texts
