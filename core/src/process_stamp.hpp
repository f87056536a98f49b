// Who made a temporary file: the process id and that process's start time,
// written into the file's name. The pair tells a file of a program that still
// runs from the leftover of one that is gone, even after the process id was
// given to another process, so leftovers can be removed without touching the
// files of a program (or a save) that is still at work.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillet::core {

struct ProcessStamp {
    pid_t pid = 0;
    // Clock ticks after boot at which the process started (/proc/<pid>/stat).
    std::uint64_t start_ticks = 0;
    bool operator==(const ProcessStamp&) const = default;
};

// This process's stamp (read once per process id, so a forked child has its own).
ProcessStamp this_process_stamp();

// "<pid>-<start ticks>" and back; parsing accepts exactly that form.
std::string stamp_text(const ProcessStamp& stamp);
std::optional<ProcessStamp> parse_stamp(std::string_view text);

// True only when the stamped process has certainly ended: no process has that
// id, or the one that has it started at another time. A process we may not
// look at counts as running.
bool process_has_ended(const ProcessStamp& stamp);

// The start time of a process from its /proc/<pid>/stat text (the 22nd field,
// counted after the command name, which may itself hold spaces and parentheses).
std::optional<std::uint64_t> start_ticks_from_stat(std::string_view stat);

}  // namespace quillet::core
