#pragma once

#include <memory>
#include <string>

#include "engine/Component.h"

namespace evolve {

struct HttpRequest;

// Downloads the puzzle levels from the level server once per creation and copies them into
// the preference store. A failed download or a bad feed leaves the stored levels as they were.
class LevelInfoFetcher : public Component {
    EVOLVE_COMPONENT(LevelInfoFetcher)
public:
    void OnCreate() override;
    void OnDestroy() override;

    // Checks the whole document, then writes it; false (with one "ERROR: " line) when the
    // document is refused, in which case nothing was written.
    bool Processjson(const std::string& jsonString);
    // "http://" + the level server setting + "/api".
    std::string Url() const;

private:
    Routine FetchUrl();
    std::shared_ptr<HttpRequest> request;
};

}  // namespace evolve
