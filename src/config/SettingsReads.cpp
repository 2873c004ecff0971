/*
 * Settings reads that go through one ProfileFile and write each value back through Write, which
 * keeps the last failed write. The normalising reads fetch text or an integer, reduce it to a
 * canonical form and write that form back. The marker reads leave the write-back decision to
 * ReadMarked. MarkerBool and MarkerInt both go through MarkerString, with their default rendered
 * as text.
 */
#include "config/SettingsReads.h"

#include <algorithm>

#include "config/Ini.h"

namespace pv {

namespace {

// Compares with NamesEqual against each word in turn; an empty list gives false.
bool IsOneOf(std::string_view text, std::initializer_list<std::string_view> words) {
    return std::any_of(words.begin(), words.end(), [text](std::string_view word) { return NamesEqual(text, word); });
}

}  // namespace

SettingsReader::SettingsReader(ProfileFiles& files, std::string file) : m_file(files, std::move(file)) {}

std::string SettingsReader::Peek(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const {
    return m_file.GetString(section, key, defaultValue);
}

Status SettingsReader::Write(std::string_view section, std::string_view key, std::string_view value) {
    Status written = m_file.WriteString(section, key, value);
    // Only failures are kept, so a later successful write does not clear an earlier failure.
    if (!written.ok()) m_lastWriteFailure = written;
    return written;
}

std::string SettingsReader::String(std::string_view section, std::string_view key, std::string_view defaultValue) {
    std::string value = m_file.GetString(section, key, defaultValue);
    Write(section, key, value);
    return value;
}

int SettingsReader::Integer(std::string_view section, std::string_view key, int defaultValue,
                            std::optional<int> min, std::optional<int> max) {
    int value = m_file.GetInt(section, key, defaultValue);
    // Clamps before writing back: with min 1 and "0" in the file, 1 is returned and "1" is
    // written.
    if (min && value < *min) value = *min;
    if (max && value > *max) value = *max;
    Write(section, key, std::to_string(value));
    return value;
}

bool SettingsReader::PositiveBool(std::string_view section, std::string_view key, std::string_view defaultWord,
                                  bool acceptTrue) {
    const std::string text = m_file.GetString(section, key, defaultWord);
    // Compares the text untrimmed, unlike NegativeBool, and accepts "True" only when acceptTrue is
    // set.
    const bool value = IsOneOf(text, {"Yes", "On"}) || (acceptTrue && NamesEqual(text, "True"));
    Write(section, key, YesNo(value));
    return value;
}

bool SettingsReader::NegativeBool(std::string_view section, std::string_view key, std::string_view defaultWord) {
    const std::string text = m_file.GetString(section, key, defaultWord);
    // Blanks are trimmed first: " off " gives false and is written as "No", while an empty value
    // gives true and is written as "Yes".
    const bool value = !IsOneOf(TrimBlanks(text), {"No", "False", "Off"});
    Write(section, key, YesNo(value));
    return value;
}

std::string SettingsReader::MarkerString(std::string_view section, std::string_view key,
                                         std::string_view defaultValue, bool forceWriteBack) {
    MarkedValue read = ReadMarked(m_file, section, key, defaultValue);
    // The value is returned whether or not it was written back.
    if (read.NeedsWriteBack(forceWriteBack)) Write(section, key, read.value);
    return std::move(read.value);
}

bool SettingsReader::MarkerBool(std::string_view section, std::string_view key, bool defaultValue,
                                bool forceWriteBack) {
    // Passes the default through as YesNo's word, so a missing key yields that word, which the
    // word test turns back into the default.
    return IsOneOf(MarkerString(section, key, YesNo(defaultValue), forceWriteBack), {"Yes", "True", "On"});
}

int SettingsReader::MarkerInt(std::string_view section, std::string_view key, int defaultValue,
                              bool forceWriteBack) {
    // Passes the default in as decimal text, so a missing key parses back to the same number
    // through LeadingInt.
    return LeadingInt(MarkerString(section, key, std::to_string(defaultValue), forceWriteBack));
}

}  // namespace pv
