#pragma once
// Where an FTP session stands.  CFtpClient moves from state to state through
// one function, which writes each change to the client's trace by name.
namespace pv {

enum class FtpState {
    disconnected,     // no control connection
    connecting,       // opening the control connection, awaiting the greeting
    securing,         // "AUTH TLS" sent: TLS is being set up on the control connection
    loggingOn,        // walking the logon sequence
    protectingData,   // "PBSZ 0" and "PROT P" sent: data connections to use TLS too
    loggedOn,         // idle, ready for the next command
    settingType,      // "TYPE I" sent for a transfer or listing
    enteringPassive,  // "PASV" sent
    retrieving,       // "RETR" sent: the file comes in
    storing,          // "STOR" sent: the file goes out
    listing,          // "LIST" sent: the listing comes in
};

// The state's name as the trace shows it.
const char* FtpStateName(FtpState state);

// Whether a session in this state is logged on (idle or at work).
bool IsLoggedOnState(FtpState state);

}  // namespace pv
