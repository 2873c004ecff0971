#pragma once
// A template's bytes held in memory, read line by line as the file itself
// would be read: the same line ends (a line feed, carriage return and line
// feed, a lone carriage return, a line feed followed by a carriage return;
// carriage returns right before a line feed belong to its line end), the
// same positions, so a reader that notes a position and seeks back to it
// (an ordered list reading its entry twice) works on either.
#include <cstdint>
#include <memory>
#include <string>

#include "transport/FileString.h"

namespace pv {

class TemplateText final : public CFileString {
public:
    explicit TemplateText(std::shared_ptr<const std::string> bytes);

    bool ReadLine(std::string& text) override;
    int64_t Read(void* destination, int64_t count) override;
    int64_t Seek(int64_t offset, int origin) override;
    int64_t GetPosition() override { return static_cast<int64_t>(m_position); }
    // Nothing to close or flush; nothing may be written.
    Status CloseFile() override { return Status::OK(); }
    bool Flush() override { return true; }
    bool Write(const void*, int64_t) override { return false; }
    bool WriteText(const std::string&) override { return false; }

private:
    size_t LineEndLength(size_t at) const;

    std::shared_ptr<const std::string> m_bytes;
    size_t m_position = 0;
};

}  // namespace pv
