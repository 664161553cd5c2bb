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

    // Keys written per step while a downloaded feed is stored, one step every kStepSeconds of
    // game time: some ten thousand keys a second, so neither a frame nor the autosave that
    // commits them grows with the feed (the largest legal one has some 93,000 keys).
    static constexpr size_t kKeysPerStep = 2048;
    static constexpr double kStepSeconds = 0.2;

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
