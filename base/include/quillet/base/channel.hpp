// A multi-producer, single-consumer channel: any thread sends, one thread
// receives without blocking. A mutex around a deque; sends are rare (one per
// finished job) so nothing cleverer is needed.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace quillet::base {

template <class T>
class Channel {
  public:
    void send(T value) {
        std::lock_guard lock(lock_);
        queue_.push_back(std::move(value));
    }

    std::optional<T> try_receive() {
        std::lock_guard lock(lock_);
        if (queue_.empty())
            return std::nullopt;
        T value = std::move(queue_.front());
        queue_.pop_front();
        return value;
    }

    std::size_t pending() const {
        std::lock_guard lock(lock_);
        return queue_.size();
    }

  private:
    mutable std::mutex lock_;
    std::deque<T> queue_;
};

// The sending end may be copied into any number of jobs; the receiving end is
// kept by the one consumer.
template <class T>
class Sender {
  public:
    explicit Sender(std::shared_ptr<Channel<T>> channel) : channel_(std::move(channel)) {}
    void send(T value) const { channel_->send(std::move(value)); }

  private:
    std::shared_ptr<Channel<T>> channel_;
};

template <class T>
class Receiver {
  public:
    explicit Receiver(std::shared_ptr<Channel<T>> channel) : channel_(std::move(channel)) {}
    std::optional<T> try_receive() { return channel_->try_receive(); }
    std::size_t pending() const { return channel_->pending(); }

  private:
    std::shared_ptr<Channel<T>> channel_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
    auto channel = std::make_shared<Channel<T>>();
    return {Sender<T>(channel), Receiver<T>(channel)};
}

}  // namespace quillet::base
