#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"

namespace evolve {

struct HttpRequest;
struct Level;

// Downloads the puzzle levels from the level server once per creation and copies them into
// the preference store. A failed download or a bad feed leaves the stored levels as they were.
class LevelInfoFetcher : public Component {
    EVOLVE_COMPONENT(LevelInfoFetcher)
public:
    void OnCreate() override;
    void OnDestroy() override;

    // A downloaded feed is stored about kKeysPerStep keys a frame (whole levels), at most
    // kKeysPerSecond keys a second of game time: neither a frame nor the autosave that
    // commits them (some 4 us a row on a busy machine) grows with the feed, whose largest
    // legal form has some 93,000 keys.
    static constexpr size_t kKeysPerStep = 1024;
    static constexpr double kKeysPerSecond = 6000;
    // Removals are dearer: the keys left by an earlier feed lie all over the file, and each
    // one rewrites a page of it at the next save.
    static constexpr size_t kRemovalsPerStep = 64;
    static constexpr double kRemovalsPerSecond = 256;

    // Checks the whole document, then writes it at once; false (with one "ERROR: " line) when
    // the document is refused, in which case nothing was written.
    bool Processjson(const std::string& jsonString);
    // "http://" + the level server setting + "/api".
    std::string Url() const;

private:
    Routine FetchUrl();
    std::optional<std::vector<Level>> Check(const std::string& jsonString);
    std::shared_ptr<HttpRequest> request;
};

}  // namespace evolve
