#include "engine/Engine.h"
#include "scenes/MainSceneParts.h"

namespace evolve {

void BuildBoardContent(Engine& /*engine*/, MainSceneContext& /*ctx*/) {}

}  // namespace evolve
