// The result of a background job or thread, sent through the background-result
// channel and applied at the start of a frame. Every job sends exactly one
// message, then asks the window for a repaint. Failures travel as the text the
// status line shows after the kind's prefix.
#pragma once

#include <tl/expected.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "quillet/au/au_effect_info.hpp"
#include "quillet/base/channel.hpp"
#include "quillet/core/asset.hpp"
#include "quillet/core/core_error.hpp"
#include "quillet/core/project.hpp"
#include "quillet/update/update_check_result.hpp"

namespace quillet::ui {

// Which project a job worked on: a job's result is compared with the project
// open when it arrives, which may have been edited or replaced meanwhile.
struct ProjectTag {
    std::uint64_t identity = 0;
    std::uint64_t revision = 0;
    // `App::plugin_state_changes` when the copy was taken: plug-in states
    // captured later are not in what the job wrote.
    std::uint64_t plugin_states = 0;

    static ProjectTag of(const core::Project& project) {
        return {project.identity(), project.revision};
    }
    bool operator==(const ProjectTag&) const = default;
};

struct BackgroundMessage {
    // A decoded audio file, at the rate the job was asked for.
    struct ImportDone {
        tl::expected<core::AssetRef, std::string> outcome;
        double elapsed_ms = 0.0;
        // The file and the rate it was decoded for, so a result at a rate the
        // project no longer has can be decoded again.
        std::filesystem::path path;
        std::uint32_t sample_rate = 0;
        // What went wrong, for the interface's own words (the text above is
        // the core's); none for a job that ended by an exception.
        std::optional<core::CoreError> error;
        // The files imported together share a number: their failures read as
        // one line.
        std::uint64_t batch = 0;
    };
    // Every export kind: the success text or the error text.
    struct ExportDone {
        bool is_error = false;
        std::string text;
        double elapsed_ms = 0.0;
    };
    struct SavedProject {
        std::filesystem::path path;
        // The name the project takes: the file's stem, or its old name.
        std::string display_name;
    };
    struct SaveDone {
        tl::expected<SavedProject, std::string> outcome;
        double elapsed_ms = 0.0;
        // The project and revision of the copy that was written.
        ProjectTag saved;
        // The file it was written to, and what went wrong when it failed.
        std::filesystem::path path;
        std::optional<core::CoreError> error;
    };
    struct OpenDone {
        tl::expected<std::unique_ptr<core::Project>, std::string> outcome;
        double elapsed_ms = 0.0;
        // The file read, and what went wrong when it failed.
        std::filesystem::path path;
        std::optional<core::CoreError> error;
    };
    struct AudioUnitsScanned {
        // Sorted by the scan.
        std::vector<au::AuEffectInfo> effects;
        double elapsed_ms = 0.0;
    };
    struct UpdateCheckDone {
        tl::expected<update::UpdateCheckResult, std::string> outcome;
        // The user asked for this check.
        bool manual = false;
    };
    struct UpdateInstallDone {
        tl::expected<update::UpdateInstallOutcome, std::string> outcome;
    };

    using Kind = std::variant<ImportDone, ExportDone, SaveDone, OpenDone, AudioUnitsScanned,
                              UpdateCheckDone, UpdateInstallDone>;
    Kind kind;
};

using BackgroundSender = base::Sender<BackgroundMessage>;
using BackgroundReceiver = base::Receiver<BackgroundMessage>;

}  // namespace quillet::ui
