/*
 * Maps each FtpState to the name the trace prints and tells which states count as logged on.
 */
#include "transport/FtpState.h"

namespace pv {

const char* FtpStateName(FtpState state) {
    switch (state) {
    case FtpState::disconnected: return "disconnected";
    case FtpState::connecting: return "connecting";
    case FtpState::securing: return "securing";
    case FtpState::loggingOn: return "loggingOn";
    case FtpState::protectingData: return "protectingData";
    case FtpState::loggedOn: return "loggedOn";
    case FtpState::settingType: return "settingType";
    case FtpState::enteringPassive: return "enteringPassive";
    case FtpState::retrieving: return "retrieving";
    case FtpState::storing: return "storing";
    case FtpState::listing: return "listing";
    }
    // Reached only for a value outside the enumerators.
    return "unknown";
}

// Only loggedOn and the working states after it count. A session still in protectingData is not
// logged on until PROT P is answered.
bool IsLoggedOnState(FtpState state) {
    return state != FtpState::disconnected && state != FtpState::connecting && state != FtpState::securing &&
           state != FtpState::loggingOn && state != FtpState::protectingData;
}

}  // namespace pv
