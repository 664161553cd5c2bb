#include "engine/Engine.h"
#include "scenes/MainSceneParts.h"

namespace evolve {

void BuildProgressionContent(Engine& /*engine*/, MainSceneContext& /*ctx*/) {}

}  // namespace evolve
