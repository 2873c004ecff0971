// The PostgreSQL archive store, timed for bench/publish/postgres:
//   postgres_bench rows URI COUNT
//       stores COUNT publications' rows (one "Text" and one "Audio" row each,
//       one transaction each, on one connection) through our store into the
//       database URI names (its tables made first, outside the timing) and
//       prints the seconds taken.
//   postgres_bench rows-sql COUNT
//       prints the same work as a psql script: per publication a
//       transaction holding the archive's lock, the text ID drawn inside it
//       (one more than any in either table), the two rows.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Reporter.h"
#include "publish/PostgresArchiveStore.h"

namespace pv {
namespace {

using Steady = std::chrono::steady_clock;

// Exits with 1 at once, with no cleanup; anything still open ends with the process.
[[noreturn]] void Die(const std::string& why) {
    std::fprintf(stderr, "postgres_bench: %s\n", why.c_str());
    std::exit(1);
}

// Only slug and textFilename depend on n, so every publication is the same apart from its number's
// digits.
StoryRow TextRow(int n) {
    StoryRow row;
    row.slug = "Riverside council approved the new bridge " + std::to_string(n);
    row.category = "Local,Politics";
    row.whom = "desk";
    row.writer = "Ann Reporter";
    row.creationDate = "2026-12-09";
    row.modificationDate = "2026-12-09";
    row.show = "Morning News";
    row.creationTime = "06:00:00";
    row.textFilename = std::to_string(n) + ".htm";
    row.keywords = "riverside, council, news";
    row.yearAndMonthArchived = "2026\\12";
    row.dayArchived = "09";
    return row;
}

// Only linkedFilename depends on n. Fields not set here keep their defaults, which the script
// writes through Quoted.
AudioRow CutRow(int n) {
    AudioRow row;
    row.linkedFilename = "W:\\Audio\\cut" + std::to_string(n) + ".wav";
    row.description = "Council vote, reaction";
    row.outCue = "...for Radio News.";
    row.savedBy = "desk";
    row.category = "NEWS";
    row.introTime = "00:00:02.500";
    row.outroTime = "00:00:31.000";
    return row;
}

// Single quotes are doubled: O'Neil becomes 'O''Neil'. No other character is changed.
std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
}
// An empty FieldText becomes an unquoted SQL NULL.
std::string Quoted(const FieldText& value) { return value ? Quoted(*value) : std::string("NULL"); }

int Rows(const std::string& uri, int count) {
    NullReporter reporter;
    PostgresArchiveStore store(reporter);
    std::unique_ptr<ArchiveDatabase> db;
    // Opening happens before the clock starts; a failure prints message and detail, then exits.
    if (Status opened = store.Open(uri, db); !opened.ok()) Die(opened.message() + ": " + opened.detail());
    const Steady::time_point start = Steady::now();
    // A count of 0 or less, or a non-numeric one that atoi turns into 0, stores nothing and prints
    // a time near zero.
    for (int n = 1; n <= count; ++n) {
        const PublicationRows rows{TextRow(n), {CutRow(n)}};
        int64_t textId = 0;
        // Lock, Add and Commit run in turn for each publication. Each step runs only if the one
        // before it succeeded, and the first failure ends the process.
        Status stored = db->Lock();
        if (stored.ok()) stored = db->Add(rows, textId);
        if (stored.ok()) stored = db->Commit();
        if (!stored.ok()) Die(stored.message() + ": " + stored.detail());
    }
    std::printf("%.4f\n", std::chrono::duration<double>(Steady::now() - start).count());
    return 0;
}

int RowsSql(int count) {
    // ON_ERROR_STOP makes psql stop at the first failing statement.
    std::string script = "\\set ON_ERROR_STOP 1\n";
    for (int n = 1; n <= count; ++n) {
        const StoryRow t = TextRow(n);
        const AudioRow a = CutRow(n);
        // The transaction-level advisory lock is held until COMMIT, so the ID read and both
        // inserts happen under it.
        script += "BEGIN;\nSELECT pg_advisory_xact_lock(7351824090417);\n";
        // greatest skips NULLs, and coalesce turns two empty tables into 0. Example: maxima 41 in
        // Text and 43 in Audio give ID 44. \gset stores the returned TextID in a psql variable.
        script += "INSERT INTO \"Text\" (\"TextID\", \"Slug\", \"Category\", \"Whom\", \"Writer\", \"CreationDate\", "
                  "\"ModificationDate\", \"Show\", \"CreationTime\", \"NextBroadcastStory\", \"TextFilename\", "
                  "\"Keywords\", \"YearAndMonthArchived\", \"DayArchived\") SELECT coalesce(greatest((SELECT "
                  "max(\"TextID\") FROM \"Text\"), (SELECT max(\"TextID\") FROM \"Audio\")), 0) + 1, " +
                  Quoted(t.slug) + ", " + Quoted(t.category) + ", " + Quoted(t.whom) + ", " + Quoted(t.writer) + ", " +
                  Quoted(t.creationDate) + ", " + Quoted(t.modificationDate) + ", " + Quoted(t.show) + ", " +
                  Quoted(t.creationTime) + ", " + Quoted(t.nextBroadcastStory) + ", " + Quoted(t.textFilename) +
                  ", " + Quoted(t.keywords) + ", " + Quoted(t.yearAndMonthArchived) + ", " + Quoted(t.dayArchived) +
                  " RETURNING \"TextID\" \\gset\n";
        // :TextID is psql's substitution of the value that \gset stored above.
        script += "INSERT INTO \"Audio\" (\"TextID\", \"LinkedFilename\", \"Description\", \"OutCue\", "
                  "\"LastPlayed\", \"TimesPlayed\", \"SavedBy\", \"Category\", \"Status\", \"Artist\", "
                  "\"StartDate\", \"StopDate\", \"IntroTime\", \"OutroTime\", \"IntroFade\", \"OutroFade\", "
                  "\"CDat\", \"MDat\") VALUES (:TextID, " +
                  Quoted(a.linkedFilename) + ", " + Quoted(a.description) + ", " + Quoted(a.outCue) + ", " +
                  Quoted(a.lastPlayed) + ", " + std::to_string(a.timesPlayed) + ", " + Quoted(a.savedBy) + ", " +
                  Quoted(a.category) + ", " + Quoted(a.status) + ", " + Quoted(a.artist) + ", " +
                  Quoted(a.startDate) + ", " + Quoted(a.stopDate) + ", " + Quoted(a.introTime) + ", " +
                  Quoted(a.outroTime) + ", " + Quoted(a.introFade) + ", " + Quoted(a.outroFade) + ", " +
                  Quoted(a.cDat) + ", " + Quoted(a.mDat) + ");\n";
        script += "COMMIT;\n";
    }
    std::fwrite(script.data(), 1, script.size(), stdout);
    return 0;
}

}  // namespace
}  // namespace pv

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Any other argument count or mode prints the usage and returns 2.
    if (args.size() == 3 && args[0] == "rows") return pv::Rows(args[1], std::atoi(args[2].c_str()));
    if (args.size() == 2 && args[0] == "rows-sql") return pv::RowsSql(std::atoi(args[1].c_str()));
    std::fprintf(stderr, "usage: postgres_bench rows URI COUNT | postgres_bench rows-sql COUNT\n");
    return 2;
}
