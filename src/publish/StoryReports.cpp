/*
 * Sends one story's reports to two sinks. Fatal texts go to the wire-message poster, tagged with
 * the route's relay and the story slug. Notes and logs go to the reporter. The Status overloads
 * join the message and detail, then hand the failure back so callers can return it in the same
 * statement.
 */
#include "publish/StoryReports.h"

namespace pv {

StoryReports::StoryReports(WireMessages& fatalErrors, Reporter& reporter, const CDirOptions& route, std::string slug)
    : m_fatalErrors(fatalErrors), m_reporter(reporter), m_route(route), m_slug(std::move(slug)) {}

void StoryReports::Fatal(const std::string& text) { m_fatalErrors.PostFatalError(&m_route.relay, m_slug, text); }

Status StoryReports::Fatal(const Status& failure) {
    Fatal(failure.detail().empty() ? failure.message() : failure.message() + "\n" + failure.detail());
    return failure;
}

Status StoryReports::Failed(const std::string& alias, const Status& failure) {
    const std::string text =
        failure.detail().empty() ? failure.message() : failure.message() + "\n" + failure.detail();
    // The alias failure is posted as a structured event that keeps the message and detail apart,
    // alongside the joined text shown to readers.
    m_fatalErrors.PostFatal(&m_route.relay, m_slug, AliasFailed{alias, m_slug, failure.message(), failure.detail()}, text);
    return failure;
}

Status StoryReports::Refused(const Status& failure) {
    Fatal(failure.message());
    if (!failure.detail().empty()) m_reporter.Status(failure.detail(), true);
    return failure;
}

void StoryReports::Note(const std::string& text) { m_reporter.Status(text, false); }
void StoryReports::Log(const std::string& text) { m_reporter.Status(text, true); }

}  // namespace pv
