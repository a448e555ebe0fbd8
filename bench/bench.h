#pragma once
// kalvora-bench: each figure is a function registered under a name; main() runs them in
// registration order (or those named on the command line) and each prints its own lines in
// the form "name: value (goal <= limit)".

#include <functional>
#include <string>
#include <vector>

namespace bench {

struct Figure
{
    std::string name;
    std::function<void()> run;
};

std::vector<Figure> &figures();

struct Register
{
    Register(std::string name, std::function<void()> run)
    {
        figures().push_back({std::move(name), std::move(run)});
    }
};

// A part of a figure run in a process of its own, so that what it measures (a peak of memory)
// is its own: the bench runs itself as "kalvora-bench --child name args...", and the child's
// standard output comes back to the figure. run returns the child's exit status.
struct Child
{
    Child(std::string name, std::function<int(const std::vector<std::string> &args)> run);
};
// The child's standard output; throws when it cannot be run or fails.
std::string runChild(const std::string &name, const std::vector<std::string> &args);
// The child's entry point: true (and *status set) when argv asks for a child.
bool runAsChild(int argc, char **argv, int *status);

// Prints one figure line: "name: value (goal <= limit)".
void report(const std::string &name, double value, double limit, const std::string &unit = "");
// Prints an informative line without a goal: "name: value unit".
void info(const std::string &name, double value, const std::string &unit = "");

// Median seconds of `runs` calls of f.
double medianSeconds(int runs, const std::function<void()> &f);

// Median seconds of each of fs, called in turns for `rounds` rounds, so that whatever else the
// machine does meanwhile falls on all of them alike.
std::vector<double> medianSecondsInTurns(int rounds, const std::vector<std::function<void()>> &fs);

} // namespace bench
