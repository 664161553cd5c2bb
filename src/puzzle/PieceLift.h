#pragma once

#include "engine/Component.h"
#include "engine/ObjectRef.h"

namespace evolve {

// Shows which piece is held: its cells are drawn above everything else and a little larger
// while the controller on the same object drags it. Only the drawing changes, never the
// cells' positions (the drop matches by position).
class PieceLift : public Component {
    EVOLVE_COMPONENT(PieceLift)
public:
    static constexpr float kLiftScale = 1.15f;
    static constexpr int kRestingLayer = 1;  // above the board cells (layer 0)
    static constexpr int kLiftedLayer = 5;

    void OnFrame() override;

private:
    void Set(SceneObject* group, bool lifted);
    ObjectRef lifted;
};

}  // namespace evolve
