#pragma once

#include <iostream>
#include <streambuf>

// Sends std::cout nowhere while it lives, for the timed parts of a benchmark: the polygonizer writes its
// progress there, and the benchmark's own report, written once the benchmark function has returned, must
// stay readable (as JSON, say).
class SilencedStdout
{
public:
    SilencedStdout() : saved(std::cout.rdbuf(nullptr)) {}
    ~SilencedStdout() { std::cout.rdbuf(saved); }
    SilencedStdout(const SilencedStdout&) = delete;
    SilencedStdout& operator=(const SilencedStdout&) = delete;

private:
    std::streambuf* saved;
};
