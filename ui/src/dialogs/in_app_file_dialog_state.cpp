// The in-app file dialog's folder listing and choices, apart from drawing.
#include <algorithm>
#include <system_error>

#include "file_dialog_session.hpp"

namespace quillet::ui {
namespace {

namespace fs = std::filesystem;

char lower_ascii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lower_ascii(x) == lower_ascii(y);
           });
}

}  // namespace

// With no filter every name passes. Otherwise the text after the last dot is the extension,
// compared with each listed one ignoring ASCII case, so "Take.WAV" matches "wav" and "a.tar.gz" is
// judged by "gz"; a name with no dot, or whose only dot leads it as in ".env", is refused.
bool filter_accepts(const std::optional<FileFilter>& filter, std::string_view file_name) {
    if (!filter)
        return true;
    const std::size_t dot = file_name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return false;
    const std::string_view ext = file_name.substr(dot + 1);
    return std::any_of(filter->extensions.begin(), filter->extensions.end(),
                       [&](const std::string& e) { return equals_ignoring_ascii_case(e, ext); });
}

void read_folder(InAppDialogState& state, const FileDialogRequest& request, fs::path folder) {
    state.folder = std::move(folder);
    state.entries.clear();
    state.selected.clear();
    state.confirm_replace.reset();
    std::error_code ec;
    // If the folder can't be opened, it is marked unreadable and the list stays empty. An error
    // while stepping ends the loop and keeps the entries read so far.
    fs::directory_iterator it(state.folder, fs::directory_options::skip_permission_denied, ec);
    state.folder_unreadable = static_cast<bool>(ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Hidden entries stay hidden, as in the desktop's own dialogs.
        if (name.empty() || name.front() == '.')
            continue;
        std::error_code type_ec;
        // is_directory returns false on error, so an entry whose type can't be read is treated as
        // a file.
        const bool is_folder = it->is_directory(type_ec);
        if (is_folder) {
            state.entries.push_back({name, true});
        } else if (request.kind != FileDialogKind::ChooseFolder &&
                   filter_accepts(request.filter, name)) {
            state.entries.push_back({name, false});
        }
    }
    // Folders come before files. Each group is ordered by byte value, so "Zoo" sorts before
    // "apple".
    std::sort(state.entries.begin(), state.entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) {
                  if (a.is_folder != b.is_folder)
                      return a.is_folder;
                  return a.name < b.name;
              });
}

InAppDialogState open_in_app_dialog(const FileDialogRequest& request, const fs::path& folder) {
    InAppDialogState state;
    state.file_name = request.proposed_name;
    // An empty folder path opens the root.
    read_folder(state, request, folder.empty() ? fs::path("/") : folder);
    return state;
}

}  // namespace quillet::ui
