#pragma once

#include <functional>

// The main of a benchmark that needs Qt's GUI or widgets: the offscreen platform unless one was chosen, so
// that it runs without a display, the application object, the benchmarks, then cleanUp (if given) while the
// application object still exists (a session of widgets the benchmarks made at their first run). Returns
// main's exit status.
int runOffscreenBenchmarks(int argc, char** argv, const std::function<void()>& cleanUp = {});
