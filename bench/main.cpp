/*
 * Dispatches benchmark cases by name: each CaseRegistration stores a case in a name-ordered table,
 * replacing any of the same name, and main lists the table when no known case is named or else
 * runs the named case with the arguments after it.
 */
#include <fmt/format.h>

#include <map>

#include "bench_case.hpp"
#include "quillet/base/log.hpp"

namespace quillet::bench {
namespace {
struct Entry {
    std::string summary;
    CaseFn fn;
};
// A function-local static is built on first use, so registrations made from other files find the
// table ready whatever order they run in.
std::map<std::string, Entry>& registry() {
    static std::map<std::string, Entry> r;
    return r;
}
}  // namespace

CaseRegistration::CaseRegistration(std::string name, std::string summary, CaseFn fn) {
    registry()[std::move(name)] = Entry{std::move(summary), std::move(fn)};
}

}  // namespace quillet::bench

int main(int argc, char** argv) {
    using namespace quillet::bench;
    quillet::base::install_logger("error");
    if (argc < 2 || registry().find(argv[1]) == registry().end()) {
        fmt::print("usage: quillet-bench <case> [args]\ncases:\n");
        for (const auto& [name, e] : registry())
            fmt::print("  {:<12} {}\n", name, e.summary);
        return argc < 2 ? 0 : 2;
    }
    std::vector<std::string> args(argv + 2, argv + argc);
    return registry()[argv[1]].fn(args);
}
