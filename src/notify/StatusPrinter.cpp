/*
 * Turns each progress event into a StatusLine. Print visits the event variant, and the matching
 * static Words overload supplies the words and whether the line goes to the status log. Print then
 * prefixes the time stamp and converts the line ends to "\r\n" for the stamped text. Most
 * overloads go through Logged, which marks the line for the status log. The note carries its own
 * flag, and the pass-end line is never logged.
 */
#include "notify/StatusPrinter.h"

#include <algorithm>

#include "notify/Product.h"
#include "notify/TextLines.h"
#include "notify/TimeStamp.h"
#include "transport/TransferProgress.h"

namespace pv {

namespace {

// The stamped field is left empty here and filled in by Print.
StatusLine Logged(std::string text) { return {std::move(text), true, {}}; }

// A copy that failed, or its rename into place: what went where, and why.
// A converted file is named as the conversion's output; a file relayed as it
// came is just the file.
std::string CopyFailure(const char* what, const OutputFailed& failed) {
    // Example: a converted "a.wav" gives "Unable to transfer attached file a.wav.", then the
    // compressed-output line, then the source and destination. An unconverted one gives "Unable to
    // transfer file a.wav." and skips the compressed-output line.
    const std::string which = failed.converted ? " attached file " : " file ";
    return std::string("Unable to ") + what + which + failed.fileName + "." +
           (failed.converted ? "\nCopy of compressed output file failed." : "") + "\nSource File: " + failed.source +
           "\nDestination File: " + failed.output + ". " + failed.cause;
}

// A failure that stops a route or a story, under its banner.
std::string FatalText(const std::string& text) { return "\nFATAL ERROR!!!\n" + text + "\n"; }

}  // namespace

StatusLine StatusPrinter::Print(const ProgressEvent& event, std::time_t when) const {
    // The lambda is instantiated for every alternative, so each event type needs a Words overload
    // or this does not compile.
    StatusLine line = std::visit([](const auto& typed) { return Words(typed); }, event);
    // Only the stamped copy gets "\r\n" ends; text keeps the words as written.
    line.stamped = StatusTimeStamp(when) + ToCrLf(line.text);
    return line;
}

StatusLine StatusPrinter::Words(const StatusNote& note) { return {note.text, note.toStatusLog, {}}; }

StatusLine StatusPrinter::Words(const PassStarted&) { return Logged("Checking."); }

StatusLine StatusPrinter::Words(const FileFound& found) {
    return Logged("Copying " + found.inputFile + " FileSize: " + std::to_string(found.size) + ".");
}

// A size that could not be read shows as 0.
StatusLine StatusPrinter::Words(const OutputStarted& started) {
    return Logged("to " + started.output + " FileSize: " + std::to_string(std::max<int64_t>(0, started.size)) + ".");
}

StatusLine StatusPrinter::Words(const OutputDelivered& delivered) {
    return Logged("Success: Output FileSize: " + std::to_string(delivered.size) + ".");
}

StatusLine StatusPrinter::Words(const OutputFailed& failed) {
    switch (failed.step) {
        case OutputStep::makeFolder:
            return Logged("Unable to make the output folder " + failed.output + ". " + failed.cause);
        case OutputStep::checkName:
            return Logged("Unable to tell whether " + failed.output + " exists. " + failed.cause);
        case OutputStep::drawNumber:
            return Logged("Every unique number for " + failed.fileName + " is taken in " + failed.output + ".");
        case OutputStep::copy:
            return Logged(CopyFailure("transfer", failed));
        case OutputStep::renameIntoPlace:
            return Logged(CopyFailure("rename", failed));
    }
    // This is reached only for a step value outside the listed cases, and it is worded as a
    // transfer failure.
    return Logged(CopyFailure("transfer", failed));
}

// The pass-end line is the waiting word followed by kVersionText, and it is the only typed event
// kept out of the status log.
StatusLine StatusPrinter::Words(const PassEnded&) { return {std::string("Waiting. ") + kVersionText, false, {}}; }

StatusLine StatusPrinter::Words(const FatalError& error) { return Logged(FatalText(error.text)); }

StatusLine StatusPrinter::Words(const WorkProgress& progress) {
    // The elapsed count is wrapped as std::chrono::milliseconds before TransferProgress words the
    // line.
    return Logged(TransferProgress::Line(progress.what, progress.done, progress.total,
                                         std::chrono::milliseconds(progress.elapsedMs)));
}

StatusLine StatusPrinter::Words(const StoryStarted& started) {
    return Logged("Transferring " + started.storyText + " to " + started.alias + " containing slug " + started.slug +
                  ".");
}

StatusLine StatusPrinter::Words(const AliasPublished& published) {
    return Logged("Transferring " + published.fileName + " to " + published.alias + " containing slug " +
                  published.slug + ".\nTime needed to process alias is: " + ElapsedText(published.seconds));
}

StatusLine StatusPrinter::Words(const AliasSkipped& skipped) {
    return Logged(skipped.fileName + " was published to " + skipped.alias + " before (" + skipped.note +
                  "): it is not published there again.");
}

// The failure's message, then its detail on the next line.
StatusLine StatusPrinter::Words(const AliasFailed& failed) {
    // With no detail, only the message appears under the banner.
    return Logged(FatalText(failed.detail.empty() ? failed.message : failed.message + "\n" + failed.detail));
}

StatusLine StatusPrinter::Words(const StoryHeld& held) {
    return Logged(held.storyText + ": story text missing. Its descriptor " + held.descriptor + " goes on hold.");
}

StatusLine StatusPrinter::Words(const StoryLeft& left) {
    return Logged("The story " + left.storyText + " is tried again in the next pass.");
}

}  // namespace pv
