/*
 * Runs one build from source to page and turns any standard exception into a report, so a failed
 * build does not end the caller's loop.
 */
#include "kit/serve/live_build.h"

#include <chrono>
#include <exception>
#include <utility>

#include "kit/magazine/build.h"

namespace kit {

BuildReport build_and_publish(const std::filesystem::path& source, const std::filesystem::path& folder,
                              LiveState& state) {
    BuildReport report;
    const auto start = std::chrono::steady_clock::now();
    const int before = state.build();
    try {
        MagazineFiles files = build_magazine(source, report.warnings);
        // Written before publishing: if writing throws, the state keeps the build it had.
        write_magazine(files, folder);
        // Copied before files is moved from below.
        report.notes = files.notes;
        report.number = state.publish(std::move(files));
        report.built = true;
        report.changed = report.number != before;
    } catch (const std::exception& e) {
        report.error = vorx::shown_lines(e.what());
        report.number = before;
        state.fail(report.error);
    }
    report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return report;
}

}  // namespace kit
