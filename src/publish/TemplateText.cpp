#include "publish/TemplateText.h"

#include <algorithm>
#include <cstring>

namespace pv {

TemplateText::TemplateText(std::shared_ptr<const std::string> bytes) : m_bytes(std::move(bytes)) {
    if (!m_bytes) m_bytes = std::make_shared<const std::string>();
}

bool TemplateText::ReadLine(std::string& text) {
    text.clear();
    const std::string& bytes = *m_bytes;
    if (m_position >= bytes.size()) return false;
    const size_t end = std::min(bytes.find_first_of("\r\n", m_position), bytes.size());
    text.assign(bytes, m_position, end - m_position);
    m_position = end + LineEndLength(end);
    return true;
}

// The length of the line end at `at`: a line feed and one carriage return
// after it, or carriage returns up to a line feed, or else a single carriage
// return; 0 at the end of the text.
size_t TemplateText::LineEndLength(size_t at) const {
    const std::string& bytes = *m_bytes;
    if (at >= bytes.size()) return 0;
    if (bytes[at] == '\n') return at + 1 < bytes.size() && bytes[at + 1] == '\r' ? 2 : 1;
    size_t returns = at;
    while (returns < bytes.size() && bytes[returns] == '\r') ++returns;
    return returns < bytes.size() && bytes[returns] == '\n' ? returns - at + 1 : 1;
}

int64_t TemplateText::Read(void* destination, int64_t count) {
    if (count <= 0 || destination == nullptr) return 0;
    const size_t left = m_bytes->size() - std::min(m_position, m_bytes->size());
    const size_t taken = std::min(static_cast<size_t>(count), left);
    std::memcpy(destination, m_bytes->data() + m_position, taken);
    m_position += taken;
    return static_cast<int64_t>(taken);
}

int64_t TemplateText::Seek(int64_t offset, int origin) {
    int64_t base = 0;
    if (origin == seekCurrent) base = static_cast<int64_t>(m_position);
    else if (origin == seekEnd) base = static_cast<int64_t>(m_bytes->size());
    else if (origin != seekBegin) return -1;
    const int64_t target = base + offset;
    if (target < 0) return -1;
    m_position = static_cast<size_t>(target);
    return target;
}

}  // namespace pv
