/*
 * Makes version 4 GUID text and random hexadecimal digits from sixteen random bytes drawn by
 * RandomBytes. GuidText only formats the bytes it is given, so NewGuidText and NewRandomHex each
 * draw fresh ones on every call.
 */
#include "platform/Guid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstddef>
#include <random>

namespace pv::platform {

namespace {

// The kernel's random bytes; should getrandom ever fail (it does not block
// for 16 bytes once the pool is ready), the standard library's device.
std::array<uint8_t, 16> RandomBytes() {
    std::array<uint8_t, 16> bytes{};
    size_t filled = 0;
    // getrandom may fill fewer bytes than asked; the loop keeps count and asks again for the rest,
    // retrying after a signal interrupt and giving up on any other error.
    while (filled < bytes.size()) {
        const ssize_t n = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (n > 0) filled += static_cast<size_t>(n);
        else if (errno != EINTR) break;
    }
    // Only the bytes getrandom left unfilled come from random_device, one byte from each call.
    if (filled < bytes.size()) {
        std::random_device device;
        for (size_t i = filled; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(device());
    }
    return bytes;
}

}  // namespace

std::string GuidText(std::array<uint8_t, 16> bytes) {
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0f) | 0x40);  // version 4
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (size_t i = 0; i < bytes.size(); ++i) {
        // A dash before bytes 4, 6, 8 and 10 gives the groups 8-4-4-4-12: 32 digits and 4 dashes,
        // 36 characters.
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0f];
    }
    return text;
}

std::string NewGuidText() { return GuidText(RandomBytes()); }

std::string NewRandomHex(size_t digits) {
    static constexpr char kDigits[] = "0123456789abcdef";
    const std::array<uint8_t, 16> bytes = RandomBytes();
    std::string text;
    // No version or variant bits are set here, so all 32 digits are random; each byte gives its
    // high digit, then its low one, so 3 digits use byte 0 twice and the high half of byte 1.
    for (size_t i = 0; i < digits && i < 2 * bytes.size(); ++i)
        text += kDigits[i % 2 == 0 ? bytes[i / 2] >> 4 : bytes[i / 2] & 0x0f];
    return text;
}

}  // namespace pv::platform
