/*
 * Keeps a process-wide list of open editor entries behind one mutex. editor_open adds an instance
 * and takes a reference on it, or flags an existing entry to be raised. editor_close removes the
 * entry and drops that reference. editor_list copies the entries, with an extra reference on each,
 * and hands them to a callback outside the lock, clearing each raise flag so that a raise request
 * is reported once.
 */
#include "au_host/editor_list.hpp"

#include <algorithm>
#include <mutex>
#include <vector>

#include "au_host/hosted_unit.hpp"

namespace quillet::native {
namespace {

struct EditorEntry {
    QuilletAuInstance* instance = nullptr;
    std::string title;
    bool raise = false;
};

struct EditorRegistry {
    std::mutex lock;
    std::vector<EditorEntry> entries;
};

EditorRegistry& editors() {
    // Allocated once and never destroyed, so the list stays usable for calls made while static
    // objects are being torn down.
    static EditorRegistry* registry = new EditorRegistry();
    return *registry;
}

}  // namespace

void editor_open(QuilletAuInstance* instance, std::string title) {
    auto& reg = editors();
    std::lock_guard lock(reg.lock);
    // Checked under the list's lock: destroy() removes the entry under the same
    // lock after setting the flag, so a destroyed instance never joins the list.
    if (instance->destroyed.load(std::memory_order_acquire))
        return;
    for (auto& e : reg.entries) {
        if (e.instance == instance) {
            e.raise = true;
            return;
        }
    }
    // This is the list's own reference; editor_close drops it.
    instance->retain();
    reg.entries.push_back(EditorEntry{instance, std::move(title), false});
    instance->window_open.store(true);
}

bool editor_close(QuilletAuInstance* instance) {
    QuilletAuInstance* removed = nullptr;
    {
        auto& reg = editors();
        std::lock_guard lock(reg.lock);
        auto it = std::find_if(reg.entries.begin(), reg.entries.end(),
                               [&](const EditorEntry& e) { return e.instance == instance; });
        if (it == reg.entries.end())
            return false;
        removed = it->instance;
        reg.entries.erase(it);
        instance->window_open.store(false);
    }
    // Dropped after the lock is released, so freeing the instance and its backend never happens
    // while the list is locked.
    removed->release();
    return true;
}

void editor_list(QuilletAuEditorCallback callback, void* context) {
    std::vector<EditorEntry> open;
    {
        auto& reg = editors();
        std::lock_guard lock(reg.lock);
        open.reserve(reg.entries.size());
        for (auto& e : reg.entries) {
            // Each copy holds its own reference, so an editor closed by the callback stays alive
            // until its callback returns.
            e.instance->retain();
            open.push_back(e);
            e.raise = false;
        }
    }
    // Called without the lock: the callback may close editors.
    for (auto& e : open) {
        callback(context, e.instance, e.title.c_str(), e.raise);
        e.instance->release();
    }
}

}  // namespace quillet::native
