#pragma once
// Copies every user table of a Jet (.mdb) file into a new SQLite base, value for value.
// Runs in a process of its own: a malformed file that upsets the reader must not take
// the program down with it.

#include <cstdio>
#include <string>

namespace jetimport {

struct Options {
    std::string source;
    std::string target;
    bool force = false;    // replace an existing target
    bool machine = false;  // progress as "@" lines for the program that started us
};

// Exit codes; the program tells the user the reason from the last message line.
enum Exit {
    Ok = 0,
    Usage = 1,
    BadSource = 2,     // not a Jet file, truncated, damaged or unreadable
    TargetExists = 3,
    WriteFailed = 4,
};

// The prefix of our own messages on stderr (the reader library writes there too).
inline constexpr const char* MessagePrefix = "trapezar-import: ";

int run(const Options& o, std::FILE* out, std::FILE* err);

} // namespace jetimport
