#include "import/import_block_writer.hpp"

#include <optional>
#include <span>

#include "quillet/base/thread_name.hpp"

namespace quillet::core {
namespace {

constexpr std::size_t kMaxQueued = 2;

}  // namespace

ImportBlockWriter::ImportBlockWriter(SampleFileWriter file, unsigned channels)
    : file_(std::move(file)), peaks_(channels), thread_([this] { run(); }) {}

ImportBlockWriter::~ImportBlockWriter() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
        queued_.clear();
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void ImportBlockWriter::run() {
    base::set_current_thread_name("quillet-import");
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return closing_ || !queued_.empty(); });
        if (queued_.empty())
            return;
        std::vector<float> block = std::move(queued_.front());
        queued_.pop_front();
        writing_ = true;
        const bool failed = error_.has_value();
        lock.unlock();
        std::optional<CoreError> error;
        if (!failed) {
            if (auto written = file_.write(block); written)
                peaks_.add(block);
            else
                error = written.error();
        }
        block.clear();
        lock.lock();
        if (error && !error_)
            error_ = std::move(error);
        spare_.push_back(std::move(block));
        writing_ = false;
        changed_.notify_all();
    }
}

CoreResult<void> ImportBlockWriter::hand_over(std::vector<float>& block) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return queued_.size() < kMaxQueued || error_; });
    if (error_)
        return tl::unexpected(*error_);
    queued_.push_back(std::move(block));
    if (!spare_.empty()) {
        block = std::move(spare_.back());
        spare_.pop_back();
    } else {
        block = std::vector<float>();
        block.reserve(kBlockFloats);
    }
    lock.unlock();
    changed_.notify_all();
    return {};
}

CoreResult<ImportBlockWriter::Finished> ImportBlockWriter::finish(std::vector<float>& last) {
    if (!last.empty()) {
        if (auto handed = hand_over(last); !handed)
            return tl::unexpected(handed.error());
    }
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return (queued_.empty() && !writing_) || error_; });
        closing_ = true;
    }
    changed_.notify_all();
    thread_.join();
    if (error_)
        return tl::unexpected(*error_);
    auto file = std::move(file_).finish();
    if (!file)
        return tl::unexpected(file.error());
    return Finished{std::move(*file), std::move(peaks_).finish()};
}

}  // namespace quillet::core
