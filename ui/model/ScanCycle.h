#pragma once
// The scan cycle's rules: which roots are scanned, what the scanning page
// says as steps arrive, and when a result may be applied. The window runs
// the scan on a worker and applies these on the GUI thread.

#include "projects/Scan.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace ScanCycle {

inline constexpr std::chrono::milliseconds shortestShown{1400};

// The usual folders, the home folder's own projects, then the user's added
// folders, without exact repeats (a folder added twice, or added and also
// usual, is scanned once); order kept. Nested roots are left to the scan,
// which visits every folder once across all roots.
std::vector<std::string> roots(const std::vector<std::string>& usual, const std::vector<std::string>& homeProjects,
                               const std::vector<std::string>& extra);

// Added folders after a choice: the old list followed by the chosen ones
// not already in it.
std::vector<std::string> added(const std::vector<std::string>& extra, const std::vector<std::string>& chosen);

// The name line while starting: the last components of the first five roots
// joined by " · ", then " and <n> more".
std::string nameLine(const std::vector<std::string>& roots);

struct Progress {
    std::string count;
    std::string name;
    double fraction = 0;
};
Progress starting(const std::vector<std::string>& roots);
Progress progress(const Scan::Step& step);
// The menu-bar report while reading, and once applied.
std::string checking(int total);
std::string checked(int projects);
std::string looking();      // "Looking for projects" (the rescan button while scanning)
std::string lookAgain();    // "Look for projects again"

// How long to wait before applying a result of a scan that took `elapsed`.
std::chrono::milliseconds applyDelay(std::chrono::milliseconds elapsed);

// Callbacks waiting for the next applied scan: taken all at once, so one
// that starts a scan starts a new one.
class AfterScan {
public:
    void add(std::function<void()> callback) { waiting_.push_back(std::move(callback)); }
    void runAll();
    bool empty() const { return waiting_.empty(); }

private:
    std::vector<std::function<void()>> waiting_;
};

}  // namespace ScanCycle
