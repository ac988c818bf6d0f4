// The engine's result texts (written here in UTF-8, handed out in the ANSI code page)
// and the small text helpers its UDP and HTTP steps share.
#pragma once

#include <string>

namespace authtext {

inline constexpr const char* kTextCombineFailed = "Combine Message信息失败。";
inline constexpr const char* kTextEncryptFailed = "D3Encrypt失败";
inline constexpr const char* kTextSend2Failed = "Combine发送信息2失败可能是加密失败";
inline constexpr const char* kTextSendFailed = "发送信息失败，错误码为：%d。";
inline constexpr const char* kTextRecvTimeout = "接受信息失败，接受超时";
inline constexpr const char* kTextRecvFailed = "接受信息失败，接受失败";
inline constexpr const char* kTextRecvTooLong = "接受信息失败，接受超过BUFF长度";
inline constexpr const char* kTextParseFailed = "接受信息失败，解析失败";
inline constexpr const char* kTextContentCount = "解析<Content/>失败,返回值个数不正确＝%d";
inline constexpr const char* kTextSecondFactorOwed = "静态认证成功，还需要后续密宝或者安全卡认证。";
inline constexpr const char* kTextNoToken = "取Token失败，帐号【%s】";
inline constexpr const char* kTextReply1Wrong = "接受信息1失败，应该是0x4010|可是不是，或者没有Content";
inline constexpr const char* kTextReply2Wrong = "接受信息2失败，认证失败，或者没有Content";
inline constexpr const char* kTextReply2Expected = "接受信息2失败，应该是0x%04X|可是不是，或者没有Content";
inline constexpr const char* kTextNeedSecondFactor = "认证成功，还需要后续密宝或者安全卡认证【msg=0x%04X】。";
inline constexpr const char* kTextNeedSecondFactorMsg =
    "%s^$^认证成功，还需要后续密宝或者安全卡认证【msg=0x%04X】。";
// Over HTTP the code in the text is the reply's first field as it came.
inline constexpr const char* kTextNeedSecondFactorField =
    "%s^$^认证成功，还需要后续密宝或者安全卡认证【msg=%s】。";
inline constexpr const char* kTextNotStatic = "[%s]该帐号尚未通过静态认证";
inline constexpr const char* kTextAnalyzeFailed = "AnalyzeURLContent Failed";

// A UTF-8 text in the ANSI code page.
std::string Ansi(const char* utf8);
// printf into the ANSI form of a UTF-8 template (at most 2,047 bytes).
std::string AnsiFormat(const char* utf8Template, ...);
// Writes the text into a 2,048-byte result buffer (at most 2,047 bytes and a NUL).
void SetOut(char* out, const std::string& text);
std::string Reversed(std::string s);
// GetTickCount as "%d".
std::string TickText();

}  // namespace authtext
