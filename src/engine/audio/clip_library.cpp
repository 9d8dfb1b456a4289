/*
 * Keeps sound clips in a vector sorted by name, so that add() and find() can use binary search.
 * load() collects the .wav paths of a folder, reads them in sorted order and passes each good clip
 * to add(), while a bad file becomes a fault and does not stop the rest.
 */
#include "engine/audio/clip_library.h"

#include <algorithm>

namespace rb {

namespace fs = std::filesystem;

void ClipLibrary::load(const fs::path& dir, std::vector<Fault>& faults) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return;
    std::vector<fs::path> files;
    // Links in the folder's own path are resolved too, so both sides of the parent comparison
    // below are in the same form.
    const fs::path inside = fs::canonical(dir, ec);
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (entry.path().extension() != ".wav") continue;
        // As with templates: a link that leads out of the folder is not read.
        const fs::path target = fs::weakly_canonical(entry.path(), ec);
        if (ec || target.parent_path() != inside) {
            faults.push_back({"sounds/" + entry.path().filename().string(), "leaves the sounds folder; keep clips inside it"});
            continue;
        }
        files.push_back(entry.path());
    }
    // Directory order is unspecified; sorting makes the order of the read faults repeatable.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        AudioClip clip;
        std::string problem;
        if (!read_wav(file, clip, problem)) {
            faults.push_back({"sounds/" + file.filename().string(), problem});
            continue;
        }
        clip.name = file.stem().string();
        add(std::move(clip));
    }
}

void ClipLibrary::add(AudioClip clip) {
    auto owned = std::make_unique<AudioClip>(std::move(clip));
    auto at = std::lower_bound(clips_.begin(), clips_.end(), owned->name,
                               [](const std::unique_ptr<AudioClip>& c, const std::string& name) { return c->name < name; });
    // A clip of the same name is replaced and destroyed, which ends pointers find() gave out for
    // it. Inserting moves only the owning pointers, so other clips keep their addresses.
    if (at != clips_.end() && (*at)->name == owned->name) *at = std::move(owned);
    else clips_.insert(at, std::move(owned));
}

const AudioClip* ClipLibrary::find(std::string_view name) const {
    auto at = std::lower_bound(clips_.begin(), clips_.end(), name,
                               [](const std::unique_ptr<AudioClip>& c, std::string_view n) { return c->name < n; });
    // lower_bound gives the first name not less than the wanted one, so equality still has to be
    // tested.
    return at != clips_.end() && (*at)->name == name ? at->get() : nullptr;
}

std::string ClipLibrary::known() const {
    if (clips_.empty()) return "(there are no clips in sounds/)";
    std::string out = "(clips: ";
    for (std::size_t i = 0; i < clips_.size(); ++i) out += (i ? ", " : "") + clips_[i]->name;
    return out + ")";
}

}  // namespace rb
