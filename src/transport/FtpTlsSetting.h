#pragma once
// The settings key that says how the FTP client checks a TLS server's
// certificate: "Verify" (against the system's authorities and the host name;
// the default) or "NoVerify" (any certificate: a server with its own).
namespace pv {

inline constexpr const char* kFtpSection = "FTP";
inline constexpr const char* kFtpTlsKey = "FTP TLS";
inline constexpr const char* kFtpTlsVerify = "Verify";
inline constexpr const char* kFtpTlsNoVerify = "NoVerify";

}  // namespace pv
