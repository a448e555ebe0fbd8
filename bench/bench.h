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
