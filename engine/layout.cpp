/*
 * Construction starts from defaults. Copying rebuilds each morph and points its Owner at the new
 * layout, so two layouts never share a morph.
 */
#include "engine/layout.h"

#include <new>

Layout::Layout() {
    Clear();
}

Layout::Layout(const Layout& source) {
    CopyFrom(source);
}

Layout& Layout::operator=(const Layout& source) {
    // The self-check keeps CopyFrom from clearing morphs it is about to read.
    if (this != &source) CopyFrom(source);
    return *this;
}

void Layout::CopyFrom(const Layout& source) {
    if (this == &source) return;
    settings = source.settings;
    morphs.clear();
    morphs.reserve(source.morphs.size());
    for (const auto& morph : source.morphs) {
        auto copy = std::make_unique<Morph>(*morph);
        // Without this the copied morph would still name the source layout as its owner.
        copy->Owner = this;
        morphs.push_back(std::move(copy));
    }
    control = source.control;
    // The folder is not copied, so a copy stays empty there until its folder is set.
    folder.clear();
}

// Clear resets settings, morphs and control but leaves folder as it was.
void Layout::Clear() {
    settings.SetDefaults();
    morphs.clear();
    control.Reset();
}

// Only settings and morphs, in order, are compared; control and folder never make two layouts
// differ.
bool Layout::Equals(const Layout& other) const {
    if (settings.Differs(other.settings) || morphs.size() != other.morphs.size()) return false;
    for (size_t i = 0; i < morphs.size(); ++i)
        if (morphs[i]->Differs(*other.morphs[i])) return false;
    return true;
}

Morph* Layout::MorphAt(int index) const {
    if (index < 0 || index >= MorphCount()) return nullptr;
    return morphs[index].get();
}

// Either separator counts, and the result keeps it: "/a/b.tvl" gives "/a/", "b.tvl" gives "", and
// "/b.tvl" gives "/".
std::string GetPathFolder(const std::string& path) {
    const size_t separator = path.find_last_of("/\\");
    if (separator == std::string::npos) return {};
    if (separator == 0) return path[0] == '/' ? std::string("/") : std::string();
    return path.substr(0, separator + 1);
}
